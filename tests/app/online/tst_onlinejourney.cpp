#include "core/model/BillType.h"
#include "app/online/OnlineCommands.h"
#include "app/shell/WebView.h"
#include "app/online/TemplateDownloadDialog.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/RecordingSeams.h"
#include "support/ScriptedPrompter.h"
#include "support/StandInSite.h"
#include "support/TestHome.h"
#include "app/templates/TemplateManagerDialog.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// Each name serves three purposes: the TypeName of a local copy, the type exported into a package,
// and the entry expected in the template list after import.
const QString kFirst = QStringLiteral("快递单（在线模板甲）");
const QString kSecond = QStringLiteral("快递单（在线模板乙）");

// The site's template page: ticking a template puts its id into the element "selects", as the real page does.
const QByteArray kSearchPage = R"PAGE(<html><head><meta charset="utf-8"><title>在线模板中心</title></head><body>
<input type="hidden" id="selects" value="">
<label><input type="checkbox" class="t" value="201" onchange="upd()">在线模板甲</label>
<label><input type="checkbox" class="t" value="202" onchange="upd()">在线模板乙</label>
<script>function upd(){var v=[];document.querySelectorAll('input.t:checked').forEach(function(c){v.push(c.value);});
document.getElementById('selects').value=v.join(',');}</script></body></html>)PAGE";

// A copy of a bill type under another name (the site's templates are copies of the sample ones).
bool copyType(int from, int to, const QString& name)
{
    // The type row is copied under the new id with IsCommon forced and the description cut from
    // the name: mid(4, size - 5) drops the first four characters and the last one. The control
    // rows are copied only if the type row succeeded, because && short-circuits.
    const QSqlDatabase db = Database::connection();
    return runSql(db,
                  "INSERT INTO CKTypeTable (CheckTypeID, TypeName, TypeFirstName, TypeDescribe, ImgFile, IsCommon, "
                  "PWidth, PHeight, TWidth, THeight, XMove, YMove, CheckBoxs) SELECT :to, :n, TypeFirstName, :d, "
                  "ImgFile, '是', PWidth, PHeight, TWidth, THeight, XMove, YMove, CheckBoxs FROM CKTypeTable WHERE "
                  "CheckTypeID = :from",
                  {{":to", to}, {":n", name}, {":d", name.mid(4, name.size() - 5)}, {":from", from}})
               .ok() &&
           runSql(db,
                  "INSERT INTO CKControl (CheckTypeID, CtlName, CtlCName, CtlType, CtlX, CtlY, CtlW, CtlH, SrcX, SrcY, "
                  "SrcW, SrcH, NeedShow, NeedPrint, CtlFontName, CtlFontSize) SELECT :to, CtlName, CtlCName, CtlType, "
                  "CtlX, CtlY, CtlW, CtlH, SrcX, SrcY, SrcW, SrcH, NeedShow, NeedPrint, CtlFontName, CtlFontSize "
                  "FROM CKControl WHERE CheckTypeID = :from",
                  {{":to", to}, {":from", from}})
               .ok();
}

// Control rows go before the type row. A failed first delete skips the second one.
bool removeType(int id)
{
    const QSqlDatabase db = Database::connection();
    return runSql(db, "DELETE FROM CKControl WHERE CheckTypeID = :id", {{":id", id}}).ok() &&
           runSql(db, "DELETE FROM CKTypeTable WHERE CheckTypeID = :id", {{":id", id}}).ok();
}

} // namespace

