/*
 * Builds each command's help text from a fixed table keyed by command name. Each entry holds UTF-8
 * synopsis, description and option text plus two flags. commandHelp looks an entry up and, where
 * the flags ask for them, adds the shared --home and output option blocks, so those lines are
 * written once for all commands. asksForHelp only checks whether --help or -h appears among the
 * command's arguments.
 */
#include "CliHelp.h"

#include <QHash>

namespace qsn::cli {

namespace {

// What every command that works on data says about --home.
const char kHome[] = "  --home DIR        数据文件夹（含 data/epdata.ini 的程序文件夹）；不写时用默认的：安装后为\n"
                     "                    ~/.local/share/qsnkdd（XDG_DATA_HOME），设置在 ~/.config/qsnkdd\n";

// Where a print goes.
const char kOutput[] = "  --pdf OUT.pdf     写成 PDF 文件\n"
                       "  --printer QUEUE   送到这个打印机队列（CUPS 的队列名）\n";

// One command's help as UTF-8 literals. Because home defaults to true and output to false, an
// entry that gives only three strings gets the --home block and no output block. A fourth value of
// false drops --home, as for version, barcode and db.
struct Help
{
    const char* usage;   // the synopsis lines
    const char* about;   // what the command does
    const char* options; // one option a line
    bool home = true;    // whether --home applies
    bool output = false; // whether --pdf / --printer apply
};

// The table is a function-local static, so it is built once, on the first call, and lives until
// the program exits. Keys are command names exactly as typed, and QHash compares them
// case-sensitively.
const QHash<QString, Help>& helps()
{
    // Entries with output true get --pdf and --printer from kOutput. barcode lists its own --pdf
    // line and leaves output false, because its synopsis takes no printer queue.
    static const QHash<QString, Help> table = {
        {QStringLiteral("version"), {"qsnkdd-cli version", "显示程序的版本号。", "", false}},
        {QStringLiteral("db-check"),
         {"qsnkdd-cli db-check [--home DIR]", "打开数据库，列出每个数据表和它的行数；有表读不出时退出码为 1。", ""}},
        {QStringLiteral("print"),
         {"qsnkdd-cli print [--home DIR] --type NAME --values FILE.json (--pdf OUT.pdf | --printer QUEUE) [--copies N]",
          "按一个快递单模板打印一张快递单。",
          "  --type NAME       快递单模板的名称\n"
          "  --values FILE     JSON 对象：项目名称（不分大小写）→ 要打印的文字\n"
          "  --copies N        打印份数，默认 1\n",
          true, true}},
        {QStringLiteral("batch"),
         {"qsnkdd-cli batch [--home DIR] --type NAME --sender FILE.json [--group NAME | --ids 1,2,…]\n"
          "                 (--pdf OUT.pdf | --printer QUEUE) [--copies N]",
          "批量打印：一个发件人，收件人列表里的每一行各打一张；打印的单子记入历史单。",
          "  --type NAME       快递单模板的名称\n"
          "  --sender FILE     发件人的 JSON 对象：项目名称 → 文字\n"
          "  --group NAME      只打印这个分组的收件人；全部分组 为所有分组\n"
          "  --ids 1,2,…       只打印这些编号的收件人\n"
          "  --copies N        每张的份数，默认 1\n",
          true, true}},
        {QStringLiteral("template"),
         {"qsnkdd-cli template list [--home DIR]\n"
          "qsnkdd-cli template export [--home DIR] --type NAME [--type NAME …] --out FILE.qsn\n"
          "qsnkdd-cli template import [--home DIR] --file FILE.qsn [--type NAME] [--name 新模板名称] [--replace]\n"
          "qsnkdd-cli template download [--home DIR] --ids TEXT",
          "快递单模板：列出（每个模板一行 JSON）、导出为模板包、从模板包导入、从服务网站下载并导入。",
          "  --type NAME       模板名称；导出时可写多次，导入时只导入包里的这一个\n"
          "  --out FILE.qsn    导出的模板包文件\n"
          "  --file FILE.qsn   要导入的模板包文件\n"
          "  --name 名称       导入后的新名称（只导入一个模板时）\n"
          "  --replace         同名模板已存在时替换它（不写时不导入同名模板）\n"
          "  --ids TEXT        服务网站上模板的编号\n"}},
        {QStringLiteral("ruler"),
         {"qsnkdd-cli ruler [--home DIR] --type NAME (--pdf OUT.pdf | --printer QUEUE)",
          "按模板的纸张打印标尺页，用来校准打印位置。", "  --type NAME       快递单模板的名称\n", true, true}},
        {QStringLiteral("barcode"),
         {"qsnkdd-cli barcode --type code128|code39|ean13|qr --value TEXT --pdf OUT.pdf [--dpi N]",
          "在一张小纸上打印一个条码或二维码，供扫描检查；码制不能表示的内容报错，不打印。",
          "  --type 码制       code128、code39、ean13 或 qr\n"
          "  --value TEXT      条码的内容\n"
          "  --pdf OUT.pdf     写成 PDF 文件\n"
          "  --dpi N           按这个打印机分辨率对齐条的宽度，默认 203\n",
          false}},
        {QStringLiteral("recognize"),
         {"qsnkdd-cli recognize [--home DIR] [--jsonl]",
          "识别从标准输入读入的联系人文字（姓名、电话、地址），结果为 JSON。",
          "  --jsonl           每行一条联系人，每条结果一行 JSON\n"}},
        {QStringLiteral("split-address"),
         {"qsnkdd-cli split-address [--home DIR] [--jsonl]", "把从标准输入读入的地址分成省、市、区和详细地址，结果为 JSON。",
          "  --jsonl           每行一个地址，每个结果一行 JSON\n"}},
        {QStringLiteral("history"),
         {"qsnkdd-cli history [--home DIR] [--receiver T] [--sender T] [--number T] [--exact]\n"
          "                   [--from YYYY-MM-DD --to YYYY-MM-DD] [--field NAME --keyword T [--equal]]\n"
          "                   [--summary] [--csv FILE [--utf8] | --xlsx FILE]",
          "查询历史单：每单一行，或汇总，或导出为 CSV / Excel 文件。",
          "  --receiver T      收件人（单位或联系人）含有 T\n"
          "  --sender T        发件人含有 T\n"
          "  --number T        单号含有 T\n"
          "  --exact           以上三项要完全相同，不是含有\n"
          "  --from / --to     打印日期的范围\n"
          "  --field NAME      在这个项目里找 --keyword；--equal 为完全相同\n"
          "  --summary         只输出汇总\n"
          "  --csv FILE        导出为 CSV（默认 GB18030 编码，--utf8 为带 BOM 的 UTF-8）\n"
          "  --xlsx FILE       导出为 Excel 文件\n"}},
        {QStringLiteral("addressbook"),
         {"qsnkdd-cli addressbook [--home DIR] [--keyword TEXT] [--group NAME] [--type 发件单位|收件单位]",
          "列出地址簿，每条一行 JSON。",
          "  --keyword TEXT    只列出含有 TEXT 的条目\n"
          "  --group NAME      只列出这个分组\n"
          "  --type 类型       发件单位 或 收件单位\n"}},
        {QStringLiteral("import"),
         {"qsnkdd-cli import [--home DIR] --file FILE [--sheet N] [--into receivers|addressbook] [--group NAME]",
          "从表格文件（.xlsx、.xls、.csv）导入收件人列表或地址簿，列按标题自动匹配。\n"
          "退出码 3：表格超过 6000 行，前 6000 行已导入，其余未导入（标准错误输出列出未导入的行）。",
          "  --file FILE       表格文件\n"
          "  --sheet N         工作表序号，从 1 起，默认 1\n"
          "  --into 目标       receivers（收件人列表，默认）或 addressbook（地址簿）\n"
          "  --group NAME      导入到这个分组\n"}},
        {QStringLiteral("user"),
         {"qsnkdd-cli user set-password [--home DIR] --name NAME\n"
          "qsnkdd-cli user check [--home DIR] --name NAME",
          "设置用户的密码（新密码从标准输入读入，空为取消密码），或检查密码（从标准输入读入；正确时退出码 0，\n"
          "不正确时 1）。",
          "  --name NAME       用户名\n"}},
        {QStringLiteral("db"),
         {"qsnkdd-cli db copy --from (FILE.ini | postgresql://…) --to (FILE.ini | postgresql://…) [--force]",
          "在数据库文件和 PostgreSQL 数据库服务器之间复制全部数据（两个方向都可以）：复制后逐表核对行数、合计和内容，\n"
          "不一致时撤销复制。服务器的密码从 ~/.pgpass 或 PGSERVICE 指定的服务条目读取。",
          "  --from 源         数据库文件（如 data/epdata.ini），或 postgresql://[用户@]服务器[:端口]/数据库名\n"
          "  --to 目标         同上；服务器上还没有表时自动建立\n"
          "  --force           目标数据库已有历史快递单时，仍然用源数据库的数据替换（不写时拒绝复制）\n",
          false}},
        {QStringLiteral("upgrade"),
         {"qsnkdd-cli upgrade [--home DIR]", "把数据库升级到本程序的版本，先备份到 data/backup。", ""}},
    };
    return table;
}

} // namespace

QString commandHelp(const QString& command)
{
    // An unknown name yields an empty string, which callers can test with isEmpty.
    const auto found = helps().constFind(command);
    if (found == helps().cend())
        return {};
    const Help& h = found.value();
    // The synopsis is split on newlines and each line is indented by two spaces, so multi-line
    // synopses such as template's four lines stay aligned. For example, "qsnkdd-cli template list
    // [--home DIR]" becomes "  qsnkdd-cli template list [--home DIR]" followed by a newline.
    QString text = QStringLiteral("用法:\n");
    for (const QString& line : QString::fromUtf8(h.usage).split(QLatin1Char('\n')))
        text += QStringLiteral("  ") + line + QLatin1Char('\n');
    text += QLatin1Char('\n') + QString::fromUtf8(h.about) + QLatin1Char('\n');
    QString options = QString::fromUtf8(h.options);
    // kOutput is prepended first and kHome is then put before it, so the final order is --home,
    // then --pdf and --printer, then the command's own options. For print that gives home, pdf,
    // printer, type, values, copies.
    if (h.output)
        options = QString::fromUtf8(kOutput) + options;
    if (h.home)
        options = QString::fromUtf8(kHome) + options;
    // version has no options and home false, so it prints no options section at all. upgrade and
    // db-check have empty option text but still get one through the --home block.
    if (!options.isEmpty())
        text += QStringLiteral("\n选项:\n") + options;
    return text;
}

bool asksForHelp(const QStringList& commandArgs)
{
    // Any argument equal to --help or -h counts, wherever it stands, including one given as the
    // value of another option.
    return commandArgs.contains(QLatin1String("--help")) || commandArgs.contains(QLatin1String("-h"));
}

} // namespace qsn::cli
