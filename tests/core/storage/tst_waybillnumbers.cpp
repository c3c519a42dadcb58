// Waybill number ranges: the check digit rules, which first numbers a range accepts, and that a number is given out
// once only, whatever order rows and claims come in.

#include "core/storage/Database.h"
#include "core/storage/WaybillNumberStore.h"
#include "support/TestHome.h"

#include <QSet>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

// Registers CheckDigitRule with the meta-type system so it can be a QTest data column and be read
// with QFETCH.
Q_DECLARE_METATYPE(qsn::CheckDigitRule)

namespace {

// Inserts one ReceiverList row per number, with a null string binding SQL NULL, and returns the
// new row ids in order; any failed insert gives an empty list.
QList<int> addRows(const QStringList& numbers)
{
    QList<int> ids;
    for (const QString& no : numbers) {
        auto q = runSql(Database::connection(),
                        QStringLiteral("INSERT INTO ReceiverList (联系人, 快递单号) VALUES ('收件人', :no)"),
                        {{":no", no.isNull() ? QVariant() : QVariant(no)}});
        if (!q)
            return {};
        ids << q.value().lastInsertId().toInt();
    }
    return ids;
}

// Reads back the number stored on one row.
QString numberOfRow(int id)
{
    return scalar(Database::connection(), "SELECT 快递单号 FROM ReceiverList WHERE ID = :id", {{":id", id}})
        .value()
        .toString();
}

} // namespace

