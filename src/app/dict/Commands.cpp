/*
 * Registers named command handlers on the main window and forwards two dictionary services to
 * DictionaryManager and DictionaryStore. The currency dialog is tracked through one function-local
 * QPointer, which both the open handler and the close handler read.
 */
#include "app/dict/Commands.h"

#include "app/dict/DictionaryManager.h"
#include "app/dict/CurrencyDialog.h"
#include "app/maintenance/MaintenanceCommands.h"
#include "app/shell/MainWindow.h"
#include "core/storage/DictionaryStore.h"

#include <QPointer>

namespace qsn {

namespace {
// The QPointer clears itself when the dialog on the handler's stack is destroyed, so a later
// actCoins opens a new dialog.
QPointer<CurrencyDialog>& currencyForm()
{
    static QPointer<CurrencyDialog> form;
    return form;
}
} // namespace

QStringList loadDMListByName(const QString& name, const QString& typeIds)
{
    return DictionaryStore().loadDMListByName(name, typeIds);
}

void gotoDictManage(QWidget* parent, const QString& typeId, const QString& name)
{
    DictionaryManager::gotoDictManage(parent, typeId, name);
}

void installCatalogueCommands(MainWindow& mainWindow)
{
    MainWindow* main = &mainWindow;
    main->setCommandHandler(QStringLiteral("actDictManage"), [main] {
        DictionaryManager dlg(main);
        dlg.exec();
    });
    main->setCommandHandler(QStringLiteral("actCoins"), [main] {
        QPointer<CurrencyDialog>& form = currencyForm();
        // A second actCoins while the modal dialog is still running only raises it.
        if (form) {
            form->raise();
            return;
        }
        // One dialog at a time; closing it closes its connection.
        CurrencyDialog dialog(main);
        form = &dialog;
        dialog.exec();
    });
    main->setCommandHandler(QStringLiteral("closeCurrencyForm"), [] {
        // Nothing happens when no currency dialog is open.
        if (QPointer<CurrencyDialog>& form = currencyForm())
            form->close();
    });
    // Both repair commands share mRepairDBClick: the flag is true for the menu entry and false for
    // the silent start-up repair.
    main->setCommandHandler(QStringLiteral("actRepairDb"), [main] { mRepairDBClick(*main, true); });
    main->setCommandHandler(QStringLiteral("repairDatabaseSilently"), [main] { mRepairDBClick(*main, false); });
    main->setCommandHandler(QStringLiteral("actClearBuffers"), [main] { mClearBuffersClick(*main); });
}

} // namespace qsn
