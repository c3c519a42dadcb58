/*
 * Drives the main window through its start-up paths and its user commands against a throwaway home
 * folder, checking results only through seams. ScriptedPrompter records every message, question
 * and input prompt and gives the answers queued on it; RecordingUrlOpener and RecordingLauncher
 * catch what would open a page or start a desktop program. Each test builds its own TestHome
 * first, then the prompters and openers, then the services and window, so the seams are in place
 * before the window first reads settings or talks to the user. Database checks go through
 * Database::connection() after startUp() has opened it.
 */
#include "core/common/AppRoot.h"
#include "core/common/ServiceSite.h"
#include "app/shell/WebView.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/RecordingSeams.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace qsn {
// One of the program's dialogs, as far as remembering its face goes.
class TfrmFaceProbe final : public QDialog
{
    Q_OBJECT
public:
    // The window's remembered size and place are filed under the widget's object name, as the
    // message-box check below shows by looking for a section with that name; setting it in the
    // constructor gives it a name before its first show.
    TfrmFaceProbe() { setObjectName(QStringLiteral("TfrmFaceProbe")); }
};
} // namespace qsn

// Each slot is one independent case: QtTest runs them in order, but every one makes a fresh home,
// so no state carries over.
class TstMainWindow : public QObject
{
    Q_OBJECT

    static void setSite(const TestHome& home, const QString& site)
    {
        // This is the same config.ini the window reads at construction, so tests call this before
        // building MainWindow.
        IniFile ini(home.file("config/config.ini"));
        ini.writeString("Config", ServiceSite::settingKey, site);
        // Only the hosts listed here, plus the site's own host, count as known to openUrl; the
        // shop host in browseUrlAllowsOnlyKnownHosts passes because of this line.
        ini.writeString("Config", ServiceSite::trustedHostsKey, "shop.qsn-test.cn, kefu.qsn-test.cn");
        QVERIFY(ini.save().ok());
    }

private Q_SLOTS:
    void missingDatabaseStopsAfterOneMessage()
    {
        // Db::None leaves the home with no database file, so start-up has to fail at the database
        // step.
        TestHome home(TestHome::Db::None);
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        // startUp() returns false and also sets terminating() and dataFileMissing(), so callers
        // can tell a missing file from other failures.
        QVERIFY(!w.startUp());
        QVERIFY(w.terminating());
        QVERIFY(w.dataFileMissing());
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(prompter.messages.first().startsWith(QStringLiteral("数据库打开失败,原因可能如下:")));
        // The one message names the full database path so the user can look for the file.
        QVERIFY(prompter.messages.first().contains(home.databaseFile()));
        // Start-up must not create an empty database in its place while probing for it.
        QVERIFY(!QFile::exists(home.databaseFile()));
        const IniFile log(home.file("config/config.ini"));
        bool logged = false;
        // The key under which the log line lands is not fixed, so every key in the Config section
        // is scanned for the exact value.
        for (const QString& k : log.keys("Config"))
            logged |= log.readString("Config", k) == QLatin1String("info:Data File Eroror!");
        QVERIFY(logged);
    }

