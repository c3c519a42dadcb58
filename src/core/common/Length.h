#pragma once

#include <QtGlobal>

#include <compare>

namespace qsn {

// A length on paper, kept in tenths of a millimetre: the unit bill types store places and sizes in. Every conversion
// to millimetres, centimetres and device dots goes through here, so that 254 tenths to the inch is written once.
class Length final
{
public:
    static constexpr double tenthsPerInch = 254.0;

    constexpr Length() = default;
    static constexpr Length fromTenths(double tenths) { return Length(tenths); }
    static constexpr Length fromMm(double mm) { return Length(mm * 10.0); }
    // A distance of dots on a device of dpi dots to the inch.
    static constexpr Length fromDots(double dots, double dpi) { return Length(dots * tenthsPerInch / dpi); }

    constexpr double tenths() const { return m_tenths; }
    // Rounded to whole tenths, as bill types store it.
    int roundedTenths() const { return qRound(m_tenths); }
    constexpr double mm() const { return m_tenths / 10.0; }
    constexpr double cm() const { return m_tenths / 100.0; }
    // The same distance in dots of a device of dpi dots to the inch.
    constexpr double dots(double dpi) const { return m_tenths * dpi / tenthsPerInch; }

    constexpr bool operator==(const Length&) const = default;
    constexpr auto operator<=>(const Length&) const = default;
    constexpr Length operator+(Length other) const { return Length(m_tenths + other.m_tenths); }
    constexpr Length operator-(Length other) const { return Length(m_tenths - other.m_tenths); }
    constexpr Length operator*(double factor) const { return Length(m_tenths * factor); }
    constexpr Length& operator+=(Length other) { m_tenths += other.m_tenths; return *this; }
    constexpr Length& operator-=(Length other) { m_tenths -= other.m_tenths; return *this; }

private:
    constexpr explicit Length(double tenths) : m_tenths(tenths) {}
    double m_tenths = 0.0;
};

} // namespace qsn
