#include "sheets/XlsxWriter.h"

#include "sheets/SheetFormats.h"
#include "sheets/TableFileWriter.h"

namespace qsn {

Status XlsxWriter::write(const QString& fileName, const QString& sheetTitle, const QStringList& titles,
                         const QList<QStringList>& rows)
{
    auto writer = TableFileWriter::open(fileName, TableFileWriter::Format::Xlsx, titles, sheetTitle);
    if (!writer)
        return Status::failure(writer.error());
    for (const QStringList& r : rows) {
        if (Status s = writer.value()->addRow(r); !s)
            return s;
    }
    return writer.value()->finish();
}

Result<QList<QStringList>> readXlsxCells(const QString& fileName)
{
    return sheetformats::readXlsx(fileName, 0);
}

} // namespace qsn
