// Moving an office between its database file and a real PostgreSQL server and back: every table arrives whole and
// checked, a server without tables gets them, a target with waybills is refused, a bad value or a cancel leaves
// the target as it was, and connection problems are told apart.

#include "core/storage/Database.h"
#include "core/storage/DatabaseCopy.h"
#include "core/storage/DatabaseSettings.h"
#include "core/storage/ServerConnection.h"
#include "support/TestHome.h"
#include "support/TestServer.h"

#include <QSqlQuery>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

const QString kFile = QStringLiteral("copy-file");
const QString kServer = QStringLiteral("copy-server");

// A day of a shop's work in the file: waybills with awkward texts, an empty amount, an address-book entry.
void addWork(const QSqlDatabase& db)
{
    for (int i = 1; i <= 120; ++i) {
        QVERIFY(runSql(db,
                       "INSERT INTO dataKDDTable (寄件单位, 收件单位, 收件地址, 寄件日期, 总费用, 件数, 备注) "
                       "VALUES (:s, :r, :a, :d, :f, :n, :m)",
                       {{":s", QStringLiteral("义乌小商品%1").arg(i)},
                        {":r", QStringLiteral("O'Neil \"李\" %1%").arg(i)},
                        {":a", QStringLiteral("广东省深圳市南山区科技园%1栋\n二楼").arg(i)},
                        {":d", QStringLiteral("2026-12-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                        {":f", i % 7 == 0 ? QString() : QString::number(i * 1.5)},
                        {":n", QString::number(i % 3)},
                        {":m", i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("易碎 ✓"))}})
                    .ok());
    }
    QVERIFY(runSql(db, "INSERT INTO ckPersonalInfoTable (全称, 联系人, 手机, 单位类型) VALUES ('石狮宏达', '林东', "
                       "'13912345678', '收件单位')")
                .ok());
    // A whole-number column left empty, as older versions wrote it.
    QVERIFY(runSql(db, "UPDATE CKControl SET CtlLH = '' WHERE ID = (SELECT min(ID) FROM CKControl)").ok());
}

QList<DatabaseCopy::TableCheck> checks(const QSqlDatabase& db)
{
    QList<DatabaseCopy::TableCheck> all;
    auto tables = DatabaseCopy::tables(db);
    if (!tables)
        return all;
    for (const QString& t : tables.value()) {
        auto c = DatabaseCopy::check(db, t);
        if (c)
            all << c.value();
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.table.toLower() < b.table.toLower(); });
    return all;
}

} // namespace

