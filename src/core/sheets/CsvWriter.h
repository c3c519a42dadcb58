#pragma once

#include "core/common/Result.h"

#include <QString>
#include <QStringList>

namespace qsn {

// Writes the listed rows of a grid to a CSV file: a title line, then one line per row, lines ended by CR LF. Titles
// are always quoted; a value is quoted when it holds a comma, a double quote or a line break, with every double
// quote doubled. A value that a spreadsheet program would take for a formula (it starts with =, +, -, @, a tab or a
// carriage return, and is not a signed number) is quoted and written after an apostrophe, so that it opens as text.
// Chinese spreadsheet programs open GB18030 files directly; UTF-8 is written with a byte-order mark
// so that they recognise it too.
class CsvWriter final
{
public:
    enum class Encoding { Gb18030, Utf8WithBom };

    static QString field(const QString& value, bool alwaysQuote = false);
    static bool looksLikeFormula(const QString& value);
    static QString line(const QStringList& values, bool alwaysQuote = false);

    // Writes all lines into the file at once (replaced only when the whole file was written).
    static Status write(const QString& fileName, const QStringList& titles, const QList<QStringList>& rows,
                        Encoding encoding = Encoding::Gb18030);
};

} // namespace qsn