    void unreadableDatabaseStopsWithItsOwnMessage()
    {
        TestHome home(TestHome::Db::None);
        QFile f(home.databaseFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Plain text where the database should be: the file exists, so the check above passes, and
        // the open itself then fails with a different message.
        f.write("not a database at all, just text");
        f.close();
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(!w.startUp());
        QVERIFY(w.terminating());
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(prompter.messages.first().startsWith(QStringLiteral("数据库打开失败，运行中止~")));
    }

    void startsWithTitleMenusAndDefaultOptions()
    {
        TestHome home;
        setSite(home, "http://www.qsn-test.cn/");
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        QVERIFY(!w.terminating());
        QVERIFY(prompter.messages.isEmpty());
        // The site's trailing slash is dropped in the title: the setting above ends in a slash,
        // the title does not.
        QCOMPARE(w.windowTitle(), QStringLiteral("青隼快递打印软件V10.0.17- 欢迎进入官网: http://www.qsn-test.cn"));
        // Only the first three dot-separated parts are compared, so any fourth build part may
        // change.
        QCOMPARE(w.versionFull().section('.', 0, 2), QString("10.0.17"));
        QVERIFY(w.action("optShowPrinterDialog")->isChecked());
        QVERIFY(!w.action("optNeedPassword")->isChecked());
        QVERIFY(w.action("optUseSystemImageBg")->isChecked());
        QVERIFY(w.action("optUseDefaultSender")->isChecked());
        QVERIFY(w.action("optAutoCheckVersion")->isChecked());
        // Command map: hidden and disabled entries as the menus show them.
        QVERIFY(!w.action("mnPrint")->isVisible());
        // A disabled entry can still carry its shortcut, so Ctrl+B stays assigned even though the
        // command cannot run.
        QVERIFY(!w.action("actBank0")->isEnabled());
        QCOMPARE(w.action("actBank0")->shortcut(), QKeySequence("Ctrl+B"));
        QVERIFY(!w.action("actCoins")->isVisible());
        QVERIFY(!w.action("tbImport")->isVisible());
        QCOMPARE(w.action("actHelp")->shortcut(), QKeySequence(Qt::Key_F1));
        QVERIFY(w.action("actFillKDD")->isEnabled());
        QCOMPARE(w.findChild<QLabel*>("LabelX")->text().left(9), QStringLiteral("青隼在线未能连接！"));

        // The browser engine is not loaded to start: only the first page of the service site brings it in.
        w.show();
        // Even after show() the web module stays unloaded; it is loaded on the first service-site
        // page.
        QVERIFY(!webModuleLoaded());
        // The process's memory map lists every loaded shared library, so the absence of the web
        // engine and Qt Quick names shows neither was pulled in indirectly. This check depends on
        // Linux.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(!mapped.contains("WebEngine"));
        QVERIFY(!mapped.contains("libQt6Quick"));
    }

    void runPathInsideAnArchiveEndsTheProgram()
    {
        TestHome home;
        // The temporary folder's name carries an archive extension, like a program run straight
        // from a downloaded archive without unpacking.
        QTemporaryDir zipDir(QDir::tempPath() + "/download.zip-XXXXXX");
        QDir().mkpath(zipDir.path() + "/data");
        // A real database copied into the folder makes the path the only reason start-up can fail.
        QVERIFY(QFile::copy(home.databaseFile(), zipDir.path() + "/data/epdata.ini"));
        // Pointing the application root at the folder makes start-up see this as its own run path.
        AppRoot::setPath(zipDir.path());
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(!w.startUp());
        QVERIFY(w.terminating());
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(prompter.messages.first().startsWith(QStringLiteral("运行路径错误")));
    }

    void alertWithoutCaptionShowsNothing()
    {
        TestHome home;
        ScriptedPrompter prompter;
        prompter.answer(true);
        AppServices wServices;
        MainWindow w(wServices);
        // With an empty caption alert() returns false without prompting, even though the prompter
        // would have answered yes.
        QVERIFY(!w.services().alert("text", "", true));
        QVERIFY(prompter.messages.isEmpty() && prompter.questions.isEmpty());
        // With a caption the call becomes a question, and its result is the prompter's answer.
        QVERIFY(w.services().alert("继续？", "确认", true));
        QCOMPARE(prompter.questions.size(), 1);
    }

    void printerDialogOptionAsksBeforeTurningOff()
    {
        TestHome home;
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        QAction* opt = w.action("optShowPrinterDialog");
        // Answering no to the confirmation leaves the option checked and writes nothing, so the
        // setting still reads empty.
        prompter.answer(false);
        opt->trigger();
        QCOMPARE(prompter.questions.size(), 1);
        QVERIFY(prompter.questions.first().startsWith(QStringLiteral("确定要取消打印前的确认窗口吗？")));
        QVERIFY(opt->isChecked());
        QCOMPARE(w.services().getConfigByname("ShowPrinterDialog"), QString());
        prompter.answer(true);
        opt->trigger();
        QVERIFY(!opt->isChecked());
        QCOMPARE(w.services().getConfigByname("ShowPrinterDialog"), QString("NO"));
        // Only the move from on to off asks, so the question count stays at 2 after turning it
        // back on.
        opt->trigger(); // turning it on asks nothing
        QCOMPARE(prompter.questions.size(), 2);
        QVERIFY(opt->isChecked());
        QCOMPARE(w.services().getConfigByname("ShowPrinterDialog"), QString("YES"));
        // Options with no confirmation flip at once and save YES or NO under their own setting
        // name.
        w.action("optUseDefaultSender")->trigger();
        QVERIFY(!w.useDefaultSender());
        QCOMPARE(w.services().getConfigByname("启用默认寄件人"), QString("NO"));
    }

    void timerWrapsAndProbesOnce()
    {
        TestHome home;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        int probes = 0;
        // The runner stands in for the real online probe, so counting its calls shows when the
        // timer fires it.
        w.setProbeRunner([&] { ++probes; });
        w.timerSystemTick();
        w.timerSystemTick();
        QCOMPARE(probes, 0);
        // The probe fires on the third tick, not the first, and the counter then reads 3.
        w.timerSystemTick();
        QCOMPARE(w.tickCount(), 3);
        QCOMPARE(probes, 1);
        // Counter set near the top of its range: one tick from 65530 gives 0, so it wraps before
        // overflowing.
        w.setTickCount(65530);
        w.timerSystemTick();
        QCOMPARE(w.tickCount(), 0);
        // Ticks 1 to 4 after the wrap pass 3 again without a second probe, so the probe runs once
        // per window, not on every third tick.
        for (int i = 0; i < 4; ++i)
            w.timerSystemTick();
        QCOMPARE(probes, 1);
    }

    void secondDocumentIsRefused()
    {
        TestHome home;
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        w.action("actFillKDD")->trigger();
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
        // The tool-bar entry opens the same form; with one already open it is refused with a
        // single message and no second sub-window.
        w.action("tbFillKDD")->trigger();
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(prompter.messages, QStringList{QStringLiteral("请先关闭打开的单据！")});
        // Closing all sub-windows takes the count back to 0, so a new document could be opened
        // again.
        w.action("actCloseAll")->trigger();
        QCOMPARE(w.mdiArea()->subWindowList().size(), 0);
    }

    void loginPanelLocksTheWindow()
    {
        TestHome home;
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        // The option is stored, then loadOptions() rereads it; without the reread the window would
        // still hold the value it read at start-up.
        w.services().setConfigByname("进入系统需验证", "YES");
        w.loadOptions();
        w.resize(1000, 700);
        w.show();
        // A form opened before the lock must be closed by it, which the count of 0 after
        // afterShow() proves.
        w.openWaybillForm(); // opened before the lock, as start-up does
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
        w.afterShow();
        auto* panel = w.findChild<QFrame*>("panelLogin");
        QVERIFY(panel->isVisible());
        QVERIFY(!w.action("mnFile")->isEnabled());
        QVERIFY(!w.action("mnOptions")->isEnabled());
        // Tools stays usable while File and Options are locked.
        QVERIFY(w.action("mnTools")->isEnabled());
        QCOMPARE(w.mdiArea()->subWindowList().size(), 0);
        // While locked, opening a form is refused silently: no sub-window and no message.
        w.openWaybillForm();
        QCOMPARE(w.mdiArea()->subWindowList().size(), 0);
        QVERIFY(prompter.messages.isEmpty());
        QCOMPARE(panel->findChild<QLineEdit*>("leUserName")->text(), QStringLiteral("管理员"));
    }

    void commandsWithoutTheirPartAreDisabledUntilConnected()
    {
        TestHome home;
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        // Ten commands whose handlers are not installed: each must be disabled with the
        // placeholder tooltip rather than do nothing when clicked.
        for (const char* name : {"actHistory", "tbSender", "tbReceiver", "actPersonManage", "actTemplateManage",
                                 "tbTemplates", "actMoveXY", "actPrinterSetup", "tbPrinter", "actCheckUpdate"}) {
            QAction* a = w.action(name);
            QVERIFY2(a && !a->isEnabled(), name);
            QCOMPARE(a->toolTip(), QStringLiteral("尚未提供"));
        }
        // Commands the window carries out itself are there; the bills it does not print stay disabled.
        QVERIFY(w.action("actFillKDD")->isEnabled());
        QVERIFY(w.action("actChangePassword")->isEnabled());
        QVERIFY(!w.action("actBank0")->isEnabled());

        int runs = 0;
        // Installing a handler enables the command and every entry bound to it, and replaces the
        // placeholder tooltip.
        w.setCommandHandler("actPrinterSetup", [&runs] { ++runs; });
        QVERIFY(w.action("actPrinterSetup")->isEnabled());
        QVERIFY(w.action("tbPrinter")->isEnabled()); // the tool-bar button runs the same command
        QVERIFY(w.action("tbPrinter")->toolTip() != QStringLiteral("尚未提供"));
        // Triggering the tool-bar entry runs the handler installed under the menu entry's name,
        // once.
        w.action("tbPrinter")->trigger();
        QCOMPARE(runs, 1);
        QVERIFY(prompter.messages.isEmpty());
    }

    void lockedPrinterIsFoundWithoutRegardToCase()
    {
        TestHome home;
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        auto* printers = w.findChild<QComboBox*>("cbPrinters");
        printers->clear();
        // The list is filled by hand so the match does not depend on which printers the test
        // machine has.
        printers->addItems({"Office-LaserJet", "KDD-Epson-630K"});
        w.setDefaultPrinter();
        QCOMPARE(w.lockedPrinter(), QString()); // none locked yet
        // Stored in lower case; the lookup matches without regard to case and returns the name as
        // the list spells it.
        w.services().setConfigByname("defaultprinter", "kdd-epson-630k");
        w.setDefaultPrinter();
        QCOMPARE(w.lockedPrinter(), QStringLiteral("KDD-Epson-630K"));
        QCOMPARE(printers->currentText(), QStringLiteral("KDD-Epson-630K"));
        // A stored name that is not in the list clears the locked printer instead of keeping the
        // old one.
        w.services().setConfigByname("defaultprinter", "gone");
        w.setDefaultPrinter();
        QCOMPARE(w.lockedPrinter(), QString());
        // The hint about locking a printer points at a command that is not there yet, so it is not given.
        QVERIFY(prompter.messages.isEmpty());
    }

    void browseUrlAllowsOnlyKnownHosts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened");
        QTest::newRow("site page") << "http://www.qsn-test.cn/help.asp?x=1" << "http://www.qsn-test.cn/help.asp?x=1";
        QTest::newRow("trusted shop") << "https://shop.qsn-test.cn/item" << "https://shop.qsn-test.cn/item";
        // Each refused row opens the site's error help page instead of the requested address, so
        // openUrl still opens exactly one page.
        QTest::newRow("host only in query") << "http://evil.example/?u=www.qsn-test.cn"
                                            << "http://www.qsn-test.cn/?help=errorurl";
        // The host must match whole: the site's name used as the start of a longer host does not
        // count.
        QTest::newRow("host as prefix") << "http://www.qsn-test.cn.evil.example/" << "http://www.qsn-test.cn/?help=errorurl";
        // The text before @ is user info; the real host is the one after it, which is not known.
        QTest::newRow("user info trick") << "http://www.qsn-test.cn@evil.example/" << "http://www.qsn-test.cn/?help=errorurl";
        // Only web addresses are allowed; a file address is refused whatever its path.
        QTest::newRow("file scheme") << "file:///etc/passwd" << "http://www.qsn-test.cn/?help=errorurl";
    }
    void browseUrlAllowsOnlyKnownHosts()
    {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        TestHome home;
        // The site is given without a scheme; addresses on it are still matched as plain http.
        setSite(home, "www.qsn-test.cn");
        RecordingUrlOpener opener;
        AppServices wServices;
        MainWindow w(wServices);
        // openUrl returns true both for an allowed address and for one sent to the error page.
        QVERIFY(w.services().openUrl(url));
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(opener.opened.first().toString(), opened);
    }

