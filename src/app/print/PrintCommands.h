#pragma once

#include <QString>

#include <functional>

namespace qsn {

class PrintService;
class MainWindow;

// The commands of the menu "打印设置": the whole-page offset dialog, the printer dialog, the printer setup and the
// paper size (which the bill type carries to the printer itself). openDesignMode opens the entry-form design mode
// for a bill type (the offset dialog's 【打印项目设置】).
void installPrintCommands(MainWindow& mainWindow, PrintService& printing, std::function<void(int typeId)> openDesignMode);

// Lets the print service follow the main window's locked printer and its option 打印前显示打印对话框.
void followMainWindow(PrintService& printing, MainWindow& mainWindow);

// Opens the offset dialog for a bill type (0 or less: the one of the waybill form in front).
void openPrintOffset(MainWindow& mainWindow, PrintService& printing, int typeId, bool paperSize = false,
                     const std::function<void(int)>& openDesignMode = {});
void openPrinterParam(MainWindow& mainWindow, PrintService& printing, const QString& printer = {});
void openCalibration(MainWindow& mainWindow, PrintService& printing, int typeId, const QString& printer);

} // namespace qsn
