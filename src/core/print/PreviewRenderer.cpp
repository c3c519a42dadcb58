/*
 * Renders a bill type onto a white RGB image at the given resolution. The template picture is
 * stretched over the whole paper first, then the laid-out page is painted over it by the same
 * renderer the print surfaces use.
 */
#include "core/print/PreviewRenderer.h"

#include "core/print/DeviceUnits.h"
#include "core/print/PrintRenderer.h"

#include <QPainter>

namespace qsn {

QImage PreviewRenderer::render(const BillPrintData& bill, const QImage& templatePicture, const FieldSource& fields,
                               int dpi, QStringList* failedItems)
{
    // The template's own width x height in either orientation: landscape turns the paper in the printer, not the
    // layout.
    const int w = tenthMmToDots(bill.paperWidth, dpi);
    const int h = tenthMmToDots(bill.paperHeight, dpi);
    // qMax keeps a zero or negative paper size from giving a null image; the smallest picture is
    // one dot.
    QImage img(qMax(1, w), qMax(1, h), QImage::Format_RGB32);
    // The image records its resolution in dots per metre, e.g. 300 dpi gives qRound(300 / 0.0254)
    // = 11811.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dotsPerMeter);
    img.setDotsPerMeterY(dotsPerMeter);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!templatePicture.isNull())
        p.drawImage(img.rect(), templatePicture);
    // The metrics come from the image itself, so the widths the layout measures match what this
    // painter draws.
    PaintDeviceMetrics metrics(&img);
    PageLayout layout(metrics);
    const PageResult page = layout.layoutPage(bill, fields);
    PrintRenderer::paintPage(p, page, dpi);
    p.end();
    // The failed items are handed back only when the caller asks for them.
    if (failedItems)
        *failedItems = page.failedItems;
    return img;
}

} // namespace qsn
