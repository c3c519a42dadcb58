#pragma once

#include <QString>

namespace qsn {

// The amount field printed in capitals (金额大写1): what a typed amount becomes under one of the format list's
// entries ("00000.00  限万位到分" … "打印小写金额", "打印中国传统大写金额").
struct AmountText
{
    enum class Problem { None, NotANumber, TooManyDigits };
    QString text; // what the field shows: the words, or the typed text when it cannot convert
    Problem problem = Problem::None;
};

// An empty format and "打印小写金额" keep the typed text. Otherwise the text is normalised (full-width digits,
// commas) and written in capitals with the format's number of integer digits and decimal pattern, or in the
// traditional form for "打印中国传统大写金额". A text that is not a number, or has more digits than the format holds,
// keeps the typed text and names the problem.
AmountText amountInCapitals(const QString& typed, const QString& format);

} // namespace qsn
