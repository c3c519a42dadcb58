/*
 * Registers the two document commands of the main window. Each command does nothing without a
 * current waybill form. Batch printing shows the form's single batch window and brings it to the
 * front. Repeat printing runs a modal dialog for the form. The printing service is captured by
 * reference, so it must stay valid for as long as these commands can run.
 */
#include "app/batch/BatchCommands.h"

#include "app/batch/BatchPrintWindow.h"
#include "app/batch/RepeatPrintDialog.h"
#include "app/common/WaybillDocument.h"
#include "app/shell/MainWindow.h"

namespace qsn {

BatchPrintWindow* batchWindowOf(WaybillDocument& form, MainWindow* mainWindow, PrintService& printing)
{
    // The window is created below with the form as its parent, so a later command finds it here
    // among the form's direct children and raises that window again instead of making a second
    // one.
    if (auto* existing = form.findChild<BatchPrintWindow*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new BatchPrintWindow(&form, mainWindow, printing, &form);
}

void installBatchCommands(MainWindow& mainWindow, PrintService& printing)
{
    MainWindow* main = &mainWindow;
    main->setDocumentCommand(
        QStringLiteral("actPrintBatch"),
        [main, &printing](WaybillDocument* form) {
            if (!form)
                return;
            BatchPrintWindow* batch = batchWindowOf(*form, main, printing);
            batch->show();
            batch->raise();
            batch->activateWindow();
        },
        QObject::tr("没有填开单据，打印什么呢？"));
    main->setDocumentCommand(
        QStringLiteral("actPrintRepeat"),
        [&printing](WaybillDocument* form) {
            if (!form)
                return;
            // A stack dialog run with exec(), so it is destroyed when the lambda returns; the form
            // is both its subject and its parent.
            RepeatPrintDialog dialog(form, printing, form);
            dialog.exec();
        },
        QObject::tr("还没有填开单据呢，打印什么呢？"));
}

} // namespace qsn
