#include "batch/OverflowCheck.h"

#include "batch/ReceiverRows.h"
#include "print/DeviceUnits.h"

namespace qsn {

namespace {

// Height of a line of text in tenths of a millimetre (a point is 25.4 / 72 mm).
int lineHeightOf(int pointSize)
{
    return int(divRoundHalfEven(qint64(pointSize) * 254, 72));
}

QString millimetres(int tenths)
{
    return QString::number(tenths / 10.0, 'f', 1);
}

} // namespace

OverflowCheck::OverflowCheck(const BillPrintData& bill, const DeviceMetrics& metrics) : m_bill(bill), m_metrics(metrics)
{
    for (const CatalogueEntry& e : bill.printList) {
        const QString kind = e.kind.trimmed().toUpper();
        if (kind.isEmpty() || kind == QLatin1String("TEXT"))
            m_textItems.insert(e.name.toUpper());
    }
}

QList<OverflowIssue> OverflowCheck::checkRow(int rowId, const WaybillValues& values, const WaybillShape& shape) const
{
    QList<OverflowIssue> issues;
    const int dpiX = qMax(1, m_metrics.dpiX());
    // The texts are placed by the page layout itself, so that the check sees each line where, and in the font,
    // it prints; widths are the fonts' own glyph widths on the device.
    PageLayout layout(m_metrics);
    for (const WaybillValues::Field& f : values.fields) {
        if (!m_textItems.contains(f.item.toUpper()) || !shape.shows(f.item))
            continue;
        const BillItem* item = m_bill.item(f.item);
        if (!item || !item->needShow || (item->w <= 0 && item->h <= 0))
            continue;
        QString value = f.text;
        value.replace(QLatin1Char('\n'), QStringLiteral("##"));
        value.remove(QLatin1Char('\r'));
        if (value.trimmed().isEmpty())
            continue;
        QList<PositionedText> texts;
        if (!layout.layoutItem(*item, 0, 0, QStringLiteral("##"), value, texts) || texts.isEmpty())
            continue; // a pitch that is no number is reported when printing
        const auto report = [&](const QString& reason) { issues.append({rowId, item->code, item->caption, reason}); };

        if (item->w > 0) {
            int right = 0; // device dots
            for (const PositionedText& t : std::as_const(texts))
                right = qMax(right, t.x + m_metrics.textWidth(t.font, t.text));
            const int left = tenthMmToDots(item->x, dpiX);
            const int boxRight = tenthMmToDots(item->x + item->w, dpiX);
            if (right > boxRight) {
                const int tenths = int(divRoundHalfEven(qint64(right - left) * 254, qint64(dpiX)));
                report(QStringLiteral("文字超出框宽（约%1毫米，框宽%2毫米）")
                           .arg(millimetres(tenths), millimetres(item->w)));
            }
        }
        const QStringList lines = PageLayout::linesOf(value, QStringLiteral("##"), item->breakNum);
        if (item->h > 0 && lines.size() > 1) {
            const int linePitch = item->lineHeight < 1 ? 50 : item->lineHeight;
            const int pointSize = qMax(6, item->breakFontSize);
            const int textHeight = lineHeightOf(pointSize);
            const int fitting = item->h < textHeight ? 1 : 1 + (item->h - textHeight) / linePitch;
            if (lines.size() > fitting)
                report(QStringLiteral("行数超出（%1行，框内可放%2行）").arg(lines.size()).arg(fitting));
        }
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
    for (int id : ids) {
        auto row = rows.value().constFind(id);
        if (row == rows.value().constEnd())
            continue;
        issues += checkRow(id, ReceiverToWaybill::map(*row, shownColumns, shape), shape);
    }
    return issues;
}

} // namespace qsn
