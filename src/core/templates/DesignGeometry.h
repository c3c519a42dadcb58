#pragma once

#include "core/templates/DesignerStore.h"

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

namespace qsn {

// Where a dragged box lands: on another item's edge when one is near (with the guide line to show), else on the
// millimetre grid; then kept on the page.
struct SnapResult
{
    QPoint topLeft;
    std::optional<int> guideX; // the vertical guide's x, 0.1 mm
    std::optional<int> guideY;
    bool clamped = false; // the page edge stopped the box
};

struct SnapOptions
{
    int grid = 10;      // 0.1 mm; 0 or less: no grid
    bool edges = true;  // snap to other items' edges
    int tolerance = 15; // 0.1 mm: how near an edge must be to catch the box
};

namespace DesignGeometry {

// An item's box in whole tenths of a millimetre; a side that is not set (or smaller than minSide) counts as minSide.
QRect boxOf(const BillItem& item, int minSide);

// Keeps a box on the page: its left and top edges never below 0, its right and bottom edges never past the page
// (unless the box is larger than the page, when its top-left corner stays at 0).
QPoint clampToPage(const QRect& box, QSize page, bool* clamped = nullptr);

// The place a box dragged to `proposed` snaps to, given the boxes of the other items.
SnapResult snap(const QRect& proposed, const QList<QRect>& others, QSize page, const SnapOptions& options);

// The writes of a batch command over the selected items in selection order. `failed` names the items a shrink
// could not change (their size is not larger than the step).
enum class Batch
{
    AlignLeft,   // every x = the smallest x
    AlignRight,  // every x = the largest x (left edges, as the command has always done)
    AlignTop,
    AlignBottom,
    WidthMax,
    HeightMax,
    WidthMin,
    HeightMin,
    Wider,
    Narrower,
    Taller,
    Shorter,
    SpreadX, // item i at x0 + i × step
    SpreadY,
};
QList<FieldWrite> batch(Batch op, const QList<DesignerItem>& selected, int step, QStringList* failed = nullptr);

// A batch command as the designer runs it: locked items keep their place and size (they still count when the
// others are aligned to the outermost edge), values equal to the stored ones are left out, and every changed item
// stays on the page: a position past an edge stops at it, a size past an edge is cut to fit. A distribution that
// would leave the page is refused as a whole (`refused` set, no writes), because stopping its items at the edge
// would pile them up.
struct BatchOutcome
{
    QList<FieldWrite> writes;
    QStringList changed;  // items with at least one new value, in selection order
    QStringList locked;   // locked items the command would have changed
    QStringList clamped;  // items stopped at the page edge
    QStringList failed;   // items a shrink could not change
    QStringList outside;  // for a refused distribution: the items that would have left the page
    bool refused = false;
};
BatchOutcome batchOnPage(Batch op, const QList<DesignerItem>& selected, int step, const QStringList& lockedCodes,
                         QSize page);

// A box with a typed size kept on the page: the size is cut so that the box ends at the page's edge (never below
// 1); the position is kept. Then the position is clamped as clampToPage does.
QRect fitOnPage(const QRect& box, QSize page, bool* clamped = nullptr);

// Moves by (dx, dy), each item kept on the page.
QList<FieldWrite> nudge(const QList<DesignerItem>& selected, int dx, int dy, QSize page, bool* clamped = nullptr);

} // namespace DesignGeometry

} // namespace qsn
