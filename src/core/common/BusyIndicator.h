#pragma once

#include <QString>

#include <functional>

namespace qsn {

// Shown while the program waits for something slow it cannot hand to another thread (the network). The desktop
// program shows a busy box with a 取消 button and takes no other input meanwhile; without an interface nothing is
// shown.
class BusyIndicator
{
public:
    virtual ~BusyIndicator() = default;
    // cancel is called (at most once) when the user gives up waiting.
    virtual void begin(const QString& text, std::function<void()> cancel) = 0;
    virtual void end() = 0;

    static BusyIndicator* instance();
    static void install(BusyIndicator* indicator); // not owned; nullptr: nothing is shown

    // Begins on construction and ends on destruction, when an indicator is installed.
    class Scope final
    {
    public:
        Scope(const QString& text, std::function<void()> cancel);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        BusyIndicator* m_indicator;
    };
};

} // namespace qsn
