/*
 * Tests MainWindow's login lock, password change and shutdown order, each in a fresh TestHome.
 * Locked turns on the verify-at-start option before the window is shown, so afterShow brings up
 * the login panel, and it holds that panel's fields. Stored passwords and last logins are written
 * through UserStore with the main connection open, and the connection is closed again before the
 * window starts. ScriptedPrompter queues answers and records messages, and a FixedClock installed
 * through Clock::install fixes the time recorded at login. AskingDocument's closeEvent asks a
 * yes/no/cancel question and refuses the close on Cancel.
 */
#include "core/common/Clock.h"
#include "core/records/UserStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PasswordDialog.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// A document that asks before closing, as the waybill form does with unsaved work.
class AskingDocument final : public QWidget
{
public:
    AskingDocument() { setObjectName(QStringLiteral("TfmCheckKDD")); }
    // Counts closeEvent calls; the closing test expects 2 once the close has been refused twice.
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++asked;
        // Only Cancel refuses the close; Yes and No both accept it.
        if (Prompter::instance().askYesNoCancel(QStringLiteral("是否保存该快递单？"), QStringLiteral("关闭快递单")) ==
            Prompter::Answer::Cancel)
            e->ignore();
        else
            e->accept();
    }
};

} // namespace

class TstLogin : public QObject
{
    Q_OBJECT

