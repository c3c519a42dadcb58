/*
 * Tests Length, a paper distance held in tenths of a millimetre and converted to millimetres,
 * centimetres and printer dots at a given dpi. Each data row checks the dots conversion in both
 * directions and the millimetre round trip. The rounding test checks the whole-tenth value that
 * bill types store.
 */
#include "core/common/Length.h"

#include <QtTest>

using namespace qsn;

class TstLength : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Known distances on paper against their tenths, millimetres and the dots of common printers.
    void conversions_data()
    {
        QTest::addColumn<double>("tenths");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("dots");
        QTest::newRow("an inch at 254 dpi") << 254.0 << 254.0 << 254.0;
        QTest::newRow("an inch at 600 dpi") << 254.0 << 600.0 << 600.0;
        // An inch is 254 tenths, so dots = tenths × dpi / 254: 1000 × 203 / 254 = 799.2126.
        QTest::newRow("100 mm on a 203 dpi label printer") << 1000.0 << 203.0 << 799.2125984251968;
        QTest::newRow("a 0.1 mm step at 300 dpi") << 1.0 << 300.0 << 1.1811023622047243;
        QTest::newRow("a negative offset") << -49.0 << 600.0 << -115.74803149606299;
    }
    void conversions()
    {
        QFETCH(double, tenths);
        QFETCH(double, dpi);
        QFETCH(double, dots);
        const Length l = Length::fromTenths(tenths);
        QCOMPARE(l.dots(dpi), dots);
        QCOMPARE(Length::fromDots(dots, dpi).tenths(), tenths);
        QCOMPARE(l.mm(), tenths / 10.0);
        QCOMPARE(Length::fromMm(l.mm()), l);
    }
    void roundsToWholeTenthsAsBillTypesStore()
    {
        // 59 dots at 600 dpi is 59 × 254 / 600 = 24.977 tenths, which rounds to 25.
        QCOMPARE(Length::fromDots(59, 600).roundedTenths(), 25); // 24.97 tenths
        QCOMPARE(Length::fromMm(12.34).roundedTenths(), 123);
        QCOMPARE(Length::fromTenths(2300).cm(), 23.0);
    }
};

QTEST_GUILESS_MAIN(TstLength)
#include "tst_length.moc"
