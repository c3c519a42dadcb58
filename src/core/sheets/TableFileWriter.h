#pragma once

#include "core/common/Result.h"
#include "core/sheets/CsvWriter.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace qsn {

// Writes a table to a CSV file or an .xlsx workbook one row at a time, so that an export of any length needs the
// memory of a few rows. Nothing appears under the file's name until finish() succeeds; cancel() (or destroying the
// writer unfinished) leaves an existing file as it was.
//
// CSV is written as CsvWriter writes it. A workbook holds every cell as text, titles bold, font size 9, columns as
// wide as the longest text among the first rows; past the 1,048,575 rows a sheet can hold under its title row, the
// rows go on in a further sheet ("名称 (2)" …) with the titles again, so that no row is ever dropped.
class TableFileWriter
{
public:
    enum class Format { Csv, Xlsx };
    virtual ~TableFileWriter() = default;

    // sheetRows: the rows of a sheet below its title row (smaller only to test the change of sheets).
    static Result<std::unique_ptr<TableFileWriter>> open(const QString& fileName, Format format,
                                                         const QStringList& titles, const QString& sheetTitle = {},
                                                         CsvWriter::Encoding encoding = CsvWriter::Encoding::Gb18030,
                                                         qint64 sheetRows = rowsPerSheet);

    // Opens, writes every row and finishes: a whole file from rows held in memory.
    static Status writeAll(const QString& fileName, Format format, const QStringList& titles,
                           const QList<QStringList>& rows, const QString& sheetTitle = {},
                           CsvWriter::Encoding encoding = CsvWriter::Encoding::Gb18030);

    virtual Status addRow(const QStringList& values) = 0;
    virtual Status finish() = 0;
    virtual void cancel() = 0;

    // Rows of one sheet below its title row.
    static constexpr qint64 rowsPerSheet = 1048575;
};

} // namespace qsn
