/*
 * Tests the TableUpkeep schema helpers on the main database of a fresh home: looking up columns,
 * mapping type words, adding and changing columns, counting rows and listing distinct values. init
 * opens the main connection, each test works on the seeded tables through db(), and cleanup closes
 * it and drops the home. Data-driven cases pair a type word and width with the declared type they
 * produce. They also pass names, widths and types that carry SQL text, to show these are refused
 * and never run. The rebuild checks compare rows, indexes and the autoincrement sequence before
 * and after a column change.
 */
#include "core/storage/Database.h"
#include "core/storage/TableUpkeep.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

// The program's default connection, opened by init.
QSqlDatabase db()
{
    return Database::connection();
}

// Reads the single value of a query; tests use it only where the query is expected to succeed.
QVariant value(const QString& sql, Bindings bindings = {})
{
    return scalar(db(), sql, bindings).value();
}

} // namespace

class TstTableUpkeep : public QObject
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

    void existsColumn_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("exists");
        QTest::newRow("present") << "CKTypeTable"
                                 << "PWidth" << true;
        // Table and column names match whatever their letter case, Chinese column names included.
        QTest::newRow("other letter case") << "cktypetable"
                                           << "pwidth" << true;
        QTest::newRow("chinese column") << "dataKDDTable"
                                        << "快递单号" << true;
        QTest::newRow("missing column") << "CKTypeTable"
                                        << "visiable" << false;
        QTest::newRow("missing table") << "NoSuchTable"
                                       << "ID" << false;
        // Empty names, and a table name carrying SQL text, are simply not found.
        QTest::newRow("empty names") << ""
                                     << "" << false;
        QTest::newRow("statement text") << "CKTypeTable where 1=1 --"
                                        << "ID" << false;
    }
    void existsColumn()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, exists);
        QCOMPARE(TableUpkeep::existsColumn(table, column, db()), exists);
    }

    void mapTypeWord_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("mapped");
        // Text and String map to varchar, numeric and Number to long, and Integer to int; any
        // other word comes back lower-cased.
        QTest::newRow("text") << "Text"
                              << "varchar";
        QTest::newRow("string") << "STRING"
                                << "varchar";
        QTest::newRow("numeric") << "numeric"
                                 << "long";
        QTest::newRow("number") << "Number"
                                << "long";
        QTest::newRow("integer") << "Integer"
                                 << "int";
        QTest::newRow("other word") << "DateTime"
                                    << "datetime";
    }
    void mapTypeWord()
    {
        QFETCH(QString, word);
        QFETCH(QString, mapped);
        QCOMPARE(TableUpkeep::mapTypeWord(word), mapped);
    }

    void addColumnKeepsRowsAndUsesTheTypeWord_data()
    {
        QTest::addColumn<QString>("typeWord");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("declared");
        // Text types without a width get VARCHAR(50); a width is trimmed before use, so ' 30 '
        // gives VARCHAR(30).
        QTest::newRow("string without width") << "String"
                                              << ""
                                              << "VARCHAR(50)";
        QTest::newRow("text with width") << "text"
                                         << " 30 "
                                         << "VARCHAR(30)";
        // Number, integer and long all declare INTEGER; datetime declares DATETIME and memo
        // declares TEXT.
        QTest::newRow("number") << "Number"
                                << ""
                                << "INTEGER";
        QTest::newRow("integer") << "integer"
                                 << ""
                                 << "INTEGER";
        QTest::newRow("long") << "long"
                              << ""
                              << "INTEGER";
        QTest::newRow("date") << "datetime"
                              << ""
                              << "DATETIME";
        QTest::newRow("memo") << "memo"
                              << ""
                              << "TEXT";
    }
    void addColumnKeepsRowsAndUsesTheTypeWord()
    {
        QFETCH(QString, typeWord);
        QFETCH(QString, width);
        QFETCH(QString, declared);
        // A row holding a quote and Chinese text shows that adding the column keeps both the
        // existing rows and their values.
        QVERIFY(runSql(db(), "INSERT INTO ReceiverList (全称, 快递单号) VALUES ('A''s 店', 'SF1')").ok());
        const int rows = TableUpkeep::countRows("ReceiverList", db());
        // The precondition is that 自定义6 is absent, so the second add is refused as a duplicate.
        QVERIFY(!TableUpkeep::existsColumn("ReceiverList", "自定义6", db()));
        const Status s = TableUpkeep::addColumn("ReceiverList", "自定义6", db(), width, typeWord);
        QVERIFY2(s.ok(), qPrintable(s.error()));
        QCOMPARE(TableUpkeep::declaredType("ReceiverList", "自定义6", db()), declared);
        QCOMPARE(TableUpkeep::countRows("ReceiverList", db()), rows);
        QCOMPARE(value("SELECT 全称 FROM ReceiverList WHERE 快递单号 = 'SF1'").toString(), QStringLiteral("A's 店"));
        // Adding it again fails.
        QVERIFY(!TableUpkeep::addColumn("ReceiverList", "自定义6", db(), width, typeWord).ok());
    }

    void addedTextColumnComparesWithoutCase()
    {
        // Called with no width or type word; the added column compares without letter case, so
        // 'ABC' matches 'abc'.
        QVERIFY(TableUpkeep::addColumn("CKControl", "Memo2", db()).ok());
        QVERIFY(runSql(db(), "UPDATE CKControl SET Memo2 = 'ABC' WHERE ID = (SELECT min(ID) FROM CKControl)").ok());
        QCOMPARE(value("SELECT count(*) FROM CKControl WHERE Memo2 = 'abc'").toInt(), 1);
    }

    void refusedNamesAndTypes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("typeWord");
        // sqlite_master is refused as not a program table.
        QTest::newRow("table not of the program") << "sqlite_master"
                                                  << "x"
                                                  << ""
                                                  << "text";
        QTest::newRow("column with a quote") << "DMTable"
                                             << "a\"b"
                                             << ""
                                             << "text";
        QTest::newRow("column with statement text") << "DMTable"
                                                    << "x int; DROP TABLE coins"
                                                    << ""
                                                    << "text";
        // The autonumber word 'counter' is refused as a column type.
        QTest::newRow("autonumber") << "DMTable"
                                    << "Id2"
                                    << ""
                                    << "counter";
        // A width must be a number; SQL text is refused there, as it is in the column name and the
        // type word.
        QTest::newRow("width not a number") << "DMTable"
                                            << "Extra"
                                            << "5); DROP TABLE coins; --"
                                            << "text";
        QTest::newRow("type with statement text") << "DMTable"
                                                  << "Extra"
                                                  << ""
                                                  << "int; DROP TABLE coins";
    }
    void refusedNamesAndTypes()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, width);
        QFETCH(QString, typeWord);
        // Both addColumn and alterColumn refuse each case; coins.币种 still existing shows that no
        // DROP TABLE coins ran.
        QVERIFY(!TableUpkeep::addColumn(table, column, db(), width, typeWord).ok());
        QVERIFY(!TableUpkeep::alterColumn(table, column, db(), width, typeWord).ok());
        QVERIFY(TableUpkeep::existsColumn("coins", "币种", db()));
    }

    void wideningKeepsDataIndexesAndNumbering()
    {
        QVERIFY(runSql(db(),
                       "INSERT INTO dataKDDTable (快递单号, 收件单位) VALUES ('sf123', 'O''Neil'), ('YT9', '乙'), "
                       "('ZT1', '丙')")
                    .ok());
        // Deleting the last inserted row leaves sqlite_sequence above the highest number that
        // remains.
        QVERIFY(runSql(db(), "DELETE FROM dataKDDTable WHERE 快递单号 = 'ZT1'").ok());
        // The number NEW gets below must follow this value, which shows the change kept the
        // sequence rather than restarting from the rows left.
        const int lastNumber = value("SELECT seq FROM sqlite_sequence WHERE name = 'dataKDDTable'").toInt();
        QCOMPARE(TableUpkeep::declaredType("dataKDDTable", "快递单号", db()), QStringLiteral("VARCHAR(24)"));

        // Widens 快递单号 from VARCHAR(24) to VARCHAR(40); the checks after it cover the rows, a
        // quoted value, the dataKDDTable_no index and the numbering.
        const Status s = TableUpkeep::alterColumn("dataKDDTable", "快递单号", db(), "40", "text");
        QVERIFY2(s.ok(), qPrintable(s.error()));

        QCOMPARE(TableUpkeep::declaredType("dataKDDTable", "快递单号", db()), QStringLiteral("VARCHAR(40)"));
        QCOMPARE(value("SELECT count(*) FROM dataKDDTable").toInt(), 2);
        // The lookup by 'SF123' finds the row inserted as 'sf123'.
        QCOMPARE(value("SELECT 收件单位 FROM dataKDDTable WHERE 快递单号 = 'SF123'").toString(),
                 QStringLiteral("O'Neil"));
        QCOMPARE(value("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'dataKDDTable_no'").toInt(),
                 1);
        QVERIFY(runSql(db(), "INSERT INTO dataKDDTable (快递单号) VALUES ('NEW')").ok());
        QCOMPARE(value("SELECT 流水号 FROM dataKDDTable WHERE 快递单号 = 'NEW'").toInt(), lastNumber + 1);
        // Widening again to the same width changes nothing.
        QVERIFY(TableUpkeep::alterColumn("dataKDDTable", "快递单号", db(), "40", "String").ok());
    }

    void changingATextColumnToANumber()
    {
        QVERIFY(runSql(db(), "INSERT INTO ReceiverList (全称, 件数) VALUES ('甲', '3')").ok());
        // The stored '3' becomes a number, so 件数 + 1 gives 4, while the other column 全称 keeps its
        // TEXT type.
        QVERIFY(TableUpkeep::alterColumn("ReceiverList", "件数", db(), "", "Number").ok());
        QCOMPARE(TableUpkeep::declaredType("ReceiverList", "件数", db()), QStringLiteral("INTEGER"));
        QCOMPARE(value("SELECT 件数 + 1 FROM ReceiverList WHERE 全称 = '甲'").toInt(), 4);
        QCOMPARE(TableUpkeep::declaredType("ReceiverList", "全称", db()), QStringLiteral("TEXT"));
    }

    void alteringAMissingColumnChangesNothing()
    {
        // The table's CREATE statement is read before and after, to show that two refused changes
        // leave the schema as it was.
        const QString before = value("SELECT sql FROM sqlite_master WHERE name = 'coins'").toString();
        QVERIFY(!TableUpkeep::alterColumn("coins", "汇率", db(), "20", "text").ok());
        QVERIFY(!TableUpkeep::alterColumn("MatchColumnX", "Id", db(), "20", "text").ok());
        QCOMPARE(value("SELECT sql FROM sqlite_master WHERE name = 'coins'").toString(), before);
    }

    void countRows()
    {
        QCOMPARE(TableUpkeep::countRows("coins", db()), 5);
        // countRows reports -1 both for a table it refuses and for one that no longer exists.
        QCOMPARE(TableUpkeep::countRows("sqlite_master", db()), -1);
        QVERIFY(runSql(db(), "DROP TABLE MatchColumn").ok());
        QCOMPARE(TableUpkeep::countRows("MatchColumn", db()), -1);
    }

    void distinctValuesWithConditionAndOrder_data()
    {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("values");
        // Type 3 has four rows with three names: 'b' appears twice but is listed once, and the
        // type 5 row is left out. Type 4 has no rows, which gives an empty list rather than an
        // error.
        QTest::newRow("ascending") << 3 << int(Qt::AscendingOrder) << QStringList{"b", "c'x", "国家"};
        QTest::newRow("descending") << 3 << int(Qt::DescendingOrder) << QStringList{"国家", "c'x", "b"};
        QTest::newRow("no rows") << 4 << int(Qt::AscendingOrder) << QStringList{};
    }
    void distinctValuesWithConditionAndOrder()
    {
        QFETCH(int, typeId);
        QFETCH(int, order);
        QFETCH(QStringList, values);
        QVERIFY(runSql(db(),
                       "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('c''x', '1', 3), ('b', '1', 3), "
                       "('b', '2', 3), ('国家', '1', 3), ('a', '1', 5)")
                    .ok());
        // Conditions are column–value pairs, and the order column and its direction are passed
        // separately.
        auto list = TableUpkeep::distinctValues("DMTable", "DMName", db(), {{"CheckTypeId", typeId}}, "DMName",
                                             Qt::SortOrder(order));
        QVERIFY(list.ok());
        QCOMPARE(list.value(), values);
    }

    void distinctValuesFailures()
    {
        // A condition key or an order column carrying SQL text is refused, as is a query on a
        // dropped table.
        QVERIFY(!TableUpkeep::distinctValues("DMTable", "DMName", db(), {{"CheckTypeId = 0 OR 1", 1}}).ok());
        QVERIFY(!TableUpkeep::distinctValues("DMTable", "DMName", db(), {}, "DMName DESC; --").ok());
        QVERIFY(runSql(db(), "DROP TABLE DMTable").ok());
        QVERIFY(!TableUpkeep::distinctValues("DMTable", "DMName", db()).ok());
    }
};

QTEST_GUILESS_MAIN(TstTableUpkeep)
#include "tst_tableupkeep.moc"
