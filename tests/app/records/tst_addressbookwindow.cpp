/*
 * Drives the address book window through its widgets against a freshly seeded person table. Before
 * each test, init makes a new test home, opens the main database, empties the person table, adds
 * four rows, and shows a new window together with a scripted prompter. The prompter answers
 * questions and records the messages, captions and inputs shown. The class helpers find widgets by
 * object name and abort the run when one is missing. Pick-mode tests hand the window a TargetForm
 * whose named controls receive the chosen person's fields. Tests that need the main window build
 * their own.
 */
#include "core/records/PersonStore.h"
#include "app/records/RecordsCommands.h"
#include "app/records/AddressBookWindow.h"
#include "app/records/PersonEditorDialog.h"
#include "app/shell/MainWindow.h"
#include "app/common/GridServices.h"
#include "core/sheets/XlsxWriter.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// Counts straight from the table on the main connection, so results do not depend on what the
// window currently lists.
int count(const QString& sql, Bindings b = {})
{
    return scalar(Database::connection(), sql, b).value().toInt();
}

// Builds every person with the same region and derives the rest from the two texts. For example,
// name 安能 and contact 甲 give address 科技园安能, phone 0755-甲 and note 备注安能. Search rows rely on these
// values: 0755-乙 finds only the 百世 row. A failed save aborts the whole run. Otherwise the new id
// is returned.
int addRow(const QString& name, const QString& contact, const QString& type, const QString& group = {})
{
    Person p;
    p.全称 = name;
    p.联系人 = contact;
    p.单位类型 = type;
    p.分组 = group;
    p.省 = QStringLiteral("广东省");
    p.市 = QStringLiteral("深圳市");
    p.镇区 = QStringLiteral("南山区");
    p.地址 = QStringLiteral("科技园") + name;
    p.电话 = QStringLiteral("0755-") + contact;
    p.扩展信息 = QStringLiteral("备注") + name;
    auto saved = PersonStore().save(p);
    if (!saved)
        qFatal("save failed");
    return saved.value().id;
}

// A form that asks for an entry: named boxes and a counted _btSelectAction.
struct TargetForm
{
    // All controls are children of this widget, so they are destroyed with the struct.
    QWidget form;
    QLineEdit* name = new QLineEdit(&form);
    QComboBox* contact = new QComboBox(&form);
    QLabel* address = new QLabel(&form);
    QPlainTextEdit* extra = new QPlainTextEdit(&form);
    QLineEdit* destination = new QLineEdit(&form);
    // A spin box is a control kind the pick refuses. Only the unsupported-control test maps a
    // field to it.
    QSpinBox* odd = new QSpinBox(&form);
    QPushButton* select = new QPushButton(&form);
    QPushButton* refresh = new QPushButton(&form);
    // selected counts clicks on _btSelectAction. pickedNames keeps the name box text at each
    // click, so a batch pick shows which person was written in before each select.
    int selected = 0;
    int refreshed = 0;
    QStringList pickedNames;

    TargetForm()
    {
        name->setObjectName("zdSJDW");
        contact->setObjectName("zdSJR");
        contact->setEditable(true);
        address->setObjectName("zdSJDZ");
        extra->setObjectName("zdBZ");
        destination->setObjectName("zdDHD");
        odd->setObjectName("zdOdd");
        select->setObjectName("_btSelectAction");
        refresh->setObjectName("_btRefreash");
        // The handler reads the name box at click time, so it sees what the pick has just written.
        QObject::connect(select, &QPushButton::clicked, [this] {
            ++selected;
            pickedNames << name->text();
        });
        QObject::connect(refresh, &QPushButton::clicked, [this] { ++refreshed; });
    }
    // Maps person fields to control object names. withRegion decides whether the address is
    // written with province, city and district in front.
    PersonPickTarget target(bool withRegion = false)
    {
        PersonPickTarget t;
        t.form = &form;
        t.controls = {{"全称", "zdsjdw"}, {"联系人", "zdSJR"}, {"地址", "zdSJDZ"}, {"扩展信息", "zdBZ"}};
        t.destinationControl = "zdDHD";
        t.addressWithRegion = withRegion;
        // With this set, the destination box is expected to receive the region as 广东 深圳市 南山区.
        t.destinationWithProvince = true;
        return t;
    }
};

} // namespace

