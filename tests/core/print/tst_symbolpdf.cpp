// A page of barcodes and a QR code written as a PDF, rasterised as a label printer would print it (203 and 300 dpi)
// and read back with a barcode scanner: every symbol gives exactly its value, and at the printer's own resolution
// every bar edge falls between two dots.

#include "core/print/FontMap.h"
#include "core/print/PageLayout.h"
#include "core/print/PdfSurface.h"
#include "support/InkImage.h"
#include "support/ShapeItem.h"
#include "support/SymbolScan.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

struct Written
{
    QString pdf;
    PageResult page;
};

// A 100 x 150 mm label: a Code 128 waybill number across the top, a QR code below it, a Code 39 turned a quarter
// on the right, an EAN-13 at the bottom, a box round it all. Laid out and drawn for a printer of this resolution.
Written writeLabel(const QString& folder, int dpi, const QHash<QString, QString>& values)
{
    BillPrintData bill;
    bill.paperWidth = 1000;
    bill.paperHeight = 1500;
    for (const BillItem& i :
         {shapeItem(QStringLiteral("运单号"), QStringLiteral("BARCODE"), 50, 50, 900, 200),
          shapeItem(QStringLiteral("二维码"), QStringLiteral("QRCODE"), 50, 350, 400, 400, QStringLiteral("ecc=H")),
          shapeItem(QStringLiteral("订单号"), QStringLiteral("BARCODE"), 700, 350, 250, 800,
               QStringLiteral("sym=code39;rot=90")),
          shapeItem(QStringLiteral("商品码"), QStringLiteral("BARCODE"), 50, 1200, 500, 250, QStringLiteral("sym=ean13")),
          shapeItem(QStringLiteral("外框"), QStringLiteral("RECT"), 10, 10, 980, 1480, QStringLiteral("lw=3"))})
        bill.items.insert(i.code.toUpper(), i);
    for (const QString& name : values.keys())
        bill.printList.append({name, QStringLiteral("TEXT")});
    Written w;
    w.pdf = folder + QStringLiteral("/label-%1.pdf").arg(dpi);
    PdfSurface surface(w.pdf, dpi);
    if (!surface.begin(QStringLiteral("条码"), bill.paperWidth, bill.paperHeight, false, 1))
        return {};
    PageLayout layout(surface.metrics());
    w.page = layout.layoutPage(bill, [&](const QString& name) -> std::optional<QString> { return values.value(name); });
    surface.drawPage(w.page);
    if (!surface.end())
        return {};
    return w;
}

} // namespace

class TstSymbolPdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FontMap::install(); }

    void scansBack_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("waybill");
        QTest::addColumn<QString>("qr");
        QTest::newRow("203 dpi") << 203 << "SF1234567890123"
                                 << "SF1234567890123|上海市浦东新区";
        QTest::newRow("300 dpi") << 300 << "YT9876543210"
                                 << "https://example.com/t?n=YT9876543210";
    }
    void scansBack()
    {
        if (!haveSymbolTools())
            QSKIP("pdftoppm or zbarimg is not installed (scripts/deps --test installs them)");
        QFETCH(int, dpi);
        QFETCH(QString, waybill);
        QFETCH(QString, qr);
        QTemporaryDir dir;
        const QHash<QString, QString> values{{QStringLiteral("运单号"), waybill},
                                             {QStringLiteral("二维码"), qr},
                                             {QStringLiteral("订单号"), QStringLiteral("ORDER-42")},
                                             {QStringLiteral("商品码"), QStringLiteral("690123456789")}};
        const Written w = writeLabel(dir.path(), dpi, values);
        QVERIFY(!w.pdf.isEmpty());
        QVERIFY(w.page.failedItems.isEmpty());
        QStringList expected{waybill, qr, QStringLiteral("ORDER-42"), QStringLiteral("6901234567892")};
        expected.sort();
        for (int rasterDpi : {203, 300}) {
            const QImage img = rasterisePage(w.pdf, dir.filePath(QStringLiteral("page-%1").arg(rasterDpi)), rasterDpi);
            QVERIFY(!img.isNull());
            QCOMPARE(scanSymbols(dir.filePath(QStringLiteral("page-%1.png").arg(rasterDpi))), expected);
        }
    }

    // Rasterised at the resolution the page was laid out for, a row across the waybill barcode has no grey pixel,
    // and every bar and gap is a whole number of modules.
    void barsFallOnWholeDots_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::newRow("203 dpi") << 203;
        QTest::newRow("300 dpi") << 300;
    }
    void barsFallOnWholeDots()
    {
        if (!haveSymbolTools())
            QSKIP("pdftoppm or zbarimg is not installed (scripts/deps --test installs them)");
        QFETCH(int, dpi);
        QTemporaryDir dir;
        const Written w = writeLabel(dir.path(), dpi, {{QStringLiteral("运单号"), QStringLiteral("SF1234567890123")}});
        QVERIFY(!w.pdf.isEmpty());
        int module = 0;
        QRect bars;
        for (const PositionedRect& r : w.page.rects) {
            if (r.item == QStringLiteral("运单号")) {
                bars |= QRect(r.x, r.y, r.width, r.height);
                module = module == 0 ? r.width : qMin(module, r.width);
            }
        }
        QVERIFY(module >= 1);
        const QImage img = rasterisePage(w.pdf, dir.filePath(QStringLiteral("page")), dpi);
        QVERIFY(!img.isNull());
        const RowRuns runs = rowRuns(img, bars.center().y(), bars.left() - 5, bars.right() + 6);
        QCOMPARE(runs.grey, 0);
        QVERIFY(!runs.dark.isEmpty());
        QCOMPARE(*std::min_element(runs.dark.cbegin(), runs.dark.cend()), module);
        int total = 0;
        for (const QList<int>& list : {runs.dark, runs.light}) {
            for (int length : list) {
                QCOMPARE(length % module, 0);
                total += length;
            }
        }
        QCOMPARE(total, bars.width());
    }
};

QTEST_MAIN(TstSymbolPdf)
#include "tst_symbolpdf.moc"
