/*
 * Finds reasons a laid-out barcode or QR code may not scan. check walks a laid-out page: refused
 * items first, then for each placed symbol its module width against the 0.25 mm minimum, and every
 * rectangle, line and unturned text of another item, plus the paper edge, that overlaps its quiet
 * zone. checkSources works on the bill type instead of a page, flagging symbols whose value field
 * gives nothing. Names shown to the user go through the optional nameOf callback.
 */
#include "core/print/SymbolChecks.h"

#include "core/print/DeviceUnits.h"
#include "core/print/ItemOptions.h"

namespace qsn::SymbolChecks {

namespace {

QRect lineArea(const PositionedLine& l)
{
    // A pen of width w centred on its path covers w dots across: the box grows by half before and
    // w - half - 1 after, the end being inclusive in QRect. Width 3 on y 10 covers rows 9 to 11,
    // width 2 rows 9 to 10; widths under 1 count as 1.
    const int half = qMax(1, l.width) / 2;
    const QRect span = QRect(QPoint(qMin(l.x1, l.x2), qMin(l.y1, l.y2)), QPoint(qMax(l.x1, l.x2), qMax(l.y1, l.y2)));
    return span.adjusted(-half, -half, qMax(1, l.width) - half - 1, qMax(1, l.width) - half - 1);
}

QString millimetres(int moduleDots, int dpi)
{
    // Two dots at 203 dpi show as 0.25.
    return QString::number(moduleDots * 25.4 / qMax(1, dpi), 'f', 2);
}

} // namespace

// Example: 2 dots at 203 dpi compare 50800 with 50750, not too narrow; 1 dot at 203 or 2 at 300
// are. 64-bit products keep large counts from overflowing, and a dpi of 0 counts as 1.
bool tooNarrow(int moduleDots, int dpi)
{
    // moduleDots / dpi inches under 0.25 mm, in whole numbers: dots × 25400 µm < 250 µm × dpi.
    return qint64(moduleDots) * 25400 < qint64(minModuleMicrons) * qMax(1, dpi);
}

QList<SymbolWarning> check(const PageResult& page, const DeviceMetrics& metrics, const QRect& paper,
                           const std::function<QString(const QString&)>& nameOf)
{
    const auto named = [&](const QString& item) { return nameOf ? nameOf(item) : item; };
    QList<SymbolWarning> out;
    // Only failed items with a recorded shape error are reported; other failed items give no
    // warning here.
    for (const QString& item : page.failedItems) {
        if (const auto why = page.shapeErrors.constFind(item); why != page.shapeErrors.constEnd())
            out.append({item, SymbolProblem::Refused, *why + QStringLiteral("，不能打印")});
    }
    // Module width runs along x, so only the horizontal resolution is used.
    const int dpi = metrics.dpiX();
    for (const PlacedSymbol& s : page.symbols) {
        const QString kind = s.twoDimensional ? QStringLiteral("二维码的模块") : QStringLiteral("条码最窄的条");
        if (tooNarrow(s.moduleDots, dpi))
            out.append({s.item, SymbolProblem::NarrowBars,
                        kind + QStringLiteral("只有%1毫米（%2点），不足0.25毫米，热敏打印可能扫不出；请加大项目框")
                                   .arg(millimetres(s.moduleDots, dpi))
                                   .arg(s.moduleDots)});
        // One warning per symbol lists every cover by display name, each once; the symbol's own
        // item never counts.
        QStringList covering;
        const auto cover = [&](const QString& item, const QRect& area) {
            if (item != s.item && area.intersects(s.quietZone) && !covering.contains(named(item)))
                covering << named(item);
        };
        for (const PositionedRect& r : page.rects)
            cover(r.item, QRect(r.x, r.y, r.width, r.height));
        for (const PositionedLine& l : page.lines)
            cover(l.item, lineArea(l));
        // A turned text is another symbol's digits, whose box is not measured here: plain texts count.
        for (const PositionedText& t : page.texts) {
            if (t.rotation == 0)
                cover(t.item, QRect(t.x, t.y, metrics.textWidth(t.font, t.text),
                                    pointsToPixels(t.font.pointSize, metrics.dpiY())));
        }
        // An empty paper rectangle skips the edge test; otherwise the whole quiet zone must lie on
        // the paper.
        const bool offPaper = !paper.isEmpty() && !paper.contains(s.quietZone);
        if (offPaper)
            covering << QStringLiteral("纸张边缘");
        if (!covering.isEmpty())
            out.append(
                {s.item, SymbolProblem::QuietZoneCut,
                 (s.twoDimensional ? QStringLiteral("二维码") : QStringLiteral("条码")) +
                     QStringLiteral("四周的空白区被“%1”占用，可能扫不出").arg(covering.join(QStringLiteral("、")))});
    }
    return out;
}

QList<SymbolWarning> checkSources(const BillPrintData& bill, const FieldSource& fields,
                                  const std::function<QString(const QString&)>& nameOf)
{
    QList<SymbolWarning> out;
    // bill.items is a QHash, so these warnings come in its iteration order, not the print list's.
    for (const BillItem& item : bill.items) {
        const ItemKind kind = itemKindOf(item.ctlType);
        if (!item.needPrint || (kind != ItemKind::Barcode && kind != ItemKind::QrCode))
            continue;
        const auto options = ItemOptions::parse(item.fitParam);
        // Items whose options do not parse or name no source are skipped, as are those whose
        // source field gives a value.
        if (!options || options.value().source.isEmpty() || fields(options.value().source))
            continue;
        const QString source = nameOf ? nameOf(options.value().source) : options.value().source;
        out.append({item.code, SymbolProblem::NoSource,
                    QStringLiteral("内容来自的项目“%1”不打印或不存在，%2也不会打印")
                        .arg(source, kind == ItemKind::QrCode ? QStringLiteral("二维码") : QStringLiteral("条码"))});
    }
    return out;
}

} // namespace qsn::SymbolChecks
