/*
 * Wires the print settings commands of the main window to their dialogs, each opened modally and
 * given callbacks into the print service and the main window. The dialogs can open one another:
 * the offset dialog reaches the printer dialog and calibration, and the printer dialog reaches
 * calibration, each nested modally. The handlers and callbacks hold the main window and print
 * service by reference, so both must outlive them.
 */
#include "app/print/PrintCommands.h"

#include "core/common/Prompter.h"
#include "core/common/ServiceSite.h"
#include "core/common/TextUtil.h"
#include "app/print/PrintService.h"
#include "app/print/CalibrationDialog.h"
#include "app/print/PrintOffsetDialog.h"
#include "app/print/PrinterSettingsDialog.h"
#include "app/shell/MainWindow.h"

#include <QAction>

namespace qsn {

namespace {

// The dialogs' pages go to the printer the user chose there, through the print service.
auto printerOpener(PrintService& printing)
{
    // The dialog gets the page for the chosen printer from the print service.
    return [&printing](const QString& queue) { return printing.openPrinter(queue); };
}

} // namespace

void followMainWindow(PrintService& printing, MainWindow& main)
{
    // The connections carry later changes, and the two calls below copy the current values once.
    QObject::connect(&main, &MainWindow::lockedPrinterChanged, &printing, &PrintService::setLockedPrinter);
    QObject::connect(&main, &MainWindow::optionsChanged, &printing,
                     [&printing](const SystemOptions& o) { printing.setAskPrinterEveryTime(o.showPrinterDialog); });
    printing.setLockedPrinter(main.lockedPrinter());
    printing.setAskPrinterEveryTime(main.options().showPrinterDialog);
}

void openCalibration(MainWindow& main, PrintService& printing, int typeId, const QString& printer)
{
    // A type id of 0 or less means the current bill type, and an empty printer name means the
    // locked printer.
    CalibrationDialog dialog(typeId > 0 ? typeId : main.currentBillTypeId(), printing.printerNames(),
                         printer.isEmpty() ? printing.lockedPrinter() : printer, &main);
    dialog.setSurfaceFactory(printerOpener(printing));
    dialog.exec();
}

void openPrinterParam(MainWindow& main, PrintService& printing, const QString& printer)
{
    PrinterSettingsDialog dialog(main.services().config(), printing.printerNames(), &main);
    dialog.setSurfaceFactory(printerOpener(printing));
    if (!printer.isEmpty())
        dialog.selectPrinter(printer);
    dialog.setVersionText(getVersionText(2));
    // The chosen printer's name is not passed on; locking goes through the main window's default
    // printer.
    dialog.setPrinterLocked([&main](const QString&) { main.setDefaultPrinter(); });
    dialog.setPageOpener([&main](const QString& path, const QString& query) {
        main.services().openUrl(ServiceSite::page(path).toString(), query);
    });
    dialog.setPrinterSetup([&printing, &dialog](PrintSurface& surface) {
        // The print service's printer dialog opens over this dialog rather than over the main
        // window.
        return printing.showPrinterDialog(surface, &dialog);
    });
    dialog.setCalibration([&main, &printing](const QString& chosen) {
        openCalibration(main, printing, main.currentBillTypeId(), chosen);
    });
    dialog.exec();
}

void openPrintOffset(MainWindow& main, PrintService& printing, int typeId, bool paperSize,
                     const std::function<void(int)>& openDesignMode)
{
    PrintOffsetDialog dialog(typeId > 0 ? typeId : main.currentBillTypeId(), &main);
    dialog.setPrinter(printing.lockedPrinter());
    // Both nested dialogs use the locked printer as it is when they open.
    dialog.setPrinterDialog([&main, &printing] { openPrinterParam(main, printing, printing.lockedPrinter()); });
    dialog.setCalibration([&main, &printing](int id) { openCalibration(main, printing, id, printing.lockedPrinter()); });
    // The design mode button is wired only when a way to open that mode was given.
    if (openDesignMode)
        dialog.setDesignMode(openDesignMode);
    if (paperSize)
        dialog.focusPaperSize();
    dialog.exec();
}

void installPrintCommands(MainWindow& main, PrintService& printing, std::function<void(int typeId)> openDesignMode)
{
    main.setCommandHandler(QStringLiteral("actMoveXY"), [&main, &printing, openDesignMode] {
        // The waybill form passes its bill type in the command's data; the menu uses the current one.
        QAction* a = main.action(QStringLiteral("actMoveXY"));
        const int typeId = a ? a->data().toInt() : 0;
        // The data is cleared after reading, so a later use from the menu falls back to the
        // current bill type.
        if (a)
            a->setData(QVariant());
        openPrintOffset(main, printing, typeId, false, openDesignMode);
    });
    main.setCommandHandler(QStringLiteral("actLockPrinter"), [&main, &printing] { openPrinterParam(main, printing); });
    main.setCommandHandler(QStringLiteral("actPrinterSetup"), [&main, &printing] { printing.setUpPrinter(&main); });
    main.setCommandHandler(QStringLiteral("actAddPaper"), [&main, &printing, openDesignMode] {
        Prompter::instance().message(QObject::tr("纸张规格随票据类型一起发送给打印机，不需要在打印机里另外添加。"
                                                 "请在这里设置票据的纸宽和纸高（0.1毫米）。"),
                                     QObject::tr("提示"));
        // Type 0 means the current bill type, and the paper size fields get the focus.
        openPrintOffset(main, printing, 0, true, openDesignMode);
    });
}

} // namespace qsn
