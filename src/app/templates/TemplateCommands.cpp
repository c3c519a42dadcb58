#include "app/templates/TemplateCommands.h"

#include "app/common/BillTypeEvents.h"
#include "core/common/Prompter.h"
#include "app/common/WaybillDocument.h"
#include "app/shell/MainWindow.h"
#include "app/templates/DesignModeDialog.h"
#include "app/templates/TemplateDesigner.h"
#include "app/templates/TemplateImportDialog.h"
#include "app/templates/TemplateManagerDialog.h"

#include <QAction>

namespace qsn {

void installTemplateCommands(MainWindow& mainWindow, PrintService& printing)
{
    MainWindow* main = &mainWindow;
    const auto importTemplates = [main] {
        openTemplateImport(main, [] { Q_EMIT BillTypeEvents::instance().billTypesChanged(); });
    };
    main->setCommandHandler(QStringLiteral("actTemplateImport"), importTemplates);
    main->setCommandHandler(QStringLiteral("tbImport"), importTemplates);
    main->setCommandHandler(QStringLiteral("actTemplateManage"), [main] { openTemplateManager(main); });
    main->setCommandHandler(QStringLiteral("tbTemplates"), [main] { openTemplateManager(main); });
    // The print designer on a waybill form's type (the form's 设计模式 button); without a form, the entry-form design
    // mode on the default type.
    const auto design = [main, &printing](WaybillDocument* document) {
        if (document && document->billTypeId() > 0)
            openTemplateDesigner(main, printing, document->billTypeId());
        else
            openDesignMode(main, 0);
    };
    main->setDocumentCommand(QStringLiteral("designTemplate"), design);
    // The menu's 设计模式 says first what it is for, then works on the form in front.
    main->setCommandHandler(QStringLiteral("actDesigner"), [main, design] {
        Prompter::instance().message(
            QStringLiteral("提示:\r\r    1.【设计模式】仅用于设置单个填写项目。若打印文字整体偏向某个方向，请进入【整体偏移】整体修正。") +
                QStringLiteral("\r\r") + QStringLiteral("    "),
            QStringLiteral("提示"));
        design(main->currentDocument());
    });
    // The menu entry is the way in until the template management form offers the import; the tool button stays
    // hidden.
    if (QAction* entry = main->action(QStringLiteral("actTemplateImport")))
        entry->setVisible(true);
}

} // namespace qsn
