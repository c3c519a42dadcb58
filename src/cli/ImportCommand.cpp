/*
 * Implements the import command, which loads a spreadsheet into the receiver list or the address
 * book without any dialog. importCommand parses and checks the options and reads the whole sheet
 * before the data folder is chosen and the database is opened. runImport then prepares the
 * matching rules, binds sheet columns to fields automatically, and runs SheetImport with a
 * prompter that answers every question so the import goes on. Exit codes are 0 for a complete
 * import, 3 when rows were left out or messages arose, 2 for usage errors and 1 for other
 * failures.
 */
#include "ImportCommand.h"

#include "CliSupport.h"

#include "core/common/AppRoot.h"
#include "core/common/Prompter.h"
#include "core/sheets/MatchRules.h"
#include "core/sheets/SheetImport.h"
#include "core/sheets/SheetReader.h"
#include "core/storage/ConfigStore.h"
#include "core/storage/Database.h"

#include <QFileInfo>

namespace qsn::cli {

namespace {

const QString kConnection = QStringLiteral("cli-import");

// Nobody to ask on the command line: every question gets the answer that lets the import go on as the dialog's
// defaults intend (duplicates allowed where no criterion is set, continue after many skipped rows); messages are kept
// for the caller.
class GoOnPrompter final : public Prompter
{
public:
    // Messages are collected rather than printed, so runImport can write them to err after the
    // JSON summary.
    void message(const QString& text, const QString&, Icon) override { messages << text; }
    bool ask(const QString&, const QString&) override { return true; }
    Answer askYesNoCancel(const QString&, const QString&) override { return Answer::Yes; }
    std::optional<QString> input(const QString&, const QString&, const QString&, const QString&) override
    {
        // No text is ever supplied for an input request.
        return std::nullopt;
    }
    QStringList messages;
};

const char* kUsage =
    "用法: qsnkdd-cli import --home DIR --file FILE [--sheet N] [--into receivers|addressbook] [--group NAME]\n"
    "      退出码 3：表格超过 6000 行，前 6000 行已导入，其余未导入（标准错误输出列出未导入的行）\n";

int runImport(const Sheet& sheet, const QString& file, ImportTarget target, const QString& group, QTextStream& out,
              QTextStream& err)
{
    auto db = Database::openMain(kConnection);
    if (!db) {
        err << "数据库打开失败: " << db.error() << "\n";
        return 1;
    }
    // The matching rules are made sure of in the database before any column matching. A failure
    // here stops the import before any row is written.
    if (Status s = MatchRules::ensureRules(db.value()); !s) {
        err << s.error() << "\n";
        return 1;
    }
    const QList<SheetColumn> columns = MatchRules::listColumns(sheet.titles);
    // Defaults come from the stored settings through a ConfigStore on the same connection. The
    // command's group, the absolute file path and the sheet name then override them.
    ImportOptions options = ImportOptions::defaults(target, ConfigStore(kConnection, kConnection));
    options.group = group;
    options.fileName = QFileInfo(file).absoluteFilePath();
    options.sheetName = sheet.name;
    // The group column is worked out from the --group value and the matched columns, then written
    // into the binding, replacing whatever autoNewMatchProperty chose for Group.
    const int groupColumn = MatchRules::groupColumn(group, columns);
    ColumnBinding binding = MatchRules::autoNewMatchProperty(columns, MatchRules::LoadAllConstColumnPair(db.value()),
                                                             target, group.contains(QLatin1Char(':')));
    binding[ImportField::Group] = groupColumn;

    GoOnPrompter prompter;
    auto result = SheetImport(db.value(), prompter).run(sheet, binding, options);
    if (!result) {
        err << result.error() << "\n";
        return 1;
    }
    const ImportResult& r = result.value();
    out << "{\"read\": " << r.read << ", \"imported\": " << r.imported << ", \"duplicates\": " << r.duplicates
        << ", \"skipped\": " << r.skipped << "}\n";
    // Rows beyond the limit were not imported: the rows read are in, but the run is not complete, so a script
    // hears it from the exit code as well.
    for (const QString& m : std::as_const(prompter.messages))
        err << m << "\n";
    // Exit 3 when firstLeftOut is positive or any message was collected. The summary line has
    // already been printed in both cases.
    return r.firstLeftOut > 0 || !prompter.messages.isEmpty() ? 3 : 0;
}

} // namespace

int importCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Options are read strictly in pairs from the start: each even position must be one of these
    // names, and the next argument is its value, whatever it is. A repeated option keeps its last
    // value.
    static const QStringList known = {QStringLiteral("--home"), QStringLiteral("--file"), QStringLiteral("--sheet"),
                                      QStringLiteral("--into"), QStringLiteral("--group")};
    QHash<QString, QString> values;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (!known.contains(args.at(i))) {
            err << "未知的选项: " << args.at(i) << "\n" << kUsage;
            return 2;
        }
        if (i + 1 >= args.size()) {
            err << "选项 " << args.at(i) << " 缺少值\n" << kUsage;
            return 2;
        }
        values.insert(args.at(i), args.at(i + 1));
    }
    const QString home = values.value(QStringLiteral("--home"));
    const QString file = values.value(QStringLiteral("--file"));
    if (file.isEmpty()) {
        err << "缺少 --file FILE\n" << kUsage;
        return 2;
    }
    const QString into = values.value(QStringLiteral("--into"), QStringLiteral("receivers"));
    if (into != QLatin1String("receivers") && into != QLatin1String("addressbook")) {
        err << "--into 只能是 receivers 或 addressbook: " << into << "\n" << kUsage;
        return 2;
    }
    const ImportTarget target =
        into == QLatin1String("receivers") ? ImportTarget::Receivers : ImportTarget::AddressBook;
    int sheetNumber = 1;
    // toInt fails for text such as 2a, and zero or negative numbers are refused, so sheetNumber is
    // at least 1 from here on.
    if (values.contains(QStringLiteral("--sheet"))) {
        bool ok = false;
        sheetNumber = values.value(QStringLiteral("--sheet")).toInt(&ok);
        if (!ok || sheetNumber < 1) {
            err << "--sheet 应为从 1 起的工作表序号: " << values.value(QStringLiteral("--sheet")) << "\n" << kUsage;
            return 2;
        }
    }

    // The file is read completely before anything is written.
    auto names = SheetReader::sheetNames(file);
    if (!names) {
        err << "无法读取表格文件: " << names.error() << "\n";
        return 1;
    }
    // sheetNumber is 1-based while read takes a 0-based index. --sheet 2 reads index 1, and a file
    // with one sheet is stopped here.
    if (sheetNumber > names->size()) {
        err << "表格文件只有 " << names->size() << " 张工作表\n";
        return 1;
    }
    auto sheet = SheetReader::read(file, sheetNumber - 1);
    if (!sheet) {
        err << "无法读取表格文件: " << sheet.error() << "\n";
        return 1;
    }
    // A sheet with no recognizable column title is refused before the data folder or the database
    // is touched.
    if (MatchRules::listColumns(sheet->titles).isEmpty()) {
        err << "Excel的[" << sheet->name << "]没有可识别的列(表格第一行必须为非空的列标题，比如：联系人,电话..)!\n";
        return 1;
    }

    // The data folder is chosen only now, so an unreadable or unusable file never leads to user
    // data being prepared or the database being opened.
    if (!useDataFolder(home, err))
        return 1;
    const int rc = runImport(sheet.value(), file, target, values.value(QStringLiteral("--group")), out, err);
    Database::close(kConnection);
    return rc;
}

} // namespace qsn::cli
