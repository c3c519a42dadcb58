#pragma once

#include <QPageLayout>

namespace qsn {

// The page a bill type prints on, from its paper size in tenths of a millimetre. The texts are always laid out on
// the template's own width x height. A landscape bill type feeds the paper the other way round: the media is the
// template turned (its height across the feed), and the landscape orientation turns the drawing area back to
// width x height, so that the printer turns the page instead of cutting off what lies beyond the media's width.
// The media is the nearest whole number of points (a label of 100 x 180 mm is 283 x 510 pt, as the queue gets it).
// No margins, full-page mode.
QPageLayout billPageLayout(int paperWidth, int paperHeight, bool landscape);

} // namespace qsn