class TstWaybillNumbers : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
    }
    void cleanup()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void checkDigits_data()
    {
        QTest::addColumn<CheckDigitRule>("rule");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("digit");
        // With no rule the check digit is empty.
        QTest::newRow("none") << CheckDigitRule::None << "12345"
                              << "";
        // Mod7 cases: the digit is the serial's remainder by 7. 1234567 = 7 × 176366 + 5 gives 5,
        // 14 leaves 0, and 10^18 − 1 is a multiple of 7 because 10^6 leaves 1, so it gives 0.
        QTest::newRow("mod7 1234567") << CheckDigitRule::Mod7 << "1234567"
                                      << "5";
        QTest::newRow("mod7 multiple of 7") << CheckDigitRule::Mod7 << "0000014"
                                            << "0";
        QTest::newRow("mod7 past 64 bits") << CheckDigitRule::Mod7 << "999999999999999999"
                                           << "0";
        // The check digits of two EAN-13 codes on sale.
        QTest::newRow("mod10 EAN 4006381333931") << CheckDigitRule::Mod10 << "400638133393"
                                                 << "1";
        // Mod10 weights the digits 1,3,1,… from the left of a 12-digit serial. For 629104150021
        // that is 18 + 3 × 13 = 57, so the digit is 10 − 7 = 3, and a sum of 0 gives 0.
        QTest::newRow("mod10 EAN 6291041500213") << CheckDigitRule::Mod10 << "629104150021"
                                                 << "3";
        QTest::newRow("mod10 sum already round") << CheckDigitRule::Mod10 << "0000000000"
                                                 << "0";
        // The UPU's own example item number RR 47312482 9 GB.
        QTest::newRow("mod11 S10 example") << CheckDigitRule::Mod11 << "47312482"
                                           << "9";
        // Mod11 uses the weights 8,6,4,2,3,5,9,7. 47312482 sums to 200, 200 mod 11 = 2, and 11 − 2
        // gives 9; a remainder of 0 gives 5 instead of 11.
        QTest::newRow("mod11 remainder 0 gives 5") << CheckDigitRule::Mod11 << "00000000"
                                                   << "5";
        // 00000012 sums to 1×5 + 2×9 = 23, which leaves remainder 1, so the digit is 0.
        QTest::newRow("mod11 remainder 1 gives 0") << CheckDigitRule::Mod11 << "00000012"
                                                   << "0";
        // A ninth digit takes the weight 8 again: 1×8 = 8, and 11 − 8 gives 3.
        QTest::newRow("mod11 weights repeat") << CheckDigitRule::Mod11 << "000000001"
                                              << "3";
    }
    void checkDigits()
    {
        QFETCH(CheckDigitRule, rule);
        QFETCH(QString, serial);
        QFETCH(QString, digit);
        QCOMPARE(checkDigit(rule, serial), digit);
        // The rule's name maps back to the same rule.
        QVERIFY(checkDigitRuleOf(checkDigitRuleName(rule)) == rule);
    }

    void rangeDefinition_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<CheckDigitRule>("rule");
        QTest::addColumn<QString>("firstNumber"); // empty: refused
        QTest::addColumn<QString>("lastNumber");
        // Leading zeros keep the width: 0009998 + 1 gives 0009999.
        QTest::newRow("digits, zeros kept") << "0009998" << 2 << CheckDigitRule::None << "0009998"
                                            << "0009999";
        QTest::newRow("letters upper-cased") << "sf0100" << 3 << CheckDigitRule::None << "SF0100"
                                             << "SF0102";
        // The check digit is appended after the whole number; under Mod11, 47312482 gives 9.
        QTest::newRow("check digit appended") << "EA47312482" << 1 << CheckDigitRule::Mod11 << "EA473124829"
                                              << "EA473124829";
        // 95 to 99 fills two digits, and Mod7 gives 95 mod 7 = 4 and 99 mod 7 = 1, hence 954 and
        // 991; a sixth number would need 100 and is refused.
        QTest::newRow("last serial of the width") << "95" << 5 << CheckDigitRule::Mod7 << "954"
                                                  << "991";
        QTest::newRow("one past the width") << "95" << 6 << CheckDigitRule::None << ""
                                            << "";
        // Letters are accepted only before the digits.
        QTest::newRow("letter inside") << "73A0001" << 5 << CheckDigitRule::None << ""
                                       << "";
        QTest::newRow("letter after") << "730001A" << 5 << CheckDigitRule::None << ""
                                      << "";
        QTest::newRow("no digits") << "SF" << 5 << CheckDigitRule::None << ""
                                   << "";
        // A 19-digit serial, a count of 0 and a first number longer than 24 characters are all
        // refused.
        QTest::newRow("19 digits") << "1234567890123456789" << 1 << CheckDigitRule::None << ""
                                   << "";
        QTest::newRow("count 0") << "100" << 0 << CheckDigitRule::None << ""
                                 << "";
        QTest::newRow("longer than 24") << "ABCDEFG123456789012345678" << 1 << CheckDigitRule::None << ""
                                        << "";
    }
    void rangeDefinition()
    {
        QFETCH(QString, first);
        QFETCH(int, count);
        QFETCH(CheckDigitRule, rule);
        QFETCH(QString, firstNumber);
        QFETCH(QString, lastNumber);
        // define fails exactly in the rows whose expected first number is empty.
        auto range = WaybillNumberRange::define(first, count, rule);
        QCOMPARE(range.ok(), !firstNumber.isEmpty());
        if (!range)
            return;
        QCOMPARE(range.value().numberAt(0), firstNumber);
        // numberAt is zero-based, so count − 1 is the last number.
        QCOMPARE(range.value().numberAt(count - 1), lastNumber);
    }

    void claimsNeverRepeatAndStopAtTheEnd()
    {
        const WaybillNumberStore store;
        // Serials 730000001 to 730000010, each with a Mod10 digit.
        auto id = store.addRange(WaybillNumberRange::define("730000001", 10, CheckDigitRule::Mod10).value());
        QVERIFY2(id.ok(), qPrintable(id.error()));
        QStringList given = store.claim(id.value(), 4).value();
        given += store.claim(id.value(), 5).value();
        // Claims of 4 and 5 give 9 distinct numbers and leave one.
        QCOMPARE(QSet<QString>(given.begin(), given.end()).size(), 9);
        QCOMPARE(given.first(), QStringLiteral("730000001") + checkDigit(CheckDigitRule::Mod10, "730000001"));
        // One number left: a claim of two is refused and takes nothing.
        QVERIFY(!store.claim(id.value(), 2).ok());
        // For the last serial, 730000010, the weights 3,1 counted from the right give 1×1 + 3×1 +
        // 7×3 = 25, so the digit is 5.
        QCOMPARE(store.claim(id.value(), 1).value(), QStringList{QStringLiteral("7300000105")});
        QCOMPARE(store.range(id.value()).value()->remaining(), 0);
        // The numbers given cannot come again through another range.
        QVERIFY(!store.addRange(WaybillNumberRange::define("730000009", 5, CheckDigitRule::Mod10).value()).ok());
        // 730000009 to 730000013 would overlap the first range's last two serials; 730000011 to
        // 730000015 starts after them.
        QVERIFY(store.addRange(WaybillNumberRange::define("730000011", 5, CheckDigitRule::Mod10).value()).ok());
        // Another rule over the same serials, or numbers without check digit that read like these, could repeat one.
        QVERIFY(!store.addRange(WaybillNumberRange::define("730000003", 2, CheckDigitRule::Mod7).value()).ok());
        // 730000003 lies inside the first range under another rule, and 7300000105 is a number
        // already given.
        QVERIFY(!store.addRange(WaybillNumberRange::define("7300000105", 1, CheckDigitRule::None).value()).ok());
        // 7300000160 to 7300000164 read as serial 730000016 with a digit, and that serial is in no
        // range; an SF prefix makes a separate number space.
        QVERIFY(store.addRange(WaybillNumberRange::define("7300000160", 5, CheckDigitRule::None).value()).ok());
        QVERIFY(store.addRange(WaybillNumberRange::define("SF730000001", 5, CheckDigitRule::Mod10).value()).ok());
    }

    void rowsWithoutNumbersGetTheNextOnes()
    {
        const WaybillNumberStore store;
        // Numbers 100 to 105.
        const int range = store.addRange(WaybillNumberRange::define("100", 6, CheckDigitRule::None).value()).value();
        // Null, empty and blank-only numbers count as missing while SF1 is kept, so four rows take
        // 100 to 103 in row order.
        const QList<int> rows = addRows({QString(), "SF1", "", QString(), " "});
        QCOMPARE(store.assignToRows(range, rows).value(), 4);
        QCOMPARE(numberOfRow(rows[0]), QStringLiteral("100"));
        QCOMPARE(numberOfRow(rows[1]), QStringLiteral("SF1")); // kept
        QCOMPARE(numberOfRow(rows[2]), QStringLiteral("101"));
        QCOMPARE(numberOfRow(rows[4]), QStringLiteral("103"));
        // Again for the same rows (a run continued): nothing more is taken.
        QCOMPARE(store.assignToRows(range, rows).value(), 0);
        QCOMPARE(store.range(range).value()->used, 4);
        // More rows than numbers left: none of them gets one, and the range keeps its two.
        const QList<int> more = addRows({QString(), QString(), QString()});
        // Three rows need three numbers but only 104 and 105 remain, so the whole assignment is
        // refused.
        QVERIFY(!store.assignToRows(range, more).ok());
        QCOMPARE(numberOfRow(more[0]), QString());
        QCOMPARE(store.range(range).value()->used, 4);
    }

    void twoDesksTakingTurnsNeverShareANumber()
    {
        // Two connections to one database, as two desks on a shared one: each claim starts from what the other
        // has taken.
        const WaybillNumberStore store;
        // Numbers 500 to 509.
        const int range = store.addRange(WaybillNumberRange::define("500", 10, CheckDigitRule::None).value()).value();
        auto other = Database::open(m_home->databaseFile(), QStringLiteral("other desk"));
        QVERIFY(other.ok());
        const WaybillNumberStore otherStore(QStringLiteral("other desk"));
        QStringList mine, theirs;
        // The other desk takes 500 to 502 first, so this desk's claim starts at 503 and the other
        // desk's next claim at 506.
        QVERIFY(otherStore.claim(range, 3).ok());
        mine = store.claim(range, 3).value();
        theirs = otherStore.claim(range, 3).value();
        QStringList all = mine + theirs;
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 6);
        QCOMPARE(mine.first(), QStringLiteral("503"));
        QCOMPARE(theirs.first(), QStringLiteral("506"));
        // The second connection is closed here because cleanup closes only the main one.
        Database::close(QStringLiteral("other desk"));
    }
};

QTEST_MAIN(TstWaybillNumbers)
#include "tst_waybillnumbers.moc"
