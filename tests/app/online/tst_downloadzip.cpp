/*
 * Tests the template download form that openTemplateDownload opens against a local HTTP site
 * configured into a fresh test home. The cases cover listing, downloading and importing, a failed
 * download, a refused list, and cancelling a slow transfer. init builds a new home, site, main
 * connection and prompter for each test, and cleanup tears them down in reverse order.
 * openTemplateDownload runs the form modally and returns the number of imported templates, so each
 * test schedules its driving code with whenShown before the call and checks the recorded values
 * afterwards.
 */
#include "app/online/TemplateDownloadDialog.h"

#include "core/common/ServiceSite.h"
#include "core/model/BillType.h"
#include "core/online/TemplateDownload.h"
#include "core/storage/Database.h"

#include "support/ScriptedPrompter.h"
#include "support/StandInSite.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qsn;
using namespace qsn::test;

namespace {

const QString kStandard = u"快递单（通用标准快递单）"_s;

// Runs drive on the download form once openTemplateDownload shows it; a failed wait closes the form so that the
// test does not hang.
void whenShown(QObject* context, std::function<void(TemplateDownloadDialog*)> drive)
{
    // The zero timer fires from inside the modal loop of openTemplateDownload; qWaitFor keeps
    // processing events for up to 5000 ms until the form is the active modal widget, and drive is
    // skipped if it never appears.
    QTimer::singleShot(0, context, [drive] {
        TemplateDownloadDialog* form = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (form = qobject_cast<TemplateDownloadDialog*>(QApplication::activeModalWidget())); }, 5000);
        if (shown)
            drive(form);
    });
}

