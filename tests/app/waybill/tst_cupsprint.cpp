// One waybill through a real CUPS queue by the print button of the waybill form: the ink on the printed page must
// land where the direct PDF rendering of the same waybill puts it, within 0.3 mm, on the bill type's paper size.
// scripts/test starts CUPS with a PDF queue and names it in QSN_TEST_PRINTER; without it the test is skipped.

#include "core/print/FontMap.h"
#include "printer/PrinterSurface.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/InkImage.h"
#include "support/TestHome.h"
#include "app/waybill/WaybillForm.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"

#include <QCheckBox>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// At 300 dpi one pixel is 25.4 / 300 ≈ 0.085 mm, so the 0.3 mm tolerance below is about 3.5 px.
constexpr int kDpi = 300;

// Fills the form by field name with full sender, receiver and goods values, and ticks DEFCHECK0,
// so the compared page carries text in many fields.
void fillWaybill(WaybillForm& form)
{
    const QList<QPair<QString, QString>> v = {
        {"zdPJBH", "KD2026121300017"},
        {"zdHKR", QStringLiteral("杭州青隼电子商务有限公司")},
        {"zdHKRLXR", QStringLiteral("王小明")},
        {"zdhkrDH", "0571-88886666"},
        {"zdHkrDZ", QStringLiteral("浙江省杭州市西湖区文三路90号东部软件园科技大厦5楼")},
        {"zdSKR", QStringLiteral("深圳市海天贸易有限公司")},
        {"zdSKRLXR", QStringLiteral("李丽")},
        {"skrHandset", "13912345678"},
        {"zdSkrDZ", QStringLiteral("广东省深圳市南山区科技园南区高新南七道18号海天大厦1201室")},
        {"zdSJRArea", QStringLiteral("深圳 南山")},
        {"zdWPNR", QStringLiteral("服装 2件")},
        {"edtWeight", "26.5kg"},
        {"edtMoney", "32"},
    };
    for (const auto& [name, text] : v)
        form.setFieldText(name, text);
    form.findChild<QCheckBox*>("DEFCHECK0")->setChecked(true);
}



} // namespace

class TstCupsPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void inkLandsWhereThePdfPutsIt()
    {
        const QString queue = qEnvironmentVariable("QSN_TEST_PRINTER");
        if (queue.isEmpty())
            QSKIP("no CUPS test queue (scripts/test starts one)");
        // The named queue must be visible to the printer surface. Otherwise the test fails here
        // instead of waiting a minute for output.
        QVERIFY2(PrinterSurface::printerNames().contains(queue), qPrintable("queue missing: " + queue));
        // The PDF back end writes into QSN_CUPS_PDF_DIR, or into ~/PDF when that variable is
        // unset.
        const QDir spool(qEnvironmentVariable("QSN_CUPS_PDF_DIR", QDir::homePath() + "/PDF"));
        FontMap::install();
        TestHome home;
        ScriptedPrompter prompter;
        AppServices mainWindowServices;
        MainWindow mainWindow(mainWindowServices);
        PrintService printing;
        // Links the print service to the main window. The options are reloaded after the printer
        // dialog is turned off, so printWaybill prints without asking.
        followMainWindow(printing, mainWindow);
        QVERIFY(mainWindow.startUp());
        mainWindow.services().setConfigByname("ShowPrinterDialog", "NO");
        mainWindow.loadOptions();
        WaybillForm form(&mainWindow, printing);
        // Type 1401 is the bill type whose paper size the page-size check below expects.
        QCOMPARE(form.currentTypeId(), 1401);
        printing.setSurfaceFactory([queue] { return std::unique_ptr<PrintSurface>(new PrinterSurface(queue)); });
        fillWaybill(form);

        // Files already present are remembered, so the printed job is the first PDF not in this
        // list.
        const QStringList before = spool.entryList({"*.pdf"}, QDir::Files);
        QVERIFY(form.findChild<QPushButton*>("printbutton"));
        // Prints to the CUPS queue, then writes the same waybill straight to a PDF file for
        // comparison.
        QVERIFY(form.printWaybill());
        const QString direct = home.file("direct.pdf");
        QVERIFY(form.printToPdf(direct));

        QString printed;
        QElapsedTimer t;
        t.start();
        // Looks for up to 60 s, newest files first, waiting 250 ms between looks.
        while (printed.isEmpty() && t.elapsed() < 60000) {
            for (const QString& f : spool.entryList({"*.pdf"}, QDir::Files, QDir::Time)) {
                if (!before.contains(f)) {
                    printed = spool.filePath(f);
                    break;
                }
            }
            if (printed.isEmpty())
                QTest::qWait(250);
        }
        QVERIFY2(!printed.isEmpty(), "the queue wrote no PDF within a minute");
        QTest::qWait(500); // let the back end finish writing

        const QImage a = rasterisePage(printed, home.file("cups"), kDpi);
        const QImage b = rasterisePage(direct, home.file("direct"), kDpi);
        QVERIFY(!a.isNull() && !b.isNull());
        // The bill type's paper: 230 x 127 mm, not A4 and not turned.
        const double mmPerPx = 25.4 / kDpi;
        // 230 mm at 300 dpi is about 2717 px wide and 127 mm is about 1500 px high. Each side must
        // be within 0.5 mm of those sizes.
        QVERIFY2(qAbs(a.width() * mmPerPx - 230) < 0.5 && qAbs(a.height() * mmPerPx - 127) < 0.5,
                 qPrintable(QString("printed page %1 x %2 px").arg(a.width()).arg(a.height())));

        const double tolerancePx = 0.3 / mmPerPx;
        int compared = 0;
        // The page is cut into 6 by 4 tiles measured on the direct image. With integer division, a
        // 2717 px width gives tiles 452 px wide. In each tile, ink must be present in both images
        // or in neither, and the four edges of the two ink rectangles must agree within the
        // tolerance.
        const int tilesX = 6, tilesY = 4;
        for (int ty = 0; ty < tilesY; ++ty) {
            for (int tx = 0; tx < tilesX; ++tx) {
                const QRect tile(tx * b.width() / tilesX, ty * b.height() / tilesY, b.width() / tilesX, b.height() / tilesY);
                const QRect ia = inkIn(a, tile), ib = inkIn(b, tile);
                QCOMPARE(ia.isNull(), ib.isNull());
                if (ib.isNull())
                    continue;
                ++compared;
                const QString where = QString("tile %1,%2: printed %3,%4-%5,%6 direct %7,%8-%9,%10")
                                          .arg(tx).arg(ty).arg(ia.left()).arg(ia.top()).arg(ia.right()).arg(ia.bottom())
                                          .arg(ib.left()).arg(ib.top()).arg(ib.right()).arg(ib.bottom());
                QVERIFY2(qAbs(ia.left() - ib.left()) <= tolerancePx, qPrintable(where));
                QVERIFY2(qAbs(ia.top() - ib.top()) <= tolerancePx, qPrintable(where));
                QVERIFY2(qAbs(ia.right() - ib.right()) <= tolerancePx, qPrintable(where));
                QVERIFY2(qAbs(ia.bottom() - ib.bottom()) <= tolerancePx, qPrintable(where));
            }
        }
        // At least six tiles must hold ink, so a nearly empty page cannot pass.
        QVERIFY(compared >= 6);
    }
};

QTEST_MAIN(TstCupsPrint)
#include "tst_cupsprint.moc"
