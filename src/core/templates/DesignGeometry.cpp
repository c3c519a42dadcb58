/*
 * Pure geometry for the template designer, in the integer units roundedTenths gives. boxOf turns
 * an item into a rectangle and clampToPage keeps a box on the page. snap places a dragged box
 * against other boxes' edges or a grid. batch proposes field writes for align, size and spread
 * commands; batchOnPage applies them to copies of the items, clamps them, sets locked items aside
 * and refuses a spread that leaves the page. nudge moves items by a step. Nothing here is stored;
 * results are FieldWrite lists for the caller.
 */
#include "core/templates/DesignGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace qsn::DesignGeometry {

QRect boxOf(const BillItem& item, int minSide)
{
    // minSide keeps a zero or negative size from making an empty rectangle: with minSide 1, a
    // width of 0 becomes 1.
    return QRect(item.x.roundedTenths(), item.y.roundedTenths(), qMax(minSide, item.w.roundedTenths()),
                 qMax(minSide, item.h.roundedTenths()));
}

QPoint clampToPage(const QRect& box, QSize page, bool* clamped)
{
    // A box wider than the page gets maxX 0 and is pinned to the left edge. Example: page 1000
    // wide, box 200 wide at x 900 gives maxX 800, so x becomes 800.
    const int maxX = qMax(0, page.width() - box.width());
    const int maxY = qMax(0, page.height() - box.height());
    const QPoint p(std::clamp(box.x(), 0, maxX), std::clamp(box.y(), 0, maxY));
    // clamped reports only a moved top-left, because the size never changes here.
    if (clamped)
        *clamped = p != box.topLeft();
    return p;
}

namespace {

// The best shift that brings one of the moving edges onto one of the fixed edges, within the tolerance.
std::optional<std::pair<int, int>> nearestEdge(const QList<int>& moving, const QList<int>& fixed, int tolerance)
{
    std::optional<std::pair<int, int>> best; // shift, guide
    for (int m : moving) {
        for (int f : fixed) {
            const int d = f - m;
            // On a tie the first pair found is kept, so the left or top edge wins. Example: moving
            // {95, 145}, fixed {100}, tolerance 8 gives shift 5 and guide 100.
            if (std::abs(d) <= tolerance && (!best || std::abs(d) < std::abs(best->first)))
                best = std::make_pair(d, f);
        }
    }
    return best;
}

int toGrid(int v, int grid)
{
    if (grid <= 0)
        return v;
    // down is the multiple of grid at or below v, negatives included: v = -3 with grid 10 gives
    // -10.
    const int down = v >= 0 ? v / grid * grid : -((-v + grid - 1) / grid * grid);
    // v rounds to the nearer multiple, and a half goes up. Example: v = 15 gives 20, v = 14 gives
    // 10, v = -3 gives 0.
    return v - down >= grid - (v - down) ? down + grid : down;
}

} // namespace

SnapResult snap(const QRect& proposed, const QList<QRect>& others, QSize page, const SnapOptions& options)
{
    SnapResult r;
    int x = proposed.x();
    int y = proposed.y();
    const int w = proposed.width();
    const int h = proposed.height();
    bool snappedX = false, snappedY = false;
    if (options.edges) {
        // Each other box offers both of its edges on each axis. Both edges of the moving box try,
        // so a right edge can meet another box's left edge.
        QList<int> fx, fy;
        for (const QRect& o : others) {
            fx << o.x() << o.x() + o.width();
            fy << o.y() << o.y() + o.height();
        }
        if (auto e = nearestEdge({x, x + w}, fx, options.tolerance)) {
            x += e->first;
            r.guideX = e->second;
            snappedX = true;
        }
        if (auto e = nearestEdge({y, y + h}, fy, options.tolerance)) {
            y += e->first;
            r.guideY = e->second;
            snappedY = true;
        }
    }
    // The grid applies only on an axis that did not snap, so the grid never moves an edge snap off
    // its guide.
    if (!snappedX)
        x = toGrid(x, options.grid);
    if (!snappedY)
        y = toGrid(y, options.grid);
    r.topLeft = clampToPage(QRect(x, y, w, h), page, &r.clamped);
    // When clamping moved an axis, the box no longer lies on that guide, so the guide is dropped.
    if (r.topLeft.x() != x)
        r.guideX.reset();
    if (r.topLeft.y() != y)
        r.guideY.reset();
    return r;
}