    void browseUrlWithoutSiteSaysSo()
    {
        TestHome home;
        ScriptedPrompter prompter;
        RecordingUrlOpener opener;
        AppServices wServices;
        MainWindow w(wServices);
        // With no site set, openUrl returns false, opens nothing and tells the user why.
        QVERIFY(!w.services().openUrl("http://anything.example/"));
        QVERIFY(opener.opened.isEmpty());
        QVERIFY(prompter.anyMessageContains(QStringLiteral("尚未设置青隼服务网站地址")));
    }

    void calculatorAndScreenLockUseDesktopPrograms()
    {
        TestHome home;
        ScriptedPrompter prompter;
        RecordingLauncher launcher;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        // With no calculator program available the command reports one failure message.
        w.action("actCalculator")->trigger();
        QCOMPARE(prompter.messages, QStringList{QStringLiteral("系统计算器调用失败！")});
        // Once a known calculator is available it is started without any further message.
        launcher.available << "galculator";
        w.action("actCalculator")->trigger();
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(launcher.tried.last(), QString("galculator"));
        launcher.available << "loginctl";
        w.action("actLockScreen")->trigger();
        // The screen lock runs the session-lock command with its argument, recorded as one string.
        QCOMPARE(launcher.tried.last(), QString("loginctl lock-session"));
    }