class TstDatabaseCopy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        Database::close(kFile);
        Database::close(kServer);
        ServerConnection::setSessionPassword({});
    }

    void theOfficeMovesOntoTheServerAndBack()
    {
        TestServer server;
        if (!server.isValid())
            QSKIP("needs the PostgreSQL server scripts/test starts");
        TestHome desk;
        auto file = Database::open(desk.databaseFile(), kFile);
        QVERIFY2(file, qPrintable(file.error()));
        addWork(file.value());
        auto pg = ServerConnection::open(server.settings(), kServer);
        QVERIFY2(pg, qPrintable(pg.error()));

        // Onto the empty server: the tables are made there and every one arrives whole.
        auto copied = DatabaseCopy::copy(file.value(), pg.value(), {});
        QVERIFY2(copied, qPrintable(copied.error()));
        const auto onFile = checks(file.value());
        QCOMPARE(onFile.size(), copied.value().size());
        QCOMPARE(checks(pg.value()), onFile);
        QCOMPARE(intValue(pg.value(), "SELECT count(*) FROM dataKDDTable WHERE 备注 IS NULL").value(), 24);
        // Names compare without letter case, as in the file; ids go on after the copied ones.
        QCOMPARE(intValue(pg.value(), "SELECT count(*) FROM CKTypeTable WHERE TypeName = :n",
                          {{":n", scalar(file.value(), "SELECT upper(TypeName) FROM CKTypeTable LIMIT 1").value()}})
                     .value(),
                 1);
        auto added = runSql(pg.value(), "INSERT INTO dataKDDTable (收件单位) VALUES ('新单') RETURNING 流水号");
        QVERIFY2(added && added.value().next(), added ? "" : qPrintable(added.error()));
        QCOMPARE(added.value().value(0).toLongLong(), 121);

        // The server now holds waybills: a second copy onto it is refused and changes nothing, unless forced.
        auto refused = DatabaseCopy::copy(file.value(), pg.value(), {});
        QVERIFY(!refused);
        QVERIFY2(refused.error().contains(QStringLiteral("121 张历史快递单")), qPrintable(refused.error()));
        QCOMPARE(intValue(pg.value(), "SELECT count(*) FROM dataKDDTable").value(), 121);
        DatabaseCopy::Options force;
        force.replaceWaybills = true;
        QVERIFY(DatabaseCopy::copy(file.value(), pg.value(), force));
        QCOMPARE(checks(pg.value()), onFile);

        // And back, into another desk's file.
        TestHome other;
        auto otherFile = Database::open(other.databaseFile(), QStringLiteral("copy-other-file"));
        QVERIFY(otherFile);
        auto back = DatabaseCopy::copy(pg.value(), otherFile.value(), {});
        QVERIFY2(back, qPrintable(back.error()));
        QCOMPARE(checks(otherFile.value()), onFile);
        QCOMPARE(scalar(otherFile.value(), "SELECT 收件地址 FROM dataKDDTable WHERE 流水号 = 3").value().toString(),
                 QStringLiteral("广东省深圳市南山区科技园3栋\n二楼"));
        otherFile = Result<QSqlDatabase>::failure({});
        Database::close(QStringLiteral("copy-other-file"));
    }

    // A value the server's column cannot hold, or a cancel, leaves the target exactly as it was.
    void aFailedCopyLeavesTheTargetAsItWas()
    {
        TestServer server;
        if (!server.isValid())
            QSKIP("needs the PostgreSQL server scripts/test starts");
        TestHome desk;
        auto file = Database::open(desk.databaseFile(), kFile);
        QVERIFY(file);
        addWork(file.value());
        auto pg = ServerConnection::open(server.settings(), kServer);
        QVERIFY(pg);

        DatabaseCopy::Options cancel;
        int calls = 0;
        cancel.progress = [&calls](const QString&, qint64, qint64) { return ++calls < 3; };
        auto cancelled = DatabaseCopy::copy(file.value(), pg.value(), cancel);
        QVERIFY(!cancelled);
        QCOMPARE(calls, 3);
        QCOMPARE(DatabaseCopy::tables(pg.value()).value(), QStringList());

        QVERIFY(runSql(file.value(), "UPDATE CKControl SET CtlX = '12毫米' WHERE ID = (SELECT max(ID) FROM CKControl)").ok());
        auto bad = DatabaseCopy::copy(file.value(), pg.value(), {});
        QVERIFY(!bad);
        QVERIFY2(bad.error().contains("CKControl") && bad.error().contains("CtlX") && bad.error().contains("12毫米"),
                 qPrintable(bad.error()));
        QCOMPARE(DatabaseCopy::tables(pg.value()).value(), QStringList());
    }

    void connectionProblemsAreToldApart()
    {
        TestServer server;
        if (!server.isValid())
            QSKIP("needs the PostgreSQL server scripts/test starts");
        // The test server asks this role, and only it, for a password.
        QVERIFY(server.admin("DROP ROLE IF EXISTS qsn_password_check"));
        QVERIFY(server.admin("CREATE ROLE qsn_password_check LOGIN PASSWORD 'richtig'"));
        qputenv("PGPASSFILE", "/nonexistent/pgpass");

        DatabaseSettings noDatabase = server.settings();
        noDatabase.name = QStringLiteral("qsn_no_such_database");
        DatabaseSettings closedPort = server.settings();
        closedPort.port = 1;
        DatabaseSettings withPassword = server.settings();
        withPassword.user = QStringLiteral("qsn_password_check");
        const struct
        {
            DatabaseSettings settings;
            QString password;
            ServerConnection::Problem problem;
            QString says;
        } cases[] = {
            {noDatabase, {}, ServerConnection::Problem::NoDatabase, QStringLiteral("没有这个数据库")},
            {closedPort, {}, ServerConnection::Problem::Unreachable, QStringLiteral("连不上数据库服务器")},
            {withPassword, {}, ServerConnection::Problem::NeedsPassword, QStringLiteral("要求输入密码")},
            {withPassword, QStringLiteral("falsch"), ServerConnection::Problem::WrongPassword,
             QStringLiteral("用户名或密码不对")},
            {withPassword, QStringLiteral("richtig"), ServerConnection::Problem::None, {}},
        };
        for (const auto& c : cases) {
            ServerConnection::setSessionPassword(c.password);
            ServerConnection::Problem problem = ServerConnection::Problem::Other;
            {
                auto db = ServerConnection::open(c.settings, kServer, &problem);
                QCOMPARE(problem, c.problem);
                QCOMPARE(bool(db), c.says.isEmpty());
                if (!db)
                    QVERIFY2(db.error().contains(c.says), qPrintable(db.error()));
            }
            Database::close(kServer);
        }
        qunsetenv("PGPASSFILE");
    }

    void addressesOfTheCommandLine_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("name");
        QTest::newRow("full") << "postgresql://desk1@192.168.1.5:5433/shop" << "192.168.1.5" << 5433 << "desk1" << "shop";
        QTest::newRow("default port") << "postgresql://server/shop" << "server" << 5432 << "" << "shop";
        QTest::newRow("password refused") << "postgresql://desk1:secret@server/shop" << "" << 0 << "" << "";
        QTest::newRow("no database") << "postgresql://server/" << "" << 0 << "" << "";
        QTest::newRow("other scheme") << "mysql://server/shop" << "" << 0 << "" << "";
    }
    void addressesOfTheCommandLine()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        auto s = DatabaseSettings::fromUrl(url);
        QCOMPARE(bool(s), !host.isEmpty());
        if (!s)
            return;
        QCOMPARE(s.value().host, host);
        QTEST(s.value().port, "port");
        QTEST(s.value().user, "user");
        QTEST(s.value().name, "name");
        QCOMPARE(DatabaseSettings::fromUrl(s.value().url()).value().url(), s.value().url());
    }
};

QTEST_GUILESS_MAIN(TstDatabaseCopy)
#include "tst_databasecopy.moc"
