/*
 * Tests the person editor dialog by driving its named widgets as a user would. Each test case gets
 * a fresh TestHome, the main database opened with ckPersonalInfoTable emptied, a ScriptedPrompter
 * whose recorded messages are checked, and a newly shown dialog. Results are read back through
 * PersonStore or by counting rows with SQL. cleanup tears these down in the reverse order.
 */
#include "core/records/PersonStore.h"
#include "app/records/PersonEditorDialog.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// Runs a scalar query on the main connection and reads the result as an int. value() is taken
// without a check, so this is only for queries that are expected to succeed.
int count(const QString& sql, Bindings b = {})
{
    return scalar(Database::connection(), sql, b).value().toInt();
}

} // namespace

class TstPersonEditor : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<PersonEditorDialog> m_dlg;

    // Finds a dialog child by object name. qFatal aborts the whole test run, so a renamed widget
    // is caught at once instead of a null pointer being dereferenced later.
    template <typename T> T* part(const char* name)
    {
        T* w = m_dlg->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    void click(const char* button) { QTest::mouseClick(part<QPushButton>(button), Qt::LeftButton); }
    // Tries a QLineEdit first, then an editable QComboBox. A name that is neither ends in qFatal
    // through part.
    void type(const char* field, const QString& text)
    {
        if (auto* e = m_dlg->findChild<QLineEdit*>(QString::fromLatin1(field)))
            e->setText(text);
        else
            part<QComboBox>(field)->setEditText(text);
    }
    // Replaces the dialog, destroying the old one. Tests use it mid-way so the next save starts
    // with no remembered person ID.
    void newDialog()
    {
        m_dlg = std::make_unique<PersonEditorDialog>(nullptr);
        m_dlg->show();
    }

private Q_SLOTS:
    // The table is emptied so every test starts from zero rows, which the count checks depend on.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        QVERIFY(runSql(Database::connection(), "DELETE FROM ckPersonalInfoTable").ok());
        m_prompter = std::make_unique<ScriptedPrompter>();
        newDialog();
    }
    // The dialog and prompter go before the connection is closed, and the home goes last.
    void cleanup()
    {
        m_dlg.reset();
        m_prompter.reset();
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // Typed texts with quotes, wild cards and comment dashes are stored exactly, trimmed.
    void savesTypedTextsExactly()
    {
        // The surrounding spaces must be trimmed, and the quote, % and _ must survive unchanged
        // (see the check on 全称 below).
        type("edtName", QStringLiteral(" O'Brien 100%_公司 "));
        type("edtContact", QStringLiteral("张--三"));
        type("edtPhone", "0755-1");
        type("edtAddress", QStringLiteral("'); DELETE FROM ckPersonalInfoTable; --"));
        type("cbGroup", QStringLiteral("客户'组"));
        click("btSave");
        // Exactly one message: a successful insert shows nothing else.
        QCOMPARE(m_prompter->messages, QStringList{"新增单位记录成功了！"});
        const auto p = PersonStore().byId(m_dlg->personId());
        QVERIFY(p.ok());
        QCOMPARE(p.value().全称, QStringLiteral("O'Brien 100%_公司"));
        QCOMPARE(p.value().联系人, QStringLiteral("张--三"));
        QCOMPARE(p.value().地址, QStringLiteral("'); DELETE FROM ckPersonalInfoTable; --"));
        QCOMPARE(p.value().分组, QStringLiteral("客户'组"));
        // No unit type was chosen, so the entry defaults to Person::receiver.
        QCOMPARE(p.value().单位类型, Person::receiver);

        // Saving again changes the same entry by its ID.
        type("edtMobile", "139");
        click("btSave");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("历史单位资料更新成功！"));
        // One row proves the second save updated the first entry rather than inserting a new one.
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 1);
        QCOMPARE(PersonStore().byId(p.value().ID).value().手机, QStringLiteral("139"));
    }

    // A fresh dialog has no ID, yet the same name, contact and phone make the save update the
    // stored row. The message differs from the one shown when the same dialog saves again.
    void aNewEntryEqualToAStoredOneUpdatesIt()
    {
        type("edtName", "甲公司");
        type("edtContact", "张三");
        type("edtPhone", "1");
        click("btSave");
        newDialog();
        type("edtName", "甲公司");
        type("edtContact", "张三");
        type("edtPhone", "1");
        type("edtAddress", "新地址");
        click("btSave");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("历史客户资料更新成功！"));
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 1);
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable WHERE 地址 = '新地址'"), 1);
    }

    void anotherContactOfTheSameCompanyIsANewEntry()
    {
        type("edtName", "甲公司");
        type("edtContact", "张三");
        click("btSave");
        // After btMutiAcount, saving a different contact inserts a second row for the same company
        // instead of updating the first one.
        click("btMutiAcount");
        type("edtContact", "李四");
        click("btSave");
        QCOMPARE(m_prompter->messages, (QStringList{"新增单位记录成功了！", "新增单位记录成功了！"}));
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable WHERE 全称 = '甲公司'"), 2);
    }

    void nameOrContactIsNeeded()
    {
        type("edtPhone", "123");
        // A name of spaces counts as empty, so with no contact the save is refused even though a
        // phone was typed.
        type("edtName", "  ");
        click("btSaveClose");
        QCOMPARE(m_prompter->messages, QStringList{"单位和联系人不能同时为空！"});
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 0);
        // A refused btSaveClose leaves the dialog open.
        QVERIFY(m_dlg->isVisible());
    }

    void continueAddingClearsTheFieldsAndKeepsTheType()
    {
        auto* unitType = part<QComboBox>("cbUnitType");
        unitType->setCurrentIndex(unitType->findText(Person::sender));
        part<QCheckBox>("ckContinueAdd")->setChecked(true);
        type("edtName", "甲");
        type("edtAddress", "路1号");
        click("btSave");
        // With ckContinueAdd ticked, a save clears the text fields but keeps the chosen unit type.
        // Both rows are then counted under that type.
        QCOMPARE(part<QLineEdit>("edtName")->text(), QString());
        QCOMPARE(part<QLineEdit>("edtAddress")->text(), QString());
        QCOMPARE(unitType->currentText(), Person::sender);
        type("edtName", "乙");
        click("btSaveClose");
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable WHERE 单位类型 = '发件单位'"), 2);
    }

    void enterMovesToTheNextFieldAndTheTownGoesInFrontOfTheAddress()
    {
        // Key handling needs the window to be active, so the test waits for it before sending
        // Return.
        m_dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
        auto* town = part<QComboBox>("cbTown");
        town->setFocus();
        town->setEditText(QStringLiteral("南山区"));
        type("edtAddress", QStringLiteral("科技园1号"));
        // Return in cbTown moves focus away and puts the town in front of the address.
        QTest::keyClick(town, Qt::Key_Return);
        QVERIFY(!town->hasFocus());
        QCOMPARE(part<QLineEdit>("edtAddress")->text(), QStringLiteral("南山区科技园1号"));
        // Not twice.
        town->setFocus();
        // The address already starts with the town, so a second Return must leave it unchanged.
        QTest::keyClick(town, Qt::Key_Return);
        QCOMPARE(part<QLineEdit>("edtAddress")->text(), QStringLiteral("南山区科技园1号"));
    }
};

QTEST_MAIN(TstPersonEditor)
#include "tst_personeditor.moc"
