#include "records/RecordsCommands.h"

#include "records/PersonStore.h"
#include "records/Tfrm_PersonInfo.h"
#include "shell/Tfm_Main.h"

namespace qsn {

void openPersonManage(Tfm_Main* mainWindow, Tfm_PersonManage::Tab tab)
{
    Tfm_PersonManage dialog(mainWindow);
    dialog.setPickMode(false);
    dialog.setTab(tab);
    dialog.exec();
}

void fetchOnePerson(Tfm_Main* mainWindow, const QString& unitType, const QString& caption,
                    const PersonPickTarget& target)
{
    Tfm_PersonManage dialog(mainWindow);
    dialog.setPickMode(true);
    dialog.clearPickTarget();
    dialog.setPickTarget(target);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.setTab(unitType == TPerson::receiver ? Tfm_PersonManage::ReceiverTab
                  : unitType == TPerson::sender ? Tfm_PersonManage::SenderTab
                                                : Tfm_PersonManage::AllTab);
    dialog.exec();
}

QStringList loadCompanyList(const QString& unitType)
{
    return PersonStore().loadCompanyList(unitType);
}

void installAddressBookCommands(Tfm_Main& mainWindow)
{
    Tfm_Main* main = &mainWindow;
    main->setCommandHandler(QStringLiteral("actPersonManage"),
                            [main] { openPersonManage(main, Tfm_PersonManage::AllTab); });
    main->setCommandHandler(QStringLiteral("tbSender"),
                            [main] { openPersonManage(main, Tfm_PersonManage::SenderTab); });
    main->setCommandHandler(QStringLiteral("tbReceiver"),
                            [main] { openPersonManage(main, Tfm_PersonManage::ReceiverTab); });
    main->setPersonEditor([main](int id) {
        Tfrm_PersonInfo editor(main, main);
        if (editor.loadPerson(id))
            editor.exec();
    });
}

} // namespace qsn