    void formFaceNeverExceedsTheScreen()
    {
        TestHome home;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        QWidget form;
        form.setObjectName("TfrmTest");
        IniFile* ini = w.services().settings().userIniFile();
        QVERIFY(ini);
        // A width far beyond any screen, to show restorePlace clamps it, while the height of 350
        // fits and is kept as stored.
        ini->writeInteger("TFRMTEST", "FormWidth", 100000);
        ini->writeInteger("TFRMTEST", "FormHeight", 350);
        w.services().restorePlace(&form);
        QVERIFY(form.width() <= form.screen()->geometry().width());
        QCOMPARE(form.height(), 350);
        form.resize(640, 480);
        w.services().savePlace(&form);
        // savePlace writes to Config.ini in the home folder, under a section named by the widget's
        // object name.
        QCOMPARE(IniFile(home.file("Config.ini")).readInteger("TfrmTest", "FormWidth", 0), 640);
        QWidget big;
        big.setObjectName("TfrmTest");
        // A maximized widget keeps its size and state: restorePlace does not apply the saved 640
        // by 480.
        big.setWindowState(Qt::WindowMaximized);
        const QSize before = big.size();
        w.services().restorePlace(&big);
        QCOMPARE(big.size(), before);
        QVERIFY(big.windowState() & Qt::WindowMaximized);
    }

