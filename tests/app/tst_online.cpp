/*
 * Tests the online side of the program: parsing version answers, the menu and silent update
 * checks, the release notes, the template centre page and the start-up probe. A LocalHttpServer
 * stands in for the service site, with fixed routes and a record of each request, and setSite
 * points config.ini at it before the window reads its settings. installOnlineCommands(w) is called
 * after startUp() to attach the online handlers to the window's commands. Work that finishes in
 * the background is awaited with QTRY_ macros instead of being assumed done.
 */
#include "core/common/IniFile.h"
#include "core/common/ServiceSite.h"
#include "app/online/OnlineCommands.h"
#include "app/shell/WebView.h"
#include "core/online/VersionCheck.h"
#include "app/shell/MainWindow.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingSeams.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "app/templates/TemplateManagerDialog.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

class TstOnline : public QObject
{
    Q_OBJECT

    static void setSite(const TestHome& home, const QString& site)
    {
        // Unlike the main-window helper, this one writes no trusted hosts, so only the site's own
        // host is known.
        IniFile ini(home.file("config/config.ini"));
        ini.writeString("Config", ServiceSite::settingKey, site);
        QVERIFY(ini.save().ok());
    }

private Q_SLOTS:
    void versionAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("page");
        const QString site = "http://127.0.0.1:8080";
        // The download page used whenever the answer gives none on the site's own host.
        const QString fallback = site + "/product/qsn_kdd/";
        QTest::newRow("busy") << "<response><error>busy</error></response>" << -1 << "busy" << fallback;
        QTest::newRow("empty") << "" << -1 << "" << fallback;
        // An error anywhere wins: a version after it is ignored and the result is still -1.
        QTest::newRow("error and a version") << "<response><error>x</error></response><version><hasnewer>11.0.1</hasnewer></version>"
                                             << -1 << "x" << fallback;
        // A plain version means the program is current: result 0 and no text.
        QTest::newRow("latest") << "<response><version>10.0.17</version></response>" << 0 << "" << fallback;
        QTest::newRow("newer") << "<version><hasnewer>10.1.0</hasnewer></version>" << 1 << "10.1.0" << fallback;
        QTest::newRow("newer with its page")
            << "<version><hasnewer>10.1.0</hasnewer><url>http://127.0.0.1:8080/dl/10.1.0.html</url></version>" << 1
            << "10.1.0" << site + "/dl/10.1.0.html";
        // A download address on another host is replaced by the fallback page, though the newer
        // version is still reported.
        QTest::newRow("page on another host is not opened")
            << "<version><hasnewer>10.1.0</hasnewer><url>http://evil.example/x.exe</url></version>" << 1 << "10.1.0"
            << fallback;
        // A cut-off answer counts as a failure with empty text.
        QTest::newRow("cut off") << "<version><hasnewer>10.1" << -1 << "" << fallback;
    }
    void versionAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(int, result);
        QFETCH(QString, text);
        QFETCH(QString, page);
        // parse() needs the site address to build the fallback page and to check the download
        // page's host.
        const VersionAnswer a = VersionCheck::parse(answer, "http://127.0.0.1:8080");
        QCOMPARE(a.result, result);
        QCOMPARE(a.text, text);
        QCOMPARE(a.downloadPage.toString(), page);
    }

    // The menu's check asks the site in the background and reports every outcome; a newer version opens the site's
    // download page, nothing is run.
    void versionCheckFromTheMenu_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("latest") << QByteArray("<response><version>10.0.17</version></response>") << 200
                                << "当前软件版本已经是最新的！（如果需要升级模板，请进入【模板管理】-【在线模板中心】）";
        QTest::newRow("site error") << QByteArray("<response><error>busy</error></response>") << 200
                                    << "检测新版本失败，请检查网络连接是否可用或者被安全杀毒软件的防火墙阻挡!";
        QTest::newRow("server fault") << QByteArray("oops") << 500
                                      << "检测新版本失败，请检查网络连接是否可用或者被安全杀毒软件的防火墙阻挡!";
        QTest::newRow("newer") << QByteArray("<version><hasnewer>10.1.0</hasnewer></version>") << 200
                               << "发现了青隼快递打印软件的新版本：V10.1.0，是否马上升级?(升级不会影响已有数据和设置)";
    }
    void versionCheckFromTheMenu()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        TestHome home;
        LocalHttpServer site;
        QVERIFY(site.start());
        // The status is given along with the body, so a 500 with any body shows the same failure
        // message as a site error.
        site.route("/service/update/findnewversion.asp", status, answer);
        setSite(home, site.url());
        ScriptedPrompter prompter;
        RecordingUrlOpener opener;
        // A yes answer makes the newer-version question go on to open the download page.
        prompter.answer(true);
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        installOnlineCommands(w);
        QAction* entry = w.action("actCheckUpdate");
        QVERIFY(entry->isEnabled());
        entry->trigger();
        // The entry is disabled while the request runs, so a second click cannot start a second
        // check, and enabled again when the answer is in.
        QVERIFY(!entry->isEnabled()); // waiting for the answer, the window goes on
        QTRY_VERIFY(entry->isEnabled());
        // Messages and questions are joined so each case proves exactly one prompt in all,
        // whichever kind it is.
        QCOMPARE(prompter.messages + prompter.questions, QStringList{message});
        QCOMPARE(site.requests.size(), 1);
        // The request names the product and sends the running version.
        QCOMPARE(site.requests.first().param("productcode", true), QString("QSN_KDD"));
        QVERIFY(!site.requests.first().param("oldversion", true).isEmpty());
        if (message.startsWith("发现"))
            QCOMPARE(opener.opened, QList<QUrl>{QUrl(site.url("/product/qsn_kdd/"))});
        else
            QVERIFY(opener.opened.isEmpty());
    }

    // 软件改进日志 lists the release notes, newest first.
    void releaseNotes()
    {
        TestHome home;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        installOnlineCommands(w);
        QStringList shown;
        // The single shot runs once the modal dialog's own event loop is running: it reads the
        // list and closes the dialog so trigger() can return.
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                auto* list = d->findChild<QListWidget*>();
                for (int i = 0; list && i < list->count(); ++i)
                    shown << list->item(i)->text();
                d->close();
            }
        });
        QVERIFY(w.action("actChangeLog")->isEnabled());
        w.action("actChangeLog")->trigger();
        QVERIFY(shown.size() > 5);
        QCOMPARE(shown.first(), QString("=======2014-11-10 升级10.0.17改进如下功能========"));
    }

    // The silent check on closing says nothing unless there is a newer version; without a site nothing is asked.
    void silentCheck()
    {
        TestHome home;
        LocalHttpServer site;
        QVERIFY(site.start());
        site.route("/service/update/findnewversion.asp", 200, "<response><error>busy</error></response>");
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        // With no site set, the silent check sends nothing.
        checkForNewVersion(&w, false);
        QVERIFY(site.requests.isEmpty());
        setSite(home, site.url());
        checkForNewVersion(&w, false);
        QCOMPARE(site.requests.size(), 1);
        // A site error during the silent check stays silent.
        QVERIFY(prompter.messages.isEmpty());
        // Changing the route for the same path makes the next check see a newer version, and that
        // one is asked about.
        site.route("/service/update/findnewversion.asp", 200, "<version><hasnewer>10.2.0</hasnewer></version>");
        checkForNewVersion(&w, false);
        QCOMPARE(prompter.questions.size(), 1);
    }

    // The template manager's online page shows the site's template search page; without a site it says so.
    void templateCentrePage()
    {
        TestHome home;
        LocalHttpServer site;
        QVERIFY(site.start());
        LocalHttpServer::Response page;
        page.body = "<html><head><title>templates</title></head><body><input id='selects' value=''></body></html>";
        page.contentType = "text/html; charset=utf-8";
        site.route("/service/template/search.asp", page);
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        {
            // Built before the site is set, so this dialog has no online page and shows the
            // not-configured text instead.
            TemplateManagerDialog offline(&w);
            auto* tabs = offline.findChild<QTabWidget*>("PageControl1");
            tabs->setCurrentWidget(offline.findChild<QWidget*>("tsWebTemplates"));
            QVERIFY(!offline.onlinePage());
            QCOMPARE(offline.findChild<QLabel*>("lbWebOffline")->text(), ServiceSite::notConfiguredMessage());
        }
        setSite(home, site.url());
        TemplateManagerDialog manager(&w);
        manager.show();
        auto* tabs = manager.findChild<QTabWidget*>("PageControl1");
        tabs->setCurrentWidget(manager.findChild<QWidget*>("tsWebTemplates"));
        // With a site set the online tab holds a WebView, which loads the site's search page.
        auto* view = static_cast<WebView*>(manager.onlinePage());
        QVERIFY(view);
        // Loading a page can be slow, so the wait is raised to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(view->pageTitle() == "templates", 20000);
        QVERIFY(site.requests.first().query.contains("productcode=QSN_KDD"));
        QTRY_COMPARE(manager.findChild<QLabel*>("StatusBar2Panel1")->text(), site.url() + " 页面载入结束!");
    }

    // The probe at start: a site that names itself brings its page into the online panel; anything else leaves
    // the "not connected" text.
    void probeShowsTheSitesPage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("css");
        QTest::addColumn<bool>("online");
        // The probe reads the stylesheet and is online only when the name it carries is the site's
        // own host.
        QTest::newRow("the site") << 200 << QByteArray("/* site=127.0.0.1 */ body{}") << true;
        QTest::newRow("another site") << 200 << QByteArray("/* site=other.example */") << false;
        // A 404 is offline even though its body carries the right name.
        QTest::newRow("missing") << 404 << QByteArray("site=127.0.0.1") << false;
    }
    void probeShowsTheSitesPage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, css);
        QFETCH(bool, online);
        TestHome home;
        LocalHttpServer site;
        QVERIFY(site.start());
        site.route("/webapp.css", status, css);
        LocalHttpServer::Response page;
        page.body = "<html><head><title>service</title></head><body>在线服务</body></html>";
        page.contentType = "text/html; charset=utf-8";
        site.route("/service.asp", page);
        setSite(home, site.url());
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        installOnlineCommands(w);
        w.show();
        // The third tick fires the probe, as timerWrapsAndProbesOnce shows.
        for (int i = 0; i < 3; ++i)
            w.timerSystemTick();
        QTRY_VERIFY(!site.requests.isEmpty());
        QTRY_COMPARE(w.isOnline(), online);
        auto* label = w.findChild<QLabel*>("LabelX");
        auto* panel = w.findChild<QFrame*>("panelAd");
        // A screen narrower than 1000 pixels keeps its room for the waybill.
        QCOMPARE(panel->isHidden(), w.screen()->geometry().width() < 1000);
        if (!online) {
            // Offline, either no view was made or it is hidden in the panel, and the not-connected
            // label shows.
            QVERIFY(!w.onlineView() || !w.onlineView()->isVisibleTo(panel));
            QVERIFY(label->isVisibleTo(panel));
            QVERIFY(label->text().startsWith("青隼在线未能连接！"));
            return;
        }
        auto* view = w.onlineView();
        QVERIFY(view);
        QVERIFY(view->isVisibleTo(panel));
        QVERIFY(!label->isVisibleTo(panel));
        QTRY_VERIFY_WITH_TIMEOUT(view->pageTitle() == "service", 20000);
        bool asked = false;
        // The service page is requested with a pname parameter, on any one of the recorded
        // requests.
        for (const auto& r : site.requests)
            asked |= r.path == "/service.asp" && r.query.contains("pname=");
        QVERIFY(asked);
    }
};

// Each private slot runs in turn, and each _data slot feeds its test one row at a time.
QTEST_MAIN(TstOnline)
#include "tst_online.moc"
