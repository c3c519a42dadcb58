/*
 * Implements the upgrade command on its own connection. It refuses versions DatabaseUpgrade
 * rejects and reports a database already at the program's version unchanged. Otherwise it backs
 * the file up with the connection closed, reopens it and runs the upgrade. It then prints a
 * hand-built JSON line with the versions, the steps and the backup path.
 */
#include "UpgradeCommand.h"

#include "CliSupport.h"

#include "core/common/AppRoot.h"
#include "core/storage/Database.h"
#include "core/upgrade/DatabaseUpgrade.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace qsn::cli {

namespace {

const QString kConnection = QStringLiteral("cli-upgrade");

// A JSON text value, quotes included.
QString jsonText(const QString& text)
{
    // Serializing a one-element array gives the text quoted and escaped inside brackets; dropping
    // the first and last character keeps the quoted value, e.g. text a"b gives ["a\"b"], of which
    // "a\"b" is kept.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString reportLine(const UpgradeReport& report, const QString& backup)
{
    QStringList steps;
    for (const QString& s : report.steps)
        steps << jsonText(s);
    QString line = QStringLiteral("{\"from\":%1,\"to\":%2,\"steps\":[%3]")
                       .arg(jsonText(report.from), jsonText(report.to), steps.join(QLatin1Char(',')));
    // The backup key appears only when a backup was made, so a database already current reports
    // none.
    if (!backup.isEmpty())
        line += QStringLiteral(",\"backup\":") + jsonText(backup);
    return line + QLatin1Char('}');
}

int upgrade(QTextStream& out, QTextStream& err)
{
    if (auto db = Database::open(AppRoot::databaseFile(), kConnection); !db) {
        err << "数据库打开失败: " << db.error() << "\n";
        return 1;
    }
    DatabaseUpgrade up(kConnection);
    const QString from = up.storedVersion();
    if (const QString why = DatabaseUpgrade::refusal(from); !why.isEmpty()) {
        err << why << "\n"; // refused: nothing is changed or copied
        return 1;
    }
    if (from == DatabaseUpgrade::programVersion()) {
        UpgradeReport same;
        same.from = same.to = from;
        out << reportLine(same, {}) << "\n";
        return 0;
    }
    // The copy is taken with the file closed, so that it is whole.
    Database::close(kConnection);
    auto backup = DatabaseUpgrade::backupDatabase(from);
    if (!backup) {
        err << backup.error() << "\n";
        return 1;
    }
    if (auto again = Database::open(AppRoot::databaseFile(), kConnection); !again) {
        err << "数据库打开失败: " << again.error() << "\n";
        return 1;
    }
    const UpgradeReport report = up.run();
    // A run that reports success but leaves the database short of the program's version counts as
    // a failure too; the backup path is printed in either case.
    if (!report.ok() || !report.current()) {
        err << report.error << "\n";
        if (const QString notice = DatabaseUpgrade::stepFailureNotice(report); !notice.isEmpty())
            err << notice << "\n";
        err << "升级前的数据库备份在: " << backup.value() << "\n";
        return 1;
    }
    out << reportLine(report, backup.value()) << "\n";
    return 0;
}

} // namespace

int upgradeCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString home = optionValue(args, QStringLiteral("--home"));
    if (!useDataFolder(home, err))
        return 1;
    const int rc = upgrade(out, err);
    // Closing here also covers the early returns that leave the connection open.
    Database::close(kConnection);
    return rc;
}

} // namespace qsn::cli
