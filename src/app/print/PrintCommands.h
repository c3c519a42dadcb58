#pragma once

#include <QString>

namespace qsn {

class Tfm_Main;

// The commands of the menu "打印设置": the whole-page offset dialog, the printer dialog, the printer setup and the
// paper size (which the bill type carries to the printer itself).
void installPrintCommands(Tfm_Main& mainWindow);

// Opens the offset dialog for a bill type (0 or less: the main window's current one).
void openPrintOffset(Tfm_Main& mainWindow, int typeId, bool paperSize = false);
void openPrinterParam(Tfm_Main& mainWindow, const QString& printer = {});
void openCalibration(Tfm_Main& mainWindow, int typeId, const QString& printer);

} // namespace qsn
