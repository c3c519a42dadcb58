/*
 * Turns error texts from libraries into Chinese sentences that say what went wrong and what to do.
 * It searches a fixed table of English fragments, takes the first entry whose fragment occurs
 * anywhere in the text, and appends the original text as the detail through withDetail.
 */
#include "core/common/ErrorText.h"

#include <QList>

namespace qsn {

namespace {

struct Known
{
    const char* fragment; // as the library writes it, compared without case
    const char* sentence; // what the user reads
};

// Table order decides when a text contains several fragments, because explainError stops at the
// first hit.
const QList<Known>& known()
{
    static const QList<Known> list = {
        {"database is locked", "数据库正被另一个程序或窗口使用，请稍候再试；如果一直如此，请关闭其他打开这个数据库的程序。"},
        {"Unable to fetch row", "读取数据库时出错：数据库可能正被其他程序修改，或文件已损坏。请稍后重试；如仍出错，请用【系统维护】中的数据库修复。"},
        {"database disk image is malformed", "数据库文件已损坏，请用【系统维护】中的数据库修复，或从 data/backup 中的备份恢复。"},
        {"file is not a database", "打开的文件不是本程序的数据库，请检查数据文件是否正确。"},
        {"database or disk is full", "磁盘空间已满，数据没有写入。请清理磁盘后重试。"},
        {"disk I/O error", "读写磁盘时出错，数据没有写入。请检查磁盘或 U 盘是否已拔出、是否有坏道。"},
        {"attempt to write a readonly database", "数据库文件是只读的，不能保存修改。请检查文件和文件夹的写入权限。"},
        {"readonly database", "数据库文件是只读的，不能保存修改。请检查文件和文件夹的写入权限。"},
        {"unable to open database", "无法打开数据库文件，请检查文件是否存在、是否有读写权限。"},
        {"no such table", "数据库缺少需要的表，可能来自旧版本或已损坏。请先做数据库升级或修复。"},
        {"no such column", "数据库缺少需要的列，可能来自旧版本。请先做数据库升级或修复。"},
        {"unterminated object", "JSON 格式有误：大括号没有成对。请检查括号、引号和逗号。"},
        {"unterminated array", "JSON 格式有误：方括号没有成对。请检查括号、引号和逗号。"},
        {"unterminated string", "JSON 格式有误：字符串的引号没有成对。请检查引号。"},
        {"missing name separator", "JSON 格式有误：键和值之间缺少冒号。"},
        {"missing value separator", "JSON 格式有误：两项之间缺少逗号。"},
        {"illegal value", "JSON 格式有误：有无法识别的值（文字要用英文双引号括起）。"},
        {"illegal number", "JSON 格式有误：有无法识别的数字。"},
        {"garbage at the end", "JSON 格式有误：内容结尾之后还有多余的文字。"},
        {"QPainter::begin", "无法开始打印：打印机没有准备好，或 PDF 文件不能写入。请检查打印机是否连接、所选文件夹是否可写。"},
        {"Not a zip archive", "文件不是有效的 Excel 工作簿（.xlsx），可能已损坏或扩展名不对。请用表格软件打开后另存为 .xlsx 再试。"},
    };
    return list;
}

// Any single character in the CJK Unified Ideographs block U+4E00–U+9FFF counts, so a mostly
// English text with one Chinese character is treated as Chinese.
bool isChinese(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

} // namespace

QString withDetail(const QString& sentence, const QString& detail)
{
    // A detail made only of blanks adds nothing; otherwise the detail is trimmed before it is
    // wrapped.
    if (detail.trimmed().isEmpty())
        return sentence;
    return sentence + QStringLiteral("（详细信息：") + detail.trimmed() + QStringLiteral("）");
}

QString explainError(const QString& detail)
{
    // A message that is already in Chinese, including one this function produced earlier, is not
    // wrapped a second time.
    if (isChinese(detail))
        return detail;
    for (const Known& k : known()) {
        // Matching is a case-insensitive substring test, so "Error: Database Is Locked (5)" still
        // finds "database is locked".
        if (detail.contains(QLatin1String(k.fragment), Qt::CaseInsensitive))
            return withDetail(QString::fromUtf8(k.sentence), detail);
    }
    return detail;
}

} // namespace qsn
