/*
 * Lists address-book entries as JSON lines. addressBookCommand reads the options, rejects unknown
 * names and any unit type other than the sender or receiver value, and switches to the data
 * folder. It then calls run, which opens the main database on its own named connection, asks
 * PersonStore for the filtered rows and prints each one. The connection is closed after run
 * returns. Exit code 2 means bad arguments, 1 a folder, database or query failure, and 0 success.
 */
#include "AddressBookCommand.h"

#include "CliSupport.h"

#include "core/common/AppRoot.h"
#include "core/records/PersonStore.h"
#include "core/storage/Database.h"

#include <QFileInfo>
#include <QSqlRecord>

namespace qsn::cli {

namespace {

const QString kConnection = QStringLiteral("cli-addressbook");

// The value of an option; nothing when the option is absent, an error when it has no value.
bool optionValue(const QStringList& args, const QString& name, QString& value, QTextStream& err)
{
    // Only the first occurrence counts, and the value is whatever word follows it, even another
    // option: "--keyword --group" makes "--group" the keyword.
    const qsizetype i = args.indexOf(name);
    if (i < 0)
        return true;
    if (i + 1 >= args.size()) {
        err << "选项 " << name << " 缺少值\n";
        return false;
    }
    value = args.at(i + 1);
    return true;
}

int run(const PersonFilter& filter, QTextStream& out, QTextStream& err)
{
    auto db = Database::openMain(kConnection);
    if (!db) {
        err << "数据库打开失败: " << db.error() << "\n";
        return 1;
    }
    auto rows = PersonStore(kConnection).list(filter);
    if (!rows) {
        err << "查询异常:" << rows.error() << "\n";
        return 1;
    }
    for (const QSqlRecord& r : rows.value())
        out << recordJsonLine(r, QStringLiteral("ID")) << "\n";
    return 0;
}

} // namespace

int addressBookCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    static const QStringList known = {QStringLiteral("--home"), QStringLiteral("--keyword"), QStringLiteral("--group"),
                                      QStringLiteral("--type")};
    QString home;
    PersonFilter filter;
    bool ok = optionValue(args, QStringLiteral("--home"), home, err) &&
              optionValue(args, QStringLiteral("--keyword"), filter.keyword, err) &&
              optionValue(args, QStringLiteral("--group"), filter.group, err) &&
              optionValue(args, QStringLiteral("--type"), filter.unitType, err);
    // The loop steps two at a time, so it treats every even position as an option name. For
    // "--home d extra" it checks "--home" and then "extra", and rejects "extra".
    for (qsizetype i = 0; ok && i < args.size(); i += 2) {
        if (!known.contains(args.at(i))) {
            err << "未知的选项: " << args.at(i) << "\n";
            ok = false;
        }
    }
    // An empty type means no filter on unit type.
    if (ok && !filter.unitType.isEmpty() && filter.unitType != Person::sender &&
        filter.unitType != Person::receiver) {
        err << "单位类型只能是 发件单位 或 收件单位: " << filter.unitType << "\n";
        ok = false;
    }
    if (!ok) {
        err << "用法: qsnkdd-cli addressbook --home DIR [--keyword TEXT] [--group NAME] [--type 发件单位|收件单位]\n";
        return 2;
    }
    if (!useDataFolder(home, err))
        return 1;
    const int rc = run(filter, out, err);
    // Closing here, after run, covers every return path of run, including its failure returns.
    Database::close(kConnection);
    return rc;
}

} // namespace qsn::cli
