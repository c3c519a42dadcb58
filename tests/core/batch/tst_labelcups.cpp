// A batch of 100 electronic waybills printed through a real CUPS queue, as a label printer of 203 dpi and one of
// 300 dpi would get it: the job's pages rasterised at the printer's resolution, every page's barcode and QR code
// must read back as exactly that page's row, and every bar and space of the barcode must be a whole number of
// modules of whole dots. scripts/test starts CUPS with a PDF queue and names it in QSN_TEST_PRINTER; without it the
// test is skipped.

#include "core/batch/BatchPrinter.h"
#include "core/print/FontMap.h"
#include "core/storage/Database.h"
#include "printer/PrinterSurface.h"
#include "support/PdfText.h"
#include "support/SymbolScan.h"
#include "support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <climits>

using namespace qsn;
using namespace qsn::test;

namespace {

constexpr int kLabels = 100;
const int kLabel = 1460; // 快递单（电子面单100x180）

QString numberOf(int i)
{
    return QStringLiteral("7731%1").arg(20261214000LL + i * 7919, 11, 10, QLatin1Char('0'));
}
QString qrOf(int i)
{
    return QStringLiteral("https://q.example/t/%1").arg(numberOf(i));
}

// The rows of the batch list, one per label.
QList<int> addRows()
{
    QList<int> ids;
    for (int i = 1; i <= kLabels; ++i) {
        auto q =
            runSql(Database::connection(),
                   QStringLiteral("INSERT INTO ReceiverList (联系人, 手机, 地址, 大头笔, 目的站, 内件说明, 快递单号, "
                                  "自定义4) VALUES (:c, :m, :a, '755-A1', '深圳转运中心', '茶杯', :no, :qr)"),
                   {{":c", QStringLiteral("买家%1").arg(i)},
                    {":m", QStringLiteral("139%1").arg(10000000 + i)},
                    {":a", QStringLiteral("广东省深圳市南山区科技园%1号").arg(i)},
                    {":no", numberOf(i)},
                    {":qr", qrOf(i)}});
        if (!q)
            return {};
        ids << q.value().lastInsertId().toInt();
    }
    return ids;
}

// The newest PDF the queue wrote since `before`, once it holds every page; empty after the time-out.
QString waitForJob(const QDir& spool, const QStringList& before, int pages)
{
    QElapsedTimer t;
    t.start();
    QString printed;
    while (printed.isEmpty() && t.elapsed() < 180000) {
        for (const QString& f : spool.entryList({"*.pdf"}, QDir::Files, QDir::Time)) {
            if (!before.contains(f)) {
                printed = spool.filePath(f);
                break;
            }
        }
        if (printed.isEmpty())
            QTest::qWait(250);
    }
    while (!printed.isEmpty() && t.elapsed() < 240000 && pdfPageCount(printed) != pages)
        QTest::qWait(500);
    return pdfPageCount(printed) == pages ? printed : QString();
}

// Rasterises one area (tenths of a millimetre) of every page at dpi; the files are stem-001.png … in page order.
QStringList rasteriseArea(const QString& pdf, const QString& stem, int dpi, QRect tenths)
{
    const auto px = [dpi](int t) { return QString::number(int(t * dpi / 254.0)); };
    QProcess::execute("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", "-x", px(tenths.x()), "-y",
                                   px(tenths.y()), "-W", px(tenths.width()), "-H", px(tenths.height()), pdf, stem});
    QStringList files;
    for (int p = 1; p <= kLabels; ++p)
        files << QStringLiteral("%1-%2.png").arg(stem).arg(p, 3, 10, QLatin1Char('0'));
    return files;
}

