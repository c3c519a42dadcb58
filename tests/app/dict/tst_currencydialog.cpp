/*
 * Drives the currency dialog through its named child widgets and checks both the coins table and
 * what the user is told. The two combo boxes list currency names and codes by index in display
 * order, and choosing in either one keeps the other combo and the two edit fields in step.
 * Commands add, modify, move, reset and delete currencies, and they refuse blank, duplicate or
 * mismatched input with a message and caption that the ScriptedPrompter records. The dialog works
 * on its own named connection, which must stay open after a database error and must be gone once
 * the dialog is destroyed.
 */
#include "app/dict/CurrencyDialog.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// Runs sql with optional bindings and returns the first column of the first row as an int; some
// tests use it to read a single value rather than a count.
int count(const QString& sql, Bindings bindings = {})
{
    return scalar(Database::connection(), sql, bindings).value().toInt();
}

// Item texts in combo order.
QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

class TstCurrencyDialog : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<CurrencyDialog> m_dlg;

    // Finds a child widget by object name; qFatal stops the whole test run when the widget is
    // missing, instead of returning null.
    template <typename T> T* part(const char* name)
    {
        T* w = m_dlg->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    void click(const char* button) { QTest::mouseClick(part<QPushButton>(button), Qt::LeftButton); }
    // setCurrentIndex does not emit activated, which the dialog reacts to, so the signal is
    // emitted by hand as a user's choice would emit it.
    void chooseName(const QString& name)
    {
        auto* cb = part<QComboBox>("cb_biz");
        const int i = cb->findText(name);
        QVERIFY2(i >= 0, qPrintable(name));
        cb->setCurrentIndex(i);
        Q_EMIT cb->activated(i);
    }
    void fill(const QString& name, const QString& code)
    {
        part<QLineEdit>("ed_bz")->setText(name);
        part<QLineEdit>("ed_jm")->setText(code);
    }

private Q_SLOTS:
    // The main connection is opened before the dialog is created; after show, the dialog must
    // report its own connection open.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_dlg = std::make_unique<CurrencyDialog>();
        m_dlg->show();
        QVERIFY(m_dlg->connected());
    }
    // The dialog is destroyed first, so the check can see its connection gone before the main
    // connection is closed.
    void cleanup()
    {
        m_dlg.reset();
        QVERIFY(!QSqlDatabase::contains(CurrencyDialog::connectionName)); // closing closes its connection
        m_prompter.reset();
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // Names and codes line up by index. Choosing 美元 fills both fields and selects USD, and
    // choosing EUR selects 欧元. The two info buttons report the code, then the name, through the
    // prompter.
    void listsInOrderAndChoosing()
    {
        QCOMPARE(comboItems(part<QComboBox>("cb_biz")), (QStringList{"人民币", "港币", "美元", "欧元", "日元"}));
        QCOMPARE(comboItems(part<QComboBox>("cb_bzCode")), (QStringList{"CNY", "HKD", "USD", "EUR", "JPY"}));
        chooseName("美元");
        QCOMPARE(part<QLineEdit>("ed_bz")->text(), QStringLiteral("美元"));
        QCOMPARE(part<QLineEdit>("ed_jm")->text(), QStringLiteral("USD"));
        QCOMPARE(part<QComboBox>("cb_bzCode")->currentText(), QStringLiteral("USD"));

        auto* codes = part<QComboBox>("cb_bzCode");
        codes->setCurrentIndex(codes->findText("EUR"));
        Q_EMIT codes->activated(codes->currentIndex());
        QCOMPARE(part<QComboBox>("cb_biz")->currentText(), QStringLiteral("欧元"));
        QCOMPARE(part<QLineEdit>("ed_bz")->text(), QStringLiteral("欧元"));

        click("btMoneyCode");
        click("btMoneyName");
        QCOMPARE(m_prompter->messages, (QStringList{"EUR", "欧元"}));
    }

    // Input is trimmed before it is checked, so " 美元 " matches the existing name. Codes are
    // compared without case, so "usd" clashes with USD. The last row shows that an apostrophe is
    // stored as typed.
    void addingACurrency_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no name") << "  "
                                 << "NEW"
                                 << "请填写要添加的币种名称！"
                                 << "输入不完整";
        QTest::newRow("no code") << "新币"
                                 << " "
                                 << "请填写要添加的币种简码！"
                                 << "输入不完整";
        QTest::newRow("name listed") << " 美元 "
                                     << "NEW"
                                     << "币种\"美元\"已经存在！"
                                     << "存在的币种";
        QTest::newRow("new name with a listed code") << "新币"
                                                     << "usd"
                                                     << "币种简码\"usd\"已经存在！"
                                                     << "存在的币种简码";
        QTest::newRow("new currency with a quote") << " O'Dollar "
                                                   << " O'D "
                                                   << "新币种添加成功！"
                                                   << "成功";
    }
    // Only the 成功 caption adds a row. For the added currency the query reads its 顺序 value, which
    // starts at 0; the apostrophes are doubled inside the SQL literal.
    void addingACurrency()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        const int before = count("SELECT count(*) FROM coins");
        fill(name, code);
        click("btadd");
        QCOMPARE(m_prompter->messages, QStringList{message});
        QCOMPARE(m_prompter->captions, QStringList{caption});
        const bool added = caption == "成功";
        QCOMPARE(count("SELECT count(*) FROM coins"), before + (added ? 1 : 0));
        if (added) {
            QCOMPARE(count("SELECT 顺序 FROM coins WHERE 币种 = 'O''Dollar' AND 缩写 = 'O''D'"), 0);
            QVERIFY(comboItems(part<QComboBox>("cb_biz")).contains("O'Dollar"));
        }
    }

    // Each of the four buttons refuses to act while no name is chosen.
    void nothingChosen_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("delete") << "btdel"
                                << "请先选中要删除的币种！";
        QTest::newRow("change") << "btmod"
                                << "请先选中要修改的币种名称！";
        QTest::newRow("up") << "btMoveUp"
                            << "请先选中要移动的币种名称！";
        QTest::newRow("down") << "btMoveDown"
                              << "请先选中要移动的币种名称！";
    }
    void nothingChosen()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        // After init no currency is selected.
        QCOMPARE(part<QComboBox>("cb_biz")->currentIndex(), -1);
        click(qPrintable(button));
        QCOMPARE(m_prompter->messages, QStringList{message});
    }

    // Modify may change only the code: a different name is refused and the name field is reset; a
    // blank code, or one that already exists (compared without case), is refused and the stored
    // code stays; " US$ " is stored trimmed and the code combo follows it.
    void changingTheCode()
    {
        chooseName("美元");
        fill("日元", "JPX");
        click("btmod");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("修改不能改变币种名称！"));
        QCOMPARE(part<QLineEdit>("ed_bz")->text(), QStringLiteral("美元"));

        fill("美元", " ");
        click("btmod");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("请输入新的币种简码！"));

        fill("美元", "eur");
        click("btmod");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("币种简码\"eur\"已经存在！"));
        QCOMPARE(getMoneyCodeByName("美元"), QStringLiteral("USD"));

        fill("美元", " US$ ");
        click("btmod");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("币种\"美元\"修改成功！"));
        QCOMPARE(m_prompter->captions.last(), QStringLiteral("成功"));
        QCOMPARE(getMoneyCodeByName("美元"), QStringLiteral("US$"));
        QCOMPARE(part<QComboBox>("cb_bzCode")->currentText(), QStringLiteral("US$"));
    }

    // One move up and two moves down take 日元 to 61, 60 and then 59, so each move changes 顺序 by
    // one, with up raising it. The selection stays on the moved currency. Reset sets every 顺序 to
    // 0; deleting 港币 clears the field and removes it from the list, and its code lookup then
    // returns an empty string.
    void movingResettingAndDeleting()
    {
        chooseName("日元");
        click("btMoveUp");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("显示顺序上移成功！"));
        QCOMPARE(count("SELECT 顺序 FROM coins WHERE 币种 = '日元'"), 61);
        QCOMPARE(part<QComboBox>("cb_biz")->currentText(), QStringLiteral("日元"));
        click("btMoveDown");
        click("btMoveDown");
        QCOMPARE(count("SELECT 顺序 FROM coins WHERE 币种 = '日元'"), 59);

        click("btReset");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("顺序重置成功！"));
        QCOMPARE(count("SELECT count(*) FROM coins WHERE 顺序 <> 0"), 0);

        chooseName("港币");
        click("btdel");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("币种\"港币\"删除成功！"));
        QVERIFY(part<QLineEdit>("ed_bz")->text().isEmpty());
        QVERIFY(!comboItems(part<QComboBox>("cb_biz")).contains("港币"));
        QCOMPARE(getMoneyNameByCode("HKD"), QString());
    }

    // Renaming the table makes the move fail with the 失败 caption and a message that starts with
    // the command's failure text and includes the database error naming coins. The dialog's own
    // connection stays open through this.
    void databaseErrorIsReportedAndTheConnectionStays()
    {
        chooseName("美元");
        QVERIFY(runSql(Database::connection(), "ALTER TABLE coins RENAME TO coins_away").ok());
        click("btMoveUp");
        QCOMPARE(m_prompter->captions.last(), QStringLiteral("失败"));
        QVERIFY(m_prompter->messages.last().startsWith(QStringLiteral("显示顺序上移失败！")));
        QVERIFY(m_prompter->messages.last().contains("coins"));
        QVERIFY(Database::connection(CurrencyDialog::connectionName).isOpen());

        // Once the table is back, the next command works on the same connection.
        QVERIFY(runSql(Database::connection(), "ALTER TABLE coins_away RENAME TO coins").ok());
        click("btMoveUp");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("显示顺序上移成功！"));
    }
};

QTEST_MAIN(TstCurrencyDialog)
#include "tst_currencydialog.moc"
