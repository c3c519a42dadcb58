#pragma once

#include "app/records/AddressBookWindow.h"

#include <QString>
#include <QStringList>

namespace qsn {

class MainWindow;

// Connects the address-book commands to the main window: the menu entry actPersonManage, the tool-bar buttons
// tbSender and tbReceiver, and the entry editor that saveCurrentPerson opens on an existing entry.
void installAddressBookCommands(MainWindow& mainWindow);

// Opens the address book in management mode on a tab.
void openPersonManage(MainWindow* mainWindow, AddressBookWindow::Tab tab);

// Opens the address book in pick mode with a caption, on the tab of the unit type (发件单位, 收件单位, any other: all
// entries), writing the chosen entry into the target's controls. Returns once the modal window has closed.
void fetchOnePerson(MainWindow* mainWindow, const QString& unitType, const QString& caption,
                    const PersonPickTarget& target);

// The company names of a unit type (of every entry when empty) for the waybill form's name boxes.
QStringList loadCompanyList(const QString& unitType);

} // namespace qsn
