#include "core/print/DeviceUnits.h"
#include "core/print/FontMap.h"
#include "core/print/PreviewRenderer.h"

#include <QtTest>

using namespace qsn;

namespace {
bool hasInk(const QImage& img, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 100)
                return true;
    return false;
}
} // namespace

class TstPreviewRenderer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { FontMap::install(); }

    void textsLandOnThePictureAtTheirPrintPositions()
    {
        BillPrintData bill;
        bill.paperWidth = 2300;
        bill.paperHeight = 1270;
        bill.printList = {{"ZDSKR", "TEXT"}};
        PrintItemSpec item;
        item.code = "ZDSKR";
        item.x = Length::fromMm(100);
        item.y = Length::fromMm(50);
        item.fontSize = 12;
        bill.items.insert("ZDSKR", item);
        QImage picture(100, 50, QImage::Format_RGB32);
        picture.fill(QColor(255, 230, 230));
        const int dpi = 100;
        const QImage page = PreviewRenderer::render(bill, picture, [](const QString&) { return QString("WWWW"); }, dpi);
        QCOMPARE(page.size(), QSize(tenthMmToDots(2300, dpi), tenthMmToDots(1270, dpi)));
        QCOMPARE(page.pixelColor(5, 5), QColor(255, 230, 230)); // the picture spans the paper
        const int x = tenthMmToDots(1000, dpi);
        const int y = tenthMmToDots(500, dpi);
        // Nothing above or left of the item's corner, ink just right of and below it (after the shift of two
        // average characters of the first font).
        QVERIFY(!hasInk(page, QRect(0, 0, page.width(), y - 1)));
        QVERIFY(!hasInk(page, QRect(0, 0, x, page.height())));
        QVERIFY(hasInk(page, QRect(x, y, 120, 30)));
    }

    void landscapeShowsTheWholeTemplate()
    {
        // Landscape turns the paper in the printer; the preview still shows the template's own width x height, with
        // an item far right of the paper's short side.
        BillPrintData bill;
        bill.paperWidth = 2300;
        bill.paperHeight = 1270;
        bill.landscape = true;
        bill.printList = {{"SKRHANDSET", "TEXT"}};
        PrintItemSpec item;
        item.code = "SKRHANDSET";
        item.x = Length::fromMm(200);
        item.y = Length::fromMm(50);
        item.fontSize = 12;
        bill.items.insert("SKRHANDSET", item);
        const int dpi = 100;
        const QImage page = PreviewRenderer::render(
            bill, QImage(), [](const QString&) { return QString("13912345678"); }, dpi);
        QCOMPARE(page.size(), QSize(tenthMmToDots(2300, dpi), tenthMmToDots(1270, dpi)));
        QVERIFY(hasInk(page, QRect(tenthMmToDots(2000, dpi), tenthMmToDots(500, dpi), 60, 30)));
    }
};

QTEST_MAIN(TstPreviewRenderer)
#include "tst_previewrenderer.moc"
