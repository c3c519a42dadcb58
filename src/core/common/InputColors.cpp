/*
 * Lists the input colours in display order and splits or builds colour numbers with red in the
 * lowest byte.
 */
#include "core/common/InputColors.h"

#include <algorithm>

namespace qsn {

const QList<InputColor>& inputColors()
{
    static const QList<InputColor> colors{
        {QStringLiteral("浅绿"), 13694916}, {QStringLiteral("军绿"), 12181401}, {QStringLiteral("银灰"), 14671839},
        {QStringLiteral("淡紫"), 16109015}, {QStringLiteral("紫红"), 16043748}, {QStringLiteral("粉红"), 15124217},
        {QStringLiteral("桃红"), 13020670}, {QStringLiteral("金黄"), 9169385},  {QStringLiteral("土黄"), 10803186},
    };
    return colors;
}

int bgrRed(int color)
{
    return color & 0xFF;
}

int bgrGreen(int color)
{
    return (color >> 8) & 0xFF;
}

int bgrBlue(int color)
{
    return (color >> 16) & 0xFF;
}

int toBgr(int red, int green, int blue)
{
    // Each part is clamped before shifting, so it cannot spill into its neighbour; e.g. toBgr(300,
    // -5, 0) stores red 255 and green 0.
    return std::clamp(red, 0, 255) | (std::clamp(green, 0, 255) << 8) | (std::clamp(blue, 0, 255) << 16);
}

} // namespace qsn