QList<FieldWrite> batch(Batch op, const QList<DesignerItem>& selected, int step, QStringList* failed)
{
    QList<FieldWrite> out;
    if (selected.isEmpty())
        return out;
    auto setAll = [&](DesignerField f, int v) {
        for (const DesignerItem& it : selected)
            out << FieldWrite{it.code, f, v};
    };
    auto extreme = [&](auto get, bool max) {
        int v = get(selected.first());
        for (const DesignerItem& it : selected)
            v = max ? qMax(v, get(it)) : qMin(v, get(it));
        return v;
    };
    const auto gx = [](const DesignerItem& i) { return i.x.roundedTenths(); };
    const auto gy = [](const DesignerItem& i) { return i.y.roundedTenths(); };
    const auto gw = [](const DesignerItem& i) { return i.w.roundedTenths(); };
    const auto gh = [](const DesignerItem& i) { return i.h.roundedTenths(); };
    // A maximum or minimum of zero or below is replaced by a fixed size: 120 or 35 for width, 40
    // for height.
    auto orDefault = [](int v, int d) { return v > 0 ? v : d; };
    switch (op) {
    case Batch::AlignLeft: setAll(DesignerField::X, extreme(gx, false)); break;
    case Batch::AlignRight: setAll(DesignerField::X, extreme(gx, true)); break;
    case Batch::AlignTop: setAll(DesignerField::Y, extreme(gy, false)); break;
    case Batch::AlignBottom: setAll(DesignerField::Y, extreme(gy, true)); break;
    case Batch::WidthMax: setAll(DesignerField::W, orDefault(extreme(gw, true), 120)); break;
    case Batch::HeightMax: setAll(DesignerField::H, orDefault(extreme(gh, true), 40)); break;
    case Batch::WidthMin: setAll(DesignerField::W, orDefault(extreme(gw, false), 35)); break;
    case Batch::HeightMin: setAll(DesignerField::H, orDefault(extreme(gh, false), 40)); break;
    case Batch::Wider:
    case Batch::Taller:
        for (const DesignerItem& it : selected)
            out << (op == Batch::Wider ? FieldWrite{it.code, DesignerField::W, it.w.roundedTenths() + step}
                                       : FieldWrite{it.code, DesignerField::H, it.h.roundedTenths() + step});
        break;
    case Batch::Narrower:
    case Batch::Shorter:
        for (const DesignerItem& it : selected) {
            const int v = (op == Batch::Narrower ? it.w : it.h).roundedTenths();
            // A size that would reach zero or below is not written, and the code goes to failed
            // when it is given. Example: width 30 with step 30 fails; width 31 becomes 1.
            if (v > step)
                out << FieldWrite{it.code, op == Batch::Narrower ? DesignerField::W : DesignerField::H, v - step};
            else if (failed)
                *failed << it.code;
        }
        break;
    case Batch::SpreadX:
    case Batch::SpreadY:
        if (selected.size() < 2)
            break;
        // The first item stays where it is, and item i is placed i steps from it in selection
        // order; a single item produces nothing.
        for (qsizetype i = 1; i < selected.size(); ++i) {
            const DesignerItem& first = selected.first();
            out << (op == Batch::SpreadX ? FieldWrite{selected[i].code, DesignerField::X, first.x.roundedTenths() + int(i) * step}
                                         : FieldWrite{selected[i].code, DesignerField::Y, first.y.roundedTenths() + int(i) * step});
        }
        break;
    }
    return out;
}

QRect fitOnPage(const QRect& box, QSize page, bool* clamped)
{
    QRect r = box;
    // The top-left is brought onto the page first, then the size is cut to what remains, at least
    // 1. Example: page 1000 wide, box at x 950 with width 100 becomes width 50.
    const int x = std::clamp(r.x(), 0, qMax(0, page.width() - 1));
    const int y = std::clamp(r.y(), 0, qMax(0, page.height() - 1));
    r.setWidth(std::clamp(r.width(), 1, qMax(1, page.width() - x)));
    r.setHeight(std::clamp(r.height(), 1, qMax(1, page.height() - y)));
    bool moved = false;
    r.moveTopLeft(clampToPage(r, page, &moved));
    // clamped reports any change of position or size from the box that was given.
    if (clamped)
        *clamped = r != box;
    return r;
}

