/*
 * Wires the history command to a single modal history form, and gives that form a way to reopen a
 * saved waybill in the main window's waybill form. Before showing the saved waybill,
 * openSavedWaybill deals with whatever is open. A non-waybill document window is closed only after
 * the user agrees. An open waybill form must first confirm giving up its typed waybill.
 */
#include "app/records/HistoryCommands.h"

#include "app/records/HistoryWindow.h"
#include "app/shell/MainWindow.h"
#include "app/common/WaybillDocument.h"

#include <QMdiSubWindow>
#include <QPointer>

namespace qsn {

bool openSavedWaybill(MainWindow& main, const QString& typeDescribe, int id)
{
    WaybillDocument* form = main.currentDocument();
    // A document window is open, but currentDocument gives no waybill form, so it must be closed
    // before a waybill form can be opened.
    if (main.documentWindow() && !form) {
        if (!main.services().alert(QObject::tr("自动关闭已打开的单据吗？"), QObject::tr("查看历史单据"), true)) {
            main.services().alert(QObject::tr("请先关闭正在编辑的单据模块！"), QObject::tr("提示"));
            return false;
        }
        if (!main.closeAllDocuments())
            return false;
    }
    if (!form) {
        main.openWaybillForm();
        form = main.currentDocument();
        if (!form)
            return false;
    } else if (!form->confirmClose()) {
        return false; // the typed waybill stays
    }
    form->showSavedWaybill(typeDescribe, id);
    return true;
}

void installHistoryCommands(MainWindow& mainWindow)
{
    MainWindow* main = &mainWindow;
    main->setCommandHandler(QStringLiteral("actHistory"), [main] {
        // One history form at a time.
        static QPointer<HistoryWindow> open;
        if (open) {
            open->raise();
            open->activateWindow();
            return;
        }
        // The form lives on this lambda's stack while exec runs. The static QPointer clears itself
        // when the form is destroyed, so the next trigger builds a new one.
        HistoryWindow form(main, main);
        open = &form;
        form.setWaybillOpener([main](const QString& type, int id) { return openSavedWaybill(*main, type, id); });
        form.exec();
    });
}

} // namespace qsn
