#pragma once

// The readers of each file format behind SheetReader. Each returns the cells of one sheet as rows of texts, within
// the limits an import works with (see RowCollector).

#include "core/common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qsn::sheetformats {

using Cells = QList<QStringList>;

// The rows of one sheet as read, and the rows that held something beyond the cap (sheet row numbers from 1).
struct SheetCells
{
    Cells rows;
    int leftOutFirst = 0;
    int leftOutLast = 0;
    int leftOutRows = 0;
};

// Gathers cells as a reader meets them. Only what a row holds counts: a row of blank or formatted-but-empty cells
// takes no room and counts for nothing. Row 0 is the title row; after it at most maxDataRows rows that hold something
// are kept (blank rows between them keep their place, so that row numbers match the file); what lies beyond is
// counted, not kept. Cells right of maxColumns are not kept either, and a text is cut at maxCellChars.
class RowCollector final
{
public:
    static constexpr int maxDataRows = 6000;
    explicit RowCollector(int rowCap = maxDataRows) : m_rowCap(rowCap) {}
    static constexpr int maxColumns = 256;       // the old .xls format's width; an import lists at most 61 columns
    static constexpr int maxCellChars = 32767;   // what a spreadsheet cell holds at most

    // row and column from 0. Returns false once the cap is reached and this cell's row was left out.
    bool cell(int row, int column, const QString& text);
    // True when a row beyond the cap was met: a reader that only needs the rows may stop.
    bool full() const { return m_leftOutRows > 0; }
    SheetCells take();

private:
    Cells m_rows;
    int m_rowCap;
    int m_dataRows = 0;
    int m_leftOutFirst = 0, m_leftOutLast = 0, m_leftOutRows = 0;
};

// Excel's escape of characters XML cannot hold ("_x000D_" for a carriage return, "_x005F_" for a literal "_").
QString decodeXmlEscapes(const QString& text);

// Applies a number format's first section to a whole number when the format shows digits with fixed places and
// literal characters ("000000", "0000-0000000", "\"NO.\"00000"); empty when the format is anything else.
QString digitPatternText(const QString& formatCode, double value);

Result<QStringList> xlsxSheetNames(const QString& fileName);
// rowCap: rows with content kept (the export's own read-back check takes them all).
Result<SheetCells> readXlsx(const QString& fileName, int sheetIndex, int rowCap = RowCollector::maxDataRows);

// .xls files are read by libfreexl in a child process (qsnkdd-xlsread), so that a damaged file cannot take the
// program down with it; these run that process.
Result<QStringList> xlsSheetNames(const QString& fileName);
Result<SheetCells> readXls(const QString& fileName, int sheetIndex);
// The path of the child reader (empty: qsnkdd-xlsread beside the running program) and how long it may take.
void setXlsHelper(const QString& path, int timeoutMs = 45000);
QString xlsHelper();
// What the child process runs: libfreexl in this process. Never call these in the desktop program.
Result<QStringList> xlsSheetNamesInProcess(const QString& fileName);
Result<SheetCells> readXlsInProcess(const QString& fileName, int sheetIndex);

// Text in UTF-8 (with or without BOM), UTF-16 with BOM, else GB18030.
QString decodeText(const QByteArray& bytes);
// RFC 4180 rows; the separator (comma, tab or semicolon) is the one the first line holds most often.
Cells parseDelimited(const QString& text);
// Reads a text file line by line. A file whose lines mix UTF-8 and GBK is decoded line by line; a line that is
// neither is refused with its number.
Result<SheetCells> readCsv(const QString& fileName);

} // namespace qsn::sheetformats
