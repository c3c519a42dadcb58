#pragma once

namespace qsn::PaperLimits {

// The paper a bill type may have, in tenths of a millimetre: wider than 0 and at most 300 mm wide, higher than 0 and
// at most 320 mm high. The designer, the offset dialog and every other place that takes a paper size use these.
inline constexpr int minSide = 1;
inline constexpr int maxWidth = 3000;
inline constexpr int maxHeight = 3200;

} // namespace qsn::PaperLimits
