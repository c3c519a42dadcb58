/*
 * Checks qsnkdd-cli addressbook, which lists address book entries as one JSON object per line.
 * initTestCase empties ckPersonalInfoTable in the member TestHome's database and saves four
 * entries whose names hold %, _, a space and an apostrophe; every later test runs the program
 * against that same home. filters compares the 联系人 of each output line in order, and failures
 * checks that bad arguments give a nonzero code and write only to stderr.
 */
#include "core/records/PersonStore.h"
#include "core/storage/Database.h"
#include "support/CliRun.h"
#include "support/TestHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {
using qsn::test::cli;
using qsn::test::runProgram;
using Run = qsn::test::CliRun;
// Collects one field from each output line, in output order. A line that does not parse, or lacks
// the field, gives an empty string.
QStringList field(const Run& run, const QString& name)
{
    QStringList values;
    for (const QString& line : run.lines())
        values << QJsonDocument::fromJson(line.toUtf8()).object().value(name).toString();
    return values;
}
} // namespace

class TstCliAddressBook : public QObject
{
    Q_OBJECT
    TestHome m_home;

private Q_SLOTS:
    // Runs once before all tests, so the four entries are shared by every test. The main
    // connection is closed before any command opens the file.
    void initTestCase()
    {
        QVERIFY(Database::openMain().ok());
        QVERIFY(runSql(Database::connection(), "DELETE FROM ckPersonalInfoTable").ok());
        const PersonStore store;
        const QList<QStringList> rows = {{"安能", "张三", "发件单位", ""},
                                         {"百世 100%", "O'Neil", "收件单位", "客户"},
                                         {"中通_快递", "李四", "收件单位", "客户"},
                                         {"中通X快递", "王五", "收件单位", ""}};
        for (const QStringList& r : rows) {
            Person p;
            p.全称 = r[0];
            p.联系人 = r[1];
            p.单位类型 = r[2];
            p.分组 = r[3];
            QVERIFY(store.save(p).ok());
        }
        Database::close(Database::mainConnection);
    }

    void listsEntriesAsJsonInColumnOrder()
    {
        const Run all = cli({"addressbook", "--home", m_home.path()});
        QVERIFY2(all.code == 0, qPrintable(all.err));
        QVERIFY(all.err.isEmpty());
        QCOMPARE(all.lines().size(), 4);
        const QString first = all.lines().first();
        QVERIFY2(first.startsWith(QStringLiteral("{\"ID\":")), qPrintable(first));
        // Keys keep the order of the table's columns.
        int at = 0;
        for (const QString& c : PersonStore::columns()) {
            const int i = first.indexOf(QLatin1Char('"') + c + QStringLiteral("\":"));
            QVERIFY2(i > at || (c == "ID" && i == 1), qPrintable(c));
            at = i;
        }
    }

    void filters_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("contacts"); // by 全称, descending
        // % and _ are matched as themselves, not as wildcards: 中通_ finds 中通_快递 but not 中通X快递.
        QTest::newRow("percent is literal") << QStringList{"--keyword", "100%"} << QStringList{"O'Neil"};
        QTest::newRow("underscore is literal") << QStringList{"--keyword", "中通_"} << QStringList{"李四"};
        // The keyword match ignores case and keeps the apostrophe as it is.
        QTest::newRow("quote") << QStringList{"--keyword", "o'neil"} << QStringList{"O'Neil"};
        QTest::newRow("type") << QStringList{"--type", "发件单位"} << QStringList{"张三"};
        QTest::newRow("group and type") << QStringList{"--group", "客户", "--type", "收件单位"}
                                        << QStringList{"李四", "O'Neil"};
        // A value that looks like an option is taken as the keyword and matches nothing, with exit
        // code 0.
        QTest::newRow("nothing found") << QStringList{"--keyword", "--"} << QStringList{};
    }
    void filters()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, contacts);
        const Run run = cli(QStringList{"addressbook", "--home", m_home.path()} + options);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(run.err.isEmpty());
        QCOMPARE(field(run, "联系人"), contacts);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        // Without --home the command works on the default data folder; --home without its folder is a mistake.
        QTest::newRow("home without folder") << QStringList{"addressbook", "--home"};
        QTest::newRow("unknown type") << QStringList{"addressbook", "--home", "HOME", "--type", "x"};
        QTest::newRow("option without value") << QStringList{"addressbook", "--home", "HOME", "--keyword"};
        QTest::newRow("unknown option") << QStringList{"addressbook", "--home", "HOME", "--sort", "ID"};
        QTest::newRow("no database") << QStringList{"addressbook", "--home", "/nonexistent-qsn-home"};
    }
    void failures()
    {
        QFETCH(QStringList, args);
        // HOME in the data rows becomes the shared home's path here, so only the rows that name it
        // use the seeded database.
        args.replaceInStrings("HOME", m_home.path());
        const Run run = cli(args);
        QVERIFY(run.code != 0);
        QVERIFY(run.out.isEmpty());
        QVERIFY(!run.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCliAddressBook)
#include "tst_cli_addressbook.moc"
