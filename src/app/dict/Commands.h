#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qsn {

class MainWindow;

// Connects the dictionary, currency and database maintenance commands to the main window's menu entries:
// actDictManage, actCoins, actRepairDb, actClearBuffers, and the handlers repairDatabaseSilently (start-up, when
// the database cannot be opened) and closeCurrencyForm (the main window closing).
void installCatalogueCommands(MainWindow& mainWindow);

// The main window's dictionary services for the forms.
// Values of a dictionary for the bill types "5,0" (a bill type's own values first).
QStringList loadDMListByName(const QString& name, const QString& typeIds);
// Opens the dictionary manager modally on a bill type ("all" or empty for all) with a dictionary to preselect.
void gotoDictManage(QWidget* parent, const QString& typeId, const QString& name);

} // namespace qsn
