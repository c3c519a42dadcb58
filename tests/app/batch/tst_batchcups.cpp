// A day's orders end to end: a shop's .xlsx export of 20 orders is imported into the batch list and printed through
// a real CUPS queue as one job. The job must have 20 pages; a direct PDF of the same run must carry the right receiver
// on every page, and the ink of the first page must land where the direct PDF puts it.
// scripts/test starts CUPS with a PDF queue and names it in QSN_TEST_PRINTER; without it the test is skipped.

#include "app/batch/BatchPrintWindow.h"
#include "core/print/FontMap.h"
#include "core/print/PdfSurface.h"
#include "printer/PrinterSurface.h"
#include "core/records/ReceiverListStore.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/PdfText.h"
#include "support/ImportOrders.h"
#include "support/ScriptedPrompter.h"
#include "support/InkImage.h"
#include "support/TestHome.h"
#include "app/waybill/WaybillForm.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"
#include "app/batch/BatchCommands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <xlsxwriter.h>

using namespace qsn;
using namespace qsn::test;

namespace {

constexpr int kOrders = 20;
constexpr int kDpi = 300;

QString receiver(int i)
{
    return QStringLiteral("买家%1号").arg(i, 2, 10, QLatin1Char('0'));
}

void writeOrders(const QString& file)
{
    lxw_workbook* book = workbook_new(file.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "订单");
    const QStringList titles = {"订单编号", "收货人", "联系电话", "收货地址", "宝贝标题", "数量", "买家留言"};
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c].toUtf8().constData(), nullptr);
    for (int i = 1; i <= kOrders; ++i) {
        const lxw_row_t r = lxw_row_t(i);
        worksheet_write_number(sheet, r, 0, 2026121400 + i, nullptr);
        worksheet_write_string(sheet, r, 1, receiver(i).toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, r, 2, 13800138000.0 + i, nullptr);
        worksheet_write_string(sheet, r, 3, QStringLiteral("浙江省杭州市西湖区文三路%1号").arg(i).toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, r, 4, "青花瓷茶杯", nullptr);
        worksheet_write_number(sheet, r, 5, i % 3 + 1, nullptr);
        worksheet_write_string(sheet, r, 6, "请周末送", nullptr);
    }
    workbook_close(book);
}




} // namespace

