#pragma once

#include <cmath>

namespace qsn {

// How one printer's output is corrected: every position of a page (0.1 mm from the page's top-left corner, the bill
// type's offsets already added) is scaled about that corner and then moved. Shared by every bill type printed on
// the printer. The identity changes nothing.
struct PrinterCorrection
{
    int offsetX = 0; // 0.1 mm, positive moves the print right
    int offsetY = 0; // 0.1 mm, positive moves the print down
    double scaleX = 1.0;
    double scaleY = 1.0;

    int mapX(int tenthMm) const { return int(std::lround(tenthMm * scaleX)) + offsetX; }
    int mapY(int tenthMm) const { return int(std::lround(tenthMm * scaleY)) + offsetY; }
    bool isIdentity() const { return offsetX == 0 && offsetY == 0 && scaleX == 1.0 && scaleY == 1.0; }
    bool operator==(const PrinterCorrection&) const = default;
};

} // namespace qsn
