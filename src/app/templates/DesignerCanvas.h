#pragma once

#include "core/common/Length.h"

#include "core/print/PrintTypes.h"
#include "core/templates/DesignGeometry.h"

#include <QGraphicsRectItem>
#include <QGraphicsView>

#include <functional>
#include <optional>

namespace qsn {

// Scene units are tenths of a millimetre on the paper: an item's stored geometry is its box's scene geometry.

// One text exactly as the print engine places it, drawn by the print renderer at the layout's resolution.
class DesignerText final : public QGraphicsItem
{
public:
    DesignerText(const PositionedText& text, int dpi, QGraphicsItem* parent);
    const PositionedText& positioned() const { return m_text; }
    int dpi() const { return m_dpi; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    PositionedText m_text;
    int m_dpi;
    QRectF m_bounds;
};

// The bars, modules, lines and box edges of one item exactly as the print engine places them, filled by the print
// renderer at the layout's resolution.
class DesignerShape final : public QGraphicsItem
{
public:
    DesignerShape(const QList<PositionedRect>& rects, const QList<PositionedLine>& lines, int dpi,
                  QGraphicsItem* parent);
    const QList<PositionedRect>& rects() const { return m_rects; }
    const QList<PositionedLine>& lines() const { return m_lines; }
    int dpi() const { return m_dpi; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QList<PositionedRect> m_rects;
    QList<PositionedLine> m_lines;
    int m_dpi;
    QRectF m_bounds;
};

// The box of one printable item; its texts and shapes are its children.
class DesignerBox final : public QGraphicsRectItem
{
public:
    static constexpr int Type = UserType + 1;
    DesignerBox(const QString& code, const QString& label);
    int type() const override { return Type; }
    const QString& code() const { return m_code; }
    void setGeometryTenthMm(Length x, Length y, Length w, Length h);
    QRect geometryTenthMm() const;
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void setTransparent(bool transparent);
    // Removes the texts and draws these (device units at dpi, page coordinates).
    void setTexts(const QList<PositionedText>& texts, int dpi);
    QList<DesignerText*> texts() const;
    // Removes the drawn shapes and draws these (device units at dpi, page coordinates).
    void setShapes(const QList<PositionedRect>& rects, const QList<PositionedLine>& lines, int dpi);
    DesignerShape* drawing() const;
    // What may keep the item from printing or scanning; empty when nothing. Marked on the box and in its tip.
    void setWarning(const QString& warning);
    const QString& warning() const { return m_warning; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString m_code;
    QString m_tip;
    QString m_warning;
    bool m_locked = false;
    bool m_transparent = true;
};

// The page at its real size, with millimetre rulers along the top and left, zoom, rubber-band selection and moving of
// the selected boxes by mouse with snapping.
class DesignerView final : public QGraphicsView
{
    Q_OBJECT
public:
    explicit DesignerView(QGraphicsScene* scene, QWidget* parent = nullptr);

    void setPageSize(QSize tenthMm) { m_page = tenthMm; }
    // Zoom in per cent of the real size on this screen.
    void setZoom(double percent);
    double zoom() const { return m_zoom; }
    // Millimetres per screen pixel at the current zoom.
    double mmPerPixel() const;
    // The zoom that shows the whole page.
    double fitZoom() const;
    void setSnapOptions(const SnapOptions& options) { m_snap = options; }
    // The boxes under selection that move together (locked ones stay).
    QList<DesignerBox*> movableSelection() const;
    static constexpr int rulerSize = 20;

signals:
    // The selected boxes were dragged by this many tenths of a millimetre.
    void boxesMoved(QPoint delta, bool clamped);
    void nudgeRequested(int dx, int dy);
    void zoomStepRequested(int direction);
    void backgroundClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    struct Drag
    {
        DesignerBox* primary = nullptr; // the box pressed
        DesignerBox* anchor = nullptr;  // the moving box that snaps; none when every selected box is locked
        QPointF startScene;
        QPoint startViewport;
        QHash<DesignerBox*, QPoint> origins;
        bool moving = false;
        QPoint delta;
        bool clamped = false;
        bool inGroup = false; // pressed on one of several selected boxes without Ctrl
    };
    void drawRulers(QPainter* painter);

    QSize m_page{2300, 1270};
    double m_zoom = 100;
    SnapOptions m_snap;
    std::optional<Drag> m_drag;
    std::optional<int> m_guideX, m_guideY;
};

} // namespace qsn