    // A main window started with the password option on, shown and locked.
    struct Locked
    {
        // Declared before w, so it is built first and destroyed last, because w is constructed
        // from it.
        AppServices wServices;
        MainWindow w{wServices};
        QWidget* panel = nullptr;
        QLineEdit* user = nullptr;
        QLineEdit* password = nullptr;
        QPushButton* login = nullptr;
        Locked()
        {
            // If startUp fails, the pointers stay null; the tests check panel before using it.
            if (!w.startUp())
                return;
            // The option is set before loadOptions and afterShow, so the window starts locked.
            w.services().setConfigByname("进入系统需验证", "YES");
            w.loadOptions();
            w.resize(1000, 700);
            w.show();
            w.afterShow();
            panel = w.findChild<QWidget*>("panelLogin");
            user = panel->findChild<QLineEdit*>("leUserName");
            password = panel->findChild<QLineEdit*>("lePassword");
            login = panel->findChild<QPushButton*>("btLogin");
        }
        QString lastLogin() const { return panel->findChild<QLabel*>("lbLastlogin")->text(); }
        void type(const QString& text)
        {
            // Clears the field first, so each attempt holds only the new text.
            password->clear();
            QTest::keyClicks(password, text);
        }
    };

private Q_SLOTS:
    void wrongThenRightPasswordUnlocks()
    {
        TestHome home;
        QVERIFY(Database::openMain().ok());
        QVERIFY(UserStore().setPassword("kdd-2026").ok());
        // Closes the connection before Locked starts the window.
        Database::close(Database::mainConnection);
        FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(8, 5, 9)));
        // A fixed clock makes the stored last-login text equal to the clock's time.
        Clock::install(&clock);
        ScriptedPrompter prompter;
        Locked l;
        QVERIFY(l.panel && l.panel->isVisible());
        QCOMPARE(l.lastLogin(), QStringLiteral("还没有登录过系统！"));
        QVERIFY(!l.w.action("mnFile")->isEnabled());
        QVERIFY(!l.w.action("mnSystem")->isEnabled());

        l.type("kdd-2025");
        QTest::mouseClick(l.login, Qt::LeftButton);
        QCOMPARE(prompter.messages.value(0), QStringLiteral("输入密码不正确!"));
        // A wrong password empties the field and leaves the window locked.
        QVERIFY(l.password->text().isEmpty());
        QVERIFY(l.panel->isVisible());
        QVERIFY(!l.w.action("mnFile")->isEnabled());

        // Spaces around the right password are accepted, so the input is trimmed before the
        // comparison; no new message appears.
        l.type(" kdd-2026 ");
        QTest::keyClick(l.password, Qt::Key_Return); // Enter logs in like the button
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(!l.panel->isVisible());
        QVERIFY(l.w.action("mnFile")->isEnabled());
        QVERIFY(l.w.action("mnOptions")->isEnabled());
        QVERIFY(l.w.findChild<QToolBar*>("ToolBar1")->isEnabled());
        QVERIFY(!l.w.terminating());
        QCOMPARE(l.w.mdiArea()->subWindowList().size(), 1); // the waybill form opens as at an unlocked start
        QCOMPARE(UserStore().account().value().lastLogin, QStringLiteral("2026-12-13 08:05:09"));
        QCOMPARE(l.wServices.currentUser(), UserStore().account().value().userName); // the windows know who works
        // Uninstalls the clock before it goes out of scope.
        Clock::install(nullptr);
    }

    void lastLoginIsShownAtTheNextStart()
    {
        TestHome home;
        QVERIFY(Database::openMain().ok());
        QVERIFY(UserStore().recordLogin("2026-12-12 17:00:00").ok());
        Database::close(Database::mainConnection);
        ScriptedPrompter prompter;
        Locked l;
        // The login recorded before start-up is shown on the panel.
        QCOMPARE(l.lastLogin(), QStringLiteral("最后登录成功的时间:2026-12-12 17:00:00"));
        // Without a stored password an empty one logs in.
        QTest::mouseClick(l.login, Qt::LeftButton);
        QVERIFY(!l.panel->isVisible());
        QVERIFY(prompter.messages.isEmpty());
    }

    void threeWrongPressesEndTheProgram()
    {
        TestHome home;
        QVERIFY(Database::openMain().ok());
        QVERIFY(UserStore().setPassword("right").ok());
        Database::close(Database::mainConnection);
        ScriptedPrompter prompter;
        Locked l;
        // A press without a user name counts, but does not end the program by itself.
        l.user->clear();
        QTest::mouseClick(l.login, Qt::LeftButton);
        QCOMPARE(prompter.messages.value(0), QStringLiteral("没有输入用户名！"));
        l.user->setText(QStringLiteral("管理员"));
        l.type("wrong");
        QTest::mouseClick(l.login, Qt::LeftButton);
        QVERIFY(!l.w.terminating());
        l.type("wrong again");
        QTest::mouseClick(l.login, Qt::LeftButton);
        QVERIFY(prompter.anyMessageContains(QStringLiteral("对不起，你已经连续3次输入错误密码，请核实密码再试:(")));
        QVERIFY(l.w.terminating());
        QVERIFY(!l.w.isVisible());
    }

    void changePasswordDialog()
    {
        TestHome home;
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QVERIFY(w.startUp());
        // Returns whether the dialog is still visible: true means the change was refused.
        auto change = [&](const QString& oldPw, const QString& new1, const QString& new2) {
            PasswordDialog dlg;
            dlg.show();
            QTest::keyClicks(dlg.findChild<QLineEdit*>("LabeledEdit1"), oldPw);
            QTest::keyClicks(dlg.findChild<QLineEdit*>("lePassword1"), new1);
            QTest::keyClicks(dlg.findChild<QLineEdit*>("lePassword2"), new2);
            QTest::mouseClick(dlg.findChild<QPushButton*>("btModify"), Qt::LeftButton);
            return dlg.isVisible();
        };
        QVERIFY(change("", "a1", "a2"));
        QCOMPARE(prompter.messages.takeFirst(), QStringLiteral("密码两次输入不一致！"));
        // The two entries match once trimmed, so the password is stored as "a1", as the check
        // below confirms.
        QVERIFY(!change("", "a1 ", " a1"));
        QCOMPARE(prompter.messages.takeFirst(), QStringLiteral("新密码修改成功！"));
        QVERIFY(UserStore().checkPassword("a1").value());

        QVERIFY(change("b2", "c3", "c3"));
        QCOMPARE(prompter.messages.takeFirst(), QStringLiteral("旧密码不正确，请重新输入！"));
        // A refused change leaves the stored password as it was.
        QVERIFY(UserStore().checkPassword("a1").value());

        // The same dialog closes after the third wrong old password.
        PasswordDialog dlg;
        dlg.show();
        auto* old = dlg.findChild<QLineEdit*>("LabeledEdit1");
        for (int i = 0; i < 3; ++i) {
            old->setText(QStringLiteral("no%1").arg(i));
            QTest::mouseClick(dlg.findChild<QPushButton*>("btModify"), Qt::LeftButton);
        }
        // The third wrong old password hides the dialog.
        QCOMPARE(dlg.wrongOldCount(), 3);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(prompter.messages.last(), QStringLiteral("多次旧密码不正确，请稍候再试！"));
        prompter.messages.clear();

        // Emptying it: the next login accepts an empty password.
        QVERIFY(!change(" a1 ", "", ""));
        QCOMPARE(prompter.messages.takeFirst(), QStringLiteral("密码已经置空！"));
        QVERIFY(UserStore().checkPassword("").value());
    }

    void closingAsksTheOpenDocumentFirst_data()
    {
        // The answer is stored as an int in the data table and cast back to Prompter::Answer in
        // the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("cancel keeps the program open") << int(Prompter::Answer::Cancel) << false;
        QTest::newRow("no closes") << int(Prompter::Answer::No) << true;
    }
    void closingAsksTheOpenDocumentFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        TestHome home;
        ScriptedPrompter prompter;
        AppServices wServices;
        MainWindow w(wServices);
        QPointer<AskingDocument> doc;
        // The QPointer becomes null if the document is deleted, so the test can see whether
        // closing destroyed it.
        w.setDocumentFactory([&doc](MainWindow*) { return doc = new AskingDocument; });
        QVERIFY(w.startUp());
        w.show();
        w.openWaybillForm();
        QVERIFY(doc);
        // 退出 from the menu: first the program's own question, then the document's.
        prompter.answer(true);
        prompter.answerThreeWay(Prompter::Answer(answer));
        w.action("actExit")->trigger();
        QCOMPARE(prompter.questions.value(0), QStringLiteral("真的要退出本系统吗？"));
        QCOMPARE(prompter.questions.value(1), QStringLiteral("是否保存该快递单？"));
        QCOMPARE(w.terminating(), closed);
        QCOMPARE(w.isVisible(), !closed);
        // When the close goes ahead the document's subwindow is gone; after Cancel it stays.
        QCOMPARE(w.mdiArea()->subWindowList().isEmpty(), closed);
        if (!closed) {
            // The window's own close button asks again.
            prompter.answerThreeWay(Prompter::Answer::Cancel);
            // The close button also reaches the document, whose asked count rises to 2, and the
            // refusal keeps the window open.
            QVERIFY(!w.close());
            QCOMPARE(doc->asked, 2);
            QVERIFY(w.isVisible());
            // The refused shutdown leaves the database connection open for the kept document.
            QVERIFY(Database::connection().isOpen()); // nothing was closed behind the kept document
        }
    }
};

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
