#pragma once

#include "core/common/Result.h"
#include "core/print/PrinterCorrection.h"

#include <QString>

#include <optional>

namespace qsn {

// A crosshair of the ruler page at its nominal position (0.1 mm from the page's top-left corner).
struct RulerCross
{
    QString name;
    int x = 0;
    int y = 0;
};

// Where a crosshair was found on paper: its centre's distances from the paper's left and top edges, 0.1 mm.
struct CrossMeasure
{
    RulerCross cross;
    double x = 0;
    double y = 0;
};

// Limits of what a measurement may give: a printer that stretches more than this, or moves the page further,
// was measured wrongly.
inline constexpr double kMinScale = 0.9;
inline constexpr double kMaxScale = 1.1;
inline constexpr int kMaxPrinterOffset = 1000; // 100 mm

// The correction that puts a page where it was designed, from a ruler page printed with the correction `used`
// and measured on paper. One crosshair gives the offset (the scale stays as it is); a second one, at least 20 mm
// away on an axis, gives that axis's scale too. Fails with a text for the user when the measurement cannot be right.
Result<PrinterCorrection> refineCorrection(const PrinterCorrection& used, const CrossMeasure& first,
                                           const std::optional<CrossMeasure>& second = std::nullopt);

} // namespace qsn
