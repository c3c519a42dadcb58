/*
 * Integer unit conversions for print output, rounding by checking the remainder instead of using
 * floating point.
 */
#include "core/print/DeviceUnits.h"

namespace qsn {

qint64 divRoundHalfEven(qint64 a, qint64 b)
{
    const bool negative = a < 0;
    const qint64 n = negative ? -a : a;
    qint64 q = n / b;
    const qint64 r = n % b;
    // Ties go to the even quotient: 5/2 keeps 2, 7/2 gives 4, and -5/2 gives -2 through the sign
    // flip.
    if (2 * r > b || (2 * r == b && (q & 1)))
        ++q;
    return negative ? -q : q;
}

int tenthMmToDots(int tenthMm, int dpi)
{
    // v * dpi * 1000 / 25.4 == v * dpi * 10000 / 254, exact in integers.
    const qint64 stage1 = divRoundHalfEven(qint64(tenthMm) * dpi * 10000, 254);
    const qint64 stage2 = divRoundHalfEven(stage1, 1000);
    return int(divRoundHalfEven(stage2, 10));
}

int pointsToPixels(int points, int dpi)
{
    const qint64 num = qint64(points) * dpi;
    const qint64 q = num / 72;
    const qint64 r = num % 72;
    // For 9 pt at 100 dpi, 900/72 is 12 remainder 36, a tie, so the result is 13.
    return int(2 * (r < 0 ? -r : r) >= 72 ? q + (num < 0 ? -1 : 1) : q);
}

} // namespace qsn
