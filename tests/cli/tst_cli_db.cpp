// qsnkdd-cli db copy: a desk's file onto the shared server and back, through the command line as an office would
// run it; the result on stdout, nothing on stderr; a server with waybills refused unless --force.

#include "core/storage/Database.h"
#include "support/CliRun.h"
#include "support/TestHome.h"
#include "support/TestServer.h"

#include <QtTest>

using namespace qsn;
using namespace qsn::test;

// Copies one desk database onto the PostgreSQL server from TestServer and back into a second home,
// all through the command line. The test is skipped without the server.
class TstCliDb : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void copyOntoTheServerAndBack()
    {
        TestServer server;
        if (!server.isValid())
            QSKIP("needs the PostgreSQL server scripts/test starts");
        TestHome desk;
        {
            // The connection named fill writes one waybill into the desk file, and Database::close
            // releases it before any command runs.
            auto db = Database::open(desk.databaseFile(), "fill");
            QVERIFY(db);
            QVERIFY(runSql(db.value(), "INSERT INTO dataKDDTable (收件单位, 寄件日期) VALUES ('石狮宏达', '2026-12-14 09:00:00')").ok());
        }
        Database::close("fill");

        const CliRun onto = cli({"db", "copy", "--from", desk.databaseFile(), "--to", server.url()});
        QCOMPARE(onto.err, QString());
        QCOMPARE(onto.code, 0);
        // stdout lists each table with its row count, separated by a tab, and its last line says
        // the two sides agree.
        QVERIFY2(onto.lines().contains(QStringLiteral("dataKDDTable\t1")), qPrintable(onto.out));
        QVERIFY(onto.lines().last().contains(QStringLiteral("两边一致")));

        // Once the server holds a waybill, a second copy onto it is refused with 1. The message
        // gives the count and names --force, which then lets the copy go through.
        const CliRun again = cli({"db", "copy", "--from", desk.databaseFile(), "--to", server.url()});
        QCOMPARE(again.code, 1);
        QVERIFY(again.out.isEmpty());
        QVERIFY2(again.err.contains(QStringLiteral("已有 1 张历史快递单")) && again.err.contains("--force"),
                 qPrintable(again.err));
        QCOMPARE(cli({"db", "copy", "--from", desk.databaseFile(), "--to", server.url(), "--force"}).code, 0);

        TestHome other;
        const CliRun back = cli({"db", "copy", "--from", server.url(), "--to", other.databaseFile()});
        QCOMPARE(back.err, QString());
        QCOMPARE(back.code, 0);
        // history on the copied-back home finds the one waybill, so the round trip kept it.
        const CliRun history = cli({"history", "--home", other.path(), "--receiver", "石狮宏达"});
        QCOMPARE(history.lines().size(), 1);

        // Copying between two local files is refused with exit code 2.
        const CliRun both = cli({"db", "copy", "--from", desk.databaseFile(), "--to", other.databaseFile()});
        QCOMPARE(both.code, 2);
        QVERIFY(!both.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCliDb)
#include "tst_cli_db.moc"
