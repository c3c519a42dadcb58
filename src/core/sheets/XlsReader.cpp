/*
 * Reads .xls workbooks inside this process through libfreexl. xlsSheetNamesInProcess lists the
 * sheet names, and readXlsInProcess turns one sheet's cells into text in a RowCollector. Both open
 * the file through openChecked, which rejects password-protected and sheetless workbooks, and
 * failureText turns libfreexl error codes into user messages. Numeric cells are formatted through
 * XlsNumberFormats, which reads the same file separately, and rows past the collector's limit are
 * only counted.
 */
#include "core/sheets/SheetFormats.h"
#include "core/sheets/SheetReader.h"
#include "core/sheets/XlsNumberFormats.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

namespace qsn::sheetformats {

namespace {

// What went wrong in words, what to do, and libfreexl's code after it.
QString failureText(const QString& path, int code)
{
    const QString fileName = QFileInfo(path).fileName();
    const QString saveAs = QStringLiteral("请在表格程序中打开它并另存为 .xlsx 或 .csv 后再导入");
    QString what;
    // Only a missing file returns early, without the resave advice or the error code; every other
    // code gets a reason, the advice and the code.
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("无法打开文件“%1”，请确认文件存在并且可以读取").arg(fileName);
    case FREEXL_INSUFFICIENT_MEMORY:
        what = QStringLiteral("读取时内存不足，表格可能过大");
        break;
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        what = QStringLiteral("文字编码无法识别");
        break;
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
        what = QStringLiteral("已损坏或不是有效的 .xls 工作簿（文件结构有误，可能下载不完整）");
        break;
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        what = QStringLiteral("已损坏或不是有效的 .xls 工作簿（找不到工作簿内容，可能是别的文件改了扩展名）");
        break;
    case FREEXL_CRAFTED_FILE:
        what = QStringLiteral("已严重损坏，像是被故意改坏的文件");
        break;
    // Codes not listed above fall here, including errors in the sheet content itself.
    default:
        what = QStringLiteral("已损坏或不是有效的 .xls 工作簿（工作表内容有误）");
        break;
    }
    return QStringLiteral("文件“%1”%2，%3。（libfreexl 错误 %4）").arg(fileName, what, saveAs).arg(code);
}

class XlsFile final
{
public:
    // Owns the libfreexl handle and closes it on destruction, so the callers' early returns
    // release it too.
    ~XlsFile()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    // The path is converted with the local file-name encoding; freexl_open writes the handle.
    int open(const QString& fileName) { return freexl_open(QFile::encodeName(fileName).constData(), &m_handle); }
    const void* handle() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

// Opens file and fills sheetCount. On success it returns a pointer to that same file only to
// signal success, and file keeps ownership of the handle.
Result<XlsFile*> openChecked(XlsFile& file, const QString& fileName, unsigned& sheetCount)
{
    if (const int rc = file.open(fileName); rc != FREEXL_OK)
        return Result<XlsFile*>::failure(failureText(fileName, rc));
    unsigned info = 0;
    // If the password query itself fails, it is ignored and opening goes on.
    if (freexl_get_info(file.handle(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return Result<XlsFile*>::failure(
            QStringLiteral("文件“%1”设有密码，请在表格程序中取消密码后再导入").arg(fileName));
    sheetCount = 0;
    if (const int rc = freexl_get_info(file.handle(), FREEXL_BIFF_SHEET_COUNT, &sheetCount); rc != FREEXL_OK)
        return Result<XlsFile*>::failure(failureText(fileName, rc));
    // A workbook with no sheets gets the message for a missing workbook.
    if (sheetCount == 0)
        return Result<XlsFile*>::failure(failureText(fileName, FREEXL_BIFF_WORKBOOK_NOT_FOUND));
    return &file;
}

} // namespace

Result<QStringList> xlsSheetNamesInProcess(const QString& fileName)
{
    XlsFile file;
    unsigned count = 0;
    if (auto opened = openChecked(file, fileName, count); !opened)
        return Result<QStringList>::failure(opened.error());
    QStringList names;
    for (unsigned i = 0; i < count; ++i) {
        const char* name = nullptr;
        // A sheet whose name cannot be read is called Sheet plus its position counted from 1, so
        // index 0 gives Sheet1 and the list keeps one entry per sheet.
        if (freexl_get_worksheet_name(file.handle(), static_cast<unsigned short>(i), &name) != FREEXL_OK)
            name = nullptr;
        names << (name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(i + 1));
    }
    return names;
}

Result<SheetCells> readXlsInProcess(const QString& fileName, int sheetIndex)
{
    using R = Result<SheetCells>;
    XlsFile file;
    unsigned count = 0;
    if (auto opened = openChecked(file, fileName, count); !opened)
        return R::failure(opened.error());
    // The message counts sheets from 1.
    if (sheetIndex < 0 || unsigned(sheetIndex) >= count)
        return R::failure(QStringLiteral("工作簿中没有第%1张工作表").arg(sheetIndex + 1));
    const void* h = file.handle();
    if (const int rc = freexl_select_active_worksheet(h, static_cast<unsigned short>(sheetIndex)); rc != FREEXL_OK)
        return R::failure(failureText(fileName, rc));
    unsigned rowCount = 0;
    unsigned short columnCount = 0;
    if (const int rc = freexl_worksheet_dimensions(h, &rowCount, &columnCount); rc != FREEXL_OK)
        return R::failure(failureText(fileName, rc));
    // Numbers shown through a number format with fixed places ("000000" for postcodes) keep them.
    const XlsNumberFormats formats = xlsNumberFormats(fileName, sheetIndex);
    // RowCollector decides when it is full; columns past RowCollector::maxColumns are not read.
    RowCollector rows;
    for (unsigned r = 0; r < rowCount && !rows.full(); ++r) {
        for (unsigned short c = 0; c < columnCount && c < RowCollector::maxColumns; ++c) {
            FreeXL_CellValue v;
            // A read error in any cell fails the whole sheet instead of leaving a gap.
            if (const int rc = freexl_get_cell_value(h, r, c, &v); rc != FREEXL_OK)
                return R::failure(failureText(fileName, rc));
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = formats.text(r, c, double(v.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                text = formats.text(r, c, v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
                // A date keeps its first 10 characters, which drops any time part.
                text = QString::fromUtf8(v.value.text_value).left(10);
                break;
            case FREEXL_CELL_DATETIME:
                // "yyyy-MM-dd HH:mm:ss"; midnight is a plain date, as the .xlsx reader gives it
                text = QString::fromUtf8(v.value.text_value);
                // Removes the 9 characters of a trailing midnight time.
                if (text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                break;
            // Empty cells and other types become empty text, which is still passed to the
            // collector.
            default:
                break;
            }
            rows.cell(int(r), c, text);
        }
    }
    // Rows past the cap are counted, not read: freexl holds the sheet already, so this costs no memory of ours.
    if (rows.full()) {
        // Counting starts at leftOutFirst as take() reports it. A row counts when any of its cells
        // holds a value that is not blank text, and lastUsed becomes that row's index plus 1.
        SheetCells cells = rows.take();
        int lastUsed = cells.leftOutFirst;
        int more = 0;
        for (unsigned r = unsigned(cells.leftOutFirst); r < rowCount; ++r) {
            // Every column is checked here, not just those up to RowCollector::maxColumns.
            for (unsigned short c = 0; c < columnCount; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK && v.type != FREEXL_CELL_NULL &&
                    !(( v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT) &&
                      QString::fromUtf8(v.value.text_value).trimmed().isEmpty())) {
                    lastUsed = int(r) + 1;
                    ++more;
                    break;
                }
            }
        }
        cells.leftOutLast = lastUsed;
        // The rows counted here are added to the collector's own count.
        cells.leftOutRows += more;
        return cells;
    }
    return rows.take();
}

} // namespace qsn::sheetformats
