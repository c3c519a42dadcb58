#pragma once

#include "core/print/PageLayout.h"

#include <QFont>

class QPainter;
class QPaintDevice;

namespace qsn {

// Device metrics read from a real paint device (printer, PDF writer, image).
class PaintDeviceMetrics final : public DeviceMetrics
{
public:
    explicit PaintDeviceMetrics(QPaintDevice* device, int physicalOffsetY = 0)
        : m_device(device), m_offsetY(physicalOffsetY)
    {
    }
    int dpiX() const override;
    int dpiY() const override;
    int physicalOffsetY() const override { return m_offsetY; }
    int averageCharWidth(const FontSpec& font) const override;
    int textWidth(const FontSpec& font, const QString& text) const override;

private:
    QPaintDevice* m_device;
    int m_offsetY;
};

// The one renderer: paints positioned texts on any painter (printer, PDF, preview, test image).
class PrintRenderer final
{
public:
    // The font a stored font font draws with at a device resolution.
    static QFont fontFor(const FontSpec& font, int dpiY);
    static QColor colorFor(int bgr);
    // Draws each text with its top-left corner at its position.
    static void paint(QPainter& painter, const QList<PositionedText>& texts, int dpiY);
    // Draws black lines centred on their positions, with flat ends.
    static void paintLines(QPainter& painter, const QList<PositionedLine>& lines);
    // Fills black rectangles, edge on edge with the device's dots (no smoothing).
    static void paintRects(QPainter& painter, const QList<PositionedRect>& rects);
    // Draws a laid-out page: rectangles and lines first, texts over them.
    static void paintPage(QPainter& painter, const PageResult& page, int dpiY);
};

} // namespace qsn