// What the scanner reads in each picture, in order, one value per picture (symbols of the one kind enabled).
QStringList scanEach(const QStringList& files, const QString& symbology)
{
    QProcess p;
    p.start(QStringLiteral("zbarimg"),
            QStringList{"--raw", "-q", "-Sdisable", QStringLiteral("-S%1.enable").arg(symbology)} + files);
    p.waitForFinished(240000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TstLabelCups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hundredLabelsScanAtThePrintersResolution_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::newRow("203 dpi") << 203;
        QTest::newRow("300 dpi") << 300;
    }
    void hundredLabelsScanAtThePrintersResolution()
    {
        QFETCH(int, dpi);
        const QString queue = qEnvironmentVariable("QSN_TEST_PRINTER");
        if (queue.isEmpty())
            QSKIP("no CUPS test queue (scripts/test starts one)");
        if (!haveSymbolTools())
            QSKIP("poppler-utils and zbar-tools are needed");
        QVERIFY2(PrinterSurface::printerNames().contains(queue), qPrintable("queue missing: " + queue));
        const QDir spool(qEnvironmentVariable("QSN_CUPS_PDF_DIR", QDir::homePath() + "/PDF"));
        FontMap::install();
        TestHome home;
        QVERIFY(Database::openMain().ok());
        const QList<int> ids = addRows();
        QCOMPARE(ids.size(), kLabels);

        const QStringList before = spool.entryList({"*.pdf"}, QDir::Files);
        {
            PrinterSurface surface(queue);
            surface.setResolution(dpi);
            PrintEngine engine(surface);
            PrintEngine::Setup setup;
            setup.typeId = kLabel;
            setup.typeLabel = QStringLiteral("电子面单100x180");
            QVERIFY(engine.prepare(setup).ok());
            BatchOptions options;
            options.shape = WaybillShape::ofBill(engine.bill());
            options.selectorText = setup.typeLabel;
            const BatchOutcome outcome = BatchPrinter(engine).run(ids, {}, options);
            QVERIFY2(outcome.ok(), qPrintable(outcome.error));
            QVERIFY2(outcome.notes.isEmpty(), qPrintable(outcome.notes.join('\n')));
            QCOMPARE(outcome.pages, kLabels);
        }
        Database::close(Database::mainConnection);
        const QString printed = waitForJob(spool, before, kLabels);
        QVERIFY2(!printed.isEmpty(), "the queue wrote no complete job in time");

        QStringList numbers, codes;
        for (int i = 1; i <= kLabels; ++i) {
            numbers << numberOf(i);
            codes << qrOf(i);
        }
        // The barcode's box (with room round it) and the QR code's box of the sample label.
        const QStringList bars = rasteriseArea(printed, home.file("bars"), dpi, QRect(60, 440, 880, 290));
        const QStringList squares = rasteriseArea(printed, home.file("qr"), dpi, QRect(690, 1205, 280, 280));
        QCOMPARE(scanEach(bars, QStringLiteral("code128")), numbers);
        QCOMPARE(scanEach(squares, QStringLiteral("qrcode")), codes);

        // Whole dots: across the middle of the bars every run, dark or light, is a whole number of modules, and
        // no pixel is grey.
        for (const QString& file : bars) {
            const QImage image = QImage(file).convertToFormat(QImage::Format_Grayscale8);
            QVERIFY2(!image.isNull(), qPrintable(file));
            const RowRuns runs = rowRuns(image, image.height() / 3, 0, image.width());
            QVERIFY2(runs.dark.size() > 20, qPrintable(file));
            int module = INT_MAX;
            for (int r : runs.dark + runs.light)
                module = qMin(module, r);
            QVERIFY2(module >= 2, qPrintable(QStringLiteral("%1: a module of %2 dots").arg(file).arg(module)));
            QCOMPARE(runs.grey, 0);
            for (int r : runs.dark)
                QVERIFY2(r % module == 0,
                         qPrintable(QStringLiteral("%1: a bar of %2 dots, module %3").arg(file).arg(r).arg(module)));
            for (int r : runs.light)
                QVERIFY2(r % module == 0,
                         qPrintable(QStringLiteral("%1: a space of %2 dots, module %3").arg(file).arg(r).arg(module)));
        }
    }
};

QTEST_MAIN(TstLabelCups)
#include "tst_labelcups.moc"
