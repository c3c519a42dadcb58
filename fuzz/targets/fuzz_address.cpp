// The address splitter: the region of an address and its parts.
#include "FuzzSupport.h"

#include "core/address/MatchAddress.h"
#include "core/common/TextWidth.h"

using namespace qsn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    if (textWidth(text) > 4096)
        return 0;
    const QString region = MatchAddress::ExtractRegionText(QLatin1Char(':') + text);
    const MatchAddress::Region r = MatchAddress::SplitRegion(region);
    (void)r;
    return 0;
}
