// A shop's day, as a new user goes through it: 40 orders with separate province, city and district columns (an
// autonomous region among them) are imported, printed as one batch into a PDF with the default sender, found in the
// history and exported to CSV; another program writes the history with the sqlite3 shell and the program finds it.

#include "core/address/DestinationCode.h"
#include "app/batch/BatchPrintWindow.h"
#include "core/common/AppRoot.h"
#include "core/common/Clock.h"
#include "core/print/FontMap.h"
#include "core/print/PdfSurface.h"
#include "core/records/HistoryQuery.h"
#include "core/records/ReceiverListStore.h"
#include "app/records/HistoryWindow.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/PdfText.h"
#include "support/ImportOrders.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "app/waybill/WaybillForm.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"
#include "app/batch/BatchCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtTest>

#include <xlsxwriter.h>

using namespace qsn;
using namespace qsn::test;

namespace {

// Order count used throughout: spreadsheet rows 1..kOrders, the PDF pages checked, the expected
// history total and the CSV line count (kOrders + 1 with the header).
constexpr int kOrders = 40;

// One spreadsheet row, with the fields in the same order as the column titles that writeOrders
// writes.
struct Order
{
    QString name, mobile, province, city, district, street, remark;
};

// Builds order i deterministically, so writeOrders and the PDF checks produce the same values
// without reading the file back. Example: i = 7 gives region index 7 % 6 = 1, the name "买家07"
// (number padded to two digits) and the mobile "138" followed by 10000007, i.e. "13810000007".
Order order(int i)
{
    // Six regions, cycled by order number; three have province names ending in 自治区, and one uses
    // the same name for province and city.
    static const QList<QStringList> places = {
        {"浙江省", "杭州市", "西湖区"},         {"内蒙古自治区", "呼和浩特市", "新城区"},
        {"新疆维吾尔自治区", "乌鲁木齐市", "天山区"}, {"北京市", "北京市", "海淀区"},
        {"广东省", "深圳市", "南山区"},         {"广西壮族自治区", "南宁市", "青秀区"},
    };
    const QStringList& p = places.at(i % places.size());
    // Only order 1 gets a remark that begins with '=', the case the CSV export checks further
    // down; every other order shares one plain remark.
    return {QStringLiteral("买家%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("138%1").arg(10000000 + i),
            p[0], p[1], p[2], QStringLiteral("幸福路%1号").arg(i),
            i == 1 ? QStringLiteral("=HYPERLINK(\"http://x\",\"点我\")") : QStringLiteral("周末送")};
}

// Writes the header in row 0 and order i in row i, so a sheet row number equals its order number.
// Returns false when the workbook cannot be created or when closing it fails; libxlsxwriter writes
// the file only on workbook_close.
bool writeOrders(const QString& file)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(file).constData());
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "订单");
    const QStringList titles = {"收货人", "手机", "省", "市", "区", "详细地址", "买家留言"};
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c].toUtf8().constData(), nullptr);
    for (int i = 1; i <= kOrders; ++i) {
        const Order o = order(i);
        const QStringList cells = {o.name, o.mobile, o.province, o.city, o.district, o.street, o.remark};
        for (int c = 0; c < cells.size(); ++c)
            worksheet_write_string(sheet, lxw_row_t(i), lxw_col_t(c), cells[c].toUtf8().constData(), nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}


} // namespace