// A new user's way through the online services against the stand-in site: the panel goes online, the version
// check answers, and two templates ticked on the site's page are downloaded and appear in the template list.
class TstOnlineJourney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The order matters: the site must be configured and seeded before the window goes online and
    // fetches its pages.
    void journey()
    {
        // The packages are exported from this home's path, and the site is configured into it.
        TestHome home;
        StandInSite site;
        // The site must be listening before configure() writes its address into the home folder.
        QVERIFY(site.start());
        QVERIFY(site.configure(home.path()));
        ScriptedPrompter prompter;
        RecordingUrlOpener opener;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        // Without this call the update action and the online template page used below are not
        // installed on the window.
        installOnlineCommands(w);

        // The site's templates: packages of two copies of the sample types, which this folder does not have.
        QVERIFY(copyType(1401, 9001, kFirst));
        QVERIFY(copyType(1402, 9002, kSecond));
        // Each archive holds one .hwk entry, and the site serves it at the path given in
        // setTemplates() below.
        site.addArchive("/down/a.zip", templateArchive({{"a.hwk", exportPackage({kFirst}, home.path())}}));
        site.addArchive("/down/b.zip", templateArchive({{"b.hwk", exportPackage({kSecond}, home.path())}}));
        // The copies are removed so that their later presence in the list can only come from the
        // download and import.
        QVERIFY(removeType(9001) && removeType(9002));
        QVERIFY(!BillType::findByTypeName(kFirst));
        // The ids 201 and 202 match the checkbox values on kSearchPage, so the ids the page
        // submits select these archives.
        site.setTemplates({{"201", kFirst, "70K", "/down/a.zip"}, {"202", kSecond, "70K", "/down/b.zip"}});
        site.route("/webapp.css", LocalHttpServer::Response{200, "/* site=127.0.0.1 */", "text/css"});
        site.route("/service.asp",
                   LocalHttpServer::Response{200, "<html><title>在线服务</title></html>", "text/html; charset=utf-8"});
        // The reported version 10.0.17 makes the update check answer with a single message, as
        // checked below.
        site.route("/service/update/findnewversion.asp",
                   LocalHttpServer::Response{200, "<response><version>10.0.17</version></response>", "text/xml"});
        site.route("/service/template/search.asp", LocalHttpServer::Response{200, kSearchPage, "text/html; charset=utf-8"});

        // The panel goes online.
        w.show();
        // The system timer is ticked by hand three times instead of waiting on a real interval.
        // QTRY_VERIFY then keeps processing events until the window reports it is online.
        for (int i = 0; i < 3; ++i)
            w.timerSystemTick();
        QTRY_VERIFY(w.isOnline());

        // The version check.
        w.action("actCheckUpdate")->trigger();
        // Exactly one message is expected here, so any further message from this step would fail
        // the check.
        QTRY_COMPARE(prompter.messages.size(), 1);
        QVERIFY(prompter.messages.first().startsWith("当前软件版本已经是最新的"));

        // The template centre: tick both, download and import.
        TemplateManagerDialog manager(&w);
        manager.show();
        // Switching to the web templates tab is what brings up the online page returned by
        // onlinePage().
        manager.findChild<QTabWidget*>("PageControl1")->setCurrentWidget(manager.findChild<QWidget*>("tsWebTemplates"));
        auto* view = static_cast<WebView*>(manager.onlinePage());
        QVERIFY(view);
        // Loading over the local server can be slow, so the check waits up to 20 s for the page
        // title.
        QTRY_VERIFY_WITH_TIMEOUT(view->pageTitle() == "在线模板中心", 20000);
        // Clicking each box fires its onchange handler, and upd() writes the ticked values into
        // "selects".
        view->runScript("document.querySelectorAll('input.t').forEach(function(c){c.click();});");
        QString ticked;
        // readElementValue() delivers its result through the callback. Each retry of the comma
        // expression asks again and compares the value received so far, until "selects" reads both
        // ids in page order or 10 s pass.
        QTRY_VERIFY_WITH_TIMEOUT((view->readElementValue("selects", [&](const QString& v) { ticked = v; }),
                                  ticked == "201,202"),
                                 10000);
        // The download form is modal: a polling timer presses its download button once the list has arrived.
        QTimer driver;
        // The flag keeps the download button to a single press even if the form stays up for
        // several ticks.
        bool pressed = false;
        connect(&driver, &QTimer::timeout, this, [&] {
            // The cast yields null whenever the active modal widget is anything other than the
            // download form, or when none is open.
            auto* form = qobject_cast<TemplateDownloadDialog*>(QApplication::activeModalWidget());
            auto* down = form ? form->findChild<QPushButton*>("btDownFile") : nullptr;
            if (down && down->isEnabled() && !pressed) {
                pressed = true;
                down->click();
            }
        });
        // The timer must start before the click, because once the modal form opens this function
        // does not return until it closes.
        driver.start(50);
        manager.findChild<QPushButton*>("btUpdateHwk")->click();
        // At least three messages are expected: the version message plus the download's own, the
        // last of which is checked below.
        QTRY_VERIFY_WITH_TIMEOUT(prompter.messages.size() >= 3, 20000);
        QVERIFY(pressed);
        // The site records the ids the download form requested, and they must match what was
        // ticked on the page.
        QCOMPARE(site.lastRequestedIds(), QString("201,202"));
        QCOMPARE(prompter.messages.last(), QString("本次成功联网导入2个模版,请重开软件后使用新票据模板填开~"));
        auto* all = manager.findChild<QListWidget*>("lstBoxAll");
        QStringList names;
        for (int i = 0; i < all->count(); ++i)
            names << all->item(i)->text();
        QVERIFY2(names.contains(kFirst) && names.contains(kSecond), qPrintable(names.join(',')));
        // listsChanged() must report the import, because new entries appeared in lstBoxAll.
        QVERIFY(manager.listsChanged());
    }
};

// QTEST_MAIN supplies the application and main(). The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TstOnlineJourney)
#include "tst_onlinejourney.moc"
