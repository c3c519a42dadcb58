/*
 * Entry point of the command-line tool. run dispatches on the first argument to the command
 * functions of the other cli files and passes them the remaining arguments. Help is handled first:
 * "help", "-h" or "--help" alone prints the general usage, and with a command name prints that
 * command's help. A known command followed by a help request prints its help instead of running.
 * This file also implements version and db-check itself; db-check lists the program's tables with
 * their row counts. An unknown or missing command prints usage to the error stream and returns 2.
 */
#include "CliCommands.h"

#include "CliHelp.h"
#include "CliSupport.h"

#include "AddressBookCommand.h"
#include "AddressCommands.h"
#include "BatchCommand.h"
#include "DatabaseCommand.h"
#include "HistoryCommand.h"
#include "ImportCommand.h"
#include "PrintCommand.h"
#include "UpgradeCommand.h"
#include "UserCommands.h"

#include "core/common/AppRoot.h"
#include "common/Version.h"
#include "core/storage/Database.h"
#include "core/storage/SearchIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace qsn::cli {

namespace {

// Writes to whichever stream it is given: out when help was asked for, err after a mistake.
void usage(QTextStream& to)
{
    to << "用法:\n"
           "  qsnkdd-cli version\n"
           "  qsnkdd-cli db-check --home DIR\n"
           "  qsnkdd-cli print --home DIR --type NAME --values FILE.json [--pdf OUT.pdf | --printer QUEUE] [--copies "
           "N]\n"
           "  qsnkdd-cli batch --home DIR --type NAME --sender FILE.json [--group NAME | --ids 1,2,…] (--pdf OUT.pdf | "
           "--printer QUEUE) [--copies N]\n"
           "        [--save-history] [--number-range ID | --number-start FIRST --number-count N "
           "[--check-digit none|mod7|mod10|mod11]]\n"
           "  qsnkdd-cli template list --home DIR                 (每个模板一行 JSON)\n"
           "  qsnkdd-cli template export --home DIR --type NAME [--type NAME …] --out FILE.qsn\n"
           "  qsnkdd-cli template import --home DIR --file FILE.qsn [--type NAME] [--name 新模板名称]\n"
           "  qsnkdd-cli template download --home DIR --ids TEXT     (从服务网站下载并导入模版)\n"
           "  qsnkdd-cli ruler --home DIR --type NAME (--pdf OUT.pdf | --printer QUEUE)\n"
           "  qsnkdd-cli barcode --type code128|code39|ean13|qr --value TEXT --pdf OUT.pdf [--dpi N]  (打印一个条码供检查)\n"
           "  qsnkdd-cli recognize [--home DIR] [--jsonl]      (粘贴的文本从标准输入读入)\n"
           "  qsnkdd-cli split-address [--home DIR] [--jsonl]  (地址从标准输入读入)\n"
           "  qsnkdd-cli history --home DIR [--receiver T] [--sender T] [--number T] [--exact] [--from YYYY-MM-DD --to "
           "YYYY-MM-DD] [--field NAME --keyword T [--equal]] [--summary] [--csv FILE [--utf8] | --xlsx FILE]\n"
           "  qsnkdd-cli addressbook --home DIR [--keyword TEXT] [--group NAME] [--type 发件单位|收件单位]\n"
           "  qsnkdd-cli import --home DIR --file FILE [--sheet N] [--into receivers|addressbook] [--group NAME]\n"
           "  qsnkdd-cli user set-password --home DIR --name NAME  (新密码从标准输入读入，空为取消密码)\n"
           "  qsnkdd-cli user check --home DIR --name NAME         (密码从标准输入读入；正确时退出码 0，不正确时 1)\n"
           "  qsnkdd-cli upgrade --home DIR                       (数据库升级到本程序的版本，先备份到 data/backup)\n"
           "  qsnkdd-cli db copy --from (FILE.ini | postgresql://…) --to (FILE.ini | postgresql://…) [--force]\n"
           "不写 --home 时用默认的数据文件夹：有 data/epdata.ini 的程序文件夹，安装后为 ~/.local/share/qsnkdd\n"
           "（XDG_DATA_HOME），设置在 ~/.config/qsnkdd（XDG_CONFIG_HOME）。\n"
           "每个命令的说明: qsnkdd-cli help COMMAND 或 qsnkdd-cli COMMAND --help\n";
}

// Declared ahead because dbCheck, defined above it, calls it.
int listTables(const QString& conn, QTextStream& out, QTextStream& err);

int dbCheck(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString home = optionValue(args, QStringLiteral("--home"));
    if (!useDataFolder(home, err))
        return 1;
    const QString conn = QStringLiteral("cli");
    const int rc = listTables(conn, out, err);
    // The connection is closed whatever listTables returned, including when opening it failed.
    Database::close(conn);
    return rc;
}

int listTables(const QString& conn, QTextStream& out, QTextStream& err)
{
    auto db = Database::openMain(conn);
    if (!db) {
        err << "数据库打开失败: " << db.error() << "\n";
        return 1;
    }
    QStringList tables = db.value().tables(QSql::Tables);
    // Sorting case-insensitively keeps the output order independent of the order the driver
    // reports tables in.
    tables.sort(Qt::CaseInsensitive);
    int rc = 0;
    for (const QString& t : std::as_const(tables)) {
        // SQLite's own tables, the search index (no rows of its own) and its change log are not the program's data.
        if (t.startsWith(QStringLiteral("sqlite_")) || t == SearchIndex::table || t == QStringLiteral("kdd_changes") ||
            t.startsWith(SearchIndex::table + QLatin1Char('_')))
            continue;
        // The table name is quoted as an identifier before going into the SQL, because names
        // cannot be bound as query parameters.
        auto n = scalar(db.value(), QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(t)));
        if (n) {
            out << t << "\t" << n.value().toLongLong() << "\n";
        } else {
            out << t << "\t错误: " << n.error() << "\n";
            rc = 1;
        }
    }
    return rc;
}

} // namespace

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // value(0) gives an empty string when there are no arguments. It matches no command and ends
    // in usage and exit code 2.
    const QString cmd = args.value(0);
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h") || cmd == QLatin1String("help")) {
        if (args.size() < 2) {
            usage(out);
            return 0;
        }
        // An empty help text means the name is not a command.
        const QString help = commandHelp(args.at(1));
        if (help.isEmpty()) {
            err << "没有这个命令: " << args.at(1) << "\n";
            usage(err);
            return 2;
        }
        out << help;
        return 0;
    }
    // This is checked before dispatch, so a help request on a known command never opens a database
    // or prints anything.
    if (const QString help = commandHelp(cmd); !help.isEmpty() && asksForHelp(args.mid(1))) {
        out << help;
        return 0;
    }
    if (cmd == QLatin1String("version")) {
        // The version is printed as four dot-separated numbers: major, minor, release and build.
        out << version::major << '.' << version::minor << '.' << version::release << '.' << version::build << "\n";
        return 0;
    }
    if (cmd == QLatin1String("db-check"))
        return dbCheck(args.mid(1), out, err);
    if (cmd == QLatin1String("print"))
        return printCommand(args.mid(1), out, err);
    if (cmd == QLatin1String("batch"))
        return batchCommand(args.mid(1), out, err);
    if (cmd == QLatin1String("recognize"))
        return recognizeCommand(args.mid(1), out, err);
    if (cmd == QLatin1String("split-address"))
        return splitAddressCommand(args.mid(1), out, err);
    if (cmd == QLatin1String("history"))
        return historyCommand(args.mid(1), out, err);
    if (cmd == QLatin1String("addressbook"))
        return addressBookCommand(args.mid(1), out, err);
    if (cmd == QLatin1String("import"))
        return importCommand(args.mid(1), out, err);
    if (cmd == QLatin1String("user"))
        return userCommand(args.mid(1), out, err);
    if (cmd == QLatin1String("upgrade"))
        return upgradeCommand(args.mid(1), out, err);
    if (cmd == QLatin1String("db"))
        return databaseCommand(args.mid(1), out, err);
    // Reached for an empty or unknown command name.
    usage(err);
    return 2;
}

} // namespace qsn::cli
