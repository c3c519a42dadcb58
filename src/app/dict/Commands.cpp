#include "dict/Commands.h"

#include "dict/Tfm_DMConfig.h"
#include "dict/TfrmCom.h"
#include "maintenance/MaintenanceCommands.h"
#include "shell/Tfm_Main.h"
#include "storage/DictionaryStore.h"

#include <QPointer>

namespace qsn {

namespace {
QPointer<TfrmCom>& currencyForm()
{
    static QPointer<TfrmCom> form;
    return form;
}
} // namespace

QStringList loadDMListByName(const QString& name, const QString& typeIds)
{
    return DictionaryStore().loadDMListByName(name, typeIds);
}

void gotoDictManage(QWidget* parent, const QString& typeId, const QString& name)
{
    Tfm_DMConfig::gotoDictManage(parent, typeId, name);
}

void installCatalogueCommands(Tfm_Main& mainWindow)
{
    Tfm_Main* main = &mainWindow;
    main->setCommandHandler(QStringLiteral("actDictManage"), [main] {
        Tfm_DMConfig dlg(main);
        dlg.exec();
    });
    main->setCommandHandler(QStringLiteral("actCoins"), [main] {
        QPointer<TfrmCom>& form = currencyForm();
        if (form) {
            form->raise();
            return;
        }
        // One dialog at a time; closing it closes its connection.
        TfrmCom dialog(main);
        form = &dialog;
        dialog.exec();
    });
    main->setCommandHandler(QStringLiteral("closeCurrencyForm"), [] {
        if (QPointer<TfrmCom>& form = currencyForm())
            form->close();
    });
    main->setCommandHandler(QStringLiteral("actRepairDb"), [main] { mRepairDBClick(*main, true); });
    main->setCommandHandler(QStringLiteral("repairDatabaseSilently"), [main] { mRepairDBClick(*main, false); });
    main->setCommandHandler(QStringLiteral("actClearBuffers"), [main] { mClearBuffersClick(*main); });
}

} // namespace qsn
