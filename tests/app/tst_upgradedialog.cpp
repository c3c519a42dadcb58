/*
 * Exercises the upgrade run at start-up against old databases that makeOldDatabase builds inside a
 * TestHome. runUpdateFunctions and MainWindow::startUp block while UpgradeDialog runs modally, so
 * each test queues its clicks with whenShown before that call. Afterwards a test reads the stored
 * version back through its own connection, compares the prompter's messages in order, and checks
 * the backup folder, the file checksum or the config log. A successful run goes from the old
 * version to 10.0.17. A version judged too old leaves the file exactly as it was, byte for byte.
 */
#include "app/upgrade/UpgradeDialog.h"
#include "app/upgrade/UpgradeStart.h"

#include "core/common/IniFile.h"
#include "app/shell/MainWindow.h"

#include "support/OldDatabase.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

using namespace qsn;
using qsn::test::ScriptedPrompter;
using qsn::test::TestHome;

namespace {

// Returns the SHA-256 of the whole file, or an empty array if the file cannot be opened. Comparing
// the value before and after a run shows whether the file was written.
QByteArray checksum(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// Returns the configtable row named version, or an empty string if there is no such row or the
// query fails.
QString storedVersion(const QString& path)
{
    QString v;
    {
        // The connection gets its own name so it stays apart from any other connection. The inner
        // block destroys db and q before removeDatabase, which Qt expects of a connection it
        // removes.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT cvalue FROM configtable WHERE cname = 'version'")) && q.next())
            v = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return v;
}

// Runs work on the upgrade window once it is shown modally.
void whenShown(std::function<void(UpgradeDialog*)> work)
{
    // A zero-delay timer fires once the modal dialog's event loop is running, so activeModalWidget
    // is the upgrade window by then. If it is not, QVERIFY fails and returns from the lambda
    // without calling work.
    QTimer::singleShot(0, [work] {
        auto* form = qobject_cast<UpgradeDialog*>(QApplication::activeModalWidget());
        QVERIFY(form);
        work(form);
    });
}

} // namespace

class TstUpgradeDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void upgradesAtStartUp()
    {
        TestHome home;
        QVERIFY(qsn::test::makeOldDatabase(home.databaseFile(), QStringLiteral("9.3.5")));
        ScriptedPrompter prompter;
        bool regionManagerAsked = false;
        bool checked = false;
        whenShown([&](UpgradeDialog* form) {
            QCOMPARE(form->findChild<QLabel*>("lbTitle")->text(), QStringLiteral("9.3.5升级新版本"));
            QVERIFY(form->findChild<QLabel*>("Label4")->text().contains(QStringLiteral("epdata-9.3.5-")));
            auto* notes = form->findChild<QListWidget*>("ListBox1");
            QCOMPARE(notes->item(0)->text(),
                     QStringLiteral("=======2014-04-15 9.3X 升级到 V10.0.1 改进如下功能点======="));
            auto* start = form->findChild<QPushButton*>("btStartUpdate");
            // The start button stays disabled until the environment test has passed.
            QVERIFY(!start->isEnabled());
            form->findChild<QPushButton*>("btEnvTest")->click();
            QCOMPARE(prompter.messages.value(0), QStringLiteral("检测环境OK了，请点击【开始升级】按钮~"));
            QVERIFY(start->isEnabled());
            start->click();
            auto* bar = form->findChild<QProgressBar*>("ProgressBar1");
            // When click returns, the whole run has finished: the bar is full and the dialog has
            // closed itself.
            QCOMPARE(bar->value(), bar->maximum());
            QCOMPARE(form->findChild<QLabel*>("StatusPanel1")->text(),
                     QStringLiteral("进度:%1/%1    升级完成！").arg(bar->maximum()));
            QVERIFY(!start->isEnabled());
            QVERIFY(!form->isVisible());
            checked = true;
        });
        // An empty result means success. The second argument is called when the run asks for the
        // region update, which the message list below also announces.
        const auto reason = runUpdateFunctions(nullptr, [&] { regionManagerAsked = true; });
        QVERIFY(checked);
        QVERIFY(!reason);
        QCOMPARE(storedVersion(home.databaseFile()), QStringLiteral("10.0.17"));
        QVERIFY(regionManagerAsked);
        const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
        // There is one restart message for each version step (10.0.1, 10.0.2 and 10.0.17), and
        // each names the program path with native separators.
        QCOMPARE(
            prompter.messages,
            (QStringList{"检测环境OK了，请点击【开始升级】按钮~",
                         "恭喜!成功升级到新版本[V10.0.1],\r\r请重启软件[" + program + "]",
                         "恭喜!成功升级到新版本[V10.0.2],\r\r请重启软件[" + program + "]",
                         "恭喜!成功升级到新版本[V10.0.17],\r\r请重启软件[" + program + "]",
                         "V10.0新版支持镇区连选，需要同步升级省市镇区,点击【确定】后，请点击【同步青隼省市区】按钮!",
                         "恭喜，升级成功啦！"}));
        // The copy taken before still has the old version.
        const QStringList copies = QDir(home.file("data/backup")).entryList(QDir::Files);
        // Exactly one backup copy is taken, and it still holds 9.3.5.
        QCOMPARE(copies.size(), 1);
        QCOMPARE(storedVersion(home.file("data/backup/") + copies.first()), QStringLiteral("9.3.5"));

        // Once current, nothing is shown again.
        prompter.messages.clear();
        // No whenShown is queued here, so this call returns only because a current database opens
        // no upgrade window.
        QVERIFY(!runUpdateFunctions(nullptr));
        QVERIFY(prompter.messages.isEmpty());
    }

    void refusedVersionEndsTheProgram()
    {
        TestHome home;
        QVERIFY(qsn::test::makeOldDatabase(home.databaseFile(), QStringLiteral("9.25")));
        const QByteArray sum = checksum(home.databaseFile());
        ScriptedPrompter prompter;
        whenShown([&](UpgradeDialog* form) {
            form->findChild<QPushButton*>("btEnvTest")->click();
            form->findChild<QPushButton*>("btStartUpdate")->click();
            // For 9.25 the start button refuses and the dialog stays open. BitBtn4 closes it so
            // that runUpdateFunctions can return.
            QVERIFY(form->isVisible());
            form->findChild<QPushButton*>("BitBtn4")->click();
        });
        const auto reason = runUpdateFunctions(nullptr);
        // The reason is the failure text followed by the old version.
        QCOMPARE(reason.value_or(QString()), QStringLiteral("升级失败！9.25"));
        QCOMPARE(prompter.messages, (QStringList{"检测环境OK了，请点击【开始升级】按钮~",
                                                 "软件版本太老，不支持自动升级，请正版用户联系青隼客服索取升级包升级~",
                                                 "升级失败或升级操作中止，请重新运行软件升级~"}));
        QCOMPARE(checksum(home.databaseFile()), sum);
        // A refused upgrade takes no backup, and the backup folder is not even created.
        QVERIFY(!QFileInfo::exists(home.file("data/backup")));
    }

    // The main window upgrades before it opens the database, and ends when the database is still old.
    void mainWindowStartsOnlyOnCurrentDatabase_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("starts");
        // The "upgraded" row (10.0.16) is upgraded and the window starts. The "refused" row (9.25)
        // is refused and the program ends.
        QTest::newRow("upgraded") << "10.0.16" << true;
        QTest::newRow("refused") << "9.25" << false;
    }
    void mainWindowStartsOnlyOnCurrentDatabase()
    {
        QFETCH(QString, version);
        QFETCH(bool, starts);
        TestHome home;
        QVERIFY(qsn::test::makeOldDatabase(home.databaseFile(), version));
        ScriptedPrompter prompter;
        whenShown([](UpgradeDialog* form) {
            form->findChild<QPushButton*>("btEnvTest")->click();
            form->findChild<QPushButton*>("btStartUpdate")->click();
            // Closes the dialog only if the start button left it open, so one lambda serves both
            // rows.
            if (form->isVisible())
                form->findChild<QPushButton*>("BitBtn4")->click();
        });
        AppServices wServices;
        MainWindow w(wServices);
        QCOMPARE(w.startUp(), starts);
        QCOMPARE(w.terminating(), !starts);
        QCOMPARE(storedVersion(home.databaseFile()), starts ? QStringLiteral("10.0.17") : version);
        const IniFile log(home.file("config/config.ini"));
        bool logged = false;
        // The failure line may be stored under any key of the Config section, so every key is
        // read.
        for (const QString& k : log.keys("Config"))
            logged |= log.readString("Config", k) == QStringLiteral("info:升级失败！") + version;
        QCOMPARE(logged, !starts);
    }
};

QTEST_MAIN(TstUpgradeDialog)
#include "tst_upgradedialog.moc"
