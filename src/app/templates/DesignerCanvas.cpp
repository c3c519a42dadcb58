/*
 * Draws the page designer's scene, whose unit is a tenth of a millimetre on the paper.
 * DesignerText and DesignerShape repaint print-engine output, given in device dots at a dpi, by
 * scaling themselves so one dot takes its real size in tenths. DesignerBox is the selectable frame
 * of one item and owns those as children, offset so their page coordinates still line up.
 * DesignerView adds zoom, rulers and snap guides, and turns arrow keys and Ctrl+wheel into
 * signals. A press records the unlocked selected boxes' origins, each move applies one shared
 * delta that is snapped on an anchor box and kept on the page, and a release reports that delta
 * once.
 */
#include "app/templates/DesignerCanvas.h"

#include "core/common/Length.h"
#include "core/print/PrintRenderer.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>

#include <cmath>

namespace qsn {

namespace {

// Turns device dots at dpi into scene units; a dpi of 300 makes 300 dots one inch, 254 tenths.
double sceneFromDots(int dots, int dpi)
{
    return Length::fromDots(dots, dpi).tenths();
}

} // namespace

// ------------------------------------------------------------------ texts

DesignerText::DesignerText(const PositionedText& text, int dpi, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_text(text), m_dpi(dpi)
{
    // Drawn in the layout's device units, scaled to tenths of a millimetre.
    setScale(Length::fromDots(1, dpi).tenths());
    // Measured with the renderer's own font at this dpi, so the bounds are in dots; the item's
    // scale maps them into the scene.
    const QFontMetricsF fm(PrintRenderer::fontFor(text.font, dpi));
    m_bounds = QRectF(0, 0, fm.horizontalAdvance(text.text), fm.height());
    // itemAt still returns this item, so DesignerView walks up from it to the owning box.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

QRectF DesignerText::boundingRect() const
{
    return m_bounds;
}

void DesignerText::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The item's position already places the text, so the renderer gets origin 0,0 and the offset
    // is not applied twice.
    PositionedText at = m_text;
    at.x = 0;
    at.y = 0;
    PrintRenderer::paint(*painter, {at}, m_dpi);
}

// ------------------------------------------------------------------ shapes

DesignerShape::DesignerShape(const QList<PositionedRect>& rects, const QList<PositionedLine>& lines, int dpi,
                             QGraphicsItem* parent)
    : QGraphicsItem(parent), m_rects(rects), m_lines(lines), m_dpi(dpi)
{
    setScale(Length::fromDots(1, dpi).tenths());
    QRect bounds;
    // Bounds are the union of the rects and of each line's extent, widened by its stroke (at least
    // 1 dot); a line from (10,5) to (50,5) of width 2 covers (8,3)-(52,7).
    for (const PositionedRect& r : rects)
        bounds |= QRect(r.x, r.y, r.width, r.height);
    for (const PositionedLine& l : lines) {
        const int w = qMax(1, l.width);
        bounds |= QRect(QPoint(qMin(l.x1, l.x2), qMin(l.y1, l.y2)), QPoint(qMax(l.x1, l.x2), qMax(l.y1, l.y2)))
                      .adjusted(-w, -w, w, w);
    }
    // Empty when there are no rects or lines, but setShapes never builds the item in that case.
    m_bounds = QRectF(bounds);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

QRectF DesignerShape::boundingRect() const
{
    return m_bounds;
}

void DesignerShape::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Painted in the item's own dot coordinates; setShapes puts its origin at the page's origin.
    PrintRenderer::paintRects(*painter, m_rects);
    PrintRenderer::paintLines(*painter, m_lines);
}

// ------------------------------------------------------------------ boxes

DesignerBox::DesignerBox(const QString& code, const QString& label) : m_code(code)
{
    setFlag(ItemIsSelectable);
    // The label with the code in full-width brackets, kept so setWarning can rebuild the tip.
    m_tip = label + QStringLiteral("（") + code + QStringLiteral("）");
    setToolTip(m_tip);
    // Key 0 holds the code, readable from any scene item without a cast.
    setData(0, code);
}

void DesignerBox::setGeometryTenthMm(Length x, Length y, Length w, Length h)
{
    // The scene's unit is a tenth of a millimetre.
    const Length least = Length::fromTenths(1);
    // pos is the top-left and rect starts at 0,0, so geometryTenthMm reads both back.
    setPos(x.tenths(), y.tenths());
    // Width and height are at least one tenth, so a zero-sized item still shows and can be
    // clicked.
    setRect(0, 0, std::max(least, w).tenths(), std::max(least, h).tenths());
}

QRect DesignerBox::geometryTenthMm() const
{
    // Rounds the scene's doubles back to whole tenths.
    return QRect(qRound(pos().x()), qRound(pos().y()), qRound(rect().width()), qRound(rect().height()));
}

void DesignerBox::setLocked(bool locked)
{
    m_locked = locked;
    update();
}

void DesignerBox::setTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

void DesignerBox::setTexts(const QList<PositionedText>& texts, int dpi)
{
    // Deleting a child item also removes it from this box.
    for (DesignerText* child : this->texts())
        delete child;
    // Texts arrive in page coordinates; subtracting the box's current position puts each at its
    // page place. With the box at x 200 and a text at 254 tenths, the child sits at 54. Call this
    // after setGeometryTenthMm.
    const QPointF origin = pos();
    for (const PositionedText& t : texts) {
        auto* item = new DesignerText(t, dpi, this);
        item->setPos(sceneFromDots(t.x, dpi) - origin.x(), sceneFromDots(t.y, dpi) - origin.y());
    }
}

void DesignerBox::setShapes(const QList<PositionedRect>& rects, const QList<PositionedLine>& lines, int dpi)
{
    // Drops the earlier drawing; with none, drawing() is null and the delete does nothing.
    delete drawing();
    // No child is made for empty input, so drawing() then stays null.
    if (rects.isEmpty() && lines.isEmpty())
        return;
    auto* item = new DesignerShape(rects, lines, dpi, this);
    // Drawn in page coordinates: the child's origin is the page's.
    item->setPos(-pos());
}

DesignerShape* DesignerBox::drawing() const
{
    // Returns the first shape child; setShapes keeps at most one.
    for (QGraphicsItem* child : childItems())
        if (auto* s = dynamic_cast<DesignerShape*>(child))
            return s;
    return nullptr;
}

void DesignerBox::setWarning(const QString& warning)
{
    // An unchanged warning skips rebuilding the tip and repainting.
    if (warning == m_warning)
        return;
    m_warning = warning;
    setToolTip(warning.isEmpty() ? m_tip : m_tip + QLatin1Char('\n') + warning);
    update();
}

QList<DesignerText*> DesignerBox::texts() const
{
    QList<DesignerText*> out;
    for (QGraphicsItem* child : childItems())
        if (auto* t = dynamic_cast<DesignerText*>(child))
            out << t;
    return out;
}

void DesignerBox::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    QColor fill;
    // A selected box always gets the red fill; otherwise it is filled only when not transparent.
    if (isSelected())
        fill = QColor(255, 0, 0, 110);
    else if (!m_transparent)
        fill = QColor(132, 162, 249);
    if (fill.isValid())
        painter->fillRect(rect(), fill);
    QPen pen(isSelected() ? QColor(200, 0, 0) : QColor(40, 80, 220));
    // Cosmetic, so the outline stays one pixel wide at every zoom.
    pen.setCosmetic(true);
    pen.setStyle(m_locked ? Qt::DotLine : Qt::DashLine);
    painter->setPen(pen);
    painter->drawRect(rect());
    if (!m_warning.isEmpty()) {
        // A warning sign in the top-left corner: a red triangle with an exclamation mark.
        const double s = qMin(40.0, qMax(16.0, qMin(rect().width(), rect().height()) / 2));
        // s is half the shorter side, held between 16 and 40 scene units; a 100 by 50 box gives
        // 25.
        const QPointF o = rect().topLeft();
        // 0.87 is about the height of an equilateral triangle with side 1.
        const QPolygonF triangle{o + QPointF(s / 2, 0), o + QPointF(s, s * 0.87), o + QPointF(0, s * 0.87)};
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(220, 30, 30));
        painter->drawPolygon(triangle);
        painter->setBrush(Qt::NoBrush);
        painter->fillRect(QRectF(o.x() + s * 0.45, o.y() + s * 0.25, s * 0.1, s * 0.35), Qt::white);
        painter->fillRect(QRectF(o.x() + s * 0.45, o.y() + s * 0.66, s * 0.1, s * 0.1), Qt::white);
        painter->setPen(pen);
    }
    if (m_locked) {
        // A small padlock in the top-right corner: body and shackle.
        const double s = qMin(30.0, qMax(12.0, rect().height() / 2));
        // s is half the height, held between 12 and 30; the body sits against the right edge.
        const QRectF body(rect().right() - s, rect().top() + s * 0.45, s * 0.9, s * 0.55);
        painter->fillRect(body, QColor(90, 90, 90));
        QPen shackle(QColor(90, 90, 90));
        shackle.setWidthF(s * 0.12);
        painter->setPen(shackle);
        // Angles are in sixteenths of a degree: 0 to 180*16 is the upper half arc, the shackle.
        painter->drawArc(QRectF(body.left() + s * 0.18, rect().top() + s * 0.05, s * 0.54, s * 0.6), 0, 180 * 16);
    }
    painter->restore();
}

