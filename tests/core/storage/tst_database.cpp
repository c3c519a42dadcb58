#include "core/storage/Database.h"
#include "core/storage/SqlFunctions.h"
#include "support/TestHome.h"

#include <QFile>
#include <QSqlRecord>
#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

class TstDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void missingFileIsAnErrorAndNeverCreated()
    {
        TestHome home(TestHome::Db::None);
        auto db = Database::openMain(QStringLiteral("t_missing"));
        QVERIFY(!db.ok());
        QVERIFY(!QFile::exists(home.databaseFile()));
        Database::close(QStringLiteral("t_missing"));
    }

    void fileThatIsNotADatabaseIsRefused()
    {
        TestHome home(TestHome::Db::None);
        QFile f(home.databaseFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Config]\nversion=1\n");
        f.close();
        auto db = Database::openMain(QStringLiteral("t_garbage"));
        QVERIFY(!db.ok());
        Database::close(QStringLiteral("t_garbage"));
    }

    void shippedDatabaseHasEveryTableAndSeedRows()
    {
        TestHome home; // its path holds a blank and Chinese characters
        QVERIFY(home.path().contains(QStringLiteral("测试")));
        auto db = Database::openMain(QStringLiteral("t_seed"));
        QVERIFY2(db.ok(), qPrintable(db.error()));
        const QStringList tables = db.value().tables();
        for (const char* t : {"CKTypeTable", "CKControl", "NameDict", "DMTable", "DMTable2", "ckPersonalInfoTable",
                              "ReceiverList", "dataKDDTable", "UserTable", "configtable", "coins", "MatchColumn"})
            QVERIFY2(tables.contains(QString::fromUtf8(t)), t);
        QCOMPARE(scalar(db.value(), "SELECT cvalue FROM configtable WHERE cname='version'").value().toString(),
                 QString("10.0.17"));
        QCOMPARE(scalar(db.value(), "SELECT count(*) FROM UserTable").value().toInt(), 1);
        QCOMPARE(scalar(db.value(), "SELECT 用户名 FROM UserTable").value().toString(), QStringLiteral("管理员"));
        QVERIFY(scalar(db.value(), "SELECT count(*) FROM NameDict WHERE CheckTypeName='快递单' AND PrintItem=1")
                    .value().toInt() > 50);
        QCOMPARE(scalar(db.value(), "SELECT count(*) FROM CKTypeTable WHERE IsDefault='默认'").value().toInt(), 1);
        QCOMPARE(scalar(db.value(), "SELECT DMValue FROM DMTable WHERE DMName='勾选打印符'").value().toString(),
                 QStringLiteral("√"));
        // Every item of a sample bill type is a catalogue entry of its category, but for the lines, boxes and
        // captions of the electronic waybill.
        QCOMPARE(scalar(db.value(), "SELECT count(*) FROM CKControl c WHERE NOT EXISTS (SELECT 1 FROM NameDict n "
                                    "WHERE n.CtlName = c.CtlName AND n.CheckTypeName = '快递单') AND "
                                    "c.CtlType NOT IN ('LINE', 'RECT', 'LABEL')")
                     .value().toInt(),
                 0);
        for (const QString& img : {QStringLiteral("dhd_default.jpg"), QStringLiteral("kdd_standard.jpg")})
            QVERIFY(QFile::exists(home.file("Image/" + img)));
        Database::close(QStringLiteral("t_seed"));
    }

    void valuesWithQuotesAndWildCardsRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quote") << QStringLiteral("O'Brien 's 店");
        QTest::newRow("percent") << QStringLiteral("100%纯棉");
        QTest::newRow("underscore") << QStringLiteral("a_b");
        QTest::newRow("sql") << QStringLiteral("x'); DELETE FROM DMTable; --");
    }
    void valuesWithQuotesAndWildCardsRoundTrip()
    {
        QFETCH(QString, value);
        TestHome home;
        auto db = Database::openMain(QStringLiteral("t_quote"));
        QVERIFY(db.ok());
        const int before = scalar(db.value(), "SELECT count(*) FROM DMTable").value().toInt();
        QVERIFY(runSql(db.value(), "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('备注', :v, 0)",
                       {{":v", value}}).ok());
        QVERIFY(runSql(db.value(), "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('备注', 'aXb100 纯棉', 0)")
                    .ok());
        QCOMPARE(scalar(db.value(), "SELECT count(*) FROM DMTable").value().toInt(), before + 2);
        QCOMPARE(scalar(db.value(), "SELECT count(*) FROM DMTable WHERE DMValue = :v", {{":v", value}}).value().toInt(), 1);
        // A typed wild card matches itself only.
        QCOMPARE(scalar(db.value(), "SELECT count(*) FROM DMTable WHERE DMValue LIKE :v ESCAPE '\\'",
                        {{":v", QString("%" + likeLiteral(value.mid(1, 3)) + "%")}})
                     .value().toInt(),
                 1);
        Database::close(QStringLiteral("t_quote"));
    }

    void dialectForms()
    {
        TestHome home;
        auto db = Database::openMain(QStringLiteral("t_dialect"));
        QVERIFY(db.ok());
        QVERIFY(runSql(db.value(), "DELETE FROM MatchColumn").ok());
        // max()+1 on an empty table gives one row whose value is null.
        auto q = runSql(db.value(), "SELECT max(Id)+1 AS maxid FROM MatchColumn");
        QVERIFY(q.ok() && q.value().next());
        QVERIFY(q.value().value(0).isNull());
        // Column names and text values compare without regard to case.
        QVERIFY(runSql(db.value(), "INSERT INTO configtable (CNAME, cValue) VALUES ('ShowPrinterDialog', 'NO')").ok());
        QCOMPARE(scalar(db.value(), "SELECT CVALUE FROM CONFIGTABLE WHERE cname = 'showprinterdialog'").value().toString(),
                 QString("NO"));
        QCOMPARE(scalar(db.value(), "SELECT ucase('abc中')").value().toString(), QStringLiteral("ABC中"));
        QCOMPARE(scalar(db.value(), "SELECT sum(val(x)) FROM (SELECT '12.5元' AS x UNION ALL SELECT 'abc' "
                                    "UNION ALL SELECT ' 7 ' UNION ALL SELECT NULL)")
                     .value().toDouble(),
                 19.5);
        // The plain-text fast path reads as the general one does.
        for (const QString& text : {QStringLiteral(" 1 234"), QStringLiteral("-3"), QStringLiteral("1.2.3"),
                                    QStringLiteral("+.5x9"), QStringLiteral("-"), QStringLiteral("7 kg 3"),
                                    QStringLiteral("12.50"), QStringLiteral("１２.5")})
            QCOMPARE(scalar(db.value(), "SELECT val(:t)", {{":t", text}}).value().toDouble(), qsn::leadingNumber(text));
        QCOMPARE(scalar(db.value(), "SELECT cdate('2026/1/5')").value().toString(), QString("2026-01-05 00:00:00"));
        QVERIFY(scalar(db.value(), "SELECT cdate('not a date')").value().isNull());
        Database::close(QStringLiteral("t_dialect"));
    }

    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "26.5" << 26.5;
        QTest::newRow("unit") << "26.5kg" << 26.5;
        QTest::newRow("blanks inside") << " 1 234" << 1234.0;
        QTest::newRow("none") << "元" << 0.0;
        QTest::newRow("negative") << "-3" << -3.0;
        QTest::newRow("second dot ends") << "1.2.3" << 1.2;
        QTest::newRow("full-width") << QStringLiteral("１２") << 12.0;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(qsn::leadingNumber(text), value);
    }

    void transactionRollsBackOnFailure()
    {
        TestHome home;
        auto db = Database::openMain(QStringLiteral("t_tx"));
        QVERIFY(db.ok());
        const int before = scalar(db.value(), "SELECT count(*) FROM coins").value().toInt();
        const Status s = inTransaction(db.value(), [&]() -> Status {
            auto a = runSql(db.value(), "INSERT INTO coins (币种, 缩写, 顺序) VALUES ('测试币', 'TST', 1)");
            if (!a)
                return Status::failure(a.error());
            auto b = runSql(db.value(), "INSERT INTO no_such_table VALUES (1)");
            return b ? Status() : Status::failure(b.error());
        });
        QVERIFY(!s.ok());
        QCOMPARE(scalar(db.value(), "SELECT count(*) FROM coins").value().toInt(), before);
        Database::close(QStringLiteral("t_tx"));
    }

    // A transaction begun inside an open one undoes only its own work when it fails; the outer one decides the rest.
    void innerTransactionIsASavepoint()
    {
        TestHome home;
        auto db = Database::open(home.databaseFile(), QStringLiteral("t_nested"));
        QVERIFY(db.ok());
        const auto insert = [&](const char* name) -> Status {
            auto q = runSql(db.value(), "INSERT INTO coins (币种, 缩写, 顺序) VALUES (:n, 'X', 9)",
                            {{":n", QString::fromUtf8(name)}});
            return q ? Status() : Status::failure(q.error());
        };
        const auto count = [&](const char* name) {
            return scalar(db.value(), "SELECT count(*) FROM coins WHERE 币种 = :n", {{":n", QString::fromUtf8(name)}})
                .value()
                .toInt();
        };
        Status inner;
        const Status outer = inTransaction(db.value(), [&]() -> Status {
            if (Status s = insert("外层"); !s)
                return s;
            inner = inTransaction(db.value(), [&]() -> Status {
                if (Status s = insert("内层失败"); !s)
                    return s;
                return Status::failure("内层出错");
            });
            return inTransaction(db.value(), [&] { return insert("内层成功"); });
        });
        QVERIFY(outer.ok());
        QCOMPARE(inner.error(), QStringLiteral("内层出错"));
        QCOMPARE(count("外层"), 1);
        QCOMPARE(count("内层失败"), 0);
        QCOMPARE(count("内层成功"), 1);

        // The outer failure takes the inner work with it.
        const Status failed = inTransaction(db.value(), [&]() -> Status {
            (void)inTransaction(db.value(), [&] { return insert("随外层撤销"); });
            return Status::failure("外层出错");
        });
        QVERIFY(!failed.ok());
        QCOMPARE(count("随外层撤销"), 0);
        QVERIFY(!transactionOpen(db.value()));
        Database::close(QStringLiteral("t_nested"));
    }

    // Each key's statement counts the rows it changed; a key without a row changes none. The first failing
    // statement undoes the keys done before it.
    void updateEachIsAllOrNothing()
    {
        TestHome home;
        auto db = Database::openMain(QStringLiteral("t_each"));
        QVERIFY(db.ok());
        QVERIFY(runSql(db.value(), "CREATE TEMP TABLE t (id INTEGER PRIMARY KEY, v INTEGER UNIQUE)").ok());
        QVERIFY(runSql(db.value(), "INSERT INTO t VALUES (1, 10), (2, 20), (3, 30)").ok());
        const auto values = [&] { return intColumn(db.value(), "SELECT v FROM t ORDER BY id").value(); };

        auto n = updateEach(db.value(), "UPDATE t SET v = v + :d WHERE id = :key", QList<int>{3, 99, 1},
                            {{QStringLiteral(":d"), 1}});
        QVERIFY2(n.ok(), qPrintable(n.error()));
        QCOMPARE(n.value(), 2);
        QCOMPARE(values(), (QList<int>{11, 20, 31}));

        // Row 1 takes 50, then row 2 may not: both stay as they were.
        n = updateEach(db.value(), "UPDATE t SET v = :v WHERE id = :key", QList<int>{1, 2},
                       {{QStringLiteral(":v"), 50}});
        QVERIFY(!n.ok());
        QVERIFY(!n.error().isEmpty());
        QCOMPARE(values(), (QList<int>{11, 20, 31}));
        QVERIFY(!transactionOpen(db.value()));
        Database::close(QStringLiteral("t_each"));
    }

    void identifiersComeFromFixedLists()
    {
        QVERIFY(isKnownTable("ckcontrol"));
        QVERIFY(!isKnownTable("sqlite_master"));
        QVERIFY(isPlainIdentifier(QStringLiteral("收件单位")));
        QVERIFY(isPlainIdentifier("CtlName"));
        QVERIFY(!isPlainIdentifier("a\"; drop table x"));
        QVERIFY(!isPlainIdentifier(""));
    }
};

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