    void dialogsComeBackAtTheirSizeAndPlace()
    {
        TestHome home;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        {
            TfrmFaceProbe dlg;
            // The size before show() is the default; the resize and move while shown are what get
            // saved when the dialog is hidden.
            dlg.resize(300, 200);
            dlg.show();
            dlg.resize(520, 310);
            dlg.move(40, 60);
            dlg.hide();
        }
        // A new dialog with the same object name starts at 300 by 200 and is moved to the saved
        // face when shown.
        TfrmFaceProbe again;
        again.resize(300, 200);
        again.show();
        QCOMPARE(again.size(), QSize(520, 310));
        QCOMPARE(again.pos(), QPoint(40, 60));
        // Qt's own message boxes are left alone.
        QMessageBox box;
        box.setObjectName("someBox");
        box.show();
        box.hide();
        // Message boxes are not recorded, so no section named after this one appears in any letter
        // case.
        QVERIFY(!w.services().settings().userIniFile()->sections().contains("SOMEBOX", Qt::CaseInsensitive));
    }

    void savePersonBindsItsValues()
    {
        TestHome home;
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        int edited = -1;
        // The editor hook gets the id of an existing record when a duplicate is saved.
        w.setPersonEditor([&](int id) { edited = id; });
        PersonEntry entry;
        // An entry with neither unit nor contact is refused with a message and no row.
        w.savePerson("收件人", entry);
        QCOMPARE(prompter.messages.last(), QStringLiteral("收件人单位和联系人不能同时为空！"));
        // Quotes and SQL text in the values must be stored as plain data: the contact is read back
        // unchanged and the table keeps its row.
        entry.name = "O'Neil 贸易'); DELETE FROM ckPersonalInfoTable; --";
        entry.contact = "李'丽";
        entry.city = "深圳市";
        w.savePerson("收件人", entry);
        QCOMPARE(prompter.messages.last(), QStringLiteral("收件人资料保存成功！"));
        // Saving as the receiver kind stores the unit type as the receiving unit.
        QCOMPARE(scalar(Database::connection(), "SELECT 单位类型 FROM ckPersonalInfoTable WHERE 联系人 = :c",
                        {{":c", QStringLiteral("李'丽")}})
                     .value().toString(),
                 QStringLiteral("收件单位"));
        // Saving the same entry again reports that it already exists and passes the existing
        // record's id to the editor instead of adding a row.
        w.savePerson("收件人", entry);
        QVERIFY(prompter.messages.last().contains(QStringLiteral("已经存在!")));
        QVERIFY(edited > 0);
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM ckPersonalInfoTable").value().toInt(), 1);
    }

