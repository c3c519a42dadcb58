#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace qsn::sheetformats {

// The number formats of one .xls sheet's numeric cells. libfreexl gives cell values only, so the FORMAT and XF
// records of the workbook and the format index of each number cell are read here from the file's container. Only
// formats that show digits in fixed places are kept (a postcode shown as "000000"); any fault in the file leaves the
// table empty and the numbers are shown as the General format shows them.
class XlsNumberFormats final
{
public:
    // The text of a number in row r, column c.
    QString text(unsigned row, unsigned column, double value) const;
    bool isEmpty() const { return m_codes.isEmpty(); }

    QHash<quint64, QString> m_codes; // row << 16 | column -> format code
};

XlsNumberFormats xlsNumberFormats(const QString& fileName, int sheetIndex);
// The same from the bytes of an .xls file (for the fuzz target).
XlsNumberFormats xlsNumberFormatsOf(const QByteArray& file, int sheetIndex);

} // namespace qsn::sheetformats
