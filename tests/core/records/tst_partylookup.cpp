/*
 * Checks PartyLookup's two lookups on ckPersonalInfoTable. nameByShortcut resolves a typed 助记码
 * that may end in * or begin with %, and it treats _ literally. byCompanyName matches a trimmed
 * full name with case ignored and returns the first added of several equal names. init clears the
 * table and adds five entries with overlapping codes, so each rule picks exactly one of them.
 */
#include "core/records/PartyLookup.h"
#include "core/storage/Database.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

// Inserts a 收件单位 entry and returns its new ID; a failed insert ends the whole test run through
// qFatal.
int addRow(const QString& name, const QString& code, const QString& contact = {})
{
    auto q = runSql(Database::connection(),
                    "INSERT INTO ckPersonalInfoTable (全称, 助记码, 联系人, 单位类型) VALUES (:n, :m, :c, '收件单位')",
                    {{":n", name}, {":m", code}, {":c", contact}});
    if (!q)
        qFatal("insert failed: %s", qPrintable(q.error()));
    return q.value().lastInsertId().toInt();
}

} // namespace

class TstPartyLookup : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        QVERIFY(runSql(Database::connection(), "DELETE FROM ckPersonalInfoTable").ok());
        addRow("长码公司", "abcd");
        addRow("短码公司", "abc");
        addRow("中间公司", "xab");
        addRow("下划线公司", "a_c");
        addRow("百分号公司", "q%r");
    }
    void cleanup()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void shortcut_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name"); // empty: no match
        // ab* matches both abc and abcd, and the shorter code wins; plain ab equals no code.
        QTest::newRow("star: shortest code beginning with it") << "ab*"
                                                               << "短码公司";
        QTest::newRow("letter case ignored") << "AB*"
                                             << "短码公司";
        QTest::newRow("exact code") << "abcd"
                                    << "长码公司";
        QTest::newRow("no exact match") << "ab"
                                        << "";
        QTest::newRow("percent in front: contains") << "%ab"
                                                    << "中间公司";
        QTest::newRow("underscore is a plain character") << "a_*"
                                                         << "下划线公司";
        // As a wild card, _ would let ab_* match abcd.
        QTest::newRow("underscore matches nothing else") << "ab_*"
                                                         << "";
        QTest::newRow("typed text with SQL quote") << "a'*"
                                                   << "";
    }
    void shortcut()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        const auto found = PartyLookup().nameByShortcut(code);
        QVERIFY2(found.ok(), qPrintable(found.error()));
        QCOMPARE(found.value().value_or(QString()), name);
    }

    void companyNameTakesTheFirstOfSeveral()
    {
        // The stored name has spaces around it and the search text a leading one, so both sides
        // are trimmed; three rounds show the same first entry is picked each time.
        const int first = addRow("  海天贸易 ", "", "甲");
        addRow("海天贸易", "", "乙");
        addRow("HaiTian", "", "丙");
        for (int round = 0; round < 3; ++round) {
            const auto p = PartyLookup().byCompanyName(QStringLiteral(" 海天贸易"));
            QVERIFY(p.ok());
            QVERIFY(p.value().has_value());
            QCOMPARE(p.value()->ID, first);
            QCOMPARE(p.value()->联系人, QStringLiteral("甲"));
        }
        QCOMPARE(PartyLookup().byCompanyName("haitian").value()->联系人, QStringLiteral("丙"));
        // Part of a name, or a blank one, finds nothing.
        QVERIFY(!PartyLookup().byCompanyName(QStringLiteral("海天")).value().has_value());
        QVERIFY(!PartyLookup().byCompanyName("   ").value().has_value());
    }

    void databaseErrorIsReported()
    {
        // With the table renamed both lookups must report an error, not an empty result.
        QVERIFY(runSql(Database::connection(), "ALTER TABLE ckPersonalInfoTable RENAME TO gone").ok());
        QVERIFY(!PartyLookup().nameByShortcut("ab*").ok());
        QVERIFY(!PartyLookup().byCompanyName(QStringLiteral("海天")).ok());
    }
};

QTEST_GUILESS_MAIN(TstPartyLookup)
#include "tst_partylookup.moc"
