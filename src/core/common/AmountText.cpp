#include "core/common/AmountText.h"

#include "core/common/TextUtil.h"

namespace qsn {

AmountText amountInCapitals(const QString& typedText, const QString& formatText)
{
    const QString typed = typedText.trimmed();
    const QString format = formatText.trimmed();
    if (typed.isEmpty() || format.isEmpty() || format == QStringLiteral("打印小写金额"))
        return {typed, AmountText::Problem::None};
    const QString number = digitsOnly(typed);
    if (!isNumberText(number))
        return {typed, AmountText::Problem::NotANumber};
    const double value = number.toDouble();
    QString words;
    if (format == QStringLiteral("打印中国传统大写金额")) {
        words = capitalAmount(value);
    } else {
        // "00000.00  限万位到分": the digits before the point are the integer width, the pattern runs from the last
        // integer digit to the first blank; without a point every character before the blank is an integer digit.
        const qsizetype blank = format.indexOf(QLatin1Char(' '));
        const QString head = blank < 0 ? format : format.left(blank);
        const qsizetype dot = head.indexOf(QLatin1Char('.'));
        int width = 0;
        QString pattern;
        if (dot >= 0) {
            width = int(dot);
            pattern = head.mid(dot - 1);
        } else {
            width = int(head.size());
            pattern = QStringLiteral("0");
        }
        words = capitalDigits(value, width, pattern);
    }
    if (words.isEmpty() || words == QStringLiteral("超出位数限制"))
        return {typed, AmountText::Problem::TooManyDigits};
    return {words, AmountText::Problem::None};
}

} // namespace qsn