// Each slot runs between init and cleanup, so every test starts from the same four persons and a
// fresh window.
class TstAddressBookWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Created in init after the prompter. cleanup destroys it first, before the prompter and the
    // database it reads.
    std::unique_ptr<AddressBookWindow> m_dlg;

    // Looks up a child of the shared window by object name. qFatal ends the run when the name is
    // missing, so a renamed widget cannot pass unnoticed.
    template <typename T> T* part(const char* name)
    {
        T* w = m_dlg->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    void click(const char* button) { QTest::mouseClick(part<QPushButton>(button), Qt::LeftButton); }
    // A double-click as the mouse gives it: a click, then the second press.
    void doubleClick(const QPoint& pos)
    {
        // The first click makes the row current before the double-click arrives, as with a real
        // mouse.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, pos);
    }
    QTableView* grid() { return part<QTableView>("gridPerson"); }
    // Reads one field of every row in the window's current order, through rowRecord rather than
    // the view.
    QStringList listed(const QString& column = QStringLiteral("全称"))
    {
        QStringList out;
        for (int r = 0; r < m_dlg->rowCount(); ++r)
            out << m_dlg->rowRecord(r).value(column).toString();
        return out;
    }
    // Sets key, field set and match kind, then presses Return to run the query. The QVERIFY
    // catches a field-set text the combo lacks, since findText would return -1. Index 1 of
    // cbEqualType is whole-text match and index 0 is contains.
    void search(const QString& key, const QString& fields, bool equal)
    {
        part<QLineEdit>("keyEdit")->setText(key);
        auto* f = part<QComboBox>("cbFields");
        f->setCurrentIndex(f->findText(fields));
        QVERIFY(f->currentText() == fields);
        part<QComboBox>("cbEqualType")->setCurrentIndex(equal ? 1 : 0);
        QTest::keyClick(part<QLineEdit>("keyEdit"), Qt::Key_Return);
    }
    // Selects whole rows by their 全称 but leaves the current index alone. Tests that need a current
    // row set it themselves.
    void selectRowsNamed(const QStringList& names)
    {
        grid()->clearSelection();
        for (int r = 0; r < m_dlg->rowCount(); ++r) {
            if (names.contains(m_dlg->rowRecord(r).value("全称").toString()))
                grid()->selectionModel()->select(grid()->model()->index(r, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void trigger(const char* menu, const char* action)
    {
        auto* m = part<QMenu>(menu);
        // aboutToShow is emitted first so the menu refreshes its actions' text and enabled state
        // as when a user opens it.
        Q_EMIT m->aboutToShow();
        m->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }

private Q_SLOTS:
    void init()
    {
        // The test home must exist before the database opens.
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        QVERIFY(runSql(Database::connection(), "DELETE FROM ckPersonalInfoTable").ok());
        // One sender and three receivers. Two of them are in group 客户, and the names carry %, _
        // and a plain letter for the wildcard tests.
        addRow("安能", "甲", Person::sender);
        addRow("百世 100%", "乙", Person::receiver, "客户");
        addRow("中通_快递", "丙", Person::receiver, "客户");
        addRow("中通X快递", "丁", Person::receiver);
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_dlg = std::make_unique<AddressBookWindow>(nullptr);
        m_dlg->show();
    }
    void cleanup()
    {
        // Teardown runs in reverse: window, prompter, database, then the home that holds the file.
        m_dlg.reset();
        m_prompter.reset();
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // The All tab lists all four. The sender tab keeps its type in edtZHType. Changing tabs resets
    // the group filter to its first item. btQurAll returns to the All tab.
    void tabsFilterByUnitTypeAndResetTheGroup()
    {
        QCOMPARE(listed(), (QStringList{"中通X快递", "中通_快递", "百世 100%", "安能"}));
        QCOMPARE(part<QLabel>("lbListed")->text(), QStringLiteral("列出:4"));
        auto* group = part<QComboBox>("cb_Group");
        QCOMPARE(group->itemText(0), QStringLiteral("所有分组"));
        QVERIFY(group->findText("客户") > 0);
        m_dlg->tabBar()->setCurrentIndex(AddressBookWindow::SenderTab);
        QCOMPARE(listed(), QStringList{"安能"});
        QCOMPARE(part<QLineEdit>("edtZHType")->text(), Person::sender);

        m_dlg->tabBar()->setCurrentIndex(AddressBookWindow::ReceiverTab);
        group->setCurrentIndex(group->findText("客户"));
        // setCurrentIndex does not emit activated, so the user's pick is emitted by hand to make
        // the window filter.
        Q_EMIT group->activated(group->currentIndex());
        QCOMPARE(listed(), (QStringList{"中通_快递", "百世 100%"}));
        m_dlg->tabBar()->setCurrentIndex(AddressBookWindow::SenderTab);
        QCOMPARE(group->currentText(), QStringLiteral("所有分组"));
        QCOMPARE(listed(), QStringList{"安能"});
        click("btQurAll");
        QCOMPARE(m_dlg->tab(), AddressBookWindow::AllTab);
        QCOMPARE(listed().size(), 4);
    }

    // Typed % and _ must match literally, and a quote or -- must neither break the query nor bring
    // up a message. Equal mode needs the whole text. 深圳 matches all four rows through the shared
    // city.
    void typedWildCardsAreLiteral_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("percent") << "100%"
                                 << "全称" << false << QStringList{"百世 100%"};
        QTest::newRow("underscore") << "通_"
                                    << "全称" << false << QStringList{"中通_快递"};
        QTest::newRow("quote") << "'"
                               << "全称" << false << QStringList{};
        QTest::newRow("dashes") << "--"
                                << "联系人|全称|电话|手机|助记码" << false << QStringList{};
        QTest::newRow("contains in the default fields")
            << "0755-乙"
            << "联系人|全称|电话|手机|助记码" << false << QStringList{"百世 100%"};
        QTest::newRow("equal needs the whole text") << "中通"
                                                    << "全称" << true << QStringList{};
        QTest::newRow("equal") << "中通_快递"
                               << "全称" << true << QStringList{"中通_快递"};
        QTest::newRow("region fields") << "深圳"
                                       << "省|市|镇区" << false
                                       << QStringList{"中通X快递", "中通_快递", "百世 100%", "安能"};
    }
    // Any message from the prompter fails the row, so a query error cannot hide behind an empty
    // list.
    void typedWildCardsAreLiteral()
    {
        QFETCH(QString, key);
        QFETCH(QString, fields);
        QFETCH(bool, equal);
        QFETCH(QStringList, expected);
        search(key, fields, equal);
        QCOMPARE(listed(), expected);
        QVERIFY(m_prompter->messages.isEmpty());
    }

    void clickingAColumnTitleSortsBothWays()
    {
        auto* header = grid()->horizontalHeader();
        // The click lands 5 pixels inside the contact column's header. A second click on the same
        // spot reverses the order.
        const int contact = int(PersonStore::columns().indexOf("联系人"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(contact) + 5, header->height() / 2));
        QCOMPARE(listed("联系人"), (QStringList{"丙", "丁", "甲", "乙"}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(contact) + 5, header->height() / 2));
        QCOMPARE(listed("联系人"), (QStringList{"乙", "甲", "丁", "丙"}));
    }

    // A no leaves all four rows. The menu labels count 2 selected, 4 listed and 4 in total. A yes
    // deletes the two selected rows and relists the other two.
    void deletingSelectedRowsAsksFirst()
    {
        selectRowsNamed({"安能", "中通_快递"});
        m_prompter->answer(false);
        trigger("menuDelete", "actDeleteSelected");
        QCOMPARE(m_prompter->questions, QStringList{"真的要删除选中的收发件人信息吗?"});
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 4);

        auto* menu = part<QMenu>("menuDelete");
        Q_EMIT menu->aboutToShow();
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("删除选中(2条)"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("删除列出条目(4条)"));
        QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("删除系统所有(共4条)-谨慎使用不可恢复!"));

        m_prompter->answer(true);
        trigger("menuDelete", "actDeleteSelected");
        QCOMPARE(m_prompter->messages, QStringList{"2条记录删除成功！"});
        QCOMPARE(listed(), (QStringList{"中通X快递", "百世 100%"}));
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 2);
    }

    // The search lists the two 中通 rows. A no to the second warning keeps everything. Two yeses
    // delete only the listed rows, checked with LIKE on the table.
    void deletingListedRowsAsksTwice()
    {
        search("中通", "全称", false);
        m_prompter->answer(true);
        m_prompter->answer(false);
        trigger("menuDelete", "actDeleteListed");
        QCOMPARE(m_prompter->captions, (QStringList{"警告", "再次提醒"}));
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 4);
        m_prompter->answer(true);
        m_prompter->answer(true);
        trigger("menuDelete", "actDeleteListed");
        QCOMPARE(m_prompter->messages, QStringList{"2条记录删除成功！"});
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 2);
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable WHERE 全称 LIKE '中通%'"), 0);
    }

    // A cancelled input, a different letter case, a trailing blank and an empty entry are all
    // refused.
    void clearingNeedsTheExactWord_data()
    {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::newRow("cancelled") << std::optional<QString>{};
        QTest::newRow("other letter case") << std::optional<QString>{"IPVM"};
        QTest::newRow("blank added") << std::optional<QString>{"ipvm "};
        QTest::newRow("empty") << std::optional<QString>{""};
    }
    void clearingNeedsTheExactWord()
    {
        QFETCH(std::optional<QString>, typed);
        // The yes answers the first question, then the queued input answers the word prompt.
        m_prompter->answer(true);
        m_prompter->answerInput(typed);
        trigger("menuDelete", "actDeleteAll");
        QCOMPARE(m_prompter->inputTitles, QStringList{"确认清空"});
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("清空操作取消，口令不正确！"));
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 4);
    }

    // On the receiver tab the clear removes the three receivers and keeps the one sender, so the
    // table counts 1 and the tab lists nothing.
    void clearingATabDeletesOnlyItsType()
    {
        m_dlg->setTab(AddressBookWindow::ReceiverTab);
        m_prompter->answer(true);
        m_prompter->answerInput(QStringLiteral("ipvm"));
        trigger("menuDelete", "actDeleteAll");
        QVERIFY(m_prompter->questions.first().startsWith("警告:此操作将删除所有收件单位的收发件人资料"));
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("删除所有[收件单位]记录成功！"));
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 1);
        QCOMPARE(listed(), QStringList{});
    }

    // On the All tab every row goes. The connection must still be open afterwards, and the total
    // label must show 0.
    void clearingEverythingCompactsTheFile()
    {
        click("btQurAll");
        m_prompter->answer(true);
        m_prompter->answerInput(QStringLiteral("ipvm"));
        trigger("menuDelete", "actDeleteAll");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("清空收发件人记录成功！"));
        QVERIFY(Database::connection().isOpen());
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 0);
        QCOMPARE(part<QLabel>("lbTotal")->text(), QStringLiteral("共:0"));
    }

    void settingTheDefaultSender()
    {
        m_dlg->setTab(AddressBookWindow::ReceiverTab);
        // With no current row the button only shows a message.
        grid()->clearSelection();
        grid()->setCurrentIndex({});
        click("btSetDefault");
        QCOMPARE(m_prompter->messages, QStringList{"没有单位资料可设置，请先选中一个要设置的单位资料！"});

        PersonStore store;
        // An existing default sender gives the test a previous default whose group must be
        // cleared.
        const int old = addRow("旧默认", "戊", Person::sender, Person::defaultSenderGroup);
        selectRowsNamed({"百世 100%"});
        // The selected row is made current as well, since currentId is read from that row.
        grid()->setCurrentIndex(grid()->selectionModel()->selectedRows().first());
        const int id = m_dlg->currentId();
        click("btSetDefault");
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("默认寄件人设置成功！"));
        // The chosen person becomes the default and turns into a sender. The old default loses its
        // group. The window switches to the sender tab, where the new default is listed.
        QCOMPARE(store.defaultSender().value()->ID, id);
        QCOMPARE(store.byId(id).value().单位类型, Person::sender);
        QCOMPARE(store.byId(old).value().分组, QString());
        QCOMPARE(m_dlg->tab(), AddressBookWindow::SenderTab);
        QVERIFY(listed().contains("百世 100%"));
    }

    void unitTypeOfSelectedRows()
    {
        m_dlg->setTab(AddressBookWindow::ReceiverTab);
        // On the receiver tab, setting rows to receiver is disabled and setting them to sender is
        // enabled.
        auto* menu = part<QMenu>("menuRow");
        Q_EMIT menu->aboutToShow();
        QVERIFY(!menu->findChild<QAction*>("actSetReceiver")->isEnabled());
        QVERIFY(menu->findChild<QAction*>("actSetSender")->isEnabled());
        selectRowsNamed({"中通X快递", "中通_快递"});
        m_prompter->answer(true);
        trigger("menuRow", "actSetSender");
        QCOMPARE(m_prompter->questions, QStringList{"真的要设置选中的条目为[发件单位]吗?"});
        // Both converted rows leave the receiver list, and senders now count 3 with 安能.
        QCOMPARE(listed(), QStringList{"百世 100%"});
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable WHERE 单位类型 = '发件单位'"), 3);
    }

    void newEntriesStartWithTheTabsUnitType()
    {
        m_dlg->setTab(AddressBookWindow::SenderTab);
        QString type;
        // click returns only after the editor closes. The timer runs inside the editor's modal
        // loop, and the captured locals are still alive then.
        QTimer::singleShot(0, this, [&] {
            auto* editor = qobject_cast<PersonEditorDialog*>(QApplication::activeModalWidget());
            QVERIFY(editor);
            type = editor->findChild<QComboBox*>("cbUnitType")->currentText();
            editor->findChild<QLineEdit*>("edtName")->setText("新发件单位");
            QTest::mouseClick(editor->findChild<QPushButton*>("btSaveClose"), Qt::LeftButton);
        });
        click("btInsert");
        QCOMPARE(type, Person::sender);
        // The new sender is listed ahead of 安能 on the sender tab.
        QCOMPARE(listed(), (QStringList{"新发件单位", "安能"})); // listed again after the save
    }

    void editingNeedsARow()
    {
        // The search lists nothing, so there is no row to edit.
        search("没有这个", "全称", false);
        click("btEdit");
        QCOMPARE(m_prompter->messages, QStringList{"没有单位可修改，请先选中一个要修改的收发单位！"});
    }

    void pickingWritesTheTargetsControls_data()
    {
        QTest::addColumn<bool>("withRegion");
        QTest::addColumn<QString>("address");
        // Without the region the address is written as stored. With it, province, city and
        // district come first, separated by blanks.
        QTest::newRow("address as it is") << false << "科技园安能";
        QTest::newRow("address with region") << true << "广东省 深圳市 南山区 科技园安能";
    }
    void pickingWritesTheTargetsControls()
    {
        QFETCH(bool, withRegion);
        QFETCH(QString, address);
        TargetForm target;
        // The old note is overwritten by the picked person's note, not added to.
        target.extra->setPlainText("旧的备注");
        m_dlg->setPickMode(true);
        m_dlg->setPickTarget(target.target(withRegion));
        m_dlg->setTab(AddressBookWindow::SenderTab);
        QCOMPARE(grid()->toolTip(), QStringLiteral("鼠标双击选择指定的单位！"));
        // In pick mode the grid's tooltip tells the user to double-click, and the batch button
        // stays hidden when the target is not a batch.
        QVERIFY(!part<QPushButton>("btAddAllToBatch")->isVisible());
        QVERIFY(m_dlg->windowTitle().startsWith("选择收发单位-当前选中:"));

        // Row 0 on the sender tab is 安能, the only sender.
        const QRect cell = grid()->visualRect(grid()->model()->index(0, 1));
        doubleClick(cell.center());
        QCOMPARE(target.selected, 1);
        QCOMPARE(target.name->text(), QStringLiteral("安能"));
        QCOMPARE(target.contact->currentText(), QStringLiteral("甲"));
        QCOMPARE(target.address->text(), address);
        QCOMPARE(target.extra->toPlainText(), QStringLiteral("备注安能"));
        QCOMPARE(target.destination->text(), QStringLiteral("广东 深圳市 南山区"));
        // A single pick clicks select once and hides the window.
        QVERIFY(!m_dlg->isVisible());
        QVERIFY(m_prompter->messages.isEmpty());
    }

    void pickingIntoAnUnsupportedControlStops()
    {
        TargetForm target;
        PersonPickTarget t = target.target();
        // Adding 电话 → zdOdd makes one control unsupported.
        t.controls.insert("电话", "zdOdd");
        m_dlg->setPickMode(true);
        m_dlg->setPickTarget(t);
        // pickRow fails, the message names the control's class, and select is never clicked.
        QVERIFY(!m_dlg->pickRow(0));
        QCOMPARE(m_prompter->messages, QStringList{"不支持的控件(非TEdit，TComboBox，TLabel，TMemo之一的)QSpinBox"});
        QCOMPARE(target.selected, 0);
    }

    void pickingWithoutATarget()
    {
        m_dlg->setPickMode(true);
        // No target was set, so pickRow fails with a message.
        QVERIFY(!m_dlg->pickRow(0));
        QCOMPARE(m_prompter->messages, QStringList{"没有打开的单据！"});
    }

    // With the main window the address book exports its visible columns and remembers its column widths.
    void exportsAndRemembersItsGrid()
    {
        // A main window is needed for the export and for remembering the grid. The address column
        // is hidden first.
        AppServices mainServices;
        MainWindow main(mainServices);
        QVERIFY(main.startUp());
        AddressBookWindow book(&main);
        book.show();
        auto* grid = book.findChild<QTableView*>("gridPerson");
        const int address = PersonStore::columns().indexOf("地址");
        grid->setColumnHidden(address, true);
        // This timer has no context object. It sets the dialog to xlsx, gives it a file in the
        // test home, and starts the export.
        QTimer::singleShot(0, [this] {
            QWidget* dlg = QApplication::activeModalWidget();
            QVERIFY(dlg);
            dlg->findChild<QRadioButton*>("rbXlsx")->setChecked(true);
            auto* export_ = qobject_cast<ExportDialog*>(dlg);
            export_->setFileChooser([this](const QString&, bool) { return m_home->file("book.xlsx"); });
            QTest::mouseClick(dlg->findChild<QPushButton*>("btStart"), Qt::LeftButton);
        });
        QTest::mouseClick(book.findChild<QPushButton*>("btExport"), Qt::LeftButton);
        auto cells = readXlsxCells(m_home->file("book.xlsx"));
        QVERIFY2(cells.ok(), qPrintable(cells.error()));
        // The sheet has 5 rows: one title row and the four entries. The title row holds 全称 but not
        // the hidden 地址.
        QCOMPARE(cells.value().size(), 5); // titles and the four entries
        QVERIFY(cells.value().at(0).contains(QStringLiteral("全称")));
        QVERIFY(!cells.value().at(0).contains(QStringLiteral("地址"))); // hidden columns stay out
        book.close();
        // A second window under the same main window comes up with the address column still
        // hidden.
        AddressBookWindow again(&main);
        again.show();
        QVERIFY(again.findChild<QTableView*>("gridPerson")->isColumnHidden(address));
    }

    void batchPickAddsEveryListedRow()
    {
        TargetForm target;
        PersonPickTarget t = target.target();
        // A batch target shows the add-all button, picks every listed row in order and clicks
        // refresh once.
        t.batch = true;
        m_dlg->setPickMode(true);
        m_dlg->setPickTarget(t);
        m_dlg->setTab(AddressBookWindow::ReceiverTab);
        QVERIFY(part<QPushButton>("btAddAllToBatch")->isVisible());
        click("btAddAllToBatch");
        QCOMPARE(target.pickedNames, (QStringList{"中通X快递", "中通_快递", "百世 100%"}));
        QCOMPARE(target.refreshed, 1);
        QCOMPARE(m_prompter->messages, QStringList{"添加成功,本次共添加3个收件人！"});
        // The window stays open after a batch, unlike a single pick.
        QVERIFY(m_dlg->isVisible());
    }

    void managementModeDoubleClickOpensTheEditor()
    {
        m_dlg->setTab(AddressBookWindow::SenderTab);
        // In management mode the select button is hidden, and a double-click opens the editor on
        // that row.
        QVERIFY(!part<QPushButton>("btSelect")->isVisible());
        QString name;
        QTimer::singleShot(0, this, [&] {
            auto* editor = qobject_cast<PersonEditorDialog*>(QApplication::activeModalWidget());
            QVERIFY(editor);
            name = editor->findChild<QLineEdit*>("edtName")->text();
            editor->reject();
        });
        const QRect cell = grid()->visualRect(grid()->model()->index(0, 1));
        doubleClick(cell.center());
        QCOMPARE(name, QStringLiteral("安能"));
    }

    // The editor offers the groups in use, but not the default sender's: that is one entry, made with 设为默认寄件人.
    void editorDoesNotOfferTheDefaultSendersGroup()
    {
        // Row 0 on the All tab becomes the default sender before the editor opens.
        QVERIFY(PersonStore().setDefaultSender(m_dlg->rowRecord(0).value("ID").toInt()).ok());
        m_dlg->setTab(AddressBookWindow::ReceiverTab);
        QStringList groups;
        QTimer::singleShot(0, this, [&] {
            auto* editor = qobject_cast<PersonEditorDialog*>(QApplication::activeModalWidget());
            QVERIFY(editor);
            auto* box = editor->findChild<QComboBox*>("cbGroup");
            for (int i = 0; i < box->count(); ++i)
                groups << box->itemText(i);
            editor->reject();
        });
        QTest::mouseClick(part<QPushButton>("btInsert"), Qt::LeftButton);
        QVERIFY2(groups.contains(QStringLiteral("客户")), qPrintable(groups.join(',')));
        // The editor offers 客户, which is in use, but not the default sender's group.
        QVERIFY2(!groups.contains(Person::defaultSenderGroup), qPrintable(groups.join(',')));
    }

    void mainWindowCommands()
    {
        // The shared window and its connection are dropped first, because the main window's
        // startUp opens the database itself.
        m_dlg.reset();
        Database::close(Database::mainConnection);
        AppServices mainServices;
        MainWindow main(mainServices);
        QVERIFY(main.startUp());
        // The three address book actions are disabled until installAddressBookCommands wires them.
        for (const char* name : {"actPersonManage", "tbSender", "tbReceiver"})
            QVERIFY2(!main.action(name)->isEnabled(), name);
        installAddressBookCommands(main);
        for (const char* name : {"actPersonManage", "tbSender", "tbReceiver"})
            QVERIFY2(main.action(name)->isEnabled(), name);

        QStringList seen;
        QTimer::singleShot(0, this, [&] {
            auto* book = qobject_cast<AddressBookWindow*>(QApplication::activeModalWidget());
            QVERIFY(book);
            // section keeps the title text before the first '-'. tbSender opens the book on its
            // sender rows, so only 安能 is seen.
            seen << book->windowTitle().section('-', 0, 0);
            for (int r = 0; r < book->rowCount(); ++r)
                seen << book->rowRecord(r).value("全称").toString();
            book->reject();
        });
        main.action("tbSender")->trigger();
        QCOMPARE(seen, (QStringList{"收发单位管理", "安能"}));

        // Saving a person that exists opens its editor.
        PersonEntry existing;
        existing.name = "百世 100%";
        existing.contact = "乙";
        QString editedName;
        QTimer::singleShot(0, this, [&] {
            auto* editor = qobject_cast<PersonEditorDialog*>(QApplication::activeModalWidget());
            QVERIFY(editor);
            editedName = editor->findChild<QLineEdit*>("edtName")->text();
            editor->reject();
        });
        // Saving an entry whose name and contact match an existing person opens that person's
        // editor.
        main.savePerson("收件人", existing);
        QCOMPARE(editedName, QStringLiteral("百世 100%"));
    }
};

QTEST_MAIN(TstAddressBookWindow)
#include "tst_addressbookwindow.moc"
