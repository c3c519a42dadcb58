#pragma once

namespace qsn {

class MainWindow;
class PrintService;

// Joins the desktop program's parts: the print service follows the main window, every area installs its commands
// on it, and the waybill form becomes its document. The recognition form's commands are not among them: they load
// the region table, so the program installs them after the first paint (installAddressCommands).
void composeProgram(MainWindow& main, PrintService& printing);

} // namespace qsn
