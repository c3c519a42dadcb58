/*
 * Carries out the main window's maintenance commands on top of DatabaseMaintenance: counting a
 * table's rows, compacting and reopening the database, and clearing stale rows, pictures and
 * downloaded archives. Each command reports its outcome through the main window's services alert,
 * and the repair and clear commands report only the cases their callers need to see.
 */
#include "app/maintenance/MaintenanceCommands.h"

#include "core/common/AppRoot.h"
#include "app/shell/MainWindow.h"
#include "core/storage/DatabaseMaintenance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScopeGuard>

namespace qsn {

namespace {
// Free functions have no QObject::tr, so texts are translated here under the "MaintenanceCommands"
// context.
QString tr(const char* text)
{
    return QCoreApplication::translate("MaintenanceCommands", text);
}
} // namespace

int CountTableAllRows(MainWindow& mainWindow, const QString& table)
{
    auto rows = DatabaseMaintenance::countTableAllRows(table);
    // On failure the alert names the table, and the 0 returned looks the same to the caller as an
    // empty table.
    if (!rows) {
        mainWindow.services().alert(tr("计算表格总数失败:") + table + QLatin1Char('-') + rows.error(), tr("错误"));
        return 0;
    }
    return rows.value();
}

bool mRepairDBClick(MainWindow& mainWindow, bool fromMenu)
{
    RepairResult result;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        result = DatabaseMaintenance::repairAccess();
    }
    if (fromMenu) {
        if (result.ok()) {
            mainWindow.services().alert(tr("恭喜,压缩修复成功~"), tr("提示"));
        } else {
            // A failed compaction's error takes precedence; otherwise the reopen step is what
            // failed.
            const QString reason = !result.compaction ? result.compaction.error() : result.reopen.error();
            mainWindow.services().alert(tr("很遗憾,压缩修复失败了，请重启软件后再试~") + QStringLiteral("\r\r") + reason,
                             tr("错误"));
        }
    } else if (!result.reopen) {
        // On the silent path a failed compaction goes unreported; only a failed reopen is shown.
        mainWindow.services().alert(result.reopen.error(), tr("错误"));
    }
    return result.ok();
}

void mClearBuffersClick(MainWindow& mainWindow)
{
    if (!mainWindow.services().alert(tr("清理缓存将删除失效的模板、打印项目和字典内容，以及不再使用的模板图片和下载的模板文件，"
                             "各模板的布局文件将在下次使用时重建。\r\r确定要清理吗？"),
                          tr("清理缓存文件"), true))
        return;
    auto rows = DatabaseMaintenance::clearStaleRows();
    if (!rows)
        mainWindow.services().alert(tr("清除软件缓存失败！") + QStringLiteral("\r") + rows.error(), tr("错误"));
    // Pictures and archives are independent of the rows; failures here leave files behind and nothing else.
    (void)DatabaseMaintenance::clearUnusedPictures(AppRoot::imageFolder());
    (void)DatabaseMaintenance::clearDownloadedPackages(AppRoot::tempFolder());
    // Returning only after the file cleanup keeps the pictures and archives cleared even when the
    // row cleanup failed.
    if (!rows)
        return;
    // With a document window open, every document is closed so that it is rebuilt on the next use.
    if (!mainWindow.documentWindow()) {
        mainWindow.services().alert(tr("缓存清除成功！"), tr("提示"));
    } else {
        mainWindow.services().alert(tr("缓存清除需要关闭开单界面重新打开！"), tr("提示"));
        mainWindow.closeAllDocuments();
    }
}

} // namespace qsn
