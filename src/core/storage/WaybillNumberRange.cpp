/*
 * Converts check-digit rules to and from their stored names, computes a check digit over a serial,
 * and builds and reads waybill number ranges. define checks the typed first number and the count,
 * then fixes the prefix, serial width and rule. numberAt derives any number of the range from
 * those fields alone: it pads the serial to the start's width and appends the rule's digit.
 */
#include "core/storage/WaybillNumberRange.h"

#include <QRegularExpression>

namespace qsn {

QString checkDigitRuleName(CheckDigitRule rule)
{
    switch (rule) {
    case CheckDigitRule::Mod7:
        return QStringLiteral("mod7");
    case CheckDigitRule::Mod10:
        return QStringLiteral("mod10");
    case CheckDigitRule::Mod11:
        return QStringLiteral("mod11");
    case CheckDigitRule::None:
        break;
    }
    // None falls through to here, and so does any value outside the enumeration, so both get the
    // name "none".
    return QStringLiteral("none");
}

std::optional<CheckDigitRule> checkDigitRuleOf(const QString& name)
{
    // Names are compared after trimming and lower-casing, so " MOD10 " reads as Mod10. Matching
    // goes through checkDigitRuleName, which keeps both directions in step.
    const QString n = name.trimmed().toLower();
    for (CheckDigitRule r :
         {CheckDigitRule::None, CheckDigitRule::Mod7, CheckDigitRule::Mod10, CheckDigitRule::Mod11}) {
        if (n == checkDigitRuleName(r))
            return r;
    }
    return std::nullopt;
}

QString checkDigit(CheckDigitRule rule, const QString& serial)
{
    // Each character counts as its code minus '0', so serial must hold only decimal digits, as
    // define and numberAt supply.
    const auto digit = [&](qsizetype i) { return serial.at(i).unicode() - u'0'; };
    switch (rule) {
    case CheckDigitRule::None:
        return {};
    case CheckDigitRule::Mod7: {
        int rest = 0;
        // The remainder is carried digit by digit, so 18-digit serials never overflow: "123" gives
        // 1, then 12 % 7 = 5, then 53 % 7 = 4.
        for (qsizetype i = 0; i < serial.size(); ++i)
            rest = (rest * 10 + digit(i)) % 7;
        return QString::number(rest);
    }
    case CheckDigitRule::Mod10: {
        int sum = 0;
        // k counts from the rightmost digit, so that digit gets weight 3: "12" gives 2*3 + 1*1 = 7
        // and check digit 3.
        for (qsizetype i = serial.size() - 1, k = 0; i >= 0; --i, ++k)
            sum += digit(i) * (k % 2 == 0 ? 3 : 1);
        return QString::number((10 - sum % 10) % 10);
    }
    case CheckDigitRule::Mod11: {
        static const int weights[] = {8, 6, 4, 2, 3, 5, 9, 7};
        int sum = 0;
        for (qsizetype i = 0; i < serial.size(); ++i)
            sum += digit(i) * weights[i % 8];
        const int c = 11 - sum % 11;
        // Example: a sum of 33 gives c = 11, written as 5; a sum of 1 gives c = 10, written as 0.
        return QString::number(c == 10 ? 0 : c == 11 ? 5 : c);
    }
    }
    return {};
}

Result<WaybillNumberRange> WaybillNumberRange::define(const QString& first, int count, CheckDigitRule rule)
{
    using R = Result<WaybillNumberRange>;
    static const QRegularExpression form(QStringLiteral("^([A-Za-z]*)([0-9]{1,18})$"));
    const QString text = first.trimmed();
    const auto m = form.match(text);
    if (!m.hasMatch())
        return R::failure(QStringLiteral("起始单号只能是字母开头、后接数字（最多18位数字）：") + text);
    if (count < 1)
        return R::failure(QStringLiteral("号段的单号数量至少为1"));
    WaybillNumberRange r;
    r.prefix = m.captured(1).toUpper();
    r.startSerial = m.captured(2);
    r.total = count;
    r.rule = rule;
    // width counts leading zeros and limit is 10^width, the first value that needs another digit;
    // 18 digits keep it within quint64. Example: serial "98" with count 3 gives 98 + 3 = 101 >
    // 100, refused with 2 left.
    const int width = int(r.startSerial.size());
    const quint64 start = r.startSerial.toULongLong();
    quint64 limit = 1;
    for (int i = 0; i < width; ++i)
        limit *= 10;
    if (start + quint64(count) > limit)
        return R::failure(QStringLiteral("号段超出起始单号的位数：从%1起只剩%2个单号").arg(text).arg(limit - start));
    // The full length is the letters, the serial, and one more character when the rule appends a
    // digit.
    const int length = int(r.prefix.size()) + width + (rule == CheckDigitRule::None ? 0 : 1);
    if (length > 24)
        return R::failure(QStringLiteral("快递单号不能超过24个字符"));
    return r;
}

QString WaybillNumberRange::numberAt(int index) const
{
    // A negative index is read as 0; an index past total is not refused here.
    const quint64 serial = startSerial.toULongLong() + quint64(qMax(0, index));
    // The serial is zero-padded to the start's width: start "0099" at index 2 gives "0101".
    const QString digits = QStringLiteral("%1").arg(serial, int(startSerial.size()), 10, QLatin1Char('0'));
    return prefix + digits + checkDigit(rule, digits);
}

} // namespace qsn
