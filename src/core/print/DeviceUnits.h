#pragma once

#include <QtGlobal>

namespace qsn {

// Rounds a / b to the nearest integer, ties to even (b > 0).
qint64 divRoundHalfEven(qint64 a, qint64 b);

// A length in tenths of a millimetre to device dots, rounded in three stages with ties to even:
// round(round(round(v * dpi * 1000 / 25.4) / 1000) / 10). 100 mm at 180 dpi gives 709.
int tenthMmToDots(int tenthMm, int dpi);

// Font height in device pixels for a size in points, rounded half away from zero.
int pointsToPixels(int points, int dpi);

} // namespace qsn
