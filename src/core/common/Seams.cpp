/*
 * Holds the process-wide replaceable services: each has a file-static pointer, not owned, set by
 * install() and read by instance(). When nothing is installed, ProcessLauncher and Prompter fall
 * back to a function-local real or silent object. UrlOpener and BusyIndicator return nullptr
 * instead, so their callers must check.
 */
#include "core/common/BusyIndicator.h"
#include "core/common/ProcessLauncher.h"
#include "core/common/Prompter.h"
#include "core/common/Rng.h"
#include "core/common/UrlOpener.h"

#include <QProcess>
#include <QRandomGenerator>

namespace qsn {

namespace {
// A function-local static is built on first use, whatever order other files' statics are
// initialised in.
std::function<int(int, int)>& rngSource()
{
    static std::function<int(int, int)> f;
    return f;
}
ProcessLauncher* g_launcher = nullptr;
UrlOpener* g_opener = nullptr;
Prompter* g_prompter = nullptr;
BusyIndicator* g_busy = nullptr;
} // namespace

BusyIndicator* BusyIndicator::instance()
{
    return g_busy;
}

void BusyIndicator::install(BusyIndicator* indicator)
{
    g_busy = indicator;
}

// The indicator is captured once, and the destructor ends that same one, so installing another in
// between cannot leave a begin() without its end().
BusyIndicator::Scope::Scope(const QString& text, std::function<void()> cancel) : m_indicator(g_busy)
{
    if (m_indicator)
        m_indicator->begin(text, std::move(cancel));
}

BusyIndicator::Scope::~Scope()
{
    if (m_indicator)
        m_indicator->end();
}

int Rng::inRange(int low, int high)
{
    // An empty range, such as (5, 5) or (5, 3), returns low without consulting the source, so a
    // scripted source only ever sees non-empty ranges.
    if (high <= low)
        return low;
    if (rngSource())
        return rngSource()(low, high);
    return QRandomGenerator::global()->bounded(low, high);
}

void Rng::install(std::function<int(int, int)> source)
{
    rngSource() = std::move(source);
}

bool ProcessLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

ProcessLauncher& ProcessLauncher::instance()
{
    static ProcessLauncher real;
    return g_launcher ? *g_launcher : real;
}

void ProcessLauncher::install(ProcessLauncher* launcher)
{
    g_launcher = launcher;
}

UrlOpener* UrlOpener::instance()
{
    return g_opener;
}

void UrlOpener::install(UrlOpener* opener)
{
    g_opener = opener;
}

Prompter& Prompter::instance()
{
    static SilentPrompter silent;
    return g_prompter ? *g_prompter : silent;
}

void Prompter::install(Prompter* prompter)
{
    g_prompter = prompter;
}

} // namespace qsn
