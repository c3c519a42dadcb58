#include "core/print/PaperLayout.h"

#include <QPageSize>
#include <QSizeF>

namespace qsn {

QPageLayout billPageLayout(int paperWidth, int paperHeight, bool landscape)
{
    const QSizeF drawn(qMax(1, paperWidth) / 10.0, qMax(1, paperHeight) / 10.0);
    const QSizeF media = landscape ? drawn.transposed() : drawn;
    const QPageSize size(media, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

} // namespace qsn
