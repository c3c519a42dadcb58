#include "core/print/Calibration.h"

#include <cmath>

namespace qsn {

namespace {

// The printer maps what it is sent linearly: printed = s * sent + o. A page sent through the correction (S, O)
// prints at k * w + c with k = s * S and c = s * O + o. The new correction S' = 1 / s, O' = -o / s.
struct Axis
{
    double scale;
    double offset;
};

Result<Axis> refineAxis(double usedScale, int usedOffset, double nominalA, double measuredA,
                        std::optional<std::pair<double, double>> b)
{
    double k = 1.0;
    if (b) {
        const double span = b->first - nominalA;
        k = (b->second - measuredA) / span;
        if (!(k >= kMinScale * usedScale && k <= kMaxScale * usedScale))
            return Result<Axis>::failure(QStringLiteral("两个十字量出的距离与刻度相差太大，请重新测量。"));
    }
    const double c = measuredA - k * nominalA;
    const double scale = usedScale / k;
    const double offset = usedOffset - c * usedScale / k;
    if (scale < kMinScale || scale > kMaxScale)
        return Result<Axis>::failure(QStringLiteral("算出的缩放超出范围（0.9～1.1），请重新测量。"));
    if (std::abs(offset) > kMaxPrinterOffset)
        return Result<Axis>::failure(QStringLiteral("算出的偏移超过 100 毫米，请检查量出的距离。"));
    return Axis{scale, offset};
}

double roundScale(double s)
{
    return std::round(s * 100000.0) / 100000.0;
}

} // namespace

Result<PrinterCorrection> refineCorrection(const PrinterCorrection& used, const CrossMeasure& first,
                                           const std::optional<CrossMeasure>& second)
{
    if (!(first.x > 0 && first.y > 0) || (second && !(second->x > 0 && second->y > 0)))
        return Result<PrinterCorrection>::failure(QStringLiteral("请填写量出的距离（大于 0 毫米）。"));
    std::optional<std::pair<double, double>> bx;
    std::optional<std::pair<double, double>> by;
    // A second crosshair gives an axis's scale only when it lies far enough from the first on that axis.
    if (second && std::abs(second->cross.x - first.cross.x) >= 200)
        bx = std::make_pair(double(second->cross.x), second->x);
    if (second && std::abs(second->cross.y - first.cross.y) >= 200)
        by = std::make_pair(double(second->cross.y), second->y);
    auto ax = refineAxis(used.scaleX, used.offsetX, first.cross.x, first.x, bx);
    if (!ax)
        return Result<PrinterCorrection>::failure(ax.error());
    auto ay = refineAxis(used.scaleY, used.offsetY, first.cross.y, first.y, by);
    if (!ay)
        return Result<PrinterCorrection>::failure(ay.error());
    PrinterCorrection c;
    c.scaleX = roundScale(ax->scale);
    c.scaleY = roundScale(ay->scale);
    c.offsetX = int(std::lround(ax->offset));
    c.offsetY = int(std::lround(ay->offset));
    return c;
}

} // namespace qsn