BatchOutcome batchOnPage(Batch op, const QList<DesignerItem>& selected, int step, const QStringList& lockedCodes,
                         QSize page)
{
    BatchOutcome result;
    const auto isLocked = [&](const QString& code) { return lockedCodes.contains(code, Qt::CaseInsensitive); };
    const QList<FieldWrite> proposed = batch(op, selected, step, &result.failed);
    const bool spread = op == Batch::SpreadX || op == Batch::SpreadY;
    QList<FieldWrite> kept;
    for (const DesignerItem& item : selected) {
        DesignerItem after = item;
        bool touched = false;
        for (const FieldWrite& w : proposed) {
            // A write that leaves a field at its current value is ignored, so an item the command
            // does not change is neither reported as locked nor written.
            if (w.code != item.code || DesignerStore::valueOf(item, w.field) == w.value)
                continue;
            DesignerStore::assign(after, w.field, w.value);
            touched = true;
        }
        if (!touched)
            continue;
        if (isLocked(item.code)) {
            result.locked << item.code;
            continue;
        }
        const QRect wanted = boxOf(after, 1);
        bool clamped = false;
        QRect placed = wanted;
        // A size-only change keeps its position and is cut to fit; a move keeps its size and is
        // shifted back onto the page.
        const bool sizeOnly = after.x == item.x && after.y == item.y;
        if (sizeOnly) {
            placed = fitOnPage(wanted, page, &clamped);
        } else {
            placed.moveTopLeft(clampToPage(wanted, page, &clamped));
        }
        if (clamped) {
            // Clamping would break the even steps of a spread, so the item is recorded as outside
            // and the whole command is refused below.
            if (spread) {
                result.outside << item.code;
                continue;
            }
            result.clamped << item.code;
            after.x = Length::fromTenths(placed.x());
            after.y = Length::fromTenths(placed.y());
            // A zero width or height stays zero instead of taking the side of 1 that boxOf gave
            // it.
            if (after.w > Length())
                after.w = Length::fromTenths(placed.width());
            if (after.h > Length())
                after.h = Length::fromTenths(placed.height());
        }
        const QList<DesignerField> fields = {DesignerField::X, DesignerField::Y, DesignerField::W, DesignerField::H};
        bool changed = false;
        for (DesignerField f : fields) {
            const QVariant v = DesignerStore::valueOf(after, f);
            // Only fields that differ from the original item are written, clamped values included.
            if (DesignerStore::valueOf(item, f) != v) {
                kept << FieldWrite{item.code, f, v};
                changed = true;
            }
        }
        if (changed)
            result.changed << item.code;
    }
    // A single item outside refuses the whole spread: no writes and no changed or clamped codes,
    // only outside, locked and failed.
    if (!result.outside.isEmpty()) {
        result.refused = true;
        result.changed.clear();
        result.clamped.clear();
        return result;
    }
    result.writes = kept;
    return result;
}

QList<FieldWrite> nudge(const QList<DesignerItem>& selected, int dx, int dy, QSize page, bool* clamped)
{
    QList<FieldWrite> out;
    bool any = false;
    for (const DesignerItem& it : selected) {
        bool c = false;
        // minSide 0 clamps with the real size. A write is made only on an axis that moves and only
        // when the clamped position differs, so an item already at the page edge gets no write
        // although clamped is set.
        const QPoint p = clampToPage(boxOf(it, 0).translated(dx, dy), page, &c);
        any |= c;
        if (dx != 0 && p.x() != it.x.roundedTenths())
            out << FieldWrite{it.code, DesignerField::X, p.x()};
        if (dy != 0 && p.y() != it.y.roundedTenths())
            out << FieldWrite{it.code, DesignerField::Y, p.y()};
    }
    if (clamped)
        *clamped = any;
    return out;
}

} // namespace qsn::DesignGeometry
