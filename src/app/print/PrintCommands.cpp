#include "print/PrintCommands.h"

#include "common/Prompter.h"
#include "common/ServiceSite.h"
#include "common/TextUtil.h"
#include "print/TfrmCalibrate.h"
#include "print/TfrmPrintOffset.h"
#include "print/TfrmPrinterParam.h"
#include "printer/PrinterSurface.h"
#include "shell/Tfm_Main.h"
#include "templates/TfmCheckDesign.h"

#include <QAction>
#include <QPrintDialog>
#include <QPrinter>

namespace qsn {

namespace {

bool runPrinterSetup(Tfm_Main& main)
{
    const QStringList printers = PrinterSurface::printerNames();
    if (printers.isEmpty()) {
        Prompter::instance().message(QObject::tr("没有检测到任何打印机驱动，无法设置！"), QObject::tr("错误"),
                                     Prompter::Icon::Error);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!main.lockedPrinter().isEmpty())
        printer.setPrinterName(main.lockedPrinter());
    if (!printer.isValid()) {
        Prompter::instance().message(QObject::tr("打开打印机设置对话框出错，请确认打印机是否可用！"),
                                     QObject::tr("提示"));
        main.printReady = false;
        return false;
    }
    QPrintDialog dialog(&printer, &main);
    dialog.setWindowTitle(QObject::tr("打印设置"));
    main.printReady = dialog.exec() == QDialog::Accepted;
    return main.printReady;
}

} // namespace

void openCalibration(Tfm_Main& main, int typeId, const QString& printer)
{
    TfrmCalibrate dialog(typeId > 0 ? typeId : main.currentCheckTypeId, PrinterSurface::printerNames(),
                         printer.isEmpty() ? main.lockedPrinter() : printer, &main);
    dialog.exec();
}

void openPrinterParam(Tfm_Main& main, const QString& printer)
{
    TfrmPrinterParam dialog(main.config(), PrinterSurface::printerNames(), &main);
    if (!printer.isEmpty())
        dialog.selectPrinter(printer);
    dialog.setVersionText(getVersionText(2));
    dialog.setPrinterLocked([&main](const QString&) { main.setDefaultPrinter(); });
    dialog.setPageOpener([&main](const QString& path, const QString& query) {
        main.BrowseURL(ServiceSite::page(path).toString(), query);
    });
    dialog.setPrinterSetup([&dialog](PrintSurface& surface) {
        auto* printer = dynamic_cast<PrinterSurface*>(&surface);
        if (!printer)
            return true;
        QPrintDialog setup(&printer->printer(), &dialog);
        setup.setWindowTitle(QObject::tr("打印设置"));
        return setup.exec() == QDialog::Accepted;
    });
    dialog.setCalibration([&main](const QString& chosen) { openCalibration(main, main.currentCheckTypeId, chosen); });
    dialog.exec();
}

void openPrintOffset(Tfm_Main& main, int typeId, bool paperSize)
{
    TfrmPrintOffset dialog(typeId > 0 ? typeId : main.currentCheckTypeId, &main);
    dialog.setPrinter(main.lockedPrinter());
    dialog.setPrinterDialog([&main] { openPrinterParam(main, main.lockedPrinter()); });
    dialog.setCalibration([&main](int id) { openCalibration(main, id, main.lockedPrinter()); });
    dialog.setDesignMode([&main](int id) {
        main.currentCheckTypeId = id;
        openDesignMode(&main, id);
    });
    if (paperSize)
        dialog.focusPaperSize();
    dialog.exec();
}

void installPrintCommands(Tfm_Main& main)
{
    main.setCommandHandler(QStringLiteral("actMoveXY"), [&main] {
        // The waybill form passes its bill type in the command's data; the menu uses the current one.
        QAction* a = main.action(QStringLiteral("actMoveXY"));
        const int typeId = a ? a->data().toInt() : 0;
        if (a)
            a->setData(QVariant());
        openPrintOffset(main, typeId);
    });
    main.setCommandHandler(QStringLiteral("actLockPrinter"), [&main] { openPrinterParam(main); });
    main.setCommandHandler(QStringLiteral("actPrinterSetup"), [&main] { runPrinterSetup(main); });
    main.setCommandHandler(QStringLiteral("actAddPaper"), [&main] {
        Prompter::instance().message(QObject::tr("纸张规格随票据类型一起发送给打印机，不需要在打印机里另外添加。"
                                                 "请在这里设置票据的纸宽和纸高（0.1毫米）。"),
                                     QObject::tr("提示"));
        openPrintOffset(main, 0, true);
    });
}

} // namespace qsn
