/*
 * Writes listed rows to an .xlsx file through TableFileWriter, and reads back the first sheet's
 * cells through sheetformats::readXlsx.
 */
#include "core/sheets/XlsxWriter.h"

#include "core/sheets/SheetFormats.h"
#include "core/sheets/TableFileWriter.h"

#include <limits>

namespace qsn {

Status XlsxWriter::write(const QString& fileName, const QString& sheetTitle, const QStringList& titles,
                         const QList<QStringList>& rows)
{
    return TableFileWriter::writeAll(fileName, TableFileWriter::Format::Xlsx, titles, rows, sheetTitle);
}

Result<QList<QStringList>> readXlsxCells(const QString& fileName)
{
    auto cells = sheetformats::readXlsx(fileName, 0, std::numeric_limits<int>::max());
    if (!cells)
        return Result<QList<QStringList>>::failure(cells.error());
    // Only the rows of the read result are returned; a failed read passes its error through
    // unchanged.
    return std::move(cells).value().rows;
}

} // namespace qsn