class TstDaysWork : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Steps run in a fixed order (settings and sender, import, batch print, PDF checks, history
    // count, CSV export, outside insert), and each one relies on the data the step before it left.
    void fortyOrdersFromImportToHistory()
    {
        // Skipped when either command-line tool is missing, since the PDF text check and the
        // outside insert both depend on them.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("sqlite3").isEmpty())
            QSKIP("poppler-utils and sqlite3 are installed by scripts/deps");
        // The fixed clock supplies the same day that the history filter below asks for.
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        Clock::install(&clock);
        FontMap::install();
        TestHome home;
        ScriptedPrompter prompter;
        AppServices mainWindowServices;
        MainWindow mainWindow(mainWindowServices);
        PrintService printing;
        followMainWindow(printing, mainWindow);
        QVERIFY(mainWindow.startUp());
        mainWindow.services().setConfigByname("ShowPrinterDialog", "NO");
        mainWindow.services().setConfigByname("启用默认寄件人", "YES");
        mainWindow.loadOptions();
        // The default sender row: its 全称 is what the form shows in zdHKR, and its address parts
        // make up the sender line checked on every page.
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO ckPersonalInfoTable (全称, 联系人, 手机, 省, 市, 镇区, 地址, 单位类型, 分组) VALUES "
                       "('青隼电商', '王小明', '13800000000', '浙江省', '杭州市', '西湖区', '文一西路969号', '发件单位', "
                       "'默认寄件人')")
                    .ok());

        // The import, bound by the stored title rules.
        const QString orders = home.file("orders.xlsx");
        QVERIFY(writeOrders(orders));
        prompter.answer(true); // no duplicate test: go on
        // Imports into a list named 今日订单, the same name the batch window loads below.
        auto imported = importOrders(orders, QStringLiteral("今日订单"), mainWindow.services().config(), prompter);
        QVERIFY2(imported.ok(), qPrintable(imported.error()));
        QCOMPARE(imported.value().imported, kOrders);

        // One batch into a PDF, with the default sender the form fills in.
        WaybillForm form(&mainWindow, printing);
        QCOMPARE(form.fieldText("zdHKR"), QStringLiteral("青隼电商"));
        // Each surface the factory makes writes to the same batch.pdf, whose page i is then
        // checked against order(i).
        printing.setPrinterAvailable([] { return true; });
        const QString pdf = home.file("batch.pdf");
        printing.setSurfaceFactory([pdf] { return std::unique_ptr<PrintSurface>(new PdfSurface(pdf)); });
        BatchPrintWindow* batch = batchWindowOf(form, &mainWindow, printing);
        batch->setProgressHook([](int, int) { return true; });
        batch->loadList(QStringLiteral("今日订单"));
        QCOMPARE(batch->listedCount(), kOrders);
        // Question count taken before printing; an unchanged count afterwards proves printing
        // asked nothing. On failure the message joins every prompt collected.
        const int asked = int(prompter.questions.size());
        QVERIFY2(batch->printRows(batch->listedIds(), QStringLiteral("今日订单")),
                 qPrintable((prompter.messages + prompter.questions).join(" | ")));
        QCOMPARE(prompter.questions.size(), asked); // nothing overflowed on the sample form

        // The expected code is built with the same province option that the form's checkbox holds.
        const bool withProvince = form.findChild<QCheckBox*>("cfgBigAreaHaveProv")->isChecked();
        for (int i = 1; i <= kOrders; ++i) {
            const Order o = order(i);
            // Page i is expected to hold order i, so the batch must print in import order.
            const QString text = pdfPageWords(pdf, i);
            QVERIFY2(text.contains(o.name), qPrintable(QString("page %1: %2").arg(i).arg(text)));
            // The sender's whole address on every page.
            QVERIFY2(text.contains(QStringLiteral("浙江省杭州市西湖区文一西路969号")), qPrintable(text));
            // The destination code as the single waybill form gives it for the same region.
            form.setFieldText("zdSKRS", o.province);
            form.setFieldText("zdSKRXS", o.city);
            form.setFieldText("edtSJRTown", o.district);
            // Spaces are removed from the expected code before it is searched for in the page
            // text.
            QString code = DestinationCode::code(o.province, o.city, o.district, withProvince);
            QVERIFY2(!code.contains(QStringLiteral("自治区")), qPrintable(code));
            QVERIFY2(text.contains(code.remove(QLatin1Char(' '))), qPrintable(code + " / " + text));
        }

        // The 40 waybills are in the history, found by the day they were printed.
        HistoryFilter day;
        // Equal from and to dates select just the single day the fixed clock gave.
        day.from = day.to = QDate(2026, 12, 14);
        QCOMPARE(HistoryQuery().summary(day).value().listed, qint64(kOrders));

        // Exported to CSV, the formula-looking remark opens as text.
        HistoryWindow history(&mainWindow);
        // The chooser returns a name without an extension; the CSV is then looked for as day.csv.
        history.setExportFileChooser([&](const QString&) { return home.file("day"); });
        // Queued before the click, so it fires inside the export dialog's modal event loop, picks
        // CSV and starts the export; a failed QVERIFY here leaves only the lambda.
        QTimer::singleShot(0, [] {
            QWidget* dlg = QApplication::activeModalWidget();
            QVERIFY(dlg);
            dlg->findChild<QRadioButton*>("rbCsv")->setChecked(true);
            QTest::mouseClick(dlg->findChild<QPushButton*>("btStart"), Qt::LeftButton);
        });
        // The click returns once the modal dialog has closed, so the file is complete when it is
        // read.
        QTest::mouseClick(history.findChild<QPushButton*>("btExport"), Qt::LeftButton);
        QFile csv(home.file("day.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString content = QStringDecoder("GB18030").decode(csv.readAll());
        // The formula-looking remark must appear quoted, with its inner quotes doubled and a
        // leading apostrophe added; the next check makes sure no field starts with the bare
        // formula after a comma.
        QVERIFY2(content.contains(QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"点我\"\")\"")), qPrintable(content.left(400)));
        QVERIFY(!content.contains(QStringLiteral(",=HYPERLINK")));
        // One CRLF per line: the header plus one line per waybill.
        QCOMPARE(content.count(QStringLiteral("\r\n")), kOrders + 1);

        // Another program adds a waybill with the sqlite3 shell; the program's search finds it.
        QProcess shell;
        // The sqlite3 shell writes to the database file from a separate process, outside the
        // program's own connection.
        shell.start(QStandardPaths::findExecutable("sqlite3"),
                    {AppRoot::databaseFile(), "INSERT INTO dataKDDTable (收件联系人, 收件单位, 寄件日期) VALUES "
                                              "('外来的收件人', '外来单位', '2026-12-14 10:00:00');"});
        // Waits up to ten seconds; empty stderr and exit code 0 show that the insert succeeded.
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(shell.readAllStandardError()), QString());
        QCOMPARE(shell.exitCode(), 0);
        HistoryFilter found;
        // Only the start of the receiver's name is given, so the search has to match on part of
        // it.
        found.receiver = QStringLiteral("外来的收");
        auto rows = HistoryQuery().rows(found, {"收件单位"});
        QVERIFY(rows.ok());
        QVERIFY(rows.value().next());
        QCOMPARE(rows.value().value(0).toString(), QStringLiteral("外来单位"));
        // The outside row carries the same day, which raises the day's total to 41.
        QCOMPARE(HistoryQuery().summary(day).value().listed, qint64(kOrders + 1));
        // Removes the installed clock before the local FixedClock goes out of scope.
        Clock::install(nullptr);
    }
};

// QTEST_MAIN builds the application object that the widgets need and runs the test slot.
QTEST_MAIN(TstDaysWork)
#include "tst_dayswork.moc"
