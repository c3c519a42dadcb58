#pragma once

#include <QString>

namespace qsn {

class MainWindow;

// Connects 历史快递单管理 to the history form, which reopens waybills in the waybill form.
void installHistoryCommands(MainWindow& mainWindow);

// Shows a saved waybill in the waybill form, opening the form when needed. False when the user kept another
// document or the typed waybill, or the form could not be opened.
bool openSavedWaybill(MainWindow& mainWindow, const QString& typeDescribe, int id);

} // namespace qsn
