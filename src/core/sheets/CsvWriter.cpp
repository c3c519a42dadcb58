#include "core/sheets/CsvWriter.h"

#include "core/sheets/TableFileWriter.h"

#include <QRegularExpression>

namespace qsn {

bool CsvWriter::looksLikeFormula(const QString& value)
{
    if (value.isEmpty())
        return false;
    const QChar first = value.front();
    if (first != QLatin1Char('=') && first != QLatin1Char('+') && first != QLatin1Char('-') && first != QLatin1Char('@') &&
        first != QLatin1Char('\t') && first != QLatin1Char('\r'))
        return false;
    // A signed number ("-5", "+86") is a number to a spreadsheet program, never a formula.
    static const QRegularExpression number(QStringLiteral("^[+-]\\d+(\\.\\d+)?$"));
    return !number.match(value).hasMatch();
}

QString CsvWriter::field(const QString& value, bool alwaysQuote)
{
    // Buyer data is not trusted: a text a spreadsheet program would run as a formula is written after an
    // apostrophe, so that it opens as the text it is.
    const bool formula = looksLikeFormula(value);
    const bool quote = alwaysQuote || formula || value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
    if (!quote)
        return value;
    QString v = formula ? QLatin1Char('\'') + value : value;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString CsvWriter::line(const QStringList& values, bool alwaysQuote)
{
    QStringList out;
    out.reserve(values.size());
    for (const QString& v : values)
        out << field(v, alwaysQuote);
    return out.join(QLatin1Char(','));
}

Status CsvWriter::write(const QString& fileName, const QStringList& titles, const QList<QStringList>& rows,
                        Encoding encoding)
{
    return TableFileWriter::writeAll(fileName, TableFileWriter::Format::Csv, titles, rows, {}, encoding);
}

} // namespace qsn
