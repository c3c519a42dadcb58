#pragma once

#include <QDateTime>

namespace qsn {

// The time of day as the program sees it; tests install a fixed clock.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }

    static const Clock& instance();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void install(const Clock* clock);
};

class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime t) : m_time(std::move(t)) {}
    QDateTime now() const override { return m_time; }
    void set(QDateTime t) { m_time = std::move(t); }

private:
    QDateTime m_time;
};

} // namespace qsn
