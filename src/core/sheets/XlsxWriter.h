#pragma once

#include "core/common/Result.h"

#include <QString>
#include <QStringList>

namespace qsn {

// Writes listed rows to an .xlsx workbook: one sheet, the titles in a bold first row, every cell as text (so that a
// phone number or a long waybill number stays whole), font size 9, columns as wide as their longest text.
class XlsxWriter final
{
public:
    static Status write(const QString& fileName, const QString& sheetTitle, const QStringList& titles,
                        const QList<QStringList>& rows);
};

// The cells of the first sheet of an .xlsx file, row by row, as SheetReader reads them.
Result<QList<QStringList>> readXlsxCells(const QString& fileName);

} // namespace qsn
