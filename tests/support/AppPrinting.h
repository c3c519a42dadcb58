#pragma once

#include "app/print/PrintService.h"
#include "app/shell/MainWindow.h"

namespace qsn::test {

// Lets a print service follow a main window's locked printer and options, as the program does.
inline void followMainWindow(PrintService& printing, MainWindow& main)
{
    QObject::connect(&main, &MainWindow::lockedPrinterChanged, &printing, &PrintService::setLockedPrinter);
    QObject::connect(&main, &MainWindow::optionsChanged, &printing,
                     [&printing](const SystemOptions& o) { printing.setAskPrinterEveryTime(o.showPrinterDialog); });
    printing.setLockedPrinter(main.lockedPrinter());
    printing.setAskPrinterEveryTime(main.options().showPrinterDialog);
}

} // namespace qsn::test
