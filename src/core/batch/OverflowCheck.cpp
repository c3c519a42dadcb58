#include "batch/OverflowCheck.h"

#include "batch/ReceiverRows.h"
#include "common/TextWidth.h"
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
    for (const WaybillValues::Field& f : values.fields) {
        if (!m_textItems.contains(f.item.toUpper()) || !shape.shows(f.item))
            continue;
        const PrintItemSpec* item = m_bill.item(f.item);
        if (!item || !item->needShow || (item->width <= 0 && item->height <= 0))
            continue;
        QString value = f.text;
        value.replace(QLatin1Char('\n'), QStringLiteral("##"));
        value.remove(QLatin1Char('\r'));
        if (value.trimmed().isEmpty())
            continue;
        const QStringList lines = PageLayout::linesOf(value, QStringLiteral("##"), item->breakNum);
        if (lines.isEmpty())
            continue;

        FontSpec font;
        font.face = item->fontName.trimmed().isEmpty() ? QStringLiteral("宋体") : item->fontName.trimmed();
        font.pointSize = lines.size() > 1 ? qMax(6, item->breakFontSize) : qMax(1, item->fontSize);
        font.bold = item->bold;
        font.italic = item->italic;
        const int average = m_metrics.averageCharWidth(font);
        bool pitchOk = false;
        const int pitch = item->fitParam.trimmed().toInt(&pitchOk);
        const bool spaced = !item->fitParam.isEmpty() && pitchOk;

        const auto report = [&](const QString& reason) { issues.append({rowId, item->name, item->caption, reason}); };
        if (item->width > 0) {
            int widest = 0; // device dots
            for (const QString& line : lines) {
                int w = 0;
                if (spaced) {
                    const QList<uint> chars = line.toUcs4();
                    w = tenthMmToDots(int(chars.size() - 1) * pitch, dpiX) + charWidth(chars.last()) * average;
                } else {
                    w = textWidth(line) * average;
                }
                widest = qMax(widest, w);
            }
            // The page layout starts every text two average characters to the right of its position.
            widest += 2 * average;
            const int box = tenthMmToDots(item->width, dpiX);
            if (widest > box) {
                const int tenths = int(divRoundHalfEven(qint64(widest) * 254, qint64(dpiX)));
                report(QStringLiteral("文字超出框宽（约%1毫米，框宽%2毫米）")
                           .arg(millimetres(tenths), millimetres(item->width)));
            }
        }
        if (item->height > 0 && lines.size() > 1) {
            const int linePitch = item->lineHeight < 1 ? 50 : item->lineHeight;
            const int textHeight = lineHeightOf(font.pointSize);
            const int fitting = item->height < textHeight ? 1 : 1 + (item->height - textHeight) / linePitch;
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
