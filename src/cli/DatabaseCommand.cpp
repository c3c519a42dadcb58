/*
 * Implements db copy. It checks that one side is a PostgreSQL address and the other a database
 * file, opens both sides under fixed connection names, and hands them to DatabaseCopy. On success
 * it reports each table's row count and a total. Both named connections are closed at the end on
 * every path, after the scope holding the open handles has ended.
 */
#include "DatabaseCommand.h"

#include "CliSupport.h"

#include "core/storage/Database.h"
#include "core/storage/DatabaseCopy.h"
#include "core/storage/DatabaseSettings.h"
#include "core/storage/ServerConnection.h"

#include <QFileInfo>

namespace qsn::cli {

namespace {

const char kUsage[] = "用法: qsnkdd-cli db copy --from (FILE.ini | postgresql://…) --to (FILE.ini | postgresql://…) [--force]\n";

// Both URI schemes PostgreSQL accepts are recognized. Anything else is treated as a file path.
bool isServerAddress(const QString& where)
{
    return where.startsWith(QLatin1String("postgresql://")) || where.startsWith(QLatin1String("postgres://"));
}

// Opens one side of the copy: a database file, or a server by its address.
Result<QSqlDatabase> openSide(const QString& where, const QString& connection)
{
    if (!isServerAddress(where))
        return Database::open(QFileInfo(where).absoluteFilePath(), connection);
    auto settings = DatabaseSettings::fromUrl(where);
    if (!settings)
        return Result<QSqlDatabase>::failure(settings.error());
    ServerConnection::Problem problem = ServerConnection::Problem::None;
    auto db = ServerConnection::open(settings.value(), connection, &problem);
    // Only the missing-password case gets the hint about ~/.pgpass; other open failures pass
    // through unchanged.
    if (!db && problem == ServerConnection::Problem::NeedsPassword)
        return Result<QSqlDatabase>::failure(db.error() +
                                             QStringLiteral("请把密码写在 ~/.pgpass 里（权限 600），或用 PGSERVICE 指定的服务条目。"));
    return db;
}

int copy(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString from = optionValue(args, QStringLiteral("--from"));
    const QString to = optionValue(args, QStringLiteral("--to"));
    if (from.isEmpty() || to.isEmpty()) {
        err << kUsage;
        return 2;
    }
    // Equal results mean both sides are files or both are servers. Either case is refused with
    // exit code 2, the same code used for missing options.
    if (isServerAddress(from) == isServerAddress(to)) {
        err << "只能在数据库文件和数据库服务器之间复制：--from 和 --to 一边是文件，一边是 postgresql:// 地址\n";
        return 2;
    }
    const QString source = QStringLiteral("cli-copy-from");
    const QString target = QStringLiteral("cli-copy-to");
    int rc = 1;
    {
        auto a = openSide(from, source);
        if (!a) {
            err << "源数据库打不开: " << a.error() << "\n";
        } else if (auto b = openSide(to, target); !b) {
            err << "目标数据库打不开: " << b.error() << "\n";
        } else {
            DatabaseCopy::Options options;
            // --force is a plain flag: only its presence matters, and it takes no value.
            options.replaceWaybills = args.contains(QStringLiteral("--force"));
            auto copied = DatabaseCopy::copy(a.value(), b.value(), options);
            if (!copied) {
                err << "复制失败，目标数据库没有改变: " << copied.error() << "\n";
            } else {
                // The per-table counts are added up in a qint64 for the closing line.
                qint64 rows = 0;
                for (const DatabaseCopy::TableCheck& t : copied.value()) {
                    out << t.table << "\t" << t.rows << "\n";
                    rows += t.rows;
                }
                out << "已复制 " << copied.value().size() << " 个表，共 " << rows << " 行；每个表的行数、合计和内容两边一致\n";
                rc = 0;
            }
        }
    }
    // Closing runs on every path, including when one side never opened.
    Database::close(source);
    Database::close(target);
    return rc;
}

} // namespace

int databaseCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.value(0) == QLatin1String("copy"))
        return copy(args.mid(1), out, err);
    err << kUsage;
    return 2;
}

} // namespace qsn::cli
