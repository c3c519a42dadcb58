/*
 * Tests the address menu commands installed on a main window: postcode lookup opening the service
 * site's page, the region manager dialog, and the recognition form handing parsed fields to a
 * target. Each test starts from a fresh TestHome and a started main window, with the prompter
 * recording messages; messages from start-up are cleared so checks see only the test's own.
 */
#include "app/address/AddressCommands.h"

#include "app/address/RegionManagerDialog.h"
#include "core/common/AppRoot.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/RecordingSeams.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qsn;
using namespace qsn::test;

class TstAddressMenu : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<MainWindow> m_main;

    // Replaces the program settings file under TestHome with one that holds only the service site
    // address.
    void setServiceSite()
    {
        QFile f(AppRoot::programSettingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Config]\nServiceSite=http://site.example\n");
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_services = std::make_unique<AppServices>();
        m_main = std::make_unique<MainWindow>(*m_services);
        installAddressCommands(*m_main);
        QVERIFY(m_main->startUp());
        m_prompter->messages.clear();
    }
    // The window goes first, before the prompter and home it may still use; m_services is replaced
    // in the next init.
    void cleanup()
    {
        m_main.reset();
        m_prompter.reset();
        m_home.reset();
    }

    void postcodeLookupOpensTheSitesPage()
    {
        setServiceSite();
        RecordingUrlOpener opener;
        m_main->action(u"actPostcode"_s)->trigger();
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(opener.opened[0].host(), u"site.example"_s);
        QCOMPARE(opener.opened[0].path(), u"/help/postcode.asp"_s);
        // The page is asked for with the product name as the pname query value.
        QCOMPARE(QUrlQuery(opener.opened[0]).queryItemValue(u"pname"_s), u"QSN_KDD"_s);
    }

    // Without setServiceSite the settings file has no ServiceSite, so nothing is opened and the
    // user is told instead.
    void postcodeLookupWithoutSiteSaysSo()
    {
        RecordingUrlOpener opener;
        m_main->action(u"actPostcode"_s)->trigger();
        QVERIFY(opener.opened.isEmpty());
        QVERIFY(m_prompter->anyMessageContains(u"尚未设置青隼服务网站地址"_s));
    }

    void regionManagerOpens()
    {
        bool seen = false;
        // trigger() runs the dialog modally and does not return until it closes, so the check is
        // queued on the event loop and rejecting the dialog lets trigger() return.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<RegionManagerDialog*>(QApplication::activeModalWidget());
            seen = dialog != nullptr;
            if (dialog)
                dialog->reject();
        });
        m_main->action(u"actAreaManage"_s)->trigger();
        QVERIFY(seen);
    }

    void recognitionFormHandsOverAndQuickPaste()
    {
        RecognitionWindow& form = matchAddrForm();
        QCOMPARE(form.parent(), m_main.get());
        // Pasting on show is turned off so the text set next stays in memoFrom.
        form.setPasteOnShow(false);
        form.findChild<QPlainTextEdit*>(u"memoFrom"_s)
            ->setPlainText(u"王五 13912345678 浙江省杭州市西湖区文三路90号"_s);
        MatchHandOver got;
        // quickMatchAddr returns true and passes the target with the name and city parsed from
        // memoFrom to the callback.
        QVERIFY(quickMatchAddr(MatchTarget::Sender, [&](const MatchHandOver& h) { got = h; }));
        QCOMPARE(got.target, MatchTarget::Sender);
        QCOMPARE(got.fields.name, u"王五"_s);
        QCOMPARE(got.fields.city, u"杭州市"_s);
    }
};

QTEST_MAIN(TstAddressMenu)
#include "tst_addressmenu.moc"
