#include "core/print/PageLayout.h"

#include "core/common/TextUtil.h"
#include "core/common/TextWidth.h"
#include "core/print/DeviceUnits.h"

namespace qsn {

namespace {

bool isPlainNumber(const QString& text)
{
    if (text.isEmpty() || text.trimmed().isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

int colorOf(const QString& text)
{
    bool ok = false;
    const int c = text.trimmed().toInt(&ok);
    return ok ? c : 0;
}

} // namespace

PageLayout::PageLayout(const DeviceMetrics& metrics, FontSpec initialFont)
    : m_metrics(metrics), m_lastFont(std::move(initialFont))
{
}

int PageLayout::deviceY(int tenthMm) const
{
    return tenthMmToDots(tenthMm, m_metrics.dpiY()) - m_metrics.physicalOffsetY();
}

int DeviceMetrics::textWidth(const FontSpec& font, const QString& text) const
{
    return qsn::textWidth(text) * averageCharWidth(font);
}

int PageLayout::deviceX(int tenthMm, const FontSpec& shiftFont) const
{
    return tenthMmToDots(tenthMm, m_metrics.dpiX()) + 2 * m_metrics.averageCharWidth(shiftFont);
}

bool PageLayout::isTextKind(const QString& kind)
{
    const QString k = kind.trimmed().toUpper();
    return k.isEmpty() || k == QLatin1String("TEXT");
}

QString PageLayout::textItemValue(QString value)
{
    value.replace(QLatin1Char('\n'), textSeparator());
    value.remove(QLatin1Char('\r'));
    return value;
}

QStringList PageLayout::linesOf(const QString& value, const QString& separator, const QString& breakNum)
{
    QStringList pieces;
    if (separator.isEmpty() || !value.contains(separator))
        pieces << value;
    else
        pieces = value.split(separator);
    int width = 0;
    if (isPlainNumber(breakNum))
        width = breakNum.toInt();
    QStringList lines;
    for (const QString& piece : std::as_const(pieces)) {
        if (piece.isEmpty())
            continue;
        if (width < 1)
            lines << piece;
        else
            lines << splitByWidth(piece, width);
    }
    return lines;
}

FontSpec PageLayout::fontOf(const BillItem& item, int lineCount)
{
    FontSpec font;
    font.face = item.fontName.trimmed().isEmpty() ? QStringLiteral("宋体") : item.fontName.trimmed();
    font.pointSize = lineCount > 1 ? qMax(6, item.breakFontSize) : qMax(1, item.fontSize);
    font.bold = item.bold;
    font.italic = item.italic;
    font.underline = item.underline;
    font.color = colorOf(item.fontColor);
    return font;
}

int PageLayout::linePitchOf(const BillItem& item)
{
    const int pitch = item.lineHeight.roundedTenths();
    return pitch < 1 ? 50 : pitch;
}

int PageLayout::textHeightOf(int pointSize)
{
    // A point is 25.4 / 72 mm.
    return int(divRoundHalfEven(qint64(pointSize) * 254, 72));
}

int PageLayout::linesFitting(int boxHeight, int pointSize, int linePitch)
{
    const int textHeight = textHeightOf(pointSize);
    return boxHeight < textHeight ? 1 : 1 + (boxHeight - textHeight) / qMax(1, linePitch);
}

ItemExtent PageLayout::measureItem(const BillItem& item, const QString& separator, const QString& value)
{
    ItemExtent extent;
    extent.printable = layoutItem(item, 0, 0, separator, value, extent.texts);
    if (value.trimmed().isEmpty())
        return extent;
    extent.lineCount = int(linesOf(value, separator, item.breakNum).size());
    for (const PositionedText& t : std::as_const(extent.texts))
        extent.right = qMax(extent.right, t.x + m_metrics.textWidth(t.font, t.text));
    if (const int boxHeight = item.h.roundedTenths(); boxHeight > 0)
        extent.linesFitting =
            linesFitting(boxHeight, fontOf(item, extent.lineCount).pointSize, linePitchOf(item));
    return extent;
}

bool PageLayout::layoutItem(const BillItem& item, int offsetX, int offsetY, const QString& separator,
                            const QString& value, QList<PositionedText>& out)
{
    if (value.trimmed().isEmpty())
        return true;
    const int x = item.x.roundedTenths() + offsetX;
    const int y = item.y.roundedTenths() + offsetY;
    const QStringList lines = linesOf(value, separator, item.breakNum);

    const FontSpec font = fontOf(item, int(lines.size()));
    const int pitchLine = linePitchOf(item);

    int charPitch = 0;
    const bool spaced = !item.fitParam.isEmpty();
    if (spaced) {
        bool ok = false;
        charPitch = item.fitParam.trimmed().toInt(&ok);
        if (!ok)
            return false;
    }

    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const int lineY = y + i * pitchLine;
        if (line.trimmed().isEmpty())
            continue;
        if (!spaced) {
            int devY = deviceY(m_correction.mapY(lineY));
            if (devY < -2)
                devY = -3;
            // The shift uses the font that was current before this item's font is set.
            int devX = deviceX(m_correction.mapX(x), m_lastFont);
            if (item.align == 1 || item.align == 2) {
                // Centred or right within the box: the text grows from the middle or to the left.
                const int left = tenthMmToDots(m_correction.mapX(x), m_metrics.dpiX());
                const int right = tenthMmToDots(m_correction.mapX(x + qMax(0, item.w.roundedTenths())), m_metrics.dpiX());
                const int width = m_metrics.textWidth(font, line);
                devX = item.align == 2 ? right - width : left + (right - left - width) / 2;
            }
            m_lastFont = font;
            out.append({devX, devY, line, font, item.code});
        } else {
            m_lastFont = font;
            const int devY = deviceY(m_correction.mapY(lineY));
            int k = 0;
            for (qsizetype j = 0; j < line.size(); ++j) {
                qsizetype len = 1;
                if (line.at(j).isHighSurrogate() && j + 1 < line.size() && line.at(j + 1).isLowSurrogate())
                    len = 2;
                const int devX = deviceX(m_correction.mapX(x + k * charPitch), font);
                out.append({devX, devY, line.mid(j, len), font, item.code});
                j += len - 1;
                ++k;
            }
        }
    }
    return true;
}

PageResult PageLayout::layoutPage(const BillPrintData& bill, const FieldSource& fields)
{
    PageResult result;
    for (const CatalogueEntry& entry : bill.printList) {
        const bool isText = isTextKind(entry.kind);
        const bool isCheck = entry.kind.trimmed().toUpper() == QLatin1String("CHECKBOX");
        if (!isText && !isCheck)
            continue;
        const std::optional<QString> raw = fields(entry.name);
        if (!raw || raw->trimmed().isEmpty())
            continue;
        const BillItem* item = bill.item(entry.name);
        if (!item)
            continue;
        const QString value = isText ? textItemValue(*raw) : *raw;
        const QString separator = isText ? textSeparator() : QString();
        if (!layoutItem(*item, bill.xMove, bill.yMove, separator, value, result.texts))
            result.failedItems << entry.name;
    }
    return result;
}

} // namespace qsn
