#pragma once

#include <QStringList>

namespace qsn {

class MainWindow;
class PrintService;

// Joins the desktop program's parts: the print service follows the main window, every area installs its commands
// on it, and the waybill form becomes its document. The recognition form's commands are not among them: they load
// the region table, so the program installs them after the first paint (installAddressCommands).
void composeProgram(MainWindow& main, PrintService& printing);

// Opens the files the program was started with (the file manager's "open with", or names typed after the program's
// name), one after the other: a template package in the template import, a spreadsheet in the batch list's import
// (the waybill form opens for it when none is open). Anything else is refused with a message that names the file.
// While the login panel covers the window, the files wait for the login.
void openGivenFiles(MainWindow& main, PrintService& printing, const QStringList& files);

} // namespace qsn
