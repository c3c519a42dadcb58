/*
 * Finds, before printing, the row fields whose text will not fit its box on the bill. For each row
 * it maps the values, keeps the shown text items that have a box, and lays each text out with
 * PageLayout on the device's metrics. It reports a width problem when the laid-out right edge
 * passes the box's right edge, and a height problem when more lines are laid out than fit. Only
 * references to the bill and metrics are kept, so they must outlive the check.
 */
#include "core/batch/OverflowCheck.h"

#include "core/batch/ReceiverRows.h"
#include "core/print/DeviceUnits.h"

namespace qsn {

namespace {

// Tenths of a millimetre to millimetres with one decimal, e.g. 473 gives "47.3".
QString millimetres(int tenths)
{
    return QString::number(tenths / 10.0, 'f', 1);
}

} // namespace

// Only text kinds are collected, so fields of any other kind are never checked.
OverflowCheck::OverflowCheck(const BillPrintData& bill, const DeviceMetrics& metrics) : m_bill(bill), m_metrics(metrics)
{
    for (const CatalogueEntry& e : bill.printList) {
        if (PageLayout::isTextKind(e.kind))
            m_textItems.insert(e.name.toUpper());
    }
}

QList<OverflowIssue> OverflowCheck::checkRow(int rowId, const WaybillValues& values, const WaybillShape& shape) const
{
    QList<OverflowIssue> issues;
    // Clamped to 1 so the dots-to-length division below can never divide by zero.
    const int dpiX = qMax(1, m_metrics.dpiX());
    // The texts are placed by the page layout itself, so that the check sees each line where, and in the font,
    // it prints; widths are the fonts' own glyph widths on the device.
    PageLayout layout(m_metrics);
    for (const WaybillValues::Field& f : values.fields) {
        if (!m_textItems.contains(f.item.toUpper()) || !shape.shows(f.item))
            continue;
        const BillItem* item = m_bill.item(f.item);
        // An item with neither a width nor a height has no box to overflow.
        if (!item || !item->needShow || (item->w <= Length() && item->h <= Length()))
            continue;
        const QString value = PageLayout::textItemValue(f.text);
        if (value.trimmed().isEmpty())
            continue;
        const ItemExtent extent = layout.measureItem(*item, PageLayout::textSeparator(), value);
        if (!extent.printable || extent.texts.isEmpty())
            continue; // a pitch that is no number is reported when printing
        const auto report = [&](const QString& reason) { issues.append({rowId, item->code, item->caption, reason}); };

        if (item->w > Length()) {
            const int left = tenthMmToDots(item->x.roundedTenths(), dpiX);
            const int boxRight = tenthMmToDots((item->x + item->w).roundedTenths(), dpiX);
            if (extent.right > boxRight) {
                // Dots back to tenths at 254 tenths per inch, measured from the box's left edge:
                // 600 dots at 300 dpi give 600 × 254 / 300 = 508, reported as 50.8.
                const int tenths = int(divRoundHalfEven(qint64(extent.right - left) * 254, qint64(dpiX)));
                report(QStringLiteral("文字超出框宽（约%1毫米，框宽%2毫米）")
                           .arg(millimetres(tenths), millimetres(item->w.roundedTenths())));
            }
        }
        // The line count is checked only when the box has a height.
        if (item->h > Length() && extent.lineCount > extent.linesFitting)
            report(QStringLiteral("行数超出（%1行，框内可放%2行）").arg(extent.lineCount).arg(extent.linesFitting));
    }
    return issues;
}

Result<QList<OverflowIssue>> OverflowCheck::checkRows(const QList<int>& ids, const QSet<QString>& shownColumns,
                                                      const WaybillShape& shape, const QString& connectionName) const
{
    auto rows = ReceiverRows(connectionName).load(ids);
    if (!rows)
        return Result<QList<OverflowIssue>>::failure(rows.error());
    QList<OverflowIssue> issues;
    // Iterating ids keeps the caller's order and any duplicates; ids with no loaded row are
    // skipped.
    for (int id : ids) {
        auto row = rows.value().constFind(id);
        if (row == rows.value().constEnd())
            continue;
        issues += checkRow(id, ReceiverToWaybill::map(*row, shownColumns, shape), shape);
    }
    return issues;
}

} // namespace qsn
