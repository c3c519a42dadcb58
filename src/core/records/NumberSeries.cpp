/*
 * Counts waybill numbers up by treating the last run of digits as a decimal text. numberSeries
 * finds that run and keeps the text before and after it. It then calls incrementDigits once per
 * number. Traced: AB0099CD gives prefix AB, digits 0099 and suffix CD.
 */
#include "core/records/NumberSeries.h"

namespace qsn {

// Carries from the right: each 9 becomes 0 and the first other digit goes up by one; when every
// digit was 9, a leading 1 widens the text.
QString incrementDigits(const QString& digits)
{
    QString out = digits;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out[i] == QLatin1Char('9')) {
            out[i] = QLatin1Char('0');
        } else {
            out[i] = QChar(out[i].unicode() + 1);
            return out;
        }
    }
    return QLatin1Char('1') + out;
}

QStringList numberSeries(const QString& first, int count)
{
    qsizetype end = first.size();
    while (end > 0 && !(first[end - 1] >= QLatin1Char('0') && first[end - 1] <= QLatin1Char('9')))
        --end;
    if (end == 0 || count <= 0)
        return {};
    qsizetype start = end;
    while (start > 0 && first[start - 1] >= QLatin1Char('0') && first[start - 1] <= QLatin1Char('9'))
        --start;
    const QString prefix = first.left(start);
    const QString suffix = first.mid(end);
    QString digits = first.mid(start, end - start);
    QStringList out;
    out.reserve(count);
    for (int k = 0; k < count; ++k) {
        out << prefix + digits + suffix;
        digits = incrementDigits(digits);
    }
    return out;
}

} // namespace qsn
