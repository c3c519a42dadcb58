/*
 * Tests how WaybillForm fills its sender and receiver from the address book table
 * ckPersonalInfoTable. This covers the default sender option, picks through AddressBookWindow, the
 * lists laid over the name and region fields, shortcut codes, and the destination site and area
 * code derived from the receiver's region. init gives each test a fresh TestHome, prompter and
 * started MainWindow, empties the table and turns the default sender option off; cleanup tears
 * these down and uninstalls the fixed clock. Entries are added through addPerson. A pick window
 * that a click opens modally is answered by pickLater, queued before that click.
 */
#include "core/common/Clock.h"
#include "core/records/PersonStore.h"
#include "app/records/AddressBookWindow.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "app/waybill/WaybillForm.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// One address book row. The members map in order onto the columns bound in addPerson. In the tests
// below, the group value 默认寄件人 makes an entry the default sender.
struct Entry
{
    QString name, contact, phone, mobile, province, city, town, address, type, code, group;
};

// Inserts the row with bound values, adds the same postcode and country to every row, and returns
// the new row's ID. A failed insert stops the whole run with qFatal, because no test can go on
// without its rows.
int addPerson(const Entry& e)
{
    auto q =
        runSql(Database::connection(),
               "INSERT INTO ckPersonalInfoTable (全称, 联系人, 电话, 手机, 省, 市, 镇区, 地址, 单位类型, 助记码, 分组, "
               "邮编, 国家) VALUES (:n, :c, :t, :m, :p, :y, :z, :a, :u, :k, :g, '362700', '中国')",
               {{":n", e.name},
                {":c", e.contact},
                {":t", e.phone},
                {":m", e.mobile},
                {":p", e.province},
                {":y", e.city},
                {":z", e.town},
                {":a", e.address},
                {":u", e.type},
                {":k", e.code},
                {":g", e.group}});
    if (!q)
        qFatal("insert failed: %s", qPrintable(q.error()));
    return q.value().lastInsertId().toInt();
}

// Sends a focus event straight to the widget, so the form's focus handling runs without a real
// active window.
void focusIn(QWidget* w)
{
    QFocusEvent e(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(w, &e);
}

// Sends a focus-out event straight to the widget. The tests use it to close a list laid over a
// field and to apply what was typed into it.
void focusOut(QWidget* w)
{
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &e);
}

// The 单位类型 values that decide which list and tab an entry appears in.
const QString kSender = QStringLiteral("发件单位");
const QString kReceiver = QStringLiteral("收件单位");

} // namespace

class TstPartyAssist : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<PrintService> m_printing;
    // Installed in init so the program reads a fixed time.
    FixedClock m_clock{QDateTime(QDate(2026, 12, 13), QTime(15, 30))};

    // Writes the option, then reloads the options so the main window reads the new value before
    // the next form is built.
    void setDefaultSenderOption(bool on)
    {
        m_main->services().setConfigByname("启用默认寄件人", on ? "YES" : "NO");
        m_main->loadOptions();
    }

    // Answers the address book's pick window, once it is open, by double-clicking the row of a company.
    void pickLater(const QString& company)
    {
        // Reset first, so a pick window that never opens leaves -1 behind.
        m_pickedTab = -1;
        // The zero-delay timer fires inside the modal window's event loop once the click has
        // opened the window. The tab is recorded, or -2 if the window is not in pick mode. The
        // first row whose 全称 matches is double-clicked; if none matches, the window is rejected so
        // the blocking click returns.
        QTimer::singleShot(0, this, [this, company] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* book = qobject_cast<AddressBookWindow*>(w);
                if (!book || !book->isVisible())
                    continue;
                m_pickedTab = book->isPickMode() ? book->tab() : -2;
                for (int row = 0; row < book->rowCount(); ++row) {
                    if (book->rowRecord(row).value("全称").toString() == company) {
                        book->rowDoubleClicked(row);
                        return;
                    }
                }
                book->reject();
            }
        });
    }
    int m_pickedTab = -1; // the tab the pick window opened on; -2: not in pick mode

