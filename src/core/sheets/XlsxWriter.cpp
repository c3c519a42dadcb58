#include "sheets/XlsxWriter.h"

#include "sheets/SheetFormats.h"
#include "sheets/TableFileWriter.h"

namespace qsn {

Status XlsxWriter::write(const QString& fileName, const QString& sheetTitle, const QStringList& titles,
                         const QList<QStringList>& rows)
{
    return TableFileWriter::writeAll(fileName, TableFileWriter::Format::Xlsx, titles, rows, sheetTitle);
}

Result<QList<QStringList>> readXlsxCells(const QString& fileName)
{
    return sheetformats::readXlsx(fileName, 0);
}

} // namespace qsn
