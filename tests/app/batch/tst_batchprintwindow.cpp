/*
 * Tests of the batch print window, each run against a main window, print service and waybill form
 * that init builds fresh and cleanup destroys. A test adds rows to ReceiverList through
 * ReceiverListStore and takes the form's batch window from batchWindowOf. It then drives the
 * window through named child widgets or its public methods. Checks read the calls and page texts
 * of the recording surface, raw table cells through cell, and the messages and questions of the
 * scripted prompter. Prompter answers are queued before the action that asks and are used in the
 * order they were queued.
 */
#include "app/batch/BatchPrintWindow.h"
#include "app/batch/RepeatPrintDialog.h"
#include "core/common/Clock.h"
#include "core/records/ReceiverListStore.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/RecordingSurface.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "app/waybill/WaybillForm.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"
#include "app/batch/BatchCommands.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QProgressDialog>
#include <QTableWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {


// Reads one column of one ReceiverList row by ID. The column name is pasted into the SQL text
// while the ID is bound as a parameter, and value() is taken unchecked, so a failing query is not
// reported here. A NULL cell comes back as an empty QString, which is what the number tests
// compare against.
QString cell(qint64 id, const QString& column)
{
    return scalar(Database::connection(), QStringLiteral("SELECT %1 FROM ReceiverList WHERE ID = :id").arg(column),
                  {{":id", id}})
        .value()
        .toString();
}

} // namespace

