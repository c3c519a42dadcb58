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
#include "app/waybill/WaybillForm.h"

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
        if (form->currentTypeId() > 0)
            return form;
        delete form; // no waybill type at all: the form closes again
        return nullptr;
    });
}

} // namespace qsn
