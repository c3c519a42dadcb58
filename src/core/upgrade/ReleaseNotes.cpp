/*
 * Holds the release notes as fixed text blocks grouped into five sections, newest first, and turns
 * them into display lines. section() flattens one section's blocks into a header line, numbered
 * note lines and an optional footer. lines() joins several sections with a one-space separator
 * line. all() and forUpgradeFrom() only choose which sections to join. The table is built once, on
 * first use, and every call reads that same table.
 */
#include "core/upgrade/ReleaseNotes.h"

#include <QList>

namespace qsn::ReleaseNotes {

namespace {

// One header with its notes; footer stays null unless a block gives a closing line, which only the
// 10.0.1 block of section 3 does.
struct Block
{
    const char* header;
    QList<const char*> notes;
    const char* footer = nullptr;
};

// Outer list position + 1 is the section number, so the list's size has to stay equal to
// sectionCount and to the 1 … 5 that all() names.
const QList<QList<Block>>& sections()
{
    static const QList<QList<Block>> all = {
        {
            {"=======2014-11-10 升级10.0.17改进如下功能========",
             {"数据库升级逐步进行，每一步在一个事务中完成，某一步失败时数据库保持该步之前的样子",
              "升级前先把数据库文件复制到 data/backup 文件夹，文件名带原版本号和日期",
              "命令行程序 qsnkdd-cli 增加 upgrade 命令，可以不打开窗口完成数据库升级"}},
            {"=======2014-8-17 升级10.0.16改进如下功能========",
             {"历史记录的模糊查询使用数据库自己维护的索引，记录很多时也能很快查到",
              "历史记录的合计由数据库随时更新，统计不再逐行累加"}},
            {"=======2014-7-07 升级10.0.15改进如下功能========",
             {"批量打印记录每一行的打印状态，打印中断后可以看到哪些行已经打印"}},
            {"=======2014-6-13 升级10.0.12改进如下功能========",
             {"每台打印机可以单独保存打印偏移和缩放，换打印机不用重新调整模板"}},
            {"=======2014-6-5 升级10.0.8改进如下功能========",
             {"导入电子表格时按列标题自动匹配字段，匹配规则可以修改，升级不会覆盖修改过的规则"}},
            {"=======2014-5-21 升级10.0.6改进如下功能========", {"文字列比较不区分大小写，与以前版本的查询结果一致"}},
        },
        {
            {"=======2014-5-17 升级10.0.3改进如下功能========",
             {"省、市、区县、镇区连选，地址录入更快", "粘贴整段收件信息时自动识别联系人、电话和地址"}},
        },
        {
            {"=======2014-04-15 9.3X 升级到 V10.0.1 改进如下功能点=======",
             {"地址簿增加客户编码", "地区表增加镇区（三级代码）", "快递单和批量打印增加大头笔（目的地代码）",
              "勾选项统一为勾选类型，样例文字为√加序号", "模板打印项增加对齐方式", "导入规则增加大头笔的列标题匹配"},
             "============================================="},
        },
        {
            {"=======2010-5-1 升级9.3.5改进如下功能========",
             {"快递单增加体积、手续费、保价金额、保价费、运费、加急费、包装费、送货费、其他费、金额大写和代收金额",
              "快递单增加自定义1至自定义5", "模板记录纸张宽度和高度", "常用快递公司的模板和默认模板标为常用"}},
        },
        {
            {"=======2007-5-1 推出个人共享版功能V9=========",
             {"填写并套打快递单，保存每一张快递单的历史记录", "寄件人和收件人地址簿", "批量打印收件人列表"}},
            {"=======200X-X-X 多次小功能升级改进=======", {"多次小功能改进和问题修正"}},
        },
    };
    return all;
}

} // namespace

QStringList section(int number)
{
    QStringList out;
    // Zero, negative and too large numbers give an empty list instead of reaching at() with a bad
    // index.
    if (number < 1 || number > sections().size())
        return out;
    for (const Block& block : sections().at(number - 1)) {
        out << QString::fromUtf8(block.header);
        // Numbering restarts under each header: section 2's one block gives "   1.…" and "   2.…".
        int n = 0;
        for (const char* note : block.notes)
            out << QStringLiteral("   %1.%2").arg(++n).arg(QString::fromUtf8(note));
        if (block.footer)
            out << QString::fromUtf8(block.footer);
    }
    return out;
}

QStringList lines(const QList<int>& which)
{
    QStringList out;
    for (int number : which) {
        // The separator goes before every section but the first that added lines, so lines({3, 4})
        // gives section 3, " ", section 4; a bad number after a good one still adds a lone " ".
        if (!out.isEmpty())
            out << QStringLiteral(" ");
        out << section(number);
    }
    return out;
}

QStringList all()
{
    return lines({1, 2, 3, 4, 5});
}

QStringList forUpgradeFrom(const QString& version)
{
    // "9.3.5" must be tested before the broader contains("9.3"), which it also matches. A version
    // without "9.3", empty included, gets every section: "9.3.2" gets section 4, "10.0.1" all
    // five.
    const QString v = version.trimmed();
    if (v == QLatin1String("9.3.5"))
        return lines({3});
    if (!v.contains(QLatin1String("9.3")))
        return all();
    return lines({4});
}

} // namespace qsn::ReleaseNotes
