/*
 * Checks the page that PrinterSurface sets up from a template size in tenths of a millimetre and a
 * landscape flag. The printer writes to a file, so no print service is needed. The first test
 * reads the QPrinter page layout back and compares the media size in points, the orientation and
 * the drawable rectangles. The second prints one positioned text to a PDF and uses pdftotext to
 * find where it landed. FontMap::install runs once, before every test in the class.
 */
#include "core/print/FontMap.h"
#include "printer/PrinterSurface.h"
#include "support/TestHome.h"

#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

// The page a printer job is set up with. No print service is needed: the printer writes to a file.
class TstPrinterSurface : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { FontMap::install(); }

    void pageLayoutOfTheJob_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("media");
        QTest::addColumn<int>("orientation");
        // The media in whole points, as the queue gets it: 230 x 127 mm is 652 x 360 pt.
        QTest::newRow("portrait: the template as it is") << false << QSizeF(652, 360) << int(QPageLayout::Portrait);
        QTest::newRow("landscape: the paper fed the other way round")
            << true << QSizeF(360, 652) << int(QPageLayout::Landscape);
    }
    void pageLayoutOfTheJob()
    {
        QFETCH(bool, landscape);
        QFETCH(QSizeF, media);
        QFETCH(int, orientation);
        PrinterSurface surface;
        // 2300 x 1270 tenths of a millimetre is the 230 x 127 mm template. The data rows expect it
        // in whole points: 230 / 25.4 * 72 ≈ 652 and 127 / 25.4 * 72 = 360.
        surface.configurePage(2300, 1270, landscape);
        const QPageLayout page = surface.printer().pageLayout();
        QCOMPARE(page.pageSize().size(QPageSize::Point), media);
        QCOMPARE(int(page.orientation()), orientation);
        // Whatever the feed, the texts are drawn on the whole 230 x 127 mm template (to a point's rounding).
        for (const QRectF& r : {page.paintRect(QPageLayout::Millimeter), page.fullRect(QPageLayout::Millimeter)}) {
            QCOMPARE(r.topLeft(), QPointF(0, 0));
            QVERIFY2(qAbs(r.width() - 230) < 0.2 && qAbs(r.height() - 127) < 0.2,
                     qPrintable(QString("%1 x %2").arg(r.width()).arg(r.height())));
        }
    }

    void landscapeJobPrintsItemsBeyondTheShortSide()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("poppler-utils is not installed");
        TestHome home;
        const QString out = home.file("job.pdf");
        PrinterSurface surface;
        surface.printer().setOutputFormat(QPrinter::PdfFormat);
        surface.printer().setOutputFileName(out);
        // begin must return true for the job to start. Its arguments are the job title, the
        // template in tenths of a millimetre and landscape on.
        QVERIFY(surface.begin(QStringLiteral("青隼打印-横向"), 2300, 1270, true, 1));
        const int dpi = surface.metrics().dpiX();
        PositionedText t;
        t.item = QStringLiteral("SKRHANDSET");
        t.text = QStringLiteral("13912345678");
        // Positions are in device pixels of the surface: 2000 / 254 inches is 200 mm, times its
        // dpi. That lies past the 127 mm short side, so the text only shows if the landscape job
        // keeps the 230 mm edge across.
        t.x = qRound(2000 / 254.0 * dpi); // 200 mm from the left edge
        t.y = qRound(500 / 254.0 * dpi);
        t.font.pointSize = 10;
        surface.drawTexts({t});
        QVERIFY(surface.end());
        QProcess p;
        p.start("pdftotext", {"-bbox", out, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(html.contains("13912345678"), qPrintable(html));
        // With -bbox, pdftotext writes every word as a word element whose xMin is in PDF points.
        // The capture takes the left edge of the phone number.
        const QRegularExpression word(R"re(<word xMin="([\d.]+)"[^>]*>13912345678</word>)re");
        const auto m = word.match(html);
        QVERIFY(m.hasMatch());
        // In points the expected edge is 2000 / 254 * 72 ≈ 566.9. The 3 pt slack absorbs rounding
        // of the pixel position and the glyph's side bearing.
        QVERIFY2(qAbs(m.captured(1).toDouble() - 2000 / 254.0 * 72) < 3.0, qPrintable(m.captured(1)));
    }
};

QTEST_MAIN(TstPrinterSurface)
#include "tst_printersurface.moc"