private Q_SLOTS:
    void init()
    {
        // The clock goes in first and the home is created before the main window, so start-up
        // already sees both.
        Clock::install(&m_clock);
        m_home = std::make_unique<TestHome>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_services = std::make_unique<AppServices>();
        m_main = std::make_unique<MainWindow>(*m_services);
        m_printing = std::make_unique<PrintService>();
        followMainWindow(*m_printing, *m_main);
        QVERIFY(m_main->startUp());
        // Emptied so each test sees only the rows it adds.
        QVERIFY(runSql(Database::connection(), "DELETE FROM ckPersonalInfoTable").ok());
        setDefaultSenderOption(false);
    }
    void cleanup()
    {
        // The main window is destroyed before the print service and the home it used, and the
        // clock is uninstalled last.
        m_main.reset();
        m_printing.reset();
        m_prompter.reset();
        m_home.reset();
        Clock::install(nullptr);
    }

    void defaultSenderFillsTheSenderOnOpeningAndOnNew()
    {
        // Two senders are added, but only the one in the group 默认寄件人 becomes the default.
        addPerson({"别的发件人", "丙", "", "", "", "", "", "", kSender, "", ""});
        addPerson({"青隼电商", "王小明", "13800000000", "13800000000", "福建省", "泉州市", "丰泽区", "东海街道8号",
                   kSender, "", "默认寄件人"});
        setDefaultSenderOption(true);
        WaybillForm form(m_main.get(), *m_printing);
        // With a default present, opening the form asks nothing.
        QVERIFY(m_prompter->questions.isEmpty());
        QCOMPARE(form.fieldText("zdHKR"), QStringLiteral("青隼电商"));
        QCOMPARE(form.fieldText("zdHKRLXR"), QStringLiteral("王小明"));
        QCOMPARE(form.fieldText("hkrHandset"), QString("13800000000"));
        QCOMPARE(form.fieldText("zdhkrDH"), QString()); // the same number as the mobile
        QCOMPARE(form.fieldText("zdHKRS"), QStringLiteral("福建省"));
        QCOMPARE(form.fieldText("edtFJRTown"), QStringLiteral("丰泽区"));
        // The standard bill has no province or city box: the address carries its region, as when picked by hand.
        QCOMPARE(form.fieldText("zdHkrDZ"), QStringLiteral("福建省 泉州市 丰泽区 东海街道8号"));
        QCOMPARE(form.fieldText("edtCountryFrom"), QStringLiteral("中国"));
        // Filling from the default does not count as an unsaved change.
        QVERIFY(!form.hasUnsavedChanges());

        // Typing another sender's name looks that entry up and brings in its contact.
        form.setFieldText("zdHKR", QStringLiteral("别的发件人"));
        QCOMPARE(form.fieldText("zdHKRLXR"), QStringLiteral("丙"));
        // New restores the default sender and again leaves nothing unsaved.
        form.btNewClick();
        QCOMPARE(form.fieldText("zdHKR"), QStringLiteral("青隼电商"));
        QCOMPARE(form.fieldText("zdHKRLXR"), QStringLiteral("王小明"));
        QVERIFY(!form.hasUnsavedChanges());

        setDefaultSenderOption(false);
        form.setFieldText("zdHKR", QStringLiteral("别的发件人"));
        form.btNewClick();
        QCOMPARE(form.fieldText("zdHKR"), QStringLiteral("别的发件人")); // the option off: the sender stays
    }

    // The address book's changes reach the open form at once: a new default sender replaces the one the form filled
    // in (never one the user typed), and an entry handed over from the management window fills its party.
    void addressBookChangesReachTheOpenForm()
    {
        // first keeps the ID of the original default sender for the check at the end.
        const int first = addPerson({"青隼电商", "王小明", "", "13800000000", "福建省", "泉州市", "丰泽区", "东海街道8号",
                                     kSender, "", "默认寄件人"});
        addPerson({"新发件部", "李新", "", "13900000000", "浙江省", "杭州市", "西湖区", "文一西路969号", kSender, "", ""});
        addPerson({"买家小店", "赵六", "", "13700000000", "广东省", "深圳市", "南山区", "科技园1号", kReceiver, "", ""});
        setDefaultSenderOption(true);
        WaybillForm form(m_main.get(), *m_printing);
        QCOMPARE(form.fieldText("zdHKR"), QStringLiteral("青隼电商"));

        AddressBookWindow book(m_main.get());
        book.show();
        auto* grid = book.findChild<QTableView*>("gridPerson");
        auto selectNamed = [&](const QString& name) {
            for (int r = 0; r < book.rowCount(); ++r) {
                if (book.rowRecord(r).value("全称").toString() == name) {
                    grid->selectRow(r);
                    return true;
                }
            }
            return false;
        };
        book.setTab(AddressBookWindow::SenderTab);
        QVERIFY(selectNamed("新发件部"));
        // Setting a new default in the book replaces the sender the form had filled in. The
        // address is built from the region and the street.
        QTest::mouseClick(book.findChild<QPushButton*>("btSetDefault"), Qt::LeftButton);
        QCOMPARE(form.fieldText("zdHKR"), QStringLiteral("新发件部"));
        QCOMPARE(form.fieldText("zdHkrDZ"), QStringLiteral("浙江省 杭州市 西湖区 文一西路969号"));
        QCOMPARE(PersonStore().defaultSender().value()->全称, QStringLiteral("新发件部"));

        // 选择该单位 in the management window hands the receiver to the form.
        book.setTab(AddressBookWindow::ReceiverTab);
        QVERIFY(selectNamed("买家小店"));
        auto* menu = book.findChild<QMenu*>("menuRow");
        // The row menu is prepared through its aboutToShow signal, as when it opens, before its
        // select action is triggered.
        Q_EMIT menu->aboutToShow();
        menu->findChild<QAction*>("actSelectPerson")->trigger();
        QCOMPARE(form.fieldText("zdSKR"), QStringLiteral("买家小店"));
        QCOMPARE(form.fieldText("zdSKRLXR"), QStringLiteral("赵六"));
        QCOMPARE(form.fieldText("zdSkrDZ"), QStringLiteral("广东省 深圳市 南山区 科技园1号"));

        // A sender the user typed stays when the default changes again.
        form.setFieldText("zdHKR", QStringLiteral("手写发件人"));
        book.setTab(AddressBookWindow::SenderTab);
        QVERIFY(selectNamed("青隼电商"));
        QTest::mouseClick(book.findChild<QPushButton*>("btSetDefault"), Qt::LeftButton);
        // The store's default changes back, but the form keeps the sender the user typed.
        QCOMPARE(PersonStore().defaultSender().value()->ID, first);
        QCOMPARE(form.fieldText("zdHKR"), QStringLiteral("手写发件人"));
    }

    void withoutADefaultSenderTheUserIsAsked()
    {
        setDefaultSenderOption(true);
        WaybillForm form(m_main.get(), *m_printing); // the scripted answer is No
        // The table is empty, so the form asks once whether to set a default now.
        QCOMPARE(m_prompter->questions.size(), 1);
        QVERIFY(m_prompter->questions.first().startsWith(QStringLiteral("系统当前还没有设置默认寄件人，现在设置吗？")));
        QCOMPARE(form.fieldText("zdHKR"), QString());
        // Passing false as the third argument builds the form without asking, so the count stays
        // at one.
        WaybillForm notByUser(m_main.get(), *m_printing, false);
        QCOMPARE(m_prompter->questions.size(), 1);
    }

    void yesOpensTheAddressBookAndTakesTheSenderSetThere()
    {
        // The sender exists but is not yet the default. The queued handler below makes it the
        // default.
        const int id = addPerson({"青隼电商", "王小明", "0595-1", "", "", "", "", "", kSender, "", ""});
        setDefaultSenderOption(true);
        m_prompter->answer(true);
        bool opened = false;
        // Queued before the form is built, because after the yes answer the constructor opens the
        // address book modally. The handler checks the sender tab, makes the entry the default and
        // closes the book, and the form then takes that sender.
        QTimer::singleShot(0, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* book = qobject_cast<AddressBookWindow*>(w); book && book->isVisible()) {
                    opened = book->tab() == AddressBookWindow::SenderTab;
                    QVERIFY(PersonStore().setDefaultSender(id).ok());
                    book->reject();
                }
            }
        });
        WaybillForm form(m_main.get(), *m_printing);
        QVERIFY(opened);
        QCOMPARE(m_prompter->questions.size(), 1);
        QCOMPARE(form.fieldText("zdHKR"), QStringLiteral("青隼电商"));
        QCOMPARE(form.fieldText("zdhkrDH"), QStringLiteral("0595-1"));
    }

    void printBigAreaOptionShowsTheCodeOrNamesTheMissingItem()
    {
        WaybillForm form(m_main.get(), *m_printing);
        auto* option = form.findChild<QCheckBox*>("cfgPrintBigArea");
        QWidget* code = form.field("zdSJRArea");
        // setChecked and then click leaves the option off, which hides the area code field. A
        // second click shows it again inside the template panel.
        option->setChecked(true);
        option->click();
        QVERIFY(code->isHidden());
        option->click();
        QVERIFY(code->isVisibleTo(form.templatePanel()));
        QVERIFY(m_prompter->messages.isEmpty());

        // Once the template no longer shows ZDSJRAREA, the four clicks run off, on, off, on. The
        // field stays hidden, and the missing item is named only on the first switch to on.
        QVERIFY(runSql(Database::connection(), "UPDATE CKControl SET NeedShow=0 WHERE CtlName='ZDSJRAREA'").ok());
        option->click();
        option->click();
        option->click();
        option->click();
        QVERIFY(code->isHidden());
        QCOMPARE(m_prompter->messages.size(), 1); // once per opening of the form
        QVERIFY(
            m_prompter->messages.first().startsWith(QStringLiteral("模板【通用标准快递单】没有启用大头笔填写项目")));
    }

    void circlesPickFromTheAddressBook_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("sender") << false;
        QTest::newRow("receiver") << true;
    }
    void circlesPickFromTheAddressBook()
    {
        QFETCH(bool, receiver);
        addPerson({"石狮宏达", "林东", "", "13912345678", "福建省", "泉州市", "石狮市", "福建省泉州市石狮市宝盖镇1号",
                   receiver ? kReceiver : kSender, "", ""});
        WaybillForm form(m_main.get(), *m_printing);
        form.show();
        // The destination site follows the city and the area code leaves out the province, as the
        // receiver checks below expect.
        form.findChild<QCheckBox*>("ckDestSiteIsCity")->setChecked(true);
        form.findChild<QCheckBox*>("cfgBigAreaHaveProv")->setChecked(false);
        const QString mobile = receiver ? "skrHandset" : "hkrHandset";
        form.field(mobile)->hide(); // a bill type without the mobile box
        auto* circle = form.findChild<QPushButton*>(receiver ? "shpskr" : "shpHKR");
        QVERIFY(circle);
        QVERIFY(circle->isVisible());
        QCOMPARE(circle->toolTip(), receiver ? QStringLiteral("点击选取收件人") : QStringLiteral("点击选取寄件人"));
        // Queued before the click, because the click blocks while the pick window is open.
        pickLater(QStringLiteral("石狮宏达"));
        circle->click();
        // The circle opens the book in pick mode, on the tab of its own party.
        QCOMPARE(m_pickedTab, int(receiver ? AddressBookWindow::ReceiverTab : AddressBookWindow::SenderTab));
        QCOMPARE(form.fieldText(receiver ? "zdSKR" : "zdHKR"), QStringLiteral("石狮宏达"));
        QCOMPARE(form.fieldText(receiver ? "zdSKRLXR" : "zdHKRLXR"), QStringLiteral("林东"));
        // The mobile box is hidden: the number goes into the empty telephone.
        QCOMPARE(form.fieldText(receiver ? "zdskrDH" : "zdhkrDH"), QString("13912345678"));
        // No province or city box on this bill type, and the address holds them already: not given twice.
        QCOMPARE(form.fieldText(receiver ? "zdSkrDZ" : "zdHkrDZ"), QStringLiteral("福建省泉州市石狮市宝盖镇1号"));
        // A pick marks the form as changed, unlike filling from the default sender.
        QVERIFY(form.hasUnsavedChanges());
        if (receiver) {
            // The town 石狮市 is a city, so the site joins city and town, and the area code is the
            // city and town separated by a space.
            QCOMPARE(form.fieldText("cbDestSite"), QStringLiteral("泉州市石狮市"));
            QCOMPARE(form.fieldText("zdSJRArea"), QStringLiteral("泉州市 石狮市"));
        } else {
            // Picking a sender leaves the receiver untouched.
            QCOMPARE(form.fieldText("zdSKR"), QString());
        }
    }

    void senderListOffersTheAddressBook()
    {
        addPerson({"青隼电商", "王小明", "0595-1", "", "", "", "", "", kSender, "", ""});
        addPerson({"海天贸易", "甲", "", "", "", "", "", "", kReceiver, "", ""});
        WaybillForm form(m_main.get(), *m_printing);
        form.show();
        // cb_hKR is the list laid over the sender name field, and focus on that field shows it.
        auto* overlay = form.findChild<QComboBox*>("cb_hKR");
        focusIn(form.field("zdHKR"));
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->itemText(0), QStringLiteral("青隼电商"));
        QCOMPARE(overlay->findText(QStringLiteral("海天贸易")), -1); // senders only
        // The last item is an entry for editing the senders rather than a sender.
        const QString edit = overlay->itemText(overlay->count() - 1);
        QCOMPARE(edit, QStringLiteral("修改-[发件人信息]"));
        pickLater(QStringLiteral("青隼电商"));
        // Choosing the edit entry opens the book on the sender tab and hides the list. The entry
        // picked there fills the sender and its telephone.
        overlay->setCurrentIndex(overlay->count() - 1);
        Q_EMIT overlay->textActivated(edit);
        QCOMPARE(m_pickedTab, int(AddressBookWindow::SenderTab));
        QVERIFY(!overlay->isVisible());
        QCOMPARE(form.fieldText("zdHKR"), QStringLiteral("青隼电商")); // never the edit entry
        QCOMPARE(form.fieldText("zdhkrDH"), QStringLiteral("0595-1"));
    }

    void typedCompanyFillsTheReceiver()
    {
        addPerson({"海天贸易", "甲", "0595-1", "13900000001", "福建省", "泉州市", "丰泽区", "东海街道1号", kReceiver,
                   "", ""});
        addPerson(
            {"海天贸易", "乙", "0595-2", "13900000002", "广东省", "深圳市", "南山区", "科技园2号", kReceiver, "", ""});
        WaybillForm form(m_main.get(), *m_printing);
        // When ticked, ckHandset2Phone appends the mobile to the telephone, joined by one
        // backslash.
        form.findChild<QCheckBox*>("ckHandset2Phone")->setChecked(true);
        form.findChild<QCheckBox*>("ckDestSiteIsCity")->setChecked(true);
        form.findChild<QCheckBox*>("cfgBigAreaHaveProv")->setChecked(false);
        // Spaces around the typed name are ignored in the lookup.
        form.setFieldText("zdSKR", QStringLiteral(" 海天贸易 "));
        // Of two entries with one name, always the one stored first.
        QCOMPARE(form.fieldText("zdSKRLXR"), QStringLiteral("甲"));
        // The literal holds a single backslash: 0595-1\13900000001.
        QCOMPARE(form.fieldText("zdskrDH"), QStringLiteral("0595-1\\13900000001"));
        QCOMPARE(form.fieldText("zdSkrDZ"), QStringLiteral("福建省 泉州市 丰泽区 东海街道1号"));
        // The town 丰泽区 is a district, so the site is the city alone.
        QCOMPARE(form.fieldText("cbDestSite"), QStringLiteral("泉州市"));
        QCOMPARE(form.fieldText("zdSJRArea"), QStringLiteral("泉州市 丰泽区"));
        // Unticking takes the mobile out of the telephone again.
        form.findChild<QCheckBox*>("ckHandset2Phone")->click();
        QCOMPARE(form.fieldText("zdskrDH"), QStringLiteral("0595-1"));
        // A name that is not in the address book changes nothing else.
        form.setFieldText("zdSKR", QStringLiteral("海天"));
        QCOMPARE(form.fieldText("zdSKRLXR"), QStringLiteral("甲"));
    }

    void shortcutCodeInTheReceiverList()
    {
        addPerson({"长码公司", "甲", "", "", "", "", "", "", kReceiver, "abcd", ""});
        addPerson({"短码公司", "乙", "", "", "", "", "", "", kReceiver, "abc", ""});
        addPerson({"发件公司", "丙", "", "", "", "", "", "", kSender, "q1", ""});
        WaybillForm form(m_main.get(), *m_printing);
        form.show();
        auto* overlay = form.findChild<QComboBox*>("cb_SKR");
        QVERIFY(overlay);
        focusIn(form.field("zdSKR"));
        QVERIFY(overlay->isVisible());
        // The list covers the receiver name field exactly.
        QCOMPARE(overlay->geometry(), form.field("zdSKR")->geometry());
        QVERIFY(overlay->findText(QStringLiteral("短码公司")) >= 0);
        QCOMPARE(overlay->findText(QStringLiteral("发件公司")), -1); // receivers only
        // Text ending in * is a shortcut code. While the user types, the field mirrors the list's
        // text.
        overlay->setEditText("ab*");
        QCOMPARE(form.fieldText("zdSKR"), QString("ab*"));
        // Leaving the list resolves the code. Of the codes abcd and abc, the entry with abc is
        // taken, and its contact comes with it.
        focusOut(overlay);
        QVERIFY(!overlay->isVisible());
        QCOMPARE(form.fieldText("zdSKR"), QStringLiteral("短码公司"));
        QCOMPARE(form.fieldText("zdSKRLXR"), QStringLiteral("乙"));

        focusIn(form.field("zdSKR"));
        overlay->setEditText("zz*");
        focusOut(overlay);
        QCOMPARE(form.fieldText("zdSKR"), QString("zz*")); // no such code: the typed text stays
        QVERIFY(m_prompter->messages.isEmpty());

        // Renaming the table makes the code lookup fail. The failure is reported once under its
        // own caption, and the typed text stays.
        QVERIFY(runSql(Database::connection(), "ALTER TABLE ckPersonalInfoTable RENAME TO gone").ok());
        focusIn(form.field("zdSKR"));
        overlay->setEditText("ab*");
        focusOut(overlay);
        QCOMPARE(form.fieldText("zdSKR"), QString("ab*"));
        QCOMPARE(m_prompter->messages, QStringList{QStringLiteral("简码提取错误！")});
        QCOMPARE(m_prompter->captions, QStringList{QStringLiteral("简码输入")});
    }

    void provinceChangeEmptiesOnlyItsOwnParty()
    {
        WaybillForm form(m_main.get(), *m_printing);
        form.show();
        // Both parties get the same province, city and town, so the checks can tell whose fields a
        // change empties.
        for (const char* f : {"zdHKRS", "zdSKRS"})
            form.setFieldText(f, QStringLiteral("福建省"));
        for (const char* f : {"zdHKRXS", "zdSKRXS"})
            form.setFieldText(f, QStringLiteral("泉州市"));
        for (const char* f : {"edtFJRTown", "edtSJRTown"})
            form.setFieldText(f, QStringLiteral("丰泽区"));
        auto* provinces = form.findChild<QComboBox*>("Cb_S");
        focusIn(form.field("zdSKRS"));
        QVERIFY(provinces->isVisible());
        QVERIFY(provinces->findText(QStringLiteral("福建省")) >= 0);
        // A new province from the receiver's list empties the receiver's city and town, but not
        // the sender's.
        provinces->setEditText(QStringLiteral("广东省"));
        QCOMPARE(form.fieldText("zdSKRS"), QStringLiteral("广东省"));
        QCOMPARE(form.fieldText("zdSKRXS"), QString());
        QCOMPARE(form.fieldText("edtSJRTown"), QString());
        QCOMPARE(form.fieldText("zdHKRXS"), QStringLiteral("泉州市"));
        QCOMPARE(form.fieldText("edtFJRTown"), QStringLiteral("丰泽区"));
        focusOut(provinces);
        QVERIFY(!provinces->isVisible());

        // The sender's city list holds the cities of the sender's province; a new city empties the town.
        auto* cities = form.findChild<QComboBox*>("Cb_XS");
        focusIn(form.field("zdHKRXS"));
        QVERIFY(cities->findText(QStringLiteral("泉州市")) >= 0);
        cities->setEditText(QStringLiteral("厦门市"));
        focusOut(cities);
        QCOMPARE(form.fieldText("zdHKRXS"), QStringLiteral("厦门市"));
        QCOMPARE(form.fieldText("edtFJRTown"), QString());
        QCOMPARE(form.fieldText("zdSKRS"), QStringLiteral("广东省"));

        auto* towns = form.findChild<QComboBox*>("Cb_QXZ");
        // The city is set back to 泉州市 so the town list holds that city's towns.
        form.setFieldText("zdHKRXS", QStringLiteral("泉州市"));
        focusIn(form.field("edtFJRTown"));
        QVERIFY(towns->findText(QStringLiteral("石狮市")) >= 0);
        towns->setEditText(QStringLiteral("石狮市"));
        focusOut(towns);
        QCOMPARE(form.fieldText("edtFJRTown"), QStringLiteral("石狮市"));
    }

    void destinationFollowsTheReceiverRegion_data()
    {
        QTest::addColumn<bool>("siteIsCity");
        QTest::addColumn<bool>("withProvince");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("code");
        // The rows cover four cases. A town that is a city joins city and town for the site. A
        // district gives the city alone. With the province option on, the area code starts with
        // the short province name. With the site option off, the city change empties the old site.
        QTest::newRow("town that is a city") << true << false << "石狮市"
                                             << "泉州市石狮市"
                                             << "泉州市 石狮市";
        QTest::newRow("district") << true << false << "丰泽区"
                                  << "泉州市"
                                  << "泉州市 丰泽区";
        QTest::newRow("with the province") << true << true << "丰泽区"
                                           << "泉州市"
                                           << "福建 泉州市 丰泽区";
        QTest::newRow("site option off: emptied by the city") << false << false << "丰泽区"
                                                              << ""
                                                              << "泉州市 丰泽区";
    }
    void destinationFollowsTheReceiverRegion()
    {
        QFETCH(bool, siteIsCity);
        QFETCH(bool, withProvince);
        QFETCH(QString, town);
        QFETCH(QString, site);
        QFETCH(QString, code);
        WaybillForm form(m_main.get(), *m_printing);
        form.findChild<QCheckBox*>("ckDestSiteIsCity")->setChecked(siteIsCity);
        form.findChild<QCheckBox*>("cfgBigAreaHaveProv")->setChecked(withProvince);
        // The site starts with another value, so the checks show whether it is replaced or
        // emptied.
        form.setFieldText("cbDestSite", QStringLiteral("旧站"));
        form.setFieldText("zdSKRS", QStringLiteral("福建省"));
        // The town is set before the city, so the final city change is what the site and area code
        // follow.
        form.setFieldText("edtSJRTown", town);
        form.setFieldText("zdSKRXS", QStringLiteral("泉州市"));
        QCOMPARE(form.fieldText("cbDestSite"), site);
        QCOMPARE(form.fieldText("zdSJRArea"), code);
    }

    void siteOptionOffLeavesTheSiteOnATownChange()
    {
        WaybillForm form(m_main.get(), *m_printing);
        form.findChild<QCheckBox*>("ckDestSiteIsCity")->setChecked(false);
        form.setFieldText("zdSKRXS", QStringLiteral("泉州市"));
        form.setFieldText("cbDestSite", QStringLiteral("泉州站"));
        // With the option off, a town change keeps the site the user set.
        form.setFieldText("edtSJRTown", QStringLiteral("石狮市"));
        QCOMPARE(form.fieldText("cbDestSite"), QStringLiteral("泉州站"));
        form.findChild<QCheckBox*>("ckDestSiteIsCity")->click(); // ticking computes it at once
        QCOMPARE(form.fieldText("cbDestSite"), QStringLiteral("泉州市石狮市"));
    }

    void addressFontFollowsItsLines()
    {
        WaybillForm form(m_main.get(), *m_printing);
        auto* memo = qobject_cast<QPlainTextEdit*>(form.field("zdSkrDZ"));
        // At a fixed height of 21 px, two lines get 7 pt and a single line gets 9 pt. The size is
        // set again on a key press, which is why Return and Backspace are sent.
        memo->setFixedHeight(21);
        memo->setPlainText(QStringLiteral("科技园\n南区18号"));
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(memo->font().pointSize(), 7);
        memo->setPlainText(QStringLiteral("科技园南区18号"));
        QTest::keyClick(memo, Qt::Key_Backspace);
        QCOMPARE(memo->font().pointSize(), 9);
    }

    void programFillingStartsNoLookup()
    {
        addPerson({"海天贸易", "甲", "", "", "", "", "", "", kReceiver, "", ""});
        WaybillForm form(m_main.get(), *m_printing);
        // While filling is on, setting the name and city starts no lookup and no area code, and
        // turning filling off does not run them afterwards.
        form.setFilling(true);
        form.setFieldText("zdSKR", QStringLiteral("海天贸易"));
        form.setFieldText("zdSKRXS", QStringLiteral("泉州市"));
        form.setFilling(false);
        QCOMPARE(form.fieldText("zdSKRLXR"), QString());
        QCOMPARE(form.fieldText("zdSJRArea"), QString());
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test, with init and cleanup
// around each one.
QTEST_MAIN(TstPartyAssist)
#include "tst_partyassist.moc"