    void numberSeriesFillsTheChosenRecords()
    {
        TestHome home;
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        // Three rows get ids 1, 2 and 3, the ids passed to the numbering call below.
        for (int i = 0; i < 3; ++i)
            QVERIFY(runSql(Database::connection(), "INSERT INTO dataKDDTable (收件单位) VALUES ('x')").ok());
        prompter.answerInput(QString("AB0099CD"));
        // The digit run is increased by one for each record with its width kept: 0099, 0100, 0101,
        // with the letters before and after unchanged.
        QCOMPARE(w.services().assignWaybillNumbers({1, 2, 3}, "", "dataKDDTable"), 3);
        QCOMPARE(scalar(Database::connection(), "SELECT group_concat(快递单号, ',') FROM dataKDDTable").value().toString(),
                 QString("AB0099CD,AB0100CD,AB0101CD"));
        QCOMPARE(prompter.inputTitles.last(), QStringLiteral("连录自然顺序单号"));
        // 25 characters is one over the limit of 24; nothing is written and the call returns 0.
        prompter.answerInput(QString(25, QLatin1Char('9')));
        QCOMPARE(w.services().assignWaybillNumbers({2}, "", "dataKDDTable"), 0);
        QCOMPARE(prompter.messages.last(), QStringLiteral("快递单号不能超过24个数字或字母"));
        // A number with no digit run to count from is still stored as typed, quote included, for
        // the single record.
        prompter.answerInput(QString("KD'7"));
        QCOMPARE(w.services().assignWaybillNumbers({2}, "", "dataKDDTable"), 1);
        QCOMPARE(scalar(Database::connection(), "SELECT 快递单号 FROM dataKDDTable WHERE 流水号=2").value().toString(),
                 QString("KD'7"));
    }

    void firstUseGuideLines()
    {
        const QStringList lines = MainWindow::firstUseGuideLines();
        QCOMPARE(lines.size(), 50);
        QCOMPARE(lines.at(1), QStringLiteral("===========【第一次使用软件】分三步走==========="));
        QVERIFY(lines.at(33).startsWith('\t'));
    }
};

// QTEST_MAIN creates the application object the widgets need, then runs every private slot in
// turn.
QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
