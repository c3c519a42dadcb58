/*
 * Turns a bill's items and field values into printable output: text pieces, filled rectangles,
 * lines and symbol records, all in device dots. Positions are tenths of a millimetre. They pass
 * through m_correction, are converted to dots with the printer's resolution and lose its physical
 * Y offset. layoutPage walks the print list. Barcode and QR items take their field's value and go
 * through layoutShape, and text and tick-box entries go through layoutItem. Afterwards the bill
 * type's own lines, boxes, captions and fixed symbols are laid out in ShowOrd order. m_lastFont
 * carries state from one text item to the next: an unspaced item's X shift uses the previous
 * item's font, so call order changes positions.
 */
#include "core/print/PageLayout.h"

#include "core/common/TextUtil.h"
#include "core/common/TextWidth.h"
#include "core/print/DeviceUnits.h"
#include "core/print/ItemOptions.h"
#include "core/print/SymbolEncoder.h"

#include <QSet>

#include <algorithm>

namespace qsn {

namespace {

// Only ASCII digits count; a sign, a space or an empty or blank text gives false, so such a break
// number means no wrapping.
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

// Text that is not an integer gives colour 0.
int colorOf(const QString& text)
{
    bool ok = false;
    const int c = text.trimmed().toInt(&ok);
    return ok ? c : 0;
}

// Where a rectangle of a symbol's own frame (u along the symbol, v across it, the frame `along` by `across` units)
// lands on the page when the symbol is turned clockwise by this many degrees within a box whose corner is at
// (left, top).
PositionedRect turned(int u, int v, int du, int dv, int along, int across, int rotation, int left, int top)
{
    // Any rotation other than 90, 180 or 270 is treated as 0. Example for 90 with along 100 and
    // across 40: the rectangle u=10, v=5, du=20, dv=30 lands at (left+5, top+10) with width 30 and
    // height 20.
    switch (rotation) {
    case 90:
        return {left + across - v - dv, top + u, dv, du, {}};
    case 180:
        return {left + along - u - du, top + across - v - dv, du, dv, {}};
    case 270:
        return {left + v, top + along - u - du, dv, du, {}};
    default:
        return {left + u, top + v, du, dv, {}};
    }
}

QRect areaOf(const PositionedRect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

// The dark runs of one row of a symbol as rectangles of the symbol's frame.
void appendRow(const SymbolMatrix& symbol, int row, int u0, int v, int module, int height, int along, int across,
               int rotation, int left, int top, const QString& item, QList<PositionedRect>& out)
{
    // Consecutive dark modules are merged into one rectangle. For example, dark columns 2 to 4
    // with a module of 3 give one run starting at u0+6 that is 9 units long.
    for (int c = 0; c < symbol.columns;) {
        if (!symbol.isDark(row, c)) {
            ++c;
            continue;
        }
        int end = c;
        while (end < symbol.columns && symbol.isDark(row, end))
            ++end;
        PositionedRect r = turned(u0 + c * module, v, (end - c) * module, height, along, across, rotation, left, top);
        r.item = item;
        out.append(r);
        c = end;
    }
}

} // namespace

// The initial font stands in as the "previous" font for the first unspaced text item's X shift.
PageLayout::PageLayout(const DeviceMetrics& metrics, FontSpec initialFont)
    : m_metrics(metrics), m_lastFont(std::move(initialFont))
{
}

int PageLayout::deviceY(int tenthMm) const
{
    // Subtracting the physical offset moves from page coordinates to the printable area's origin;
    // X gets no such subtraction.
    return tenthMmToDots(tenthMm, m_metrics.dpiY()) - m_metrics.physicalOffsetY();
}

int DeviceMetrics::textWidth(const FontSpec& font, const QString& text) const
{
    // An estimate: the width count of the text times the font's average character width.
    return qsn::textWidth(text) * averageCharWidth(font);
}

int PageLayout::deviceX(int tenthMm, const FontSpec& shiftFont) const
{
    // Every X gets a fixed shift of two average character widths of the given font.
    return tenthMmToDots(tenthMm, m_metrics.dpiX()) + 2 * m_metrics.averageCharWidth(shiftFont);
}

bool PageLayout::isShapeKind(const QString& kind)
{
    // Captions count as shapes, so layoutPage never sends a Label item down the text path of the
    // print list.
    switch (itemKindOf(kind)) {
    case ItemKind::Barcode:
    case ItemKind::QrCode:
    case ItemKind::Line:
    case ItemKind::Rect:
    case ItemKind::Label:
        return true;
    default:
        return false;
    }
}

ShapeLayout PageLayout::layoutShape(const BillItem& item, int offsetX, int offsetY, const QString& value)
{
    ShapeLayout out;
    const ItemKind kind = itemKindOf(item.ctlType);
    // A caption never reads FitParam as options; clearing it also stops layoutItem treating it as
    // a character pitch.
    if (kind == ItemKind::Label) {
        // A caption prints as a text item would, its value as it stands.
        BillItem text = item;
        text.fitParam.clear();
        layoutItem(text, offsetX, offsetY, textSeparator(), textItemValue(value), out.texts);
        return out;
    }
    auto options = ItemOptions::parse(item.fitParam);
    // Options that fail to parse put their error in out.error and produce nothing to draw.
    if (!options) {
        out.error = options.error();
        return out;
    }
    const ItemOptions& o = options.value();
    const int x = item.x.roundedTenths() + offsetX;
    const int y = item.y.roundedTenths() + offsetY;
    // A negative size is clamped to 0, so a box never extends left of or above its corner.
    const int w = qMax(0, item.w.roundedTenths());
    const int h = qMax(0, item.h.roundedTenths());
    // Both corners are corrected and converted separately, so the box size in dots reflects the
    // correction at each edge.
    const int left = tenthMmToDots(m_correction.mapX(x), m_metrics.dpiX());
    const int right = tenthMmToDots(m_correction.mapX(x + w), m_metrics.dpiX());
    const int top = deviceY(m_correction.mapY(y));
    const int bottom = deviceY(m_correction.mapY(y + h));
    const int boxW = right - left;
    const int boxH = bottom - top;

    if (kind == ItemKind::Line) {
        // A line runs from the box's top-left to its bottom-right corner, a diagonal when both
        // sizes are non-zero; its width is at least one dot.
        if (w == 0 && h == 0) {
            out.error = QStringLiteral("线条没有长度");
            return out;
        }
        out.lines.append({left, top, right, bottom, qMax(1, tenthMmToDots(o.lineWidth, m_metrics.dpiX())), item.code});
        return out;
    }
    if (kind == ItemKind::Rect) {
        const int t = qMax(1, tenthMmToDots(o.lineWidth, m_metrics.dpiX()));
        // The four bars are drawn inside the box: the top and bottom ones span the full width and
        // the sides fit between them, so corners are not painted twice; this needs at least two
        // thicknesses each way.
        if (boxW < 2 * t || boxH < 2 * t) {
            out.error = QStringLiteral("方框太小");
            return out;
        }
        out.rects = {{left, top, boxW, t, item.code},
                     {left, bottom - t, boxW, t, item.code},
                     {left, top + t, t, boxH - 2 * t, item.code},
                     {right - t, top + t, t, boxH - 2 * t, item.code}};
        return out;
    }

    // A QR item is always encoded as QR whatever its sym option says; a barcode uses the sym
    // option.
    const Symbology symbology = kind == ItemKind::QrCode ? Symbology::Qr : o.symbology;
    auto encoded = encodeSymbol(symbology, value.trimmed(), o.qrLevel);
    if (!encoded) {
        out.error = encoded.error();
        return out;
    }
    const SymbolMatrix& symbol = encoded.value();
    const bool sideways = o.rotation == 90 || o.rotation == 270;
    if (symbol.twoDimensional) {
        // Square modules, the quiet zone all round, in the box's top-left corner.
        const int module = qMin(boxW, boxH) / qMax(symbol.totalColumns(), symbol.totalRows());
        if (module < 1) {
            out.error = QStringLiteral("二维码框太小，放不下");
            return out;
        }
        const int side = qMax(symbol.totalColumns(), symbol.totalRows()) * module;
        for (int r = 0; r < symbol.rows; ++r)
            appendRow(symbol, r, symbol.quietX * module, (symbol.quietY + r) * module, module, module, side, side,
                      o.rotation, left, top, item.code, out.rects);
        out.moduleDots = module;
        out.bars = areaOf(turned(symbol.quietX * module, symbol.quietY * module, symbol.columns * module,
                                 symbol.rows * module, side, side, o.rotation, left, top));
        // The quiet-zone square sits in the corner whatever the rotation, so it needs no turning.
        out.quietZone = QRect(left, top, side, side);
        return out;
    }

    // For 90 and 270 the bars run along the box's height, so along and across swap.
    const int along = sideways ? boxH : boxW;
    const int across = sideways ? boxW : boxH;
    // For example, along 400 dots and 120 modules including the quiet zone give a 3-dot module,
    // with 40 dots left over.
    const int module = along / symbol.totalColumns();
    if (module < 1) {
        out.error = QStringLiteral("条码太长，条码框放不下");
        return out;
    }
    const FontSpec font = fontOf(item, 1);
    const bool withText = o.humanReadable && !symbol.text.isEmpty();
    const int textPixels = pointsToPixels(font.pointSize, m_metrics.dpiY());
    // The text band is the text height plus a quarter; for example, 40 pixels of text reserve 50
    // dots, leaving across - 50 for the bars.
    const int textBand = withText ? textPixels + textPixels / 4 : 0;
    const int barHeight = across - textBand;
    if (barHeight < 1) {
        out.error = QStringLiteral("条码框太矮");
        return out;
    }
    // The symbol with its quiet zone is centred along the box.
    const int u0 = (along - symbol.totalColumns() * module) / 2 + symbol.quietX * module;
    // A linear symbol has one row, stretched to the full bar height.
    appendRow(symbol, 0, u0, 0, module, barHeight, along, across, o.rotation, left, top, item.code, out.rects);
    out.bars = areaOf(turned(u0, 0, symbol.columns * module, barHeight, along, across, o.rotation, left, top));
    out.quietZone = areaOf(turned(u0 - symbol.quietX * module, 0, symbol.totalColumns() * module, barHeight, along,
                                  across, o.rotation, left, top));
    if (withText) {
        const int textWidth = m_metrics.textWidth(font, symbol.text);
        // The text is centred along the box and starts a quarter of its height below the bars.
        const int tu = (along - textWidth) / 2;
        const int tv = barHeight + textPixels / 4;
        // The text's top-left corner turns with the symbol; the text itself is drawn turned about it.
        int tx = left + tu, ty = top + tv;
        // For a turned symbol the anchor moves to the corner that becomes the text's top-left
        // after the turn.
        switch (o.rotation) {
        case 90:
            tx = left + across - tv;
            ty = top + tu;
            break;
        case 180:
            tx = left + along - tu;
            ty = top + across - tv;
            break;
        case 270:
            tx = left + tv;
            ty = top + along - tu;
            break;
        default:
            break;
        }
        out.texts.append({tx, ty, symbol.text, font, item.code, o.rotation});
    }
    // A non-zero module marks a symbol; lines, boxes and captions leave it 0, which layoutPage
    // uses to decide whether to record a symbol.
    out.moduleDots = module;
    return out;
}

bool PageLayout::isTextKind(const QString& kind)
{
    const QString k = kind.trimmed().toUpper();
    // Case and surrounding spaces are ignored; an empty kind is text.
    return k.isEmpty() || k == QLatin1String("TEXT");
}

QString PageLayout::textItemValue(QString value)
{
    // Line breaks become the separator and CRs are dropped, so a CRLF ends up as one separator.
    value.replace(QLatin1Char('\n'), textSeparator());
    value.remove(QLatin1Char('\r'));
    return value;
}

QStringList PageLayout::linesOf(const QString& value, const QString& separator, const QString& breakNum)
{
    QStringList pieces;
    // With no separator, or none in the value, the whole value is one piece.
    if (separator.isEmpty() || !value.contains(separator))
        pieces << value;
    else
        pieces = value.split(separator);
    int width = 0;
    if (isPlainNumber(breakNum))
        width = breakNum.toInt();
    QStringList lines;
    for (const QString& piece : std::as_const(pieces)) {
        // Empty pieces are dropped; for example, with separator "|", both "ab|cd" and "ab||cd"
        // give "ab" and "cd". A piece of spaces is kept.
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
    // Several lines use the break font size, at least 6 points; one line uses the normal size, at
    // least 1.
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
    // A pitch below one tenth of a millimetre falls back to 50 tenths, 5 mm.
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
    // For example, a 150 box, 12-point text (42) and pitch 50 give 1 + 108 / 50 = 3 lines. A box
    // shorter than the text still counts one line.
    return boxHeight < textHeight ? 1 : 1 + (boxHeight - textHeight) / qMax(1, linePitch);
}

ItemExtent PageLayout::measureItem(const BillItem& item, const QString& separator, const QString& value)
{
    ItemExtent extent;
    // Laid out at offset 0, so right is the furthest dot any piece reaches without the bill's
    // move.
    extent.printable = layoutItem(item, 0, 0, separator, value, extent.texts);
    if (value.trimmed().isEmpty())
        return extent;
    extent.lineCount = int(linesOf(value, separator, item.breakNum).size());
    for (const PositionedText& t : std::as_const(extent.texts))
        extent.right = qMax(extent.right, t.x + m_metrics.textWidth(t.font, t.text));
    // linesFitting stays at its default when the item has no box height.
    if (const int boxHeight = item.h.roundedTenths(); boxHeight > 0)
        extent.linesFitting =
            linesFitting(boxHeight, fontOf(item, extent.lineCount).pointSize, linePitchOf(item));
    return extent;
}

bool PageLayout::layoutItem(const BillItem& item, int offsetX, int offsetY, const QString& separator,
                            const QString& value, QList<PositionedText>& out)
{
    // A blank value lays out nothing and still counts as printable.
    if (value.trimmed().isEmpty())
        return true;
    const int x = item.x.roundedTenths() + offsetX;
    const int y = item.y.roundedTenths() + offsetY;
    const QStringList lines = linesOf(value, separator, item.breakNum);

    const FontSpec font = fontOf(item, int(lines.size()));
    const int pitchLine = linePitchOf(item);

    int charPitch = 0;
    // Any non-empty FitParam, even spaces, selects per-character spacing; only when it is not an
    // integer does the item fail.
    const bool spaced = !item.fitParam.isEmpty();
    if (spaced) {
        bool ok = false;
        charPitch = item.fitParam.trimmed().toInt(&ok);
        if (!ok)
            return false;
    }

    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // Blank lines still take their pitch slot, so the lines after them keep their places.
        const int lineY = y + i * pitchLine;
        if (line.trimmed().isEmpty())
            continue;
        if (!spaced) {
            int devY = deviceY(m_correction.mapY(lineY));
            // Any position above -2 dots is pinned to -3.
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
            // This item's font becomes the one the next unspaced item shifts by.
            m_lastFont = font;
            out.append({devX, devY, line, font, item.code});
        } else {
            // In spaced mode the font is set first, so each character's shift uses this item's own
            // font; alignment and the vertical pin do not apply.
            m_lastFont = font;
            const int devY = deviceY(m_correction.mapY(lineY));
            int k = 0;
            for (qsizetype j = 0; j < line.size(); ++j) {
                qsizetype len = 1;
                // A surrogate pair stays one piece, so a character outside the BMP is not split.
                if (line.at(j).isHighSurrogate() && j + 1 < line.size() && line.at(j + 1).isLowSurrogate())
                    len = 2;
                // Each character sits k pitches right of the item's X; for example, with a pitch
                // of 40 the third character is at x + 80.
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
    // A failed shape adds nothing to the page; its code goes to failedItems and its message to
    // shapeErrors.
    const auto addShape = [&](const BillItem& item, const QString& value) {
        ShapeLayout shape = layoutShape(item, bill.xMove, bill.yMove, value);
        if (!shape.error.isEmpty()) {
            result.failedItems << item.code;
            result.shapeErrors.insert(item.code, shape.error);
            return;
        }
        result.texts += shape.texts;
        result.rects += shape.rects;
        result.lines += shape.lines;
        if (shape.moduleDots > 0) {
            const ItemKind kind = itemKindOf(item.ctlType);
            result.symbols.append({item.code, kind == ItemKind::QrCode, shape.moduleDots, shape.bars, shape.quietZone});
        }
    };
    // A symbol of the bill type that names a field takes that field's value (its fixed text when the field is
    // empty); a field that does not print leaves it out.
    const auto sourcedValue = [&](const BillItem& item) -> std::optional<QString> {
        const ItemKind kind = itemKindOf(item.ctlType);
        if (kind != ItemKind::Barcode && kind != ItemKind::QrCode)
            return item.initValue;
        const auto options = ItemOptions::parse(item.fitParam);
        if (!options || options.value().source.isEmpty())
            return item.initValue;
        const std::optional<QString> raw = fields(options.value().source);
        if (!raw)
            return std::nullopt;
        return raw->trimmed().isEmpty() ? item.initValue : *raw;
    };
    // Upper-cased codes of symbols already handled through the print list, so the second pass
    // skips them whatever their case.
    QSet<QString> drawn;
    for (const CatalogueEntry& entry : bill.printList) {
        // A barcode or QR code of a waybill field takes the field's value, or its fixed text when the field is empty.
        if (const BillItem* item = bill.item(entry.name); item && isShapeKind(item->ctlType)) {
            const ItemKind kind = itemKindOf(item->ctlType);
            // Lines, boxes and captions on the print list are skipped here and drawn only in the
            // second pass, when needPrint is set.
            if (kind != ItemKind::Barcode && kind != ItemKind::QrCode)
                continue;
            // Marked before the field is read, so a symbol whose field does not print is not drawn
            // from its fixed text later either.
            drawn.insert(entry.name.toUpper());
            const std::optional<QString> raw = fields(entry.name);
            if (!raw)
                continue;
            addShape(*item, raw->trimmed().isEmpty() ? item->initValue : *raw);
            continue;
        }
        const bool isText = isTextKind(entry.kind);
        const bool isCheck = entry.kind.trimmed().toUpper() == QLatin1String("CHECKBOX");
        if (!isText && !isCheck)
            continue;
        const std::optional<QString> raw = fields(entry.name);
        // An absent or blank field value prints nothing for a text or tick-box entry.
        if (!raw || raw->trimmed().isEmpty())
            continue;
        const BillItem* item = bill.item(entry.name);
        if (!item)
            continue;
        // A tick-box value is used as it stands with no separator, so it stays on one line.
        const QString value = isText ? textItemValue(*raw) : *raw;
        const QString separator = isText ? textSeparator() : QString();
        if (!layoutItem(*item, bill.xMove, bill.yMove, separator, value, result.texts))
            result.failedItems << entry.name;
    }
    // Lines, boxes, captions and symbols of fixed text belong to the bill type, not to a waybill field.
    QList<const BillItem*> own;
    for (const BillItem& item : bill.items) {
        // Only items flagged needPrint take part, unlike print-list symbols, which do not check
        // it.
        if (item.needPrint && isShapeKind(item.ctlType) && !drawn.contains(item.code.toUpper()))
            own.append(&item);
    }
    // ShowOrd then Id gives a fixed drawing order, which is also the order of the shapes in the
    // result lists.
    std::sort(own.begin(), own.end(), [](const BillItem* a, const BillItem* b) {
        return a->showOrd != b->showOrd ? a->showOrd < b->showOrd : a->id < b->id;
    });
    for (const BillItem* item : std::as_const(own)) {
        if (const std::optional<QString> value = sourcedValue(*item))
            addShape(*item, *value);
    }
    return result;
}

} // namespace qsn