// The collaborators are held in unique_ptr so that init can build them for each test and cleanup
// can destroy them in a set order; the surface and clock are plain members that are reassigned
// instead.
class TstBatchPrintWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<PrintService> m_printing;
    std::unique_ptr<WaybillForm> m_form;
    // Every print in a test goes to a new RecordingSurfaceProxy that writes into this member, so
    // assigning a fresh RecordingSurface clears the recorded calls and pages between two runs.
    RecordingSurface m_surface;
    // A fixed time, installed as the global clock in init, so that print times and generated
    // values are the same on every run.
    FixedClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};

    // Inserts one receiver and returns its new ID; value() is taken unchecked, so a failed insert
    // is not reported here.
    qint64 add(const QHash<QString, QString>& values)
    {
        return ReceiverListStore().insert(values).value();
    }
    // Finds a child by object name and calls qFatal when it is missing, which ends the whole test
    // process and not just the current test, so renaming a widget stops every test that uses it.
    template <typename T>
    T* child(QObject* parent, const char* name)
    {
        auto* w = parent->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    // Replaces the grid selection with whole rows: each index in column 0 is selected with the
    // Rows flag, so the selection covers the full row as the window's selected-ID logic needs.
    void selectRows(BatchPrintWindow& batch, const QList<int>& rows)
    {
        auto* grid = child<QTableView>(&batch, "DBGrid1");
        grid->clearSelection();
        for (int r : rows)
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private Q_SLOTS:
    // Order matters here: the clock comes first, the print service follows the main window and the
    // batch commands are installed before startUp. Options are set after startUp and then applied
    // with loadOptions, so prints use no printer dialog and no default sender. removeAll makes
    // every test start with an empty list.
    void init()
    {
        Clock::install(&m_clock);
        m_home = std::make_unique<TestHome>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_services = std::make_unique<AppServices>();
        m_main = std::make_unique<MainWindow>(*m_services);
        m_printing = std::make_unique<PrintService>();
        followMainWindow(*m_printing, *m_main);
        installBatchCommands(*m_main, *m_printing);
        QVERIFY(m_main->startUp());
        m_main->services().setConfigByname("ShowPrinterDialog", "NO");
        m_main->services().setConfigByname("启用默认寄件人", "NO");
        m_main->loadOptions();
        QVERIFY(ReceiverListStore().removeAll().ok());
        m_surface = RecordingSurface();
        m_form = std::make_unique<WaybillForm>(m_main.get(), *m_printing);
        m_printing->setPrinterAvailable([] { return true; });
        // The factory captures this, so each print opens a new proxy onto the current m_surface,
        // even after a test has replaced it.
        m_printing->setSurfaceFactory([this] { return std::unique_ptr<PrintSurface>(new RecordingSurfaceProxy(m_surface)); });
    }
    void cleanup()
    {
        // The form is built on the main window and the print service, so it is destroyed before
        // them; the clock is uninstalled last, once nothing that reads it is left.
        m_form.reset();
        m_main.reset();
        m_printing.reset();
        m_prompter.reset();
        m_home.reset();
        Clock::install(nullptr);
    }

    // The waybill form's button opens one batch list; groups list their rows and the keyword filters them.
    void listsGroupsAndFilters()
    {
        add({{"全称", "甲公司"}, {"联系人", "张三"}, {"批打分组", "早班"}});
        add({{"全称", "乙公司"}, {"联系人", "李四"}, {"批打分组", "早班"}});
        add({{"全称", "丙公司"}, {"联系人", "王五"}});
        // The form's button opens the batch window, and batchWindowOf then returns that same
        // window.
        child<QPushButton>(m_form.get(), "btMultiPrintS")->click();
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        QVERIFY(batch->isVisible());
        QCOMPARE(batch->listedCount(), 3);
        auto* groups = child<QComboBox>(batch, "cb_ListName");
        QVERIFY(groups->findText("早班") >= 0);
        QVERIFY(groups->findText(kAllPrintGroups) >= 0);
        groups->setCurrentIndex(groups->findText("早班"));
        // setCurrentIndex does not emit activated, so the signal is sent by hand to make the
        // window load the group.
        emit groups->activated(groups->currentIndex());
        QCOMPARE(batch->listedCount(), 2);

        child<QComboBox>(batch, "keyEdit")->setEditText("李四");
        child<QPushButton>(batch, "btQuery")->click();
        QCOMPARE(batch->listedCount(), 1);
        QCOMPARE(batch->listedRow(0).value("全称").toString(), QStringLiteral("乙公司"));
        child<QPushButton>(batch, "btAll")->click();
        QCOMPARE(batch->listedCount(), 3);

        auto* printSelected = child<QPushButton>(batch, "btPrintSelected");
        // With no rows selected the button is disabled; its label then counts the selection, two
        // rows here.
        QVERIFY(!printSelected->isEnabled());
        selectRows(*batch, {0, 2});
        QVERIFY(printSelected->isEnabled());
        QCOMPARE(printSelected->text(), QStringLiteral("批量打印选中的2条"));
        // moveToGroup returns the number of rows it moved, and the new group name shows up in the
        // group combo.
        QCOMPARE(batch->moveToGroup(batch->selectedIds(), "晚班"), 2);
        QVERIFY(groups->findText("晚班") >= 0);
    }

    // Receivers handed over from the address book each get the destination code of their own region.
    void addressBookEntriesGetTheirOwnCodes()
    {
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        const QList<QStringList> entries = {{"甲", "广东省", "广州市", "天河区"}, {"乙", "浙江省", "杭州市", "西湖区"}};
        for (const QStringList& e : entries) {
            child<QLineEdit>(batch, "edtName")->setText(e[0]);
            child<QLineEdit>(batch, "edtProvince")->setText(e[1]);
            child<QLineEdit>(batch, "edtCity")->setText(e[2]);
            child<QLineEdit>(batch, "edtTown")->setText(e[3]);
            // Each click hands the typed name and region to the list as a new row.
            child<QPushButton>(batch, "_btSelectAction")->click();
        }
        // QTRY_COMPARE keeps processing events until its timeout, so the rows may reach the list
        // after queued events have run.
        QTRY_COMPARE(batch->listedCount(), 2);
        QCOMPARE(batch->listedRow(0).value("大头笔").toString(), QStringLiteral("广东省 广州市 天河区"));
        QCOMPARE(batch->listedRow(1).value("大头笔").toString(), QStringLiteral("浙江省 杭州市 西湖区"));
    }

    // 备注 = 内件说明 + 本 for the rows of the group; an empty fill is asked about first.
    void fillsAColumnOfTheGroup()
    {
        const qint64 a = add({{"内件说明", "书"}, {"批打分组", "G"}});
        // A row of another group that already has a remark, to show that the fill touches only the
        // loaded group.
        const qint64 other = add({{"内件说明", "盘"}, {"批打分组", "H"}, {"备注", "留"}});
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        auto* groups = child<QComboBox>(batch, "cb_ListName");
        groups->setEditText("G");
        batch->loadList("G");
        child<QPushButton>(batch, "btFillColumn")->click();
        QVERIFY(child<QWidget>(batch, "panelModify")->isVisibleTo(batch));
        auto* target = child<QComboBox>(batch, "cbField");
        target->setCurrentIndex(target->findText("@备注"));
        child<QComboBox>(batch, "cbField1")->setEditText("@内件说明");
        child<QComboBox>(batch, "cbField3")->setEditText("本");
        // The new value is the field in cbField1 followed by the text in cbField3: 书 plus 本 gives
        // 书本 for row a.
        child<QPushButton>(batch, "btModifyField")->click();
        QCOMPARE(cell(a, "备注"), QStringLiteral("书本"));
        QCOMPARE(cell(other, "备注"), QStringLiteral("留"));
        QVERIFY(m_prompter->anyMessageContains("1条收件人的【备注】修改成功！"));

        child<QPushButton>(batch, "btFillColumn")->click();
        target->setCurrentIndex(target->findText("@备注"));
        child<QCheckBox>(batch, "ckClear")->setChecked(true);
        // No is queued before the click, so emptying the column is refused and the earlier 书本
        // stays.
        m_prompter->answer(false);
        child<QPushButton>(batch, "btModifyField")->click();
        QCOMPARE(m_prompter->questions.last(), QStringLiteral("你确信要置空所有的[备注]列吗？"));
        QCOMPARE(cell(a, "备注"), QStringLiteral("书本"));
    }

    // Numbers from 1000 over three rows while 1001 is taken: Yes skips the second row.
    void numbersSkipATakenOne()
    {
        const qint64 a = add({{"全称", "a"}});
        const qint64 b = add({{"全称", "b"}});
        const qint64 c = add({{"全称", "c"}});
        // The holder row owns 1001 and is not selected, so only a, b and c take numbers.
        add({{"全称", "holder"}, {"快递单号", "1001"}});
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        selectRows(*batch, {0, 1, 2});
        // Inputs are used in order: the first is refused as a bad number, the second starts at
        // 1000. Trace: a gets 1000, b would get 1001, which is taken, so the Yes answer skips b
        // and c gets 1002.
        m_prompter->answerInput(QStringLiteral("12a34")); // letters inside: asked again
        m_prompter->answerInput(QStringLiteral("1000"));
        m_prompter->answer(true);
        batch->fillNumbers(false);
        QVERIFY(m_prompter->anyMessageContains("单号错误"));
        QCOMPARE(m_prompter->questions.last(), QStringLiteral("单号[1001]已经存在，是否继续批填？"));
        QCOMPARE(cell(a, "快递单号"), QStringLiteral("1000"));
        QCOMPARE(cell(b, "快递单号"), QString());
        QCOMPARE(cell(c, "快递单号"), QStringLiteral("1002"));
    }

    // A row typed into the grid reaches the list with its first cell, in the current group.
    void typedRowIsAdded()
    {
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        child<QComboBox>(batch, "cb_ListName")->setEditText("手工");
        // Adds an empty row to the grid under the group typed in the combo.
        child<QPushButton>(batch, "btFromWrite")->click();
        auto* grid = child<QTableView>(batch, "DBGrid1");
        const int row = grid->model()->rowCount() - 1;
        // Writing the first data cell (column 1) is what inserts the record; column 0 then holds
        // the new ID.
        grid->model()->setData(grid->model()->index(row, 1), QStringLiteral("新单位"));
        QCOMPARE(ReceiverListStore().countAll().value(), 1);
        const qint64 id = grid->model()->index(row, 0).data().toLongLong();
        QCOMPARE(cell(id, "全称"), QStringLiteral("新单位"));
        QCOMPARE(cell(id, "批打分组"), QStringLiteral("手工"));
        // Later edits of the same row update the record that the first edit created.
        grid->model()->setData(grid->model()->index(row, 2), QStringLiteral("赵六"));
        QCOMPARE(cell(id, "联系人"), QStringLiteral("赵六"));
    }

    // Deleting the selected row and clearing the list each ask first: No keeps both rows, Yes
    // deletes row 1 (b), and Yes to clearAll empties the table.
    void deletesAskFirst()
    {
        add({{"全称", "a"}});
        add({{"全称", "b"}});
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        selectRows(*batch, {1});
        m_prompter->answer(false);
        batch->deleteSelected();
        QCOMPARE(ReceiverListStore().countAll().value(), 2);
        m_prompter->answer(true);
        batch->deleteSelected();
        QCOMPARE(batch->listedCount(), 1);
        QCOMPARE(batch->listedRow(0).value("全称").toString(), QStringLiteral("a"));
        m_prompter->answer(true);
        batch->clearAll();
        QCOMPARE(ReceiverListStore().countAll().value(), 0);
    }

    // Five listed rows print as five pages of one document, the sender from the form on each; the form then holds
    // the last receiver.
    void printsListedRowsAsOneDocument()
    {
        for (int i = 1; i <= 5; ++i)
            add({{"全称", QStringLiteral("收件单位%1").arg(i)}, {"电话", QStringLiteral("010-%1").arg(i)},
                 {"备注", QStringLiteral("列表备注%1").arg(i)}});
        m_form->setFieldText("zdHKR", QStringLiteral("青隼寄件部"));
        m_form->setFieldText("zdBz", QStringLiteral("表单备注"));
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        batch->setProgressHook([](int, int) { return true; });
        child<QPushButton>(batch, "btStartPrintAll")->click();
        // One document for five rows: begin, a newPage only between pages (four), then end.
        QCOMPARE(m_surface.calls, (QStringList{"begin", "newPage", "newPage", "newPage", "newPage", "end"}));
        for (int page = 0; page < 5; ++page) {
            QCOMPARE(m_surface.textOf("ZDSKR", page), QStringLiteral("收件单位%1").arg(page + 1));
            QCOMPARE(m_surface.textOf("ZDHKR", page), QStringLiteral("青隼寄件部"));
            QCOMPARE(m_surface.textOf("ZDBZ", page), QStringLiteral("列表备注%1").arg(page + 1));
        }
        // The waybill form is as the user left it: the batch never fills it.
        QCOMPARE(m_form->fieldText("zdSKR"), QString());
        QCOMPARE(m_form->fieldText("zdBz"), QStringLiteral("表单备注"));
        // After a full run there are no unprinted rows, so continuing is disabled.
        QVERIFY(!child<QPushButton>(batch, "btContinuePrint")->isEnabled());

        // Hidden columns: the telephone is left off, the remark keeps what the form holds.
        auto* grid = child<QTableView>(batch, "DBGrid1");
        // Columns are hidden by their header text, so the test does not rely on column positions.
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString name = grid->model()->headerData(c, Qt::Horizontal).toString();
            if (name == "电话" || name == "备注")
                grid->setColumnHidden(c, true);
        }
        m_form->setFieldText("zdBz", QStringLiteral("表单备注"));
        m_surface = RecordingSurface();
        selectRows(*batch, {1});
        child<QPushButton>(batch, "btPrintSelected")->click();
        // A single row prints as begin and end, with no newPage.
        QCOMPARE(m_surface.calls, (QStringList{"begin", "end"}));
        QCOMPARE(m_surface.textOf("ZDSKR"), QStringLiteral("收件单位2"));
        QCOMPARE(m_surface.textOf("ZDSKRDH"), QString());
        QCOMPARE(m_surface.textOf("ZDBZ"), QStringLiteral("表单备注"));
    }

    // A cancel ends the document with the pages sent; the rest prints from 从未打印处继续, also after a jam.
    void cancelThenContinueFromTheFirstRowNotPrinted()
    {
        for (int i = 1; i <= 5; ++i)
            add({{"全称", QStringLiteral("单位%1").arg(i)}});
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        // The hook returns false once two pages are done, which ends the document after the second
        // page.
        batch->setProgressHook([](int done, int) { return done < 2; });
        child<QPushButton>(batch, "btStartPrintAll")->click();
        QCOMPARE(m_surface.calls, (QStringList{"begin", "newPage", "end"}));
        QVERIFY(m_prompter->anyMessageContains("已打印 2 张后取消"));
        auto* again = child<QPushButton>(batch, "btContinuePrint");
        QVERIFY(again->isEnabled());
        // The label counts the rows still unprinted: five minus two gives three.
        QCOMPARE(again->text(), QStringLiteral("从未打印处继续(3条)"));

        m_surface = RecordingSurface();
        batch->setProgressHook([](int, int) { return true; });
        again->click();
        QCOMPARE(m_surface.calls, (QStringList{"begin", "newPage", "newPage", "end"}));
        QCOMPARE(m_surface.textOf("ZDSKR", 0), QStringLiteral("单位3"));
        QCOMPARE(m_surface.textOf("ZDSKR", 2), QStringLiteral("单位5"));
        QVERIFY(!again->isEnabled());

        // The paper jammed at the fourth: it and the fifth print again.
        selectRows(*batch, {3});
        // Marks the selected row (单位4) and every row after it as not printed, so two rows are left
        // to print.
        batch->markNotPrintedFromSelected();
        QCOMPARE(again->text(), QStringLiteral("从未打印处继续(2条)"));
        m_surface = RecordingSurface();
        again->click();
        QCOMPARE(m_surface.textOf("ZDSKR", 0), QStringLiteral("单位4"));
        QCOMPARE(m_surface.textOf("ZDSKR", 1), QStringLiteral("单位5"));
    }

    // A row deleted after it was listed is reported and never printed as a blank waybill.
    void vanishedRowIsSkippedAndReported()
    {
        const qint64 a = add({{"全称", "在"}});
        const qint64 b = add({{"全称", "走"}});
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        batch->setProgressHook([](int, int) { return true; });
        // The row is removed from the store after the window has listed it, so the window still
        // holds its ID.
        QVERIFY(ReceiverListStore().remove({b}).ok());
        // The run still succeeds, with a single page for the row that is left.
        QVERIFY(batch->printRows({a, b}, "test"));
        QCOMPARE(m_surface.calls, (QStringList{"begin", "end"}));
        QCOMPARE(m_surface.textOf("ZDSKR"), QStringLiteral("在"));
        QVERIFY(m_prompter->anyMessageContains(QStringLiteral("找不到记录，编号=%1").arg(b)));
    }

    // Text wider than its box is listed before printing; No prints nothing and selects the row to fix.
    void overflowIsShownBeforePrinting()
    {
        add({{"全称", "短"}, {"地址", "短地址"}});
        add({{"全称", "长"},
             {"地址", QStringLiteral("广东省深圳市南山区科技园南区高新南七道十八号海天大厦一千二百零一室转前台收发室再转三楼"
                                     "仓库东侧第二个门进去左手边第三张桌子交给张三李四王五赵六钱七孙八周九吴十郑十一冯十二陈十三")}});
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        batch->setProgressHook([](int, int) { return true; });
        // No is queued for the overflow question, so the run is dropped before any surface call.
        m_prompter->answer(false);
        child<QPushButton>(batch, "btStartPrintAll")->click();
        QVERIFY(m_surface.calls.isEmpty());
        QVERIFY2(m_prompter->questions.last().contains("有 1 条收件人的内容超出"), qPrintable(m_prompter->questions.last()));
        // Only the one overflowing row is selected: the second listed row, 长.
        QCOMPARE(batch->selectedIds().size(), 1);
        QCOMPARE(batch->listedRow(1).value("全称").toString(), QStringLiteral("长"));
        QCOMPARE(batch->selectedIds().first(), batch->listedRow(1).value("ID").toLongLong());
    }

    // The printer dialog of a run opens in front of the batch window, as its child, and the progress only once the
    // printer is chosen.
    void printerDialogOpensInFrontOfTheBatchWindow()
    {
        add({{"全称", "甲"}});
        // The printer dialog is turned on for this test only; init turns it off again for the next
        // one.
        m_main->services().setConfigByname("ShowPrinterDialog", "YES");
        m_main->loadOptions();
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        batch->show();
        QWidget* parent = nullptr;
        bool progressFirst = true;
        // Replaces the printer dialog, noting the parent it gets and whether the progress dialog
        // already exists at that moment, then accepts.
        m_printing->setPrinterDialog([&](PrintSurface&, const BillPrintData&, QWidget* p) {
            parent = p;
            progressFirst = batch->findChild<QProgressDialog*>("batchProgress") != nullptr;
            return true;
        });
        child<QPushButton>(batch, "btStartPrintAll")->click();
        QCOMPARE(parent, static_cast<QWidget*>(batch));
        // The progress dialog must appear only after the printer is chosen, so it was absent when
        // the dialog opened.
        QVERIFY(!progressFirst);
        QCOMPARE(m_surface.calls, (QStringList{"begin", "end"}));
    }

    // Printed rows go to the history unless the user says otherwise, and the choice is kept for next time.
    void savingToTheHistoryIsOnAndRemembered()
    {
        add({{"全称", "史上单位"}});
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        auto* save = child<QCheckBox>(batch, "ckSaveToHistory");
        QVERIFY(save->isChecked());
        batch->setProgressHook([](int, int) { return true; });
        child<QPushButton>(batch, "btStartPrintAll")->click();
        // One history row in dataKDDTable for the printed receiver, and the list row gets a print
        // time.
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM dataKDDTable WHERE 收件单位 = '史上单位'").value().toInt(), 1);
        QVERIFY(!batch->listedRow(0).value("打印时间").toString().isEmpty());

        // The click lands near the left edge, on the box itself, so it toggles the check as a user
        // would.
        QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(4, save->height() / 2));
        QVERIFY(!save->isChecked());
        // A window built directly, not through batchWindowOf, reads the saved choice and starts
        // unchecked.
        BatchPrintWindow again(m_form.get(), m_main.get(), *m_printing);
        QVERIFY(!child<QCheckBox>(&again, "ckSaveToHistory")->isChecked());
    }

    // Answering No to the overflow list selects every row to fix, at once, however many.
    void overflowSelectionMarksEveryFlaggedRow()
    {
        const QString longAddress = QStringLiteral("广东省深圳市南山区科技园南区高新南七道十八号海天大厦一千二百零一室转前台收发室再转三楼"
                                                   "仓库东侧第二个门进去左手边第三张桌子交给张三李四王五赵六钱七孙八周九吴十郑十一冯十二陈十三");
        QSet<qint64> flagged;
        // Every third row (i = 0, 3, …, 597) has the long address, so 200 of the 600 rows are
        // flagged.
        for (int i = 0; i < 600; ++i) {
            const qint64 id = add({{"全称", QStringLiteral("单位%1").arg(i)}, {"地址", i % 3 == 0 ? longAddress : "短地址"}});
            if (i % 3 == 0)
                flagged.insert(id);
        }
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        batch->setProgressHook([](int, int) { return true; });
        m_prompter->answer(false);
        child<QPushButton>(batch, "btStartPrintAll")->click();
        QVERIFY(m_surface.calls.isEmpty());
        const QList<qint64> selected = batch->selectedIds();
        // Compared as sets, because the order of the selected IDs is not what is being checked.
        QCOMPARE(QSet<qint64>(selected.begin(), selected.end()), flagged);
    }

    // Many contacts pasted at once become one row each, after the user has checked them.
    void pastedContactsBecomeRowsAfterReview()
    {
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        batch->show();
        // The window must be active for the Ctrl+V key press to reach the grid.
        QApplication::setActiveWindow(batch);
        QVERIFY(QTest::qWaitForWindowActive(batch));
        QGuiApplication::clipboard()->setText(QStringLiteral("张伟 13812345678 浙江省杭州市西湖区文一西路969号\n"
                                                             "李娜 13987654321 广东省深圳市南山区科技园1号\n"
                                                             "王强 13700001111 江苏省南京市鼓楼区中山路1号\n"));
        int shown = -1;
        // The paste opens a modal review dialog whose event loop blocks keyClick; this zero timer
        // runs inside that loop and works the dialog before it closes.
        QTimer::singleShot(0, this, [&] {
            auto* review = QApplication::activeModalWidget();
            QVERIFY(review && review->objectName() == QStringLiteral("ContactReviewDialog"));
            auto* table = review->findChild<QTableWidget*>("gridContacts");
            shown = table->rowCount();
            // Row 1 (李娜) is left out, so two of the three pasted contacts become rows.
            table->item(1, 0)->setCheckState(Qt::Unchecked); // not this one
            // Column 7 of row 2 is edited, and the saved row for 王强 carries the corrected address.
            table->item(2, 7)->setText(QStringLiteral("中山路1号3楼")); // a correction
            review->findChild<QPushButton*>("btSave")->click();
        });
        auto* grid = child<QTableView>(batch, "DBGrid1");
        grid->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(shown, 3);
        QCOMPARE(batch->listedCount(), 2);
        QCOMPARE(batch->listedRow(0).value("联系人").toString(), QStringLiteral("张伟"));
        QCOMPARE(batch->listedRow(0).value("手机").toString(), QStringLiteral("13812345678"));
        QCOMPARE(batch->listedRow(0).value("省").toString(), QStringLiteral("浙江省"));
        QCOMPARE(batch->listedRow(1).value("联系人").toString(), QStringLiteral("王强"));
        QCOMPARE(batch->listedRow(1).value("地址").toString(), QStringLiteral("中山路1号3楼"));
    }

    // A number range entered in the window gives the rows without a number the next numbers as they print; a row
    // with its own number (imported) keeps it, and the same range cannot be entered twice.
    void rowsWithoutNumbersTakeThemFromANewRange()
    {
        add({{"全称", QStringLiteral("甲")}});
        add({{"全称", QStringLiteral("乙")}, {"快递单号", "SF9"}});
        add({{"全称", QStringLiteral("丙")}});
        BatchPrintWindow* batch = batchWindowOf(*m_form, m_main.get(), *m_printing);
        batch->show();
        QApplication::setActiveWindow(batch);
        QVERIFY(QTest::qWaitForWindowActive(batch));
        auto* useRange = child<QCheckBox>(batch, "ckNumberRange");
        QVERIFY(!useRange->isChecked());

        // Types a range into the dialog the button opens and presses OK; notes whether the dialog was still open
        // after OK (a refused range), closing it then.
        bool stayedOpen = false;
        QString opened;
        // Schedules the dialog work on a zero timer and then clicks the button, because the dialog
        // runs modally and blocks the click until it closes.
        const auto enterRange = [&] {
            stayedOpen = false;
            opened.clear();
            QTimer::singleShot(0, this, [&] {
                auto* dialog = QApplication::activeModalWidget();
                if (!dialog)
                    return;
                opened = dialog->objectName();
                QApplication::setActiveWindow(dialog);
                dialog->findChild<QLineEdit*>("edtFirstNumber")->setFocus();
                QTest::keyClicks(QApplication::focusWidget(), "7700100");
                auto* count = dialog->findChild<QSpinBox*>("spnNumberCount");
                count->setFocus();
                // Selecting all first makes the typed 50 replace the spin box's value instead of
                // being added to it.
                count->selectAll();
                QTest::keyClicks(QApplication::focusWidget(), "50");
                dialog->findChild<QComboBox*>("cbCheckDigit")->setFocus();
                for (int i = 0; i < 3; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // 模11
                auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                // A dialog still visible after OK means the range was refused; Cancel then closes
                // it so the click can return.
                stayedOpen = dialog->isVisible();
                if (stayedOpen)
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            });
            QTest::mouseClick(child<QPushButton>(batch, "btNewNumberRange"), Qt::LeftButton);
        };
        enterRange();
        QCOMPARE(opened, QStringLiteral("NumberRangeDialog"));
        QVERIFY2(!stayedOpen, qPrintable(m_prompter->messages.join('|')));
        QVERIFY(useRange->isChecked());
        auto* ranges = child<QComboBox>(batch, "cbNumberRange");
        QCOMPARE(ranges->count(), 1);
        QVERIFY2(ranges->currentText().contains("77001009"), qPrintable(ranges->currentText()));
        // The same range typed again overlaps the first one, so it is refused and only one range
        // stays listed.
        enterRange();
        QVERIFY(stayedOpen);
        QVERIFY(m_prompter->anyMessageContains(QStringLiteral("重叠")));
        QCOMPARE(ranges->count(), 1);

        QTest::mouseClick(child<QPushButton>(batch, "btStartPrintAll"), Qt::LeftButton);
        // Three pages: 甲 and 丙 take the next numbers of the range, while 乙 keeps its own SF9.
        QCOMPARE(m_surface.pages.size(), 3);
        // 7700100: 7x8 + 7x6 + 1x3 = 101 = 11x9 + 2, check 9; 7700101: 110 = 11x10, check 5
        QCOMPARE(m_surface.textOf("ZDPJBH", 0), QStringLiteral("77001009"));
        QCOMPARE(m_surface.textOf("ZDPJBH", 1), QStringLiteral("SF9"));
        QCOMPARE(m_surface.textOf("ZDPJBH", 2), QStringLiteral("77001015"));
        QCOMPARE(batch->listedRow(2).value("快递单号").toString(), QStringLiteral("77001015"));
        // Two of the fifty numbers were used, so 48 remain.
        QVERIFY2(ranges->currentText().contains(QStringLiteral("剩余 48/50")), qPrintable(ranges->currentText()));
    }

    // The repeat dialog prints the waybill three times in one document; zero copies only asks for a count.
    void repeatPrintsOneDocument()
    {
        m_form->setFieldText("zdSKR", QStringLiteral("重复单位"));
        RepeatPrintDialog dialog(m_form.get(), *m_printing);
        auto* count = child<QSpinBox>(&dialog, "edtCount");
        // Zero copies must only show a message and leave the surface untouched.
        count->setValue(0);
        QVERIFY(!dialog.btStartPrintClick());
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("请输入要打印快递单份数！"));
        QVERIFY(m_surface.calls.isEmpty());
        count->setValue(3);
        QVERIFY(dialog.btStartPrintClick());
        // Three copies print as one document: begin, two newPage calls between the pages, then
        // end.
        QCOMPARE(m_surface.calls, (QStringList{"begin", "newPage", "newPage", "end"}));
        for (int page = 0; page < 3; ++page)
            QCOMPARE(m_surface.textOf("ZDSKR", page), QStringLiteral("重复单位"));
    }
};

QTEST_MAIN(TstBatchPrintWindow)
#include "tst_batchprintwindow.moc"
