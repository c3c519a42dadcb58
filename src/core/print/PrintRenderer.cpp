#include "core/print/PrintRenderer.h"

#include "core/print/DeviceUnits.h"
#include "core/print/FontMap.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace qsn {

int PaintDeviceMetrics::dpiX() const
{
    return m_device->logicalDpiX();
}

int PaintDeviceMetrics::dpiY() const
{
    return m_device->logicalDpiY();
}

int PaintDeviceMetrics::averageCharWidth(const FontSpec& font) const
{
    // The width of the Latin letter x, as the classic text metric defines the average character: for the CJK fonts
    // that stand in for 宋体 this is half the pixel size, never a full-width glyph.
    static QHash<QString, int> cache;
    const QString key = font.face + QLatin1Char('/') + QString::number(font.pointSize) + QLatin1Char('/') +
                        QString::number(font.bold) + QString::number(font.italic) + QLatin1Char('/') +
                        QString::number(dpiY()) + QLatin1Char('/') + QString::number(dpiX());
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const QFont f = PrintRenderer::fontFor(font, dpiY());
    const QFontMetricsF fm(f, m_device);
    const int w = int(std::lround(fm.horizontalAdvance(QLatin1Char('x'))));
    cache.insert(key, w);
    return w;
}

int PaintDeviceMetrics::textWidth(const FontSpec& font, const QString& text) const
{
    // The metrics of a font are made once per size and resolution: a check of thousands of rows measures each
    // field's text with the same few fonts.
    static QHash<QString, QFontMetricsF> cache;
    const QString key = font.face + QLatin1Char('/') + QString::number(font.pointSize) + QLatin1Char('/') +
                        QString::number(font.bold) + QString::number(font.italic) + QString::number(font.underline) +
                        QLatin1Char('/') + QString::number(dpiY()) + QLatin1Char('/') + QString::number(dpiX());
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, QFontMetricsF(PrintRenderer::fontFor(font, dpiY()), m_device));
    return int(std::lround(it->horizontalAdvance(text)));
}

QFont PrintRenderer::fontFor(const FontSpec& font, int dpiY)
{
    QFont f(FontMap::resolve(font.face));
    f.setPixelSize(qMax(1, pointsToPixels(font.pointSize, dpiY)));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

QColor PrintRenderer::colorFor(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void PrintRenderer::paintLines(QPainter& painter, const QList<PositionedLine>& lines)
{
    painter.save();
    for (const PositionedLine& l : lines) {
        painter.setPen(QPen(Qt::black, qMax(1, l.width), Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(l.x1, l.y1, l.x2, l.y2);
    }
    painter.restore();
}

void PrintRenderer::paintRects(QPainter& painter, const QList<PositionedRect>& rects)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The brush and pen are set once: fillRect sets and restores them for every bar and module, which a PDF
    // writes out each time. Each rectangle is still its own fill, which rasterisers snap to whole pixels.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const PositionedRect& r : rects)
        painter.drawRect(QRect(r.x, r.y, r.width, r.height));
    painter.restore();
}

void PrintRenderer::paintPage(QPainter& painter, const PageResult& page, int dpiY)
{
    paintRects(painter, page.rects);
    paintLines(painter, page.lines);
    paint(painter, page.texts, dpiY);
}

void PrintRenderer::paint(QPainter& painter, const QList<PositionedText>& texts, int dpiY)
{
    FontSpec current;
    bool haveFont = false;
    QFont font;
    qreal ascent = 0;
    for (const PositionedText& t : texts) {
        if (!haveFont || !(t.font == current)) {
            current = t.font;
            font = fontFor(current, dpiY);
            painter.setFont(font);
            ascent = QFontMetricsF(font, painter.device()).ascent();
            haveFont = true;
        }
        painter.setPen(colorFor(t.font.color));
        if (t.rotation == 0) {
            painter.drawText(QPointF(t.x, t.y + ascent), t.text);
            continue;
        }
        painter.save();
        painter.translate(t.x, t.y);
        painter.rotate(t.rotation);
        painter.drawText(QPointF(0, ascent), t.text);
        painter.restore();
    }
}

} // namespace qsn