// ------------------------------------------------------------------ view

DesignerView::DesignerView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent)
{
    setObjectName(QStringLiteral("QuickRep1"));
    setDragMode(RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setViewportUpdateMode(FullViewportUpdate);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Zoom keeps the scene point under the pointer in place.
    setTransformationAnchor(AnchorUnderMouse);
    setBackgroundBrush(QColor(150, 150, 150));
    // Strong focus lets arrow keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void DesignerView::setZoom(double percent)
{
    m_zoom = percent;
    // Scale is the zoom fraction times screen pixels per tenth, so at 100% the page has its real
    // size; at 96 dpi a tenth is about 0.378 px.
    const double s = percent / 100.0 * Length::fromTenths(1).dots(logicalDpiX());
    setTransform(QTransform::fromScale(s, s));
    viewport()->update();
}

double DesignerView::mmPerPixel() const
{
    const double s = m_zoom / 100.0 * Length::fromTenths(1).dots(logicalDpiX());
    // Inverse of setZoom: 0.1 mm per tenth divided by pixels per tenth, about 0.265 at 96 dpi and
    // 100%.
    return Length::fromTenths(1).mm() / s;
}

double DesignerView::fitZoom() const
{
    // Leaves a 16-pixel margin around the page.
    const QSize area = viewport()->size() - QSize(16, 16);
    // The smaller of the two axis ratios fits both; qMax(1, ...) avoids division by zero on an
    // empty page.
    const double s = qMin(double(area.width()) / qMax(1, m_page.width()), double(area.height()) / qMax(1, m_page.height()));
    // Converts that scale back to per cent in the same way setZoom builds it, never below 5.
    return qMax(5.0, Length::fromDots(s, logicalDpiX()).tenths() * 100.0);
}

QList<DesignerBox*> DesignerView::movableSelection() const
{
    QList<DesignerBox*> out;
    for (QGraphicsItem* i : scene()->selectedItems())
        if (auto* b = qgraphicsitem_cast<DesignerBox*>(i); b && !b->isLocked())
            out << b;
    return out;
}

void DesignerView::mousePressEvent(QMouseEvent* event)
{
    // itemAt may return a text or shape child, so the walk climbs to the box that owns it.
    QGraphicsItem* hit = itemAt(event->position().toPoint());
    while (hit && !qgraphicsitem_cast<DesignerBox*>(hit))
        hit = hit->parentItem();
    auto* box = qgraphicsitem_cast<DesignerBox*>(hit);
    // Other buttons get the default handling and start no drag.
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // On empty space the default handling starts the rubber band, then the signal follows.
    if (!box) {
        QGraphicsView::mousePressEvent(event);
        emit backgroundClicked();
        return;
    }
    // A click on a box that is already part of a selection of several keeps that selection, so it can be dragged
    // as a whole; anything else selects as usual (Ctrl adds or removes).
    const bool inGroup = box->isSelected() && !(event->modifiers() & Qt::ControlModifier);
    // Skipping the default press keeps a multiple selection intact for dragging.
    if (!inGroup)
        QGraphicsView::mousePressEvent(event);
    // A Ctrl-click may have just deselected the box; then nothing is dragged.
    if (!box->isSelected())
        return;
    // The unlocked boxes of the selection move by the pointer's travel from here, whichever box was pressed (a
    // locked one included); the snap follows the pressed box, or the first one that moves when it is locked.
    Drag d;
    d.inGroup = inGroup;
    d.primary = box;
    d.startScene = mapToScene(event->position().toPoint());
    d.startViewport = event->position().toPoint();
    for (DesignerBox* b : movableSelection())
        d.origins.insert(b, b->geometryTenthMm().topLeft());
    // The anchor is the pressed box when it can move, else the first movable box; it stays null
    // when all are locked.
    if (!d.origins.contains(box) && !d.origins.isEmpty()) {
        for (DesignerBox* b : movableSelection()) {
            d.anchor = b;
            break;
        }
    } else if (d.origins.contains(box)) {
        d.anchor = box;
    }
    m_drag = d;
}

void DesignerView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_drag || !(event->buttons() & Qt::LeftButton)) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    Drag& d = *m_drag;
    if (!d.moving) {
        // Below the platform's drag distance nothing moves, so a small wobble still counts as a
        // click in mouseReleaseEvent.
        if ((event->position().toPoint() - d.startViewport).manhattanLength() < QApplication::startDragDistance())
            return;
        d.moving = true;
    }
    if (!d.anchor)
        return; // every selected box is locked: nothing moves
    const QPointF now = mapToScene(event->position().toPoint());
    // Pointer travel since the press, rounded to whole tenths.
    const QPoint raw(qRound(now.x() - d.startScene.x()), qRound(now.y() - d.startScene.y()));
    const QPoint origin = d.origins.value(d.anchor);
    QList<QRect> others;
    for (QGraphicsItem* i : scene()->items())
        if (auto* b = qgraphicsitem_cast<DesignerBox*>(i); b && !d.origins.contains(b))
            others << b->geometryTenthMm();
    // Only the anchor is snapped, at its unsnapped place, against boxes that are not moving; its
    // snapped shift becomes the whole group's delta.
    const QRect anchor(origin + raw, d.anchor->geometryTenthMm().size());
    const SnapResult snapped = DesignGeometry::snap(anchor, others, m_page, m_snap);
    QPoint delta = snapped.topLeft - origin;
    // Every moving box stays on the page: the whole group stops at the first edge.
    int minDx = INT_MIN, maxDx = INT_MAX, minDy = INT_MIN, maxDy = INT_MAX;
    // Each box narrows the allowed delta to keep it within 0 and page minus size. On a 2300-wide
    // page, a box at 2000 of width 200 allows up to +100, and one at 50 allows down to -50.
    for (auto it = d.origins.cbegin(); it != d.origins.cend(); ++it) {
        const QSize size = it.key()->geometryTenthMm().size();
        minDx = qMax(minDx, -it.value().x());
        minDy = qMax(minDy, -it.value().y());
        maxDx = qMin(maxDx, qMax(0, m_page.width() - size.width()) - it.value().x());
        maxDy = qMin(maxDy, qMax(0, m_page.height() - size.height()) - it.value().y());
    }
    // qMin and qMax order each bound, because std::clamp needs lo not above hi even when the
    // ranges cross.
    const QPoint limited(std::clamp(delta.x(), qMin(minDx, maxDx), qMax(minDx, maxDx)),
                         std::clamp(delta.y(), qMin(minDy, maxDy), qMax(minDy, maxDy)));
    d.clamped = snapped.clamped || limited != delta;
    // A guide shows only on an axis the page limit did not cut, where the box really sits on it.
    m_guideX = limited.x() == delta.x() ? snapped.guideX : std::nullopt;
    m_guideY = limited.y() == delta.y() ? snapped.guideY : std::nullopt;
    d.delta = limited;
    for (auto it = d.origins.cbegin(); it != d.origins.cend(); ++it)
        it.key()->setPos(it.value() + d.delta);
    viewport()->update();
}

void DesignerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag && event->button() == Qt::LeftButton) {
        // Copied before the reset destroys it.
        const Drag d = *m_drag;
        m_drag.reset();
        m_guideX.reset();
        m_guideY.reset();
        viewport()->update();
        if (d.moving) {
            // A drag that ends where it started reports nothing.
            if (d.delta != QPoint())
                emit boxesMoved(d.delta, d.clamped);
            return;
        }
        // The default press was skipped for a group member, so narrowing the selection happens
        // here, and the default release is skipped.
        if (d.inGroup) {
            // A click that did not drag picks that box alone, as a click elsewhere would.
            scene()->clearSelection();
            d.primary->setSelected(true);
            return;
        }
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void DesignerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click makes the item under the pointer the only one selected.
    QGraphicsItem* hit = itemAt(event->position().toPoint());
    while (hit && !qgraphicsitem_cast<DesignerBox*>(hit))
        hit = hit->parentItem();
    if (auto* box = qgraphicsitem_cast<DesignerBox*>(hit)) {
        // Accepting stops the default double-click handling.
        scene()->clearSelection();
        box->setSelected(true);
        event->accept();
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void DesignerView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int dy = event->angleDelta().y();
        // One step per wheel event whatever its size; horizontal turns are ignored.
        if (dy != 0)
            emit zoomStepRequested(dy > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void DesignerView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Modifiers are not read here; the receiver decides what a nudge of one means.
    case Qt::Key_Left: emit nudgeRequested(-1, 0); break;
    case Qt::Key_Right: emit nudgeRequested(1, 0); break;
    case Qt::Key_Up: emit nudgeRequested(0, -1); break;
    case Qt::Key_Down: emit nudgeRequested(0, 1); break;
    default: QGraphicsView::keyPressEvent(event); return;
    }
    event->accept();
}

void DesignerView::drawForeground(QPainter* painter, const QRectF& rect)
{
    Q_UNUSED(rect);
    QPen guide(QColor(230, 0, 200));
    guide.setCosmetic(true);
    guide.setStyle(Qt::DashLine);
    painter->setPen(guide);
    // Guides span the page in scene units with a cosmetic pen, so they stay thin at every zoom.
    if (m_guideX)
        painter->drawLine(QPointF(*m_guideX, 0), QPointF(*m_guideX, m_page.height()));
    if (m_guideY)
        painter->drawLine(QPointF(0, *m_guideY), QPointF(m_page.width(), *m_guideY));
    // Rulers are drawn last, over the items and guides.
    drawRulers(painter);
}

void DesignerView::drawRulers(QPainter* painter)
{
    // The rulers sit in the view's margins; they are painted from the viewport's paint, in widget coordinates.
    painter->save();
    // Back to widget pixels so the rulers do not zoom or scroll.
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QRect vp = viewport()->rect();
    const double pxPerMm = 1.0 / mmPerPixel();
    QFont f = font();
    f.setPixelSize(9);
    painter->setFont(f);
    const QPointF origin = mapFromScene(QPointF(0, 0));
    // Labels stay at least 28 pixels apart: every 10 mm, else every 50, else every 100; 96 dpi at
    // 100% gives 37.8 pixels per 10 mm, so every 10.
    const int labelEvery = pxPerMm * 10 >= 28 ? 10 : (pxPerMm * 50 >= 28 ? 50 : 100);
    // Backing strips: the top one is 12 pixels high, the left one 26 wide to fit labels.
    painter->fillRect(QRect(0, 0, vp.width(), rulerSize / 2 + 2), QColor(245, 245, 235, 230));
    painter->fillRect(QRect(0, 0, rulerSize / 2 + 2 + 14, vp.height()), QColor(245, 245, 235, 230));
    painter->setPen(QColor(60, 60, 60));
    // The page is in tenths, so width / 10 counts whole millimetres: 2300 gives 230.
    for (int mm = 0; mm <= m_page.width() / 10; ++mm) {
        const int x = qRound(origin.x() + mm * pxPerMm);
        if (x < 0 || x > vp.width())
            continue;
        const bool major = mm % 10 == 0, mid = mm % 5 == 0;
        // Below 3 pixels per millimetre only the 5 and 10 mm ticks are drawn.
        if (!major && !mid && pxPerMm < 3)
            continue;
        painter->drawLine(x, 0, x, major ? 10 : (mid ? 7 : 4));
        if (mm % labelEvery == 0)
            painter->drawText(x + 2, 10, QString::number(mm));
    }
    for (int mm = 0; mm <= m_page.height() / 10; ++mm) {
        const int y = qRound(origin.y() + mm * pxPerMm);
        if (y < 0 || y > vp.height())
            continue;
        const bool major = mm % 10 == 0, mid = mm % 5 == 0;
        if (!major && !mid && pxPerMm < 3)
            continue;
        painter->drawLine(0, y, major ? 10 : (mid ? 7 : 4), y);
        // The left ruler skips label 0, leaving the corner to the top ruler's 0.
        if (mm % labelEvery == 0 && mm > 0)
            painter->drawText(11, y + 4, QString::number(mm));
    }
    painter->restore();
}

} // namespace qsn