template <typename T> T* child(QWidget* form, const char* name)
{
    // Looks a child up by its Latin-1 object name; null if no child has that name.
    return form->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

class TstDownloadZip : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    // Held through unique_ptr so that init can rebuild each part per test and cleanup can set the
    // teardown order.
    std::unique_ptr<StandInSite> m_site;
    std::unique_ptr<ScriptedPrompter> m_prompter;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_site = std::make_unique<StandInSite>();
        QVERIFY(m_site->start());
        // Points the home's configuration at the running site, so ServiceSite finds it configured.
        QVERIFY(m_site->configure(m_home->path()));
        QVERIFY(Database::openMain().ok());
        m_prompter = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        m_prompter.reset();
        m_site.reset();
        Database::close(Database::mainConnection);
        // The home goes last, since the site and the database were set up under its path.
        m_home.reset();
    }

    // Without a service site the form is not opened: the message says so.
    void notConfigured()
    {
        // With the configuration file gone, the call returns 0, shows only the not-configured
        // message and sends no request to the site.
        QFile::remove(m_home->file(u"config/config.ini"_s));
        QVERIFY(!ServiceSite::isConfigured());
        QCOMPARE(openTemplateDownload(nullptr, u"1"_s), 0);
        QCOMPARE(m_prompter->messages, QStringList{ServiceSite::notConfiguredMessage()});
        QVERIFY(m_site->server().requests.isEmpty());
    }

    // list → download → import, driven through the form's own buttons.
    void listDownloadImport()
    {
        // The current type id is kept so that, after the import, a changed id shows the type was
        // replaced.
        const int oldId = BillType::findByTypeName(kStandard)->checkTypeID();
        // The archive holds std.hwk, exported from the existing standard type, and the list below
        // points template 7 at it.
        m_site->addArchive("/down/std.zip",
                           templateArchive({{u"std.hwk"_s, exportPackage({kStandard}, m_home->path())}}));
        m_site->setTemplates({{u"7"_s, kStandard, u"70K"_s, u"/down/std.zip"_s}});
        // Each flag starts at the value that fails its check, so a callback that never runs fails
        // the test.
        QStringList gridAfterList;
        bool buttonsWhileRunning = true;
        bool listButtonHidden = false;
        bool nextAfterList = true;
        QString caption;
        whenShown(this, [&](TemplateDownloadDialog* form) {
            caption = form->windowTitle();
            auto* down = child<QPushButton>(form, "btDownFile");
            auto* next = child<QPushButton>(form, "btNext");
            listButtonHidden = child<QPushButton>(form, "btDownInfoList")->isHidden();
            // btDownFile becomes enabled once the list has loaded; on timeout the form is rejected
            // so openTemplateDownload returns.
            if (!QTest::qWaitFor([&] { return down->isEnabled(); }, 10000)) {
                form->reject();
                return;
            }
            auto* grid = child<QTableWidget>(form, "StringGrid1");
            for (int c = 0; c < grid->columnCount(); ++c)
                gridAfterList << grid->horizontalHeaderItem(c)->text() + u"="_s +
                                     (grid->item(0, c) ? grid->item(0, c)->text() : QString());
            nextAfterList = next->isEnabled();
            down->click();
            // The step runs on the event loop: its buttons stay disabled until it ends.
            buttonsWhileRunning = down->isEnabled() || next->isEnabled();
        });
        const int imported = openTemplateDownload(nullptr, u"7"_s);
        // ID is the row number 1, not the template id 7, and file is still empty because the grid
        // was read before the download.
        QCOMPARE(gridAfterList, QStringList({u"ID=1"_s, u"模版名字="_s + kStandard, u"大小=70K"_s, u"状态=未下载"_s,
                                             u"url=/down/std.zip"_s, u"file="_s}));
        QCOMPARE(caption, u"青隼软件升级-模版"_s);
        QVERIFY(listButtonHidden);
        QVERIFY(!nextAfterList);
        QVERIFY(!buttonsWhileRunning);
        QCOMPARE(imported, 1);
        QCOMPARE(m_site->lastRequestedIds(), u"7"_s);
        QCOMPARE(m_prompter->messages, QStringList({u"成功下载1个模版,点击【OK】按钮开始导入模版！"_s,
                                                    u"本次成功联网导入1个模版,请重开软件后使用新票据模板填开~"_s}));
        QVERIFY(BillType::findByTypeName(kStandard)->checkTypeID() != oldId);
    }

    // A row that cannot be downloaded is marked red; with nothing downloaded the form says so and stays open.
    void nothingDownloaded()
    {
        // The URL lies outside the site, so the download of this row fails.
        m_site->setTemplates({{u"7"_s, u"外站模版"_s, u"70K"_s, u"http://localhost:1/std.zip"_s}});
        QString state;
        QColor color;
        bool nextEnabled = true;
        whenShown(this, [&](TemplateDownloadDialog* form) {
            auto* down = child<QPushButton>(form, "btDownFile");
            if (QTest::qWaitFor([&] { return down->isEnabled(); }, 10000)) {
                down->click();
                (void)QTest::qWaitFor([&] { return !form->isBusy(); }, 10000); // the state below tells
                auto* grid = child<QTableWidget>(form, "StringGrid1");
                // Column 3 is the 状态 column in the header order checked in listDownloadImport.
                state = grid->item(0, 3)->text();
                color = grid->item(0, 3)->foreground().color();
                nextEnabled = child<QPushButton>(form, "btNext")->isEnabled();
            }
            // Rejected in every case, so openTemplateDownload returns even when the wait fails.
            form->reject();
        });
        QCOMPARE(openTemplateDownload(nullptr, u"7"_s), 0);
        QCOMPARE(state, u"下载失败"_s);
        QCOMPARE(color, QColor(Qt::red));
        QVERIFY(!nextEnabled);
        QCOMPARE(m_prompter->messages, QStringList{u"下载模版失败，请检查电脑是否可以正常联网(127.0.0.1)!"_s});
    }

    // A list the site refuses leaves both action buttons disabled.
    void listRefused()
    {
        LocalHttpServer::Response error;
        // An error element in the list answer makes the form treat the list as refused.
        error.body = "<qingsun><error><message>no</message></error><urlfile>x</urlfile></qingsun>";
        m_site->setListAnswer(error);
        bool anyEnabled = true;
        whenShown(this, [&](TemplateDownloadDialog* form) {
            (void)QTest::qWaitFor([&] { return !m_prompter->messages.isEmpty(); }, 10000); // checked below
            anyEnabled =
                child<QPushButton>(form, "btDownFile")->isEnabled() || child<QPushButton>(form, "btNext")->isEnabled();
            form->reject();
        });
        QCOMPARE(openTemplateDownload(nullptr, u"7"_s), 0);
        QVERIFY(!anyEnabled);
        QCOMPARE(m_prompter->messages.size(), 1);
        // Only the prefix of the message is checked.
        QVERIFY(m_prompter->messages.first().startsWith(u"联网获取模版信息失败~"_s));
    }

    // 取消 during a slow transfer closes the form at once; nothing is imported.
    void cancelDuringTransfer()
    {
        // 1000 bytes every 50 ms means 300000 bytes need 300 chunks, about 15000 ms, so the
        // transfer is still running when 取消 is pressed.
        LocalHttpServer::Response slow;
        slow.mode = LocalHttpServer::Mode::Slow;
        slow.chunkBytes = 1000;
        slow.chunkIntervalMs = 50;
        m_site->addArchive("/down/std.zip", noise(300000), slow);
        m_site->setTemplates({{u"7"_s, kStandard, u"300K"_s, u"/down/std.zip"_s}});
        const QStringList before = BillType::listTypeNames();
        QString progressText;
        QElapsedTimer sinceCancel;
        whenShown(this, [&](TemplateDownloadDialog* form) {
            auto* down = child<QPushButton>(form, "btDownFile");
            auto* message = child<QLabel>(form, "lbMessage");
            if (QTest::qWaitFor([&] { return down->isEnabled(); }, 10000)) {
                down->click();
                (void)QTest::qWaitFor([&] { return message->text().startsWith(u"下载进度("_s); }, 10000);
                progressText = message->text();
            }
            // Started just before 取消, so the check after the call measures how long closing the
            // form took.
            sinceCancel.start();
            child<QPushButton>(form, "btCancel")->click();
        });
        QCOMPARE(openTemplateDownload(nullptr, u"7"_s), 0);
        QVERIFY(sinceCancel.elapsed() < 2000);
        // The progress text ends with the full size, 300000, known before the transfer completes.
        QVERIFY2(progressText.endsWith(u"/300000)"_s), qPrintable(progressText));
        QVERIFY(m_prompter->messages.isEmpty());
        // A cancelled transfer leaves no message and no new or changed bill type names.
        QCOMPARE(BillType::listTypeNames(), before);
    }
};

QTEST_MAIN(TstDownloadZip)
#include "tst_downloadzip.moc"
