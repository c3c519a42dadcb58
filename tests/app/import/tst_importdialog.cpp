/*
 * Drives the spreadsheet import dialog, the address book's import button and the import rule
 * editor through their widgets against the main database, all reading one generated workbook of
 * three order rows. Each test first empties the two receiver tables and queues any prompter
 * answers. A click that opens a modal window does not return until that window closes, so each
 * test arms a polling timer before the click and drives the window from there. Results are read
 * back through widget object names and through SQL over the imported rows.
 */
#include "app/address/MatchResultDialog.h"
#include "app/import/SpreadsheetImportDialog.h"
#include "app/import/ImportRulesDialog.h"
#include "core/sheets/MatchRules.h"
#include "app/records/AddressBookWindow.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <xlsxwriter.h>

using namespace qsn;
using qsn::test::ScriptedPrompter;
using qsn::test::TestHome;

namespace {

// Writes a one-sheet workbook with six header titles and three data rows, returning false if the
// workbook cannot be created or closing it fails. Phones are numbers 13800138000 + r, so the third
// row (r = 2) gets 13800138002, and quantities are r + 1, giving 1, 2 and 3.
bool writeOrders(const QString& path)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    lxw_worksheet* s = workbook_add_worksheet(book, "订单");
    const char* titles[] = {"收货人", "联系电话", "收货地址", "宝贝标题", "数量", "快递公司"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(s, 0, lxw_col_t(c), titles[c], nullptr);
    const char* rows[][4] = {{"张三", "浙江省杭州市西湖区文三路1号", "衬衫", "顺丰"},
                             {"李四", "广东省深圳市南山区科技园2号", "裤子", "圆通"},
                             {"王五", "江苏省南京市鼓楼区中山路3号", "", "中通"}};
    for (int r = 0; r < 3; ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        worksheet_write_string(s, row, 0, rows[r][0], nullptr);
        worksheet_write_number(s, row, 1, 13800138000.0 + r, nullptr);
        worksheet_write_string(s, row, 2, rows[r][1], nullptr);
        // The third row's title is empty, so its cell is never written and the import sees a blank
        // cell there.
        if (*rows[r][2])
            worksheet_write_string(s, row, 3, rows[r][2], nullptr);
        worksheet_write_number(s, row, 4, r + 1, nullptr);
        worksheet_write_string(s, row, 5, rows[r][3], nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// On a query error this returns a one-element list holding the error text, so a failing QCOMPARE
// prints the reason instead of an empty list.
QStringList column(const QString& sql)
{
    auto rows = textColumn(Database::connection(), sql);
    return rows ? rows.value() : QStringList{rows.error()};
}

// Runs fn once a modal window of type T is up (polled, so that other event processing before it does no harm).
template <typename T, typename F> void whenModal(QObject* context, F fn)
{
    // Parented to context, so the timer dies with the test object if the window never appears.
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, fn] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before fn runs, so a fn that spins the event loop cannot trigger a second
            // call; deleteLater is used because this code runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            fn(w);
        }
    });
    timer->start(20);
}

QString comboText(QWidget* w, const char* name)
{
    auto* box = w->findChild<QComboBox*>(name);
    // A missing combo yields "(no name)", which fails the comparison without dereferencing null.
    return box ? box->currentText() : QStringLiteral("(no %1)").arg(name);
}

} // namespace

