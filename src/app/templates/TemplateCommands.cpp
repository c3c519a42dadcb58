#include "templates/TemplateCommands.h"

#include "model/TCheckType.h"
#include "shell/Tfm_Main.h"
#include "templates/TfrmBillImportExport.h"
#include "templates/TfrmCheckTypeMng.h"
#include "waybill/TfmCheckKDD.h"

#include <QAction>
#include <QMdiSubWindow>

namespace qsn {

void installTemplateCommands(Tfm_Main& mainWindow)
{
    Tfm_Main* main = &mainWindow;
    const auto importTemplates = [main] {
        openTemplateImport(main, [main] {
            QMdiSubWindow* doc = main->documentWindow();
            auto* form = doc ? qobject_cast<TfmCheckKDD*>(doc->widget()) : nullptr;
            if (!form)
                return;
            const int current = form->currentTypeId();
            form->reloadTypeNameList();
            form->buildCommonBlocks();
            if (current > 0 && TCheckType::findByID(current))
                form->setCurrentCheckType(current);
        });
    };
    main->setCommandHandler(QStringLiteral("actTemplateImport"), importTemplates);
    main->setCommandHandler(QStringLiteral("tbImport"), importTemplates);
    main->setCommandHandler(QStringLiteral("actTemplateManage"), [main] { openTemplateManager(main); });
    main->setCommandHandler(QStringLiteral("tbTemplates"), [main] { openTemplateManager(main); });
    // The menu entry is the way in until the template management form offers the import; the tool button stays
    // hidden.
    if (QAction* entry = main->action(QStringLiteral("actTemplateImport")))
        entry->setVisible(true);
}

} // namespace qsn
