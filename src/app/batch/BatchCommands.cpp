#include "batch/BatchCommands.h"

#include "batch/TfrmMutiPrint.h"
#include "batch/TfrmMutiPrintF.h"
#include "common/WaybillDocument.h"
#include "shell/Tfm_Main.h"

namespace qsn {

TfrmMutiPrint* batchWindowOf(WaybillDocument& form, Tfm_Main* mainWindow, PrintService& printing)
{
    if (auto* existing = form.findChild<TfrmMutiPrint*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TfrmMutiPrint(&form, mainWindow, printing, &form);
}

void installBatchCommands(Tfm_Main& mainWindow, PrintService& printing)
{
    Tfm_Main* main = &mainWindow;
    main->setDocumentCommand(
        QStringLiteral("actPrintBatch"),
        [main, &printing](WaybillDocument* form) {
            if (!form)
                return;
            TfrmMutiPrint* batch = batchWindowOf(*form, main, printing);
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
            TfrmMutiPrintF dialog(form, printing, form);
            dialog.exec();
        },
        QObject::tr("还没有填开单据呢，打印什么呢？"));
}

} // namespace qsn
