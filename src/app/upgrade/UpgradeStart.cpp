#include "app/upgrade/UpgradeStart.h"

#include "core/common/AppRoot.h"
#include "core/common/Prompter.h"
#include "core/storage/Database.h"
#include "core/upgrade/DatabaseUpgrade.h"
#include "app/upgrade/UpgradeDialog.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace qsn {

namespace {

const QString kConnection = QStringLiteral("upgrade-start");

QString tr(const char* text)
{
    return QCoreApplication::translate("TfrmUp2NewVersion", text);
}

} // namespace

std::optional<QString> runUpdateFunctions(QWidget* parent, const std::function<void()>& regionSyncOpener)
{
    if (!Database::open(AppRoot::databaseFile(), kConnection))
        return std::nullopt;
    const auto closeConnection = qScopeGuard([] { Database::close(kConnection); });
    const QString program = DatabaseUpgrade::programVersion();
    const QString stored = DatabaseUpgrade(kConnection).storedVersion();
    if (stored == program)
        return std::nullopt;
    Prompter& prompter = Prompter::instance();
    // An unreadable, newer or unknown version is refused before anything is copied or written; a version too old
    // for the ladder is refused by the upgrade window, which says so.
    if (const QString why = DatabaseUpgrade::refusal(stored); !why.isEmpty() && !DatabaseUpgrade::isRefused(stored)) {
        prompter.message(why, tr("提示"), Prompter::Icon::Warning);
        return stored.isEmpty() ? std::nullopt : std::optional<QString>(tr("升级失败！") + stored);
    }

    QString backupPath;
    if (!DatabaseUpgrade::isRefused(stored)) {
        // The copy is taken with the file closed, so that it is whole.
        Database::close(kConnection);
        auto backup = DatabaseUpgrade::backupDatabase(stored);
        if (!backup) {
            prompter.message(tr("升级前备份数据库失败，升级没有进行：") + backup.error(), tr("错误"),
                             Prompter::Icon::Error);
            prompter.message(tr("升级失败或升级操作中止，请重新运行软件升级~"), tr("提示"), Prompter::Icon::Warning);
            return tr("升级失败！") + stored;
        }
        backupPath = backup.value();
        if (!Database::open(AppRoot::databaseFile(), kConnection))
            return std::nullopt;
    }

    bool failed = false;
    {
        UpgradeDialog form(stored, kConnection, parent);
        if (!backupPath.isEmpty())
            form.setBackupPath(backupPath);
        form.setRegionSyncOpener(regionSyncOpener);
        form.exec();
        failed = form.upgradeFailed();
    }
    if (DatabaseUpgrade(kConnection).storedVersion() == program)
        return std::nullopt;
    // A failed step has said why already.
    if (!failed)
        prompter.message(tr("升级失败或升级操作中止，请重新运行软件升级~"), tr("提示"), Prompter::Icon::Warning);
    return tr("升级失败！") + stored;
}

} // namespace qsn