class TstBatchCups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twentyOrdersImportedAndPrintedAsOneJob()
    {
        const QString queue = qEnvironmentVariable("QSN_TEST_PRINTER");
        if (queue.isEmpty())
            QSKIP("no CUPS test queue (scripts/test starts one)");
        QVERIFY2(PrinterSurface::printerNames().contains(queue), qPrintable("queue missing: " + queue));
        const QDir spool(qEnvironmentVariable("QSN_CUPS_PDF_DIR", QDir::homePath() + "/PDF"));
        FontMap::install();
        TestHome home;
        ScriptedPrompter prompter;
        AppServices mainWindowServices;
        MainWindow mainWindow(mainWindowServices);
        PrintService printing;
        followMainWindow(printing, mainWindow);
        QVERIFY(mainWindow.startUp());
        mainWindow.services().setConfigByname("ShowPrinterDialog", "NO");
        mainWindow.services().setConfigByname("启用默认寄件人", "NO");
        mainWindow.loadOptions();
        QVERIFY(ReceiverListStore().removeAll().ok());

        // The shop's export, bound by the stored title rules as the import dialog binds it.
        const QString orders = home.file("orders.xlsx");
        writeOrders(orders);
        prompter.answer(true); // no duplicate test: go on
        auto imported = importOrders(orders, QStringLiteral("今日订单"), mainWindow.services().config(), prompter);
        QVERIFY2(imported.ok(), qPrintable(imported.error()));
        QCOMPARE(imported.value().imported, kOrders);

        WaybillForm form(&mainWindow, printing);
        printing.setPrinterAvailable([] { return true; });
        form.setFieldText("zdHKR", QStringLiteral("杭州青隼电子商务有限公司"));
        form.setFieldText("zdHKRLXR", QStringLiteral("王小明"));
        BatchPrintWindow* batch = batchWindowOf(form, &mainWindow, printing);
        batch->setProgressHook([](int, int) { return true; });
        batch->loadList(QStringLiteral("今日订单"));
        QCOMPARE(batch->listedCount(), kOrders);
        QCOMPARE(batch->listedRow(0).value("联系人").toString(), receiver(1));
        QCOMPARE(batch->listedRow(0).value("电话").toString(), QStringLiteral("13800138001"));
        QVERIFY(batch->listedRow(0).value("内件说明").toString().contains(QStringLiteral("青花瓷茶杯")));
        const QList<qint64> ids = batch->listedIds();

        // One job through the queue.
        const QStringList before = spool.entryList({"*.pdf"}, QDir::Files);
        printing.setSurfaceFactory([queue] { return std::unique_ptr<PrintSurface>(new PrinterSurface(queue)); });
        const int questions = int(prompter.questions.size());
        const bool sent = batch->printRows(ids, QStringLiteral("端到端"));
        QVERIFY2(sent, qPrintable((prompter.messages + prompter.questions).join(" | ")));
        QCOMPARE(prompter.questions.size(), questions); // nothing overflowed, nothing asked

        // The same run straight into a PDF.
        const QString direct = home.file("direct.pdf");
        printing.setSurfaceFactory([direct] { return std::unique_ptr<PrintSurface>(new PdfSurface(direct)); });
        QVERIFY(batch->printRows(ids, QStringLiteral("端到端直出")));
        QCOMPARE(pdfPageCount(direct), kOrders);
        for (int i = 1; i <= kOrders; ++i) {
            const QString text = pdfPageText(direct, i, {"-layout"});
            QVERIFY2(text.contains(receiver(i)), qPrintable(QString("page %1: %2").arg(i).arg(text)));
            QVERIFY2(text.contains(QStringLiteral("杭州青隼电子商务有限公司")), qPrintable(text));
        }

        QString printed;
        QElapsedTimer t;
        t.start();
        while (printed.isEmpty() && t.elapsed() < 90000) {
            for (const QString& f : spool.entryList({"*.pdf"}, QDir::Files, QDir::Time)) {
                if (!before.contains(f)) {
                    printed = spool.filePath(f);
                    break;
                }
            }
            if (printed.isEmpty())
                QTest::qWait(250);
        }
        QVERIFY2(!printed.isEmpty(), "the queue wrote no PDF within 90 seconds");
        // The back end writes the file while the job runs: wait until it holds every page.
        int pages = -1;
        while (t.elapsed() < 120000 && (pages = pdfPageCount(printed)) != kOrders)
            QTest::qWait(500);
        QCOMPARE(pages, kOrders);

        const QImage a = rasterisePage(printed, home.file("cups"), kDpi);
        const QImage b = rasterisePage(direct, home.file("direct"), kDpi);
        QVERIFY(!a.isNull() && !b.isNull());
        const double tolerancePx = 0.3 / (25.4 / kDpi);
        int compared = 0;
        for (int ty = 0; ty < 4; ++ty) {
            for (int tx = 0; tx < 6; ++tx) {
                const QRect tile(tx * b.width() / 6, ty * b.height() / 4, b.width() / 6, b.height() / 4);
                const QRect ia = inkIn(a, tile), ib = inkIn(b, tile);
                QCOMPARE(ia.isNull(), ib.isNull());
                if (ib.isNull())
                    continue;
                ++compared;
                // Where the ink starts is where the text was placed; its far edges also carry how the two
                // renderers embolden a bold face, which differs by a fraction more.
                QVERIFY2(qAbs(ia.left() - ib.left()) <= tolerancePx && qAbs(ia.top() - ib.top()) <= tolerancePx &&
                             qAbs(ia.right() - ib.right()) <= 2 * tolerancePx &&
                             qAbs(ia.bottom() - ib.bottom()) <= 2 * tolerancePx,
                         qPrintable(QString("tile %1,%2: printed %3,%4-%5,%6 direct %7,%8-%9,%10")
                                        .arg(tx).arg(ty).arg(ia.left()).arg(ia.top()).arg(ia.right())
                                        .arg(ia.bottom()).arg(ib.left()).arg(ib.top()).arg(ib.right())
                                        .arg(ib.bottom())));
            }
        }
        QVERIFY(compared >= 4);
    }
};

QTEST_MAIN(TstBatchCups)
#include "tst_batchcups.moc"
