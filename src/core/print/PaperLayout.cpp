#include "core/print/PaperLayout.h"

#include <QPageSize>
#include <QSize>

#include <cmath>

namespace qsn {

QPageLayout billPageLayout(int paperWidth, int paperHeight, bool landscape)
{
    // The media in whole points: a PDF's page box is written in whole points, and a CUPS queue given the size in
    // millimetres (a fraction of a point more) centres the page on it, which moves every bar of a barcode off the
    // printer's dots. Given the same whole points, the queue's media and the page are one size.
    const auto points = [](int tenths) { return qMax(1, int(std::lround(qMax(1, tenths) * 72.0 / 254.0))); };
    const QSize drawn(points(paperWidth), points(paperHeight));
    const QSize media = landscape ? drawn.transposed() : drawn;
    const QPageSize size(media, QString(), QPageSize::ExactMatch);
    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

} // namespace qsn