class TstImportDialog : public QObject
{
    Q_OBJECT
    TestHome m_home;
    // Path of the workbook, written once in initTestCase and read by every test.
    QString m_orders;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Database::openMain().ok());
        m_orders = m_home.file("Temp/订单.xlsx");
        QVERIFY(writeOrders(m_orders));
    }
    void cleanupTestCase() { Database::close(Database::mainConnection); }
    void init()
    {
        // Both tables start empty in each test, so the counts asserted below come only from that
        // test's own inserts and imports.
        QVERIFY(runSql(Database::connection(), "DELETE FROM ReceiverList").ok());
        QVERIFY(runSql(Database::connection(), "DELETE FROM ckPersonalInfoTable").ok());
    }

    // The batch list's import: the file chosen through the file dialog, the binding shown in the combos, the run,
    // the rows in the list with the list's group, and the result check of the destinations found in the addresses.
    void batchImportThroughTheWidgets()
    {
        ScriptedPrompter prompter;
        prompter.answer(true); // no duplicate criteria: allow duplicates
        SpreadsheetImportDialog dialog(ImportTarget::Receivers);
        dialog.setPresetGroup("批次A");
        dialog.setJudgeRepeated(false);
        dialog.show();
        // With no file loaded, Start is disabled, and the Receivers target keeps the address group
        // hidden; the address book test expects it visible.
        QVERIFY(!dialog.findChild<QPushButton*>("btStart")->isEnabled());
        QVERIFY(!dialog.findChild<QWidget*>("grpAddr")->isVisible());

        // Armed before the Browse click, because that click blocks inside the file dialog's own
        // loop.
        whenModal<QFileDialog>(this, [this](QFileDialog* chooser) {
            // The whole path typed into the name box, as a user may: it does not wait for the folder's listing,
            // which a busy machine fills late.
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(m_orders);
            QMetaObject::invokeMethod(chooser, "accept");
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>("btBrowse"), Qt::LeftButton);

        // Bindings come from the header titles: each combo shows "列N:title", with N counted from
        // 1, and the single space marks a combo left unbound.
        QCOMPARE(dialog.findChild<QLineEdit*>("ed_file")->text(), m_orders);
        QCOMPARE(comboText(&dialog, "cboWorkSheets"), QString("订单"));
        QCOMPARE(dialog.findChild<QTableView*>("DBGridExcel")->model()->rowCount(), 3);
        QCOMPARE(comboText(&dialog, "cbContactor"), QString("列1:收货人"));
        QCOMPARE(comboText(&dialog, "cbPhone"), QString("列2:联系电话"));
        QCOMPARE(comboText(&dialog, "cbAddress"), QString("列3:收货地址"));
        QCOMPARE(comboText(&dialog, "cbWPNR"), QString("列4:宝贝标题"));
        QCOMPARE(comboText(&dialog, "cbAmount"), QString("列5:数量"));
        QCOMPARE(comboText(&dialog, "cbName"), QString(" ")); // 快递公司 is not a company name
        QCOMPARE(comboText(&dialog, "cbGroup"), QString("批次A"));
        QVERIFY(dialog.findChild<QPushButton*>("btStart")->isEnabled());

        // A choice by hand: the courier column goes to the remark.
        auto* remark = dialog.findChild<QComboBox*>("cbRemark");
        remark->setCurrentIndex(remark->findText("列6:快递公司"));
        dialog.findChild<QComboBox*>("cbHead")->setEditText("服装");

        // -1 tells a result window that never opened apart from one showing zero rows.
        int checkedRows = -1;
        whenModal<MatchResultDialog>(this, [&checkedRows](MatchResultDialog* check) {
            checkedRows = check->grid()->rowCount();
            check->close();
        });
        // Returns only after the import has run and the result check window has been closed.
        QTest::mouseClick(dialog.findChild<QPushButton*>("btStart"), Qt::LeftButton);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.importedCount(), 3);
        QCOMPARE(checkedRows, 3);
        QVERIFY2(prompter.messages.contains("导入结束，共有 3 条导入成功！\n"),
                 qPrintable(prompter.messages.join('/')));
        // The numeric phone cell is stored without a decimal part, and the cbHead text is put
        // before each title: "服装" plus "衬衫" gives "服装衬衫". The third row, whose title is blank,
        // ends up with an empty description rather than the bare prefix.
        QCOMPARE(
            column("SELECT 联系人 || '|' || 电话 || '|' || 内件说明 || '|' || 件数 || '|' || 备注 || '|' || 批打分组 "
                   "FROM ReceiverList ORDER BY ID"),
            (QStringList{"张三|13800138000|服装衬衫|1|顺丰|批次A", "李四|13800138001|服装裤子|2|圆通|批次A",
                         "王五|13800138002||3|中通|批次A"}));
        // Each of the three imported rows must carry a non-empty 大头笔 value, found from its
        // address.
        QCOMPARE(column("SELECT count(*) FROM ReceiverList WHERE 大头笔 <> ''"), QStringList{"3"});
    }

    // The address book's import button opens the dialog with the duplicate test on, and the list shows the rows.
    void addressBookImportButton()
    {
        // This contact shares name and phone with the first order row, so with the duplicate test
        // on, that row is skipped: 2 imported plus this 1 gives the 3 rows expected at the end.
        QVERIFY(runSql(Database::connection(), "INSERT INTO ckPersonalInfoTable (联系人, 电话, 单位类型) "
                                               "VALUES ('张三', '13800138000', '收件单位')")
                    .ok());
        ScriptedPrompter prompter;
        AddressBookWindow book(nullptr);
        book.show();
        auto* importButton = book.findChild<QPushButton*>("btImprt");
        QVERIFY(importButton->isEnabled());
        bool judged = false;
        // A failing QVERIFY inside the lambda only leaves the lambda, so the checks are carried
        // out through judged and asserted after the click.
        whenModal<SpreadsheetImportDialog>(this, [&](SpreadsheetImportDialog* dialog) {
            QVERIFY(dialog->findChild<QWidget*>("grpAddr")->isVisible());
            judged = dialog->findChild<QCheckBox*>("ckJudgeRepeated")->isChecked() &&
                     dialog->findChild<QCheckBox*>("ckContactor")->isChecked();
            // Loads the workbook directly, skipping the file dialog.
            QVERIFY(dialog->openFile(m_orders));
            QTest::mouseClick(dialog->findChild<QPushButton*>("btStart"), Qt::LeftButton);
        });
        QTest::mouseClick(importButton, Qt::LeftButton);
        QVERIFY(judged);
        QVERIFY2(prompter.messages.contains(
                     "导入结束，共有 2 条导入成功！\n 其中跳过了1 条重复的或无效(单位、联系人、电话都为空)的记录！"),
                 qPrintable(prompter.messages.join('/')));
        QCOMPARE(book.rowCount(), 3);
    }

    // The rule editor stores tidied titles, refuses empty ones, and resets all rules; the import dialog binds by
    // the edited rule at once.
    void ruleEditor()
    {
        // No answers are queued here; the messages are only recorded.
        ScriptedPrompter prompter;
        SpreadsheetImportDialog dialog(ImportTarget::Receivers);
        QVERIFY(dialog.openFile(m_orders));
        QCOMPARE(comboText(&dialog, "cbName"), QString(" "));

        whenModal<ImportRulesDialog>(this, [&](ImportRulesDialog* editor) {
            auto* grid = editor->findChild<QTableView*>("DBGrid1");
            // The grid lists every rule, and row 1 holds 单位全称, whose item name is fixed.
            QCOMPARE(grid->model()->rowCount(), 40);
            editor->setCurrentRow(1);
            QCOMPARE(editor->findChild<QLineEdit*>("dbItemName")->text(), QString("单位全称"));
            QVERIFY(!editor->findChild<QLineEdit*>("dbItemName")->isEnabled());
            auto* columns = editor->findChild<QLineEdit*>("dbColumns");
            // Input made only of quotes, question marks and spaces is refused with a message and
            // left unsaved.
            columns->setText(" ' ? ");
            QTest::mouseClick(editor->findChild<QPushButton*>("btSubmit"), Qt::LeftButton);
            QCOMPARE(prompter.messages.value(0), QString("请输入有效的Excel/csv列名"));
            // Full-width commas split the input, empty parts are dropped, "?" and "'" are removed,
            // "*" is kept and spaces are trimmed: " 全称，，快递公司?,'公司* " becomes "全称,快递公司,公司*".
            columns->setText(" 全称，，快递公司?,'公司* ");
            QTest::mouseClick(editor->findChild<QPushButton*>("btSubmit"), Qt::LeftButton);
            QCOMPARE(grid->model()->index(1, 1).data().toString(), QString("全称,快递公司,公司*"));
            QCOMPARE(editor->currentRow(), 1);
            editor->close();
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>("btMatchConfig"), Qt::LeftButton);
        // The dialog rebinds once the editor closes: 快递公司 now matches the company-name rule, so
        // cbName picks column 6.
        QCOMPARE(comboText(&dialog, "cbName"), QString("列6:快递公司"));

        whenModal<ImportRulesDialog>(this, [](ImportRulesDialog* editor) {
            QTest::mouseClick(editor->findChild<QPushButton*>("btResetAll"), Qt::LeftButton);
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>("btMatchConfig"), Qt::LeftButton);
        QCOMPARE(prompter.messages.last(), QString("重置成功！"));
        // After the reset, the stored rule for 单位全称 equals the default rule in row 1, and the
        // binding returns to unbound.
        QCOMPARE(MatchRules::LoadConstColumnPair(Database::connection(), "单位全称"),
                 MatchRules::defaultRules().at(1).sourceName);
        QCOMPARE(comboText(&dialog, "cbName"), QString(" "));
    }
};

QTEST_MAIN(TstImportDialog)
#include "tst_importdialog.moc"
