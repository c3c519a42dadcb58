/*
 * Hands out the installed clock, or a built-in system clock when none is installed.
 */
#include "core/common/Clock.h"

namespace qsn {

namespace {
const Clock* g_clock = nullptr;
}

const Clock& Clock::instance()
{
    static const Clock systemClock;
    return g_clock ? *g_clock : systemClock;
}

void Clock::install(const Clock* clock)
{
    g_clock = clock;
}

} // namespace qsn
