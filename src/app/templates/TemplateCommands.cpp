#include "templates/TemplateCommands.h"

#include "model/TCheckType.h"
#include "shell/Tfm_Main.h"
#include "templates/TfrmBillImportExport.h"
#include "templates/TfrmCheckTypeMng.h"
#include "templates/TfmCheckDesign.h"
#include "templates/TfmTemplateDesigner.h"
#include "common/Prompter.h"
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
    // 设计模式: the print designer on the front waybill form's type; with no waybill form open, the entry-form
    // design mode on the current type.
    main->setCommandHandler(QStringLiteral("actDesigner"), [main] {
        Prompter::instance().message(
            QStringLiteral("提示:\r\r    1.【设计模式】仅用于设置单个填写项目。若打印文字整体偏向某个方向，请进入【整体偏移】整体修正。") +
                QStringLiteral("\r\r") + QStringLiteral("    "),
            QStringLiteral("提示"));
        QMdiSubWindow* doc = main->documentWindow();
        auto* form = doc ? qobject_cast<TfmCheckKDD*>(doc->widget()) : nullptr;
        if (form && form->currentTypeId() > 0) {
            main->currentCheckTypeId = form->currentTypeId();
            openTemplateDesigner(main, main->currentCheckTypeId);
        } else {
            openDesignMode(main, main->currentCheckTypeId > 0 ? main->currentCheckTypeId : 0);
        }
    });
    // The menu entry is the way in until the template management form offers the import; the tool button stays
    // hidden.
    if (QAction* entry = main->action(QStringLiteral("actTemplateImport")))
        entry->setVisible(true);
}

} // namespace qsn
