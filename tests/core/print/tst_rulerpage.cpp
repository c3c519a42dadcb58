// The ruler page: its crosshairs print at their nominal positions, and a printer's correction moves every mark.

#include "core/print/DeviceUnits.h"
#include "core/print/FontMap.h"
#include "core/print/PdfSurface.h"
#include "core/print/RulerPage.h"
#include "support/PageInk.h"
#include "support/RecordingSurface.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

class TstRulerPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FontMap::install(); }

    void crossesAtTheirPlaceInThePdf_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("crosses");
        // Sizes are in 0.1 mm. Every paper here takes two crosses except the 50 x 40 label, and on
        // each the first cross sits 30 mm from the left edge.
        QTest::newRow("waybill 230 x 127") << 2300 << 1270 << false << 2;
        QTest::newRow("A4") << 2100 << 2970 << false << 2;
        QTest::newRow("landscape 241 x 140") << 2410 << 1400 << true << 2;
        QTest::newRow("label 50 x 40, one cross") << 500 << 400 << false << 1;
    }
    void crossesAtTheirPlaceInThePdf()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, landscape);
        QFETCH(int, crosses);
        const RulerPage page = RulerPage::forPaper(width, height, landscape);
        QCOMPARE(page.crosses().size(), crosses);
        QCOMPARE(page.crosses().first().x, 300);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("ruler.pdf");
        PdfSurface surface(pdf);
        QVERIFY(page.print(surface, "ruler", {}).ok());

        // The image's size in millimetres is pixels times 25.4 / dpi and must match the paper to
        // 0.2 mm: at 600 dpi a 230 mm waybill is about 5433 pixels wide.
        constexpr int dpi = 600;
        const QImage img = rasterisePdf(pdf, dir.filePath("ruler"), dpi);
        QVERIFY(!img.isNull());
        QVERIFY(qAbs(img.width() * 25.4 / dpi - width / 10.0) < 0.2);
        QVERIFY(qAbs(img.height() * 25.4 / dpi - height / 10.0) < 0.2);
        for (const RulerCross& c : page.crosses()) {
            const double x = c.x / 10.0, y = c.y / 10.0;
            // The upper arm crossed by a row, the left arm by a column (the label sits below and to the right).
            const auto cx = inkCentreMm(img, dpi, true, y - 5, x - 3, x + 3);
            const auto cy = inkCentreMm(img, dpi, false, x - 5, y - 3, y + 3);
            QVERIFY2(cx && cy, qPrintable(c.name));
            QVERIFY2(qAbs(*cx - x) <= 0.1, qPrintable(QString("%1 x %2 mm").arg(c.name).arg(*cx)));
            QVERIFY2(qAbs(*cy - y) <= 0.1, qPrintable(QString("%1 y %2 mm").arg(c.name).arg(*cy)));
        }
        // The rulers' numbers are distances from the paper's edge.
        const RulerPage::Label& first = page.labels().first();
        // The first label reads 10 and is placed at x 105, that is 10.5 mm.
        QCOMPARE(first.text, QStringLiteral("10"));
        QCOMPARE(first.x, 105);
    }

    void correctionMovesEveryMark()
    {
        const RulerPage page = RulerPage::forPaper(2300, 1270, false);
        RecordingSurface plain;
        QVERIFY(page.print(plain, "ruler", {}).ok());
        RecordingSurface moved;
        const PrinterCorrection c{-16, 24, 1.01, 0.99};
        QVERIFY(page.print(moved, "ruler", c).ok());
        // The correction leaves the page's shape alone: one begin and one end, the paper still 230
        // x 127 mm, and one recorded line per page line.
        QCOMPARE(moved.calls, (QStringList{"begin", "end"}));
        QCOMPARE(moved.paper, QSize(2300, 1270));
        QCOMPARE(moved.lines.size(), page.lines().size());
        for (int i = 0; i < page.lines().size(); ++i) {
            const RulerPage::Line& l = page.lines()[i];
            // Plain lines are the nominal 0.1 mm positions converted at 600 dpi; corrected ones
            // pass through mapX or mapY first, still in 0.1 mm, and are converted after.
            QCOMPARE(plain.lines[i].x1, tenthMmToDots(l.x1, 600));
            QCOMPARE(moved.lines[i].x1, tenthMmToDots(c.mapX(l.x1), 600));
            QCOMPARE(moved.lines[i].y2, tenthMmToDots(c.mapY(l.y2), 600));
        }
        const auto& texts = moved.pages.first();
        QCOMPARE(texts.size(), page.labels().size());
        // Labels move with the same mapping as the lines.
        QCOMPARE(texts.first().x, tenthMmToDots(c.mapX(page.labels().first().x), 600));
    }
};

QTEST_MAIN(TstRulerPage)
#include "tst_rulerpage.moc"
