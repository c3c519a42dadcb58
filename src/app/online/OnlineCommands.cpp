/*
 * Wires the main window's online features: a service probe that loads the site's page into a
 * browser view, the new-version check, and the change log dialog. installOnlineCommands hands the
 * main window the probe runner, the closing-time version check and two menu handlers, all
 * capturing the main window by pointer. The probe and the menu's version check run in the
 * background and finish in signal handlers that delete their own worker. The closing check instead
 * waits in a local event loop, bounded by VersionCheck::TimeoutMs. Both version paths end in
 * answerVersion, which speaks silently only when a newer version is offered.
 */
#include "app/online/OnlineCommands.h"

#include "core/common/Prompter.h"
#include "core/common/ServiceSite.h"
#include "core/common/TextUtil.h"
#include "core/common/UrlOpener.h"
#include "core/online/ServiceProbe.h"
#include "core/online/VersionCheck.h"
#include "app/shell/WebView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/TextListDialog.h"
#include "core/upgrade/ReleaseNotes.h"

#include <QAction>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace qsn {

namespace {

void answerVersion(MainWindow* main, const VersionAnswer& a, bool fromMenu)
{
    Prompter& prompter = Prompter::instance();
    // A result of 0 means up to date, a negative one a failed check, and a positive one a newer
    // version named in a.text.
    if (a.result == 0) {
        if (fromMenu)
            prompter.message(QStringLiteral("当前软件版本已经是最新的！（如果需要升级模板，请进入【模板管理】-【在线模板中心】）"),
                             QStringLiteral("提示"));
        return;
    }
    if (a.result < 0) {
        if (fromMenu)
            prompter.message(QStringLiteral("检测新版本失败，请检查网络连接是否可用或者被安全杀毒软件的防火墙阻挡!"),
                             QStringLiteral("提示"));
        return;
    }
    if (!prompter.ask(QStringLiteral("发现了青隼快递打印软件的新版本：V") + a.text +
                          QStringLiteral("，是否马上升级?(升级不会影响已有数据和设置)"),
                      QStringLiteral("提示")))
        return;
    // The program never installs what it downloads: the site's download page opens in the user's browser.
    UrlOpener* opener = UrlOpener::instance();
    // When there is no opener or it cannot open the page, the address is shown so the user can
    // visit it by hand.
    if (!opener || !opener->open(a.downloadPage))
        prompter.message(QStringLiteral("无法打开下载页面，请用浏览器访问：") + a.downloadPage.toString(),
                         QStringLiteral("提示"));
    Q_UNUSED(main);
}

void runProbe(MainWindow* main)
{
    // Without a configured site, no probe runs and the window is simply marked offline.
    if (!ServiceSite::isConfigured()) {
        main->setOnline(false);
        return;
    }
    // The probe is parented to the main window and removed with deleteLater from its own finished
    // handler, since it is still emitting there.
    auto* probe = new ServiceProbe(main);
    QObject::connect(probe, &ServiceProbe::finished, main, [main, probe](bool online) {
        probe->deleteLater();
        if (online) {
            // The browser engine is loaded now, the first time the site is there to show.
            if (!main->onlineView()) {
                QString error;
                if (WebView* view = createWebView(nullptr, &error)) {
                    view->setObjectName(QStringLiteral("qsnWebBrose"));
                    main->setOnlineView(view);
                } else {
                    qWarning("online panel: %s", qPrintable(error));
                }
            }
            if (WebView* view = main->onlineView())
                view->load(ServiceSite::page(QStringLiteral("/service.asp"), main->services().productInfoUrlParam()));
            // The window counts as online only when a view exists, so a browser engine that fails
            // to load leaves it offline.
            online = online && main->onlineView();
        }
        main->setOnline(online);
    });
    probe->start(ServiceSite::address());
}

} // namespace

void checkForNewVersion(MainWindow* main, bool fromMenu)
{
    if (!ServiceSite::isConfigured()) {
        if (fromMenu)
            Prompter::instance().message(ServiceSite::notConfiguredMessage(), QStringLiteral("提示"));
        return;
    }
    const QString version = getVersionText(3);
    if (fromMenu) {
        // In the background: the window stays responsive and the menu entry waits for the answer.
        QPointer<QAction> entry = main->action(QStringLiteral("actCheckUpdate"));
        if (entry)
            entry->setEnabled(false);
        auto* check = new VersionCheck(main);
        // The menu entry stays disabled until the answer arrives, which keeps a second check from
        // starting meanwhile.
        QObject::connect(check, &VersionCheck::finished, main, [main, check, entry](const VersionAnswer& a) {
            check->deleteLater();
            if (entry)
                entry->setEnabled(true);
            answerVersion(main, a, true);
        });
        check->start(ServiceSite::address(), version);
        return;
    }
    // On closing: a short wait for the answer that takes no user input meanwhile.
    VersionCheck check;
    // If the timer ends the loop first, answer stays default-constructed and answerVersion decides
    // from that value.
    VersionAnswer answer;
    QEventLoop loop;
    QObject::connect(&check, &VersionCheck::finished, &loop, [&](const VersionAnswer& a) {
        answer = a;
        loop.quit();
    });
    QTimer::singleShot(VersionCheck::TimeoutMs, &loop, &QEventLoop::quit);
    check.start(ServiceSite::address(), version);
    // User input is held back so nothing can be done in the closing window while the check waits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    answerVersion(main, answer, false);
}

void installOnlineCommands(MainWindow& mainWindow)
{
    MainWindow* main = &mainWindow;
    main->setProbeRunner([main] { runProbe(main); });
    main->setVersionCheck([main] { checkForNewVersion(main, false); });
    main->setCommandHandler(QStringLiteral("actCheckUpdate"), [main] { checkForNewVersion(main, true); });
    main->setCommandHandler(QStringLiteral("actChangeLog"), [main] {
        // The dialog is modal, and a link in the notes opens through the main window's services.
        TextListDialog notes(main);
        notes.setObjectName(QStringLiteral("TfrmShowList"));
        notes.setWindowTitle(QStringLiteral("软件改进日志"));
        notes.setLines(ReleaseNotes::all());
        notes.setUrlHandler([main](const QString& url) { main->services().openUrl(url); });
        notes.exec();
    });
}

} // namespace qsn
