/*
 * Joins the desktop program's parts and routes the files it was started with. composeProgram ties
 * the print service to the main window, installs each area's commands and gives the window a
 * dictionary opener and a factory that builds waybill forms. openGivenFiles waits while the window
 * is locked, then passes each file to openGivenFile. That function sends a .qsn package to the
 * template import and a spreadsheet to the current waybill form's batch list, opening a form first
 * when none is open. Any other file gets a warning that names it.
 */
#include "app/Composition.h"

#include "app/batch/BatchCommands.h"
#include "app/dict/Commands.h"
#include "app/online/OnlineCommands.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"
#include "app/records/HistoryCommands.h"
#include "app/records/RecordsCommands.h"
#include "app/shell/MainWindow.h"
#include "app/templates/DesignModeDialog.h"
#include "app/templates/TemplateCommands.h"
#include "app/batch/BatchPrintWindow.h"
#include "app/common/BillTypeEvents.h"
#include "app/common/WaybillDocument.h"
#include "app/templates/TemplateImportDialog.h"
#include "app/waybill/WaybillForm.h"
#include "core/common/Prompter.h"

#include <QFileInfo>
#include <QObject>
#include <QStringList>

namespace qsn {

void composeProgram(MainWindow& main, PrintService& printing)
{
    followMainWindow(printing, main);
    installCatalogueCommands(main);
    installHistoryCommands(main);
    installAddressBookCommands(main);
    installTemplateCommands(main, printing);
    installPrintCommands(main, printing, [&main](int typeId) { openDesignMode(&main, typeId); });
    installBatchCommands(main, printing);
    installOnlineCommands(main);
    main.setDictionaryManager([&main](const QString& name, const QString& scope) { gotoDictManage(&main, scope, name); });
    main.setDocumentFactory([&printing](MainWindow* window) -> QWidget* {
        auto* form = new WaybillForm(window, printing);
        // A form that finds no waybill type reports an id of 0 or less, so it is deleted here and
        // the caller gets null instead of a document.
        if (form->currentTypeId() > 0)
            return form;
        delete form; // no waybill type at all: the form closes again
        return nullptr;
    });
}

namespace {

bool isSpreadsheet(const QFileInfo& file)
{
    // The suffix is lower-cased before the lookup, so Orders.XLSX matches, and a file with no
    // suffix never does.
    static const QStringList suffixes = {"xlsx", "xls", "csv", "txt", "ods", "et"};
    return suffixes.contains(file.suffix().toLower());
}

void openGivenFile(MainWindow& main, PrintService& printing, const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile()) {
        Prompter::instance().message(QObject::tr("文件不存在：%1").arg(path), QObject::tr("提示"),
                                     Prompter::Icon::Warning);
        return;
    }
    if (file.suffix().compare(QLatin1String("qsn"), Qt::CaseInsensitive) == 0) {
        // The callback emits billTypesChanged only when the import calls it back, so listeners of
        // BillTypeEvents hear of the new types.
        openTemplateImport(&main, [] { Q_EMIT BillTypeEvents::instance().billTypesChanged(); },
                           file.absoluteFilePath());
        return;
    }
    if (!isSpreadsheet(file)) {
        Prompter::instance().message(
            QObject::tr("不能打开这种文件：%1\n可以打开的是模板包（.qsn）和表格文件（.xlsx、.xls、.csv）。")
                .arg(file.fileName()),
            QObject::tr("提示"), Prompter::Icon::Warning);
        return;
    }
    // Orders of a spreadsheet are printed from the batch list, which belongs to a waybill form.
    if (!main.currentDocument())
        main.openWaybillForm();
    // The factory may still refuse to build a form, so openWaybillForm can leave no document; the
    // second lookup catches that case.
    WaybillDocument* form = main.currentDocument();
    if (!form) {
        Prompter::instance().message(QObject::tr("没有快递单模板，无法批量打印：%1").arg(file.fileName()),
                                     QObject::tr("提示"), Prompter::Icon::Warning);
        return;
    }
    BatchPrintWindow* batch = batchWindowOf(*form, &main, printing);
    batch->show();
    batch->raise();
    batch->activateWindow();
    // The window is shown and brought to the front before the import starts, so the import runs in
    // a visible window.
    batch->importSpreadsheet(file.absoluteFilePath());
}

} // namespace

void openGivenFiles(MainWindow& main, PrintService& printing, const QStringList& files)
{
    // An empty list does nothing, and so does a terminating window, which also stops a retry that
    // arrives while the program shuts down.
    if (files.isEmpty() || main.terminating())
        return;
    if (main.isLocked()) {
        // A helper object owned by main carries the connection. Deleting it after the first
        // unlocked signal breaks the connection, so the files open once. files is captured by
        // value because the caller's list is gone by then.
        auto* wait = new QObject(&main);
        QObject::connect(&main, &MainWindow::unlocked, wait, [&main, &printing, files, wait] {
            wait->deleteLater();
            // The retry goes through the same checks, so a window that is locked again makes the
            // files wait again.
            openGivenFiles(main, printing, files);
        });
        return;
    }
    for (const QString& path : files)
        openGivenFile(main, printing, path);
}

} // namespace qsn
