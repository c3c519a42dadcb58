/*
 * Opens the address book for managing entries or for picking one entry, and registers those
 * openings and an entry editor with the main window. Each dialog here is modal and lives on the
 * stack, so each function returns only after the dialog closes.
 */
#include "app/records/RecordsCommands.h"

#include "core/records/PersonStore.h"
#include "app/records/PersonEditorDialog.h"
#include "app/shell/MainWindow.h"

namespace qsn {

void openPersonManage(MainWindow* mainWindow, AddressBookWindow::Tab tab)
{
    AddressBookWindow dialog(mainWindow);
    dialog.setPickMode(false);
    dialog.setTab(tab);
    dialog.exec();
}

void fetchOnePerson(MainWindow* mainWindow, const QString& unitType, const QString& caption,
                    const PersonPickTarget& target)
{
    AddressBookWindow dialog(mainWindow);
    dialog.setPickMode(true);
    // Any earlier target is cleared before the new one is set.
    dialog.clearPickTarget();
    dialog.setPickTarget(target);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    // Unit types other than the receiver and sender constants open the tab with all entries.
    dialog.setTab(unitType == Person::receiver ? AddressBookWindow::ReceiverTab
                  : unitType == Person::sender ? AddressBookWindow::SenderTab
                                                : AddressBookWindow::AllTab);
    dialog.exec();
}

QStringList loadCompanyList(const QString& unitType)
{
    return PersonStore().loadCompanyList(unitType);
}

void installAddressBookCommands(MainWindow& mainWindow)
{
    MainWindow* main = &mainWindow;
    main->setCommandHandler(QStringLiteral("actPersonManage"),
                            [main] { openPersonManage(main, AddressBookWindow::AllTab); });
    main->setCommandHandler(QStringLiteral("tbSender"),
                            [main] { openPersonManage(main, AddressBookWindow::SenderTab); });
    main->setCommandHandler(QStringLiteral("tbReceiver"),
                            [main] { openPersonManage(main, AddressBookWindow::ReceiverTab); });
    // The editor is shown only when the entry could be read; otherwise loadPerson has already
    // shown its message.
    main->setPersonEditor([main](int id) {
        PersonEditorDialog editor(main, main);
        if (editor.loadPerson(id))
            editor.exec();
    });
}

} // namespace qsn
