#pragma once

#include "core/common/Result.h"

#include <QString>

#include <optional>

namespace qsn {

// How the last character of a waybill number is computed from its serial (the digits after the letters in front).
// Each rule appends exactly one digit:
//   none   no check digit.
//   mod7   the serial read as a decimal number, modulo 7 (0-6).
//   mod10  the GS1 rule: from the rightmost serial digit leftwards the digits are weighted 3, 1, 3, 1 …; the check
//          digit is (10 - sum mod 10) mod 10.
//   mod11  the UPU S10 rule of postal item numbers: from the leftmost serial digit the digits are weighted
//          8, 6, 4, 2, 3, 5, 9, 7, repeating after eight digits; c = 11 - (sum mod 11), and c = 10 gives 0,
//          c = 11 gives 5.
enum class CheckDigitRule { None, Mod7, Mod10, Mod11 };

// The stored name of a rule ("none", "mod7", "mod10", "mod11") and the rule of a stored name (nothing when unknown).
QString checkDigitRuleName(CheckDigitRule rule);
std::optional<CheckDigitRule> checkDigitRuleOf(const QString& name);
// The check digit of a serial of decimal digits; empty for the rule none.
QString checkDigit(CheckDigitRule rule, const QString& serial);

// A range of waybill numbers a courier gave the shop: letters in front, then a serial that counts up from its first
// value keeping its width (leading zeros kept), then the check digit of the rule.
struct WaybillNumberRange
{
    int id = 0;          // RangeID, 0 before it is stored
    QString prefix;      // ASCII letters before the serial, may be empty
    QString startSerial; // the first serial, 1 to 18 digits
    int total = 0;       // numbers in the range
    CheckDigitRule rule = CheckDigitRule::None;
    int used = 0; // numbers given out so far; the next one given is numberAt(used)

    // A range from the first number as the user types it ("SF0001000", "7300000001") without its check digit,
    // and a count. Refused: anything but letters followed by digits, more than 18 digits, a count below 1, a serial
    // that would need another digit before the range ends, a number longer than the 24 characters a waybill number
    // column holds.
    static Result<WaybillNumberRange> define(const QString& first, int count, CheckDigitRule rule);

    // The number at this place of the range (0 = the first), check digit included.
    QString numberAt(int index) const;
    int remaining() const { return total - used; }
};

} // namespace qsn
