#pragma once

#include "core/common/Result.h"
#include "core/print/Calibration.h"
#include "core/print/PrintSurface.h"
#include "core/print/PrinterCorrection.h"

#include <QList>
#include <QString>

namespace qsn {

// The ruler page printed on plain paper to measure a printer: millimetre rulers along the top and the left whose
// numbers are the distance from the paper's edge, and crosshairs at known positions whose centres the user measures
// from the paper's left and top edges. All positions in 0.1 mm on the bill type's page.
class RulerPage final
{
public:
    struct Line
    {
        int x1, y1, x2, y2;
        int width; // 0.1 mm
    };
    struct Label
    {
        int x, y; // top-left corner
        QString text;
    };

    // The page for a paper size (0.1 mm) in its orientation. The second crosshair is left out when the paper is too
    // small to hold it at least 20 mm from the first on both axes.
    static RulerPage forPaper(int paperWidth, int paperHeight, bool landscape);

    int paperWidth() const { return m_width; }
    int paperHeight() const { return m_height; }
    bool landscape() const { return m_landscape; }
    const QList<Line>& lines() const { return m_lines; }
    const QList<Label>& labels() const { return m_labels; }
    const QList<RulerCross>& crosses() const { return m_crosses; }

    // Prints the page as one document through the surface, every position moved by the printer's correction.
    Status print(PrintSurface& surface, const QString& title, const PrinterCorrection& correction) const;

    static constexpr int kRulerAt = 100;    // the rulers' base lines, 10 mm from the top and the left edge
    static constexpr int kCrossInset = 300; // crosshair A, and B from the opposite corner
    static constexpr int kCrossArm = 80;

private:
    int m_width = 0;
    int m_height = 0;
    bool m_landscape = false;
    QList<Line> m_lines;
    QList<Label> m_labels;
    QList<RulerCross> m_crosses;
};

} // namespace qsn
