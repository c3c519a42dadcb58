/*
 * Tests UserStore's password handling and PasswordHash against the 密码 column of UserTable, with a
 * fresh home and main database for each test. storedPassword and storeRaw read and write that
 * column directly, so each test can see what the store saved and can plant an unhashed value. The
 * data-driven cases check trimming, letter case, salting, the switch from plain text to a hash on
 * the first correct login, clearing a password with a blank one, the administrator account used
 * when the table is empty, and hashes that have been altered.
 */
#include "core/common/PasswordHash.h"
#include "core/records/UserStore.h"
#include "core/storage/Database.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

class TstUserStore : public QObject
{
    Q_OBJECT

    static QString storedPassword()
    {
        // Returns "<error>" when the read fails, so comparisons against it fail visibly instead of
        // comparing an empty value.
        auto v = scalar(Database::connection(), "SELECT 密码 FROM UserTable");
        return v.ok() ? v.value().toString() : QStringLiteral("<error>");
    }
    static void storeRaw(const QString& value)
    {
        // Writes the value as it stands, with no hashing, into every row of UserTable.
        QVERIFY(runSql(Database::connection(), "UPDATE UserTable SET 密码 = :p", {{":p", value}}).ok());
    }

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

    void withoutPasswordOnlyAnEmptyOneMatches_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty") << "" << true;
        // Blanks alone count as empty, since the typed text is trimmed before it is compared.
        QTest::newRow("blanks only") << "   " << true;
        QTest::newRow("anything else") << "123456" << false;
    }
    void withoutPasswordOnlyAnEmptyOneMatches()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const UserStore users;
        QVERIFY(!users.account().value().hasPassword);
        QCOMPARE(users.checkPassword(typed).value(), matches);
    }

    void setPasswordStoresASaltedHash_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // The password is set as " Kd'8 88 ", and only its outer blanks are trimmed. Letter case
        // and the inner blank still matter, and the quote is just a character.
        QTest::newRow("exact") << "Kd'8 88" << true;
        QTest::newRow("blanks around it") << "  Kd'8 88 " << true;
        QTest::newRow("other letter case") << "kd'8 88" << false;
        QTest::newRow("missing the inner blank") << "Kd'888" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("quote trick") << "' OR '1'='1" << false;
    }
    void setPasswordStoresASaltedHash()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const UserStore users;
        QVERIFY(users.setPassword(" Kd'8 88 ").ok());
        const QString stored = storedPassword();
        QVERIFY(PasswordHash::isHashed(stored));
        // The stored value must be a hash and must not contain the plain password.
        QVERIFY(!stored.contains("Kd'8"));
        QVERIFY(users.account().value().hasPassword);
        QCOMPARE(users.checkPassword(typed).value(), matches);
        // A second hash of the same password differs (fresh salt).
        QVERIFY(users.setPassword("Kd'8 88").ok());
        QVERIFY(storedPassword() != stored);
        QVERIFY(users.checkPassword("Kd'8 88").value());
    }

    void plainTextFromAnOlderVersionIsAcceptedOnceAndRehashed()
    {
        storeRaw(" abc123 ");
        const UserStore users;
        // "ABC123" does not match because letter case differs, and the stored plain text stays as
        // it was.
        QVERIFY(!users.checkPassword("ABC123").value());
        QCOMPARE(storedPassword(), QStringLiteral(" abc123 ")); // a wrong try changes nothing
        // Both sides are trimmed, so "abc123 " matches " abc123 ". The match replaces the plain
        // text with a hash, and later checks then go through that hash.
        QVERIFY(users.checkPassword("abc123 ").value());
        QVERIFY(PasswordHash::isHashed(storedPassword()));
        QVERIFY(users.checkPassword("abc123").value());
        QVERIFY(!users.checkPassword("").value());
    }

    void emptyPasswordRemovesIt()
    {
        const UserStore users;
        QVERIFY(users.setPassword("x1").ok());
        // A blank password clears the stored value, after which only an empty entry matches.
        QVERIFY(users.setPassword("  ").ok());
        QCOMPARE(storedPassword(), QString());
        QVERIFY(!users.account().value().hasPassword);
        QVERIFY(users.checkPassword("").value());
    }

    void emptyTableIsTheAdministratorWithoutPassword()
    {
        // With no rows, account() reports 管理员 with no password, and setPassword then leaves
        // exactly one row.
        QVERIFY(runSql(Database::connection(), "DELETE FROM UserTable").ok());
        const UserStore users;
        QCOMPARE(users.account().value().userName, QStringLiteral("管理员"));
        QVERIFY(users.checkPassword("").value());
        QVERIFY(users.hasUser(QStringLiteral("管理员")).value());
        QVERIFY(users.setPassword("n3w").ok());
        QCOMPARE(scalar(Database::connection(), "SELECT COUNT(*) FROM UserTable").value().toInt(), 1);
        QVERIFY(users.checkPassword("n3w").value());
        QVERIFY(!users.checkPassword("").value());
    }

    void recordsTheLastLoginAndFindsUsers()
    {
        const UserStore users;
        // The login time is stored as the given text, and hasUser trims the name before looking it
        // up.
        QVERIFY(users.recordLogin("2026-12-13 09:30:00").ok());
        QCOMPARE(users.account().value().lastLogin, QStringLiteral("2026-12-13 09:30:00"));
        QVERIFY(users.hasUser(QStringLiteral(" 管理员 ")).value());
        QVERIFY(!users.hasUser("nobody").value());
    }

    void damagedHashesNeverMatch_data()
    {
        QTest::addColumn<QString>("stored");
        // The hash is split on '$', and each row below changes one piece: the key (p[3]) is
        // shortened, the iteration count (p[1]) is set to 0, or the salt (p[2]) is replaced.
        const QString good = PasswordHash::make("pw", 1000);
        const QStringList p = good.split('$');
        QTest::newRow("key cut short") << QString(p[0] + '$' + p[1] + '$' + p[2] + '$' + p[3].left(10));
        QTest::newRow("zero iterations") << QString(p[0] + "$0$" + p[2] + '$' + p[3]);
        QTest::newRow("other salt") << QString(p[0] + '$' + p[1] + "$AAAAAAAAAAAAAAAAAAAAAA==$" + p[3]);
    }
    void damagedHashesNeverMatch()
    {
        QFETCH(QString, stored);
        QVERIFY(!PasswordHash::verify("pw", stored));
        // An unaltered hash still verifies, so each failure above comes from the altered piece.
        QVERIFY(PasswordHash::verify("pw", PasswordHash::make("pw", 1000)));
    }

private:
    std::unique_ptr<TestHome> m_home;
};

QTEST_GUILESS_MAIN(TstUserStore)
#include "tst_userstore.moc"
