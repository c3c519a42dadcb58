/*
 * Checks the maintenance and catalogue commands reached through the main window: clearing buffers,
 * compacting and repairing the database, counting table rows, opening the dictionary and currency
 * dialogs from the menu, and loading a dictionary list. init gives each test a fresh TestHome,
 * ScriptedPrompter, services object and started MainWindow with the catalogue commands installed,
 * and cleanup closes the extra connection and tears them down again. The ScriptedPrompter records
 * every message, question and caption and hands out the scripted answers, so the tests assert on
 * what a user would be shown. makeStaleData lays down the rows and files that clearing buffers
 * must either remove or keep.
 */
#include "core/common/AppRoot.h"
#include "app/dict/Commands.h"
#include "app/maintenance/MaintenanceCommands.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// Name for a second connection on the same database file, which holds a write lock the way another
// program would; cleanup closes it.
const QString kOther = QStringLiteral("another program");

// Runs sql on the default connection and returns the first column of its first row as an int.
int count(const QString& sql)
{
    return scalar(Database::connection(), sql).value().toInt();
}

// A connection counts as usable when it is open and still answers a trivial query; the repair
// tests check both connections this way afterwards.
bool usable(const QString& connection)
{
    return Database::connection(connection).isOpen() && scalar(Database::connection(connection), "SELECT 1").ok();
}

// Creates any missing parent folders, then a one-byte file. A failed open ends only this helper,
// not the calling test.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

class TstCatalogueCommands : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<MainWindow> m_main;

    // Stale rows and pictures for the clean-up.
    void makeStaleData()
    {
        // Bill type 100 owns the picture zp100.jpg, and clearing buffers removes both.
        QVERIFY(runSql(Database::connection(), "INSERT INTO CKTypeTable (CheckTypeID, TypeName, TypeFirstName, "
                                               "ImgFile) VALUES (100, '支票（工行）', '支票', 'zp100.jpg')")
                    .ok());
        // A control row with a lower-case name under type 1401, which clearing buffers must keep.
        QVERIFY(runSql(Database::connection(), "INSERT INTO CKControl (CheckTypeID, CtlName) VALUES (1401, 'zddef3')")
                    .ok());
        // Three pictures: one belonging to the stale bill type, one that nothing uses, and one
        // that must survive clearing.
        for (const char* picture : {"zp100.jpg", "kdd9999.jpg", "SYS_bg.JPG"})
            touch(AppRoot::imageFolder() + QLatin1String(picture));
        // A file inside Temp/hwk, a folder that clearing removes as a whole.
        touch(m_home->file("Temp/hwk/a.hwk"));
    }

