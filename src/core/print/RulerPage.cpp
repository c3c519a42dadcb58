/*
 * Builds and prints the calibration ruler page. forPaper lays everything out in 0.1 mm on the bill
 * type's page: two rulers with ticks and millimetre numbers, crosshair A near the top-left corner
 * and, on large enough paper, crosshair B near the opposite one, each labelled with its
 * coordinates, plus a title line. print maps those positions through the printer's correction into
 * the surface's dots and sends the lines before the texts, in one document of one copy.
 */
#include "core/print/RulerPage.h"

#include "core/print/DeviceUnits.h"

namespace qsn {

namespace {

// Tick length at a millimetre: longer every 5 and every 10 mm.
int tickLength(int mm)
{
    // Lengths are in 0.1 mm: 5 mm at every 10 mm, 3 mm at every 5 mm, 1.5 mm otherwise.
    if (mm % 10 == 0)
        return 50;
    if (mm % 5 == 0)
        return 30;
    return 15;
}

QString mmText(int tenthMm)
{
    // Whole millimetres print without a decimal: 1230 gives "123", 1234 gives "123.4".
    return tenthMm % 10 == 0 ? QString::number(tenthMm / 10) : QString::number(tenthMm / 10.0, 'f', 1);
}

} // namespace

RulerPage RulerPage::forPaper(int paperWidth, int paperHeight, bool landscape)
{
    RulerPage page;
    // Sizes are kept at least 1, so a zero or negative paper size still gives a page, with base
    // lines but no ticks.
    page.m_width = qMax(1, paperWidth);
    page.m_height = qMax(1, paperHeight);
    page.m_landscape = landscape;
    const int w = page.m_width;
    const int h = page.m_height;

    // Rulers 10 mm inside the top and the left edge, leaving 5 mm to the edges at their ends.
    page.m_lines.append({50, kRulerAt, w - 50, kRulerAt, 2});
    // Ticks every 1 mm from 5 mm in. For a 2300 wide paper x runs 50 to 2250 and numbers appear at
    // 10 to 220 mm, 5.5 mm below the base line, past the longest tick.
    for (int x = 50; x <= w - 50; x += 10) {
        const int mm = x / 10;
        page.m_lines.append({x, kRulerAt, x, kRulerAt + tickLength(mm), 1});
        if (mm % 10 == 0)
            page.m_labels.append({x + 5, kRulerAt + 55, QString::number(mm)});
    }
    page.m_lines.append({kRulerAt, 50, kRulerAt, h - 50, 2});
    for (int y = 50; y <= h - 50; y += 10) {
        const int mm = y / 10;
        page.m_lines.append({kRulerAt, y, kRulerAt + tickLength(mm), y, 1});
        if (mm % 10 == 0)
            page.m_labels.append({kRulerAt + 55, y + 5, QString::number(mm)});
    }

    page.m_crosses.append({QStringLiteral("A"), kCrossInset, kCrossInset});
    // B from the opposite corner, on whole millimetres, when it lies at least 20 mm from A on both axes.
    const int bx = (w - kCrossInset) / 10 * 10;
    // Rounding down to whole millimetres keeps B's label exact. Example 2300 × 1270: B lands at
    // (2000, 970), 170 and 67 mm from A, so it is kept; paper under 80 mm tall never holds B.
    const int by = (h - kCrossInset) / 10 * 10;
    if (bx - kCrossInset >= 200 && by - kCrossInset >= 200)
        page.m_crosses.append({QStringLiteral("B"), bx, by});
    // Each cross is two 16 mm strokes, 0.2 mm wide, meeting at its centre, with its label 2 mm
    // below and to the right.
    for (const RulerCross& c : std::as_const(page.m_crosses)) {
        page.m_lines.append({c.x - kCrossArm, c.y, c.x + kCrossArm, c.y, 2});
        page.m_lines.append({c.x, c.y - kCrossArm, c.x, c.y + kCrossArm, 2});
        page.m_labels.append({c.x + 20, c.y + 20,
                              c.name + QStringLiteral("（") + mmText(c.x) + QStringLiteral("，") + mmText(c.y) +
                                  QStringLiteral(" 毫米）")});
    }
    page.m_labels.append({kCrossInset + 150, kCrossInset - 90,
                          QStringLiteral("校准页 ") + mmText(w) + QStringLiteral("×") + mmText(h) +
                              QStringLiteral(" 毫米：用直尺量出十字中心到纸张左边和上边的距离")});
    return page;
}

Status RulerPage::print(PrintSurface& surface, const QString& title, const PrinterCorrection& correction) const
{
    if (!surface.begin(title, m_width, m_height, m_landscape, 1)) {
        const QString why = surface.errorText();
        return Status::failure(why.isEmpty() ? QStringLiteral("打印出错，请检查打印机是否可用！") : why);
    }
    const DeviceMetrics& m = surface.metrics();
    // Positions go through the correction in 0.1 mm before conversion to dots; y also loses the
    // device's physical offset, since the surface's origin is the printable area's corner.
    const auto dx = [&](int x) { return tenthMmToDots(correction.mapX(x), m.dpiX()); };
    const auto dy = [&](int y) { return tenthMmToDots(correction.mapY(y), m.dpiY()) - m.physicalOffsetY(); };
    QList<PositionedLine> lines;
    lines.reserve(m_lines.size());
    for (const Line& l : m_lines)
        lines.append({dx(l.x1), dy(l.y1), dx(l.x2), dy(l.y2), qMax(1, tenthMmToDots(l.width, m.dpiX())), {}});
    FontSpec font;
    font.pointSize = 8;
    QList<PositionedText> texts;
    for (const Label& l : m_labels)
        texts.append({dx(l.x), dy(l.y), l.text, font, QStringLiteral("ruler")});
    // A surface that cannot draw lines aborts the begun document instead of printing the labels
    // alone.
    if (!surface.drawLines(lines)) {
        surface.abort();
        return Status::failure(QStringLiteral("这台打印设备不能打印校准页。"));
    }
    surface.drawTexts(texts);
    if (!surface.end()) {
        const QString why = surface.errorText();
        return Status::failure(why.isEmpty() ? QStringLiteral("打印出错，请检查打印机是否可用！") : why);
    }
    return {};
}

} // namespace qsn
