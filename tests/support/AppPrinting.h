#pragma once

#include "print/PrintService.h"
#include "shell/Tfm_Main.h"

namespace qsn::test {

// Lets a print service follow a main window's locked printer and options, as the program does.
inline void followMainWindow(PrintService& printing, Tfm_Main& main)
{
    QObject::connect(&main, &Tfm_Main::lockedPrinterChanged, &printing, &PrintService::setLockedPrinter);
    QObject::connect(&main, &Tfm_Main::optionsChanged, &printing,
                     [&printing](const SystemOptions& o) { printing.setAskPrinterEveryTime(o.showPrinterDialog); });
    printing.setLockedPrinter(main.lockedPrinter());
    printing.setAskPrinterEveryTime(main.options().showPrinterDialog);
}

} // namespace qsn::test