private Q_SLOTS:
    // Messages and captions from start-up are cleared, so each test sees only what its own
    // commands show.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_services = std::make_unique<AppServices>();
        m_main = std::make_unique<MainWindow>(*m_services);
        installCatalogueCommands(*m_main);
        QVERIFY(m_main->startUp());
        m_prompter->messages.clear();
        m_prompter->captions.clear();
    }
    // The extra connection is closed first, then the window, the prompter and the home folder are
    // destroyed in that order.
    void cleanup()
    {
        Database::close(kOther);
        m_main.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // Answering No gives one question and no message, and leaves every stale row, picture and the
    // temp folder in place.
    void clearBuffersAsksFirst()
    {
        makeStaleData();
        m_prompter->answer(false);
        m_main->action("actClearBuffers")->trigger();
        QCOMPARE(m_prompter->questions.size(), 1);
        QVERIFY(m_prompter->messages.isEmpty());
        QCOMPARE(count("SELECT count(*) FROM CKTypeTable WHERE CheckTypeID = 100"), 1);
        QVERIFY(QFile::exists(AppRoot::imageFolder() + "kdd9999.jpg"));
        QVERIFY(QFileInfo::exists(m_home->file("Temp/hwk")));
    }

    // Answering Yes removes what nothing uses and keeps the pictures still in use, including the
    // two checked by name that makeStaleData did not create.
    void clearBuffersKeepsWhatIsUsed()
    {
        makeStaleData();
        m_prompter->answer(true);
        m_main->action("actClearBuffers")->trigger();
        QCOMPARE(m_prompter->messages, QStringList{"缓存清除成功！"});
        QCOMPARE(count("SELECT count(*) FROM CKTypeTable WHERE CheckTypeID = 100"), 0);
        QCOMPARE(count("SELECT count(*) FROM CKControl WHERE CtlName = 'zddef3'"),
                 1); // differs from ZDDEF3 in case only
        const QString images = AppRoot::imageFolder();
        QVERIFY(!QFile::exists(images + "zp100.jpg"));   // its bill type is gone
        QVERIFY(!QFile::exists(images + "kdd9999.jpg")); // never used
        QVERIFY(QFile::exists(images + "SYS_bg.JPG"));
        QVERIFY(QFile::exists(images + "kdd_standard.jpg"));
        QVERIFY(QFile::exists(images + "SYS_background.jpg"));
        QVERIFY(!QFileInfo::exists(m_home->file("Temp/hwk")));
    }

    // With a waybill form open, clearing closes that form and tells the user to reopen it.
    void clearBuffersClosesTheOpenWaybill()
    {
        m_main->openWaybillForm();
        QVERIFY(m_main->documentWindow());
        m_prompter->answer(true);
        mClearBuffersClick(*m_main);
        QCOMPARE(m_prompter->messages, QStringList{"缓存清除需要关闭开单界面重新打开！"});
        QVERIFY(!m_main->documentWindow());
    }

    // With DMTable dropped, the clean-up fails partway; exactly one failure message is shown and
    // the stale bill type row survives.
    void clearBuffersReportsADatabaseError()
    {
        makeStaleData();
        QVERIFY(runSql(Database::connection(), "DROP TABLE DMTable").ok());
        m_prompter->answer(true);
        mClearBuffersClick(*m_main);
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY(m_prompter->messages.first().startsWith("清除软件缓存失败！"));
        QCOMPARE(count("SELECT count(*) FROM CKTypeTable WHERE CheckTypeID = 100"), 1);
    }

    // A repair started from the menu reports success and leaves both the main and the auxiliary
    // connection usable.
    void repairFromTheMenu()
    {
        m_main->action("actRepairDb")->trigger();
        QCOMPARE(m_prompter->messages, QStringList{"恭喜,压缩修复成功~"});
        QVERIFY(usable(Database::mainConnection));
        QVERIFY(usable(Database::auxConnection));
        QCOMPARE(m_main->services().getConfigByname("version"), QStringLiteral("10.0.17"));
    }

    // BEGIN IMMEDIATE on the other connection takes the write lock, so the compaction fails. With
    // a sender the failure is reported once and both connections stay usable; ROLLBACK releases
    // the lock before the second round.
    void repairFailsWhileAnotherProgramWrites()
    {
        auto other = Database::open(m_home->databaseFile(), kOther);
        QVERIFY(other.ok());
        QVERIFY(runSql(other.value(), "BEGIN IMMEDIATE").ok());
        QVERIFY(!mRepairDBClick(*m_main, true));
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY(m_prompter->messages.first().startsWith("很遗憾,压缩修复失败了，请重启软件后再试~"));
        QVERIFY(usable(Database::mainConnection));
        QVERIFY(usable(Database::auxConnection));
        QVERIFY(runSql(other.value(), "ROLLBACK").ok());

        // Without a sender (start-up) a failed compaction shows nothing.
        QVERIFY(runSql(other.value(), "BEGIN IMMEDIATE").ok());
        m_prompter->messages.clear();
        QVERIFY(!mRepairDBClick(*m_main, false));
        QVERIFY(m_prompter->messages.isEmpty());
        QVERIFY(runSql(other.value(), "ROLLBACK").ok());
    }

    // With the database file removed, even the silent repair reports a message, and that message
    // names the missing file's path.
    void silentRepairReportsADatabaseThatCannotBeOpened()
    {
        QVERIFY(QFile::remove(m_home->databaseFile()));
        QVERIFY(!mRepairDBClick(*m_main, false));
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY(m_prompter->messages.first().contains(m_home->databaseFile()));
    }

    // coins holds five rows; counting sqlite_master returns 0 and shows one message that starts
    // with the table name.
    void rowCounter()
    {
        QCOMPARE(CountTableAllRows(*m_main, "coins"), 5);
        QVERIFY(m_prompter->messages.isEmpty());
        QCOMPARE(CountTableAllRows(*m_main, "sqlite_master"), 0);
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY(m_prompter->messages.first().startsWith("计算表格总数失败:sqlite_master-"));
    }

    // Each row pairs a menu action with the object name of the modal dialog it opens.
    void menuEntriesOpenTheDialogs_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("dictionaries") << "actDictManage"
                                      << "Tfm_DMConfig";
        QTest::newRow("currencies") << "actCoins"
                                    << "TfrmCom";
    }
    // The timer is queued before the trigger, so it runs inside the dialog's modal loop, records
    // the dialog and whether the currency dialog's named connection exists, and then closes the
    // dialog. Only the currency dialog opens that connection, and closing it removes the
    // connection again.
    void menuEntriesOpenTheDialogs()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        QString shown;
        bool connectionOpen = false;
        // Closes the modal dialog from inside its own event loop.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = modal->objectName();
                connectionOpen = QSqlDatabase::contains("TfrmCom.ADOConnection1");
                modal->close();
            }
        });
        m_main->action(action)->trigger();
        QCOMPARE(shown, dialog);
        QCOMPARE(connectionOpen, dialog == "TfrmCom");
        QVERIFY(!QSqlDatabase::contains("TfrmCom.ADOConnection1")); // closed with its dialog
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // A value stored for bill type 5 comes first when the types "5,0" are asked for, in a list of
    // three values.
    void dictionaryServices()
    {
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('备注', '单据5', 5)")
                    .ok());
        const QStringList values = loadDMListByName("备注", "5,0");
        QCOMPARE(values.first(), QStringLiteral("单据5"));
        QCOMPARE(values.size(), 3);
    }
};

QTEST_MAIN(TstCatalogueCommands)
#include "tst_cataloguecommands.moc"
