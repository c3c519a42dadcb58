/*
 * Keeps one recognition form for the whole program behind a guarded pointer and opens it in three
 * ways: modal for one waybill, modal in batch mode, or as a quick paste without showing it.
 * installAddressCommands creates the form with the main window as its parent. It also connects the
 * region manager, the town-column upgrade and the postcode page.
 */
#include "app/address/AddressCommands.h"

#include "core/address/RegionStore.h"
#include "app/address/RegionManagerDialog.h"
#include "core/common/ServiceSite.h"
#include "app/shell/MainWindow.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace qsn {

namespace {

QPointer<RecognitionWindow>& formSlot()
{
    // A QPointer turns null when its form is deleted, so the next request builds a new form
    // instead of using a dangling one.
    static QPointer<RecognitionWindow> form;
    return form;
}

RecognitionWindow& prepared(bool batch, std::function<void(const MatchHandOver&)> handOver)
{
    RecognitionWindow& form = matchAddrForm();
    form.setBatchMode(batch);
    // The remark box is found by object name, and when no child has that name the clear is
    // skipped.
    if (auto* remark = form.findChild<QPlainTextEdit*>(QStringLiteral("edtRemark")))
        remark->clear();
    form.setHandOver(std::move(handOver));
    return form;
}

} // namespace

RecognitionWindow& matchAddrForm()
{
    QPointer<RecognitionWindow>& form = formSlot();
    if (!form)
        form = new RecognitionWindow;
    return *form;
}

bool openMatchAddr(std::function<void(const MatchHandOver&)> handOver)
{
    // exec blocks until the dialog closes, and only an Accepted result counts as something handed
    // over.
    return prepared(false, std::move(handOver)).exec() == QDialog::Accepted;
}

bool openMatchAddrForBatch(std::function<void(const MatchHandOver&)> handOver)
{
    return prepared(true, std::move(handOver)).exec() == QDialog::Accepted;
}

bool quickMatchAddr(MatchTarget target, std::function<void(const MatchHandOver&)> handOver)
{
    RecognitionWindow& form = matchAddrForm();
    // Unlike prepared, this leaves the batch mode and the remark box as the last opening set them.
    form.setHandOver(std::move(handOver));
    return form.quickPaste(target);
}

void installAddressCommands(MainWindow& mainWindow)
{
    MainWindow* main = &mainWindow;
    QPointer<RecognitionWindow>& form = formSlot();
    // A form that matchAddrForm already built without a parent is kept; only a missing form is
    // created as a child of the main window.
    if (!form)
        form = new RecognitionWindow(main);
    main->setCommandHandler(QStringLiteral("actAreaManage"), [main] {
        RegionManagerDialog dialog(main);
        dialog.setSitePageOpener([main](const QString& path) {
            main->services().openUrl(ServiceSite::page(path).toString(), main->services().productInfoUrlParam());
        });
        dialog.exec();
    });
    // A town list asked for while the table lacks its town column offers the upgrade; a yes opens the manager.
    RegionStore::setTownColumnUpgrade([main] {
        RegionManagerDialog dialog(main);
        dialog.exec();
    });
    main->setCommandHandler(QStringLiteral("actPostcode"), [main] {
        main->services().openUrl(ServiceSite::page(QStringLiteral("/help/postcode.asp")).toString(),
                        main->services().productInfoUrlParam());
    });
}

} // namespace qsn
