/*
 * Exercises BillTypeItem: the rules its setters apply, what reload returns in each case, reading
 * an item from a template package whose item table lacks optional columns, and saving by code. The
 * package tests open a separate database file under the kPackage connection with a table
 * _CKControl. They read an item from it and then point the same item at CKControl on the main
 * connection to copy it over. Saving matches an existing item by bill type and code, so a repeated
 * code updates that row instead of inserting a new one.
 */
#include "core/model/BillTypeItem.h"
#include "support/TestHome.h"

#include <QFile>
#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

// Connection name of the package database; cleanup closes it before the main connection.
const QString kPackage = QStringLiteral("package");

// Reads a one-value query on the default connection as an int.
int count(const QString& sql, Bindings bindings = {})
{
    return scalar(Database::connection(), sql, bindings).value().toInt();
}

} // namespace

class TstCheckItem : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

    // A template package database whose item table has only the columns an item cannot do without.
    void openPackage(const QString& columns)
    {
        // The inner scope closes the new empty file before the package database is opened on it.
        const QString file = m_home->file("Temp/test.qsn");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly)); // an empty file is an empty database
        }
        auto pkg = Database::open(file, kPackage);
        QVERIFY2(pkg.ok(), qPrintable(pkg.error()));
        // Only ID is fixed as the primary key. The caller supplies every other column, so each
        // test picks a missing column by what it leaves out.
        QVERIFY(runSql(pkg.value(), QStringLiteral("CREATE TABLE _CKControl (ID INTEGER PRIMARY KEY, %1)").arg(columns))
                    .ok());
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
    }
    void cleanup()
    {
        Database::close(kPackage);
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void setterRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("stored");
        // Font sizes below 7 become 7 for both the text font and the break font. Codes and types
        // are stored in upper case.
        QTest::newRow("font size below 7") << "CtlFontSize" << QVariant(5) << QVariant(7);
        QTest::newRow("font size 7") << "CtlFontSize" << QVariant(7) << QVariant(7);
        QTest::newRow("font size 12") << "CtlFontSize" << QVariant(12) << QVariant(12);
        QTest::newRow("break font size 0") << "BreakFontSize" << QVariant(0) << QVariant(7);
        QTest::newRow("break font size 9") << "BreakFontSize" << QVariant(9) << QVariant(9);
        QTest::newRow("code in upper case") << "CtlName" << QVariant("zdTiJi") << QVariant("ZDTIJI");
        QTest::newRow("type in upper case") << "CtlType" << QVariant("checkbox") << QVariant("CHECKBOX");
    }
    void setterRules()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, input);
        QFETCH(QVariant, stored);
        BillTypeItem item;
        if (field == "CtlFontSize") {
            item.setCtlFontSize(input.toInt());
            QCOMPARE(item.ctlFontSize(), stored.toInt());
        } else if (field == "BreakFontSize") {
            item.setBreakFontSize(input.toInt());
            QCOMPARE(item.breakFontSize(), stored.toInt());
        } else if (field == "CtlName") {
            item.setCtlName(input.toString());
            QCOMPARE(item.ctlName(), stored.toString());
        } else {
            item.setCtlType(input.toString());
            QCOMPARE(item.ctlType(), stored.toString());
        }
    }

    void reloadResults_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("result");
        QTest::newRow("stored item") << "CKControl" << -1 << 1; // -1: the first item of bill type 1401
        QTest::newRow("no such item") << "CKControl" << 999999 << 0;
        QTest::newRow("no identifier") << "CKControl" << 0 << -1;
        // A table that is not an item table gives -1 even for a positive ID.
        QTest::newRow("not an item table") << "DMTable" << 1 << -1;
    }
    void reloadResults()
    {
        QFETCH(QString, table);
        QFETCH(int, id);
        QFETCH(int, result);
        // Replaces the -1 marker with the lowest item ID of bill type 1401.
        if (id == -1)
            id = count("SELECT min(ID) FROM CKControl WHERE CheckTypeID = 1401");
        BillTypeItem item;
        item.setTableName(table);
        item.setID(id);
        QCOMPARE(item.reload(), result);
        if (result == 1) {
            QCOMPARE(item.checkTypeID(), 1401);
            QVERIFY(!item.ctlName().isEmpty());
        }
    }

    // Columns such as CtlLH, CtlFontSize, BreakFontSize, CtlType, Italic, Align, NeedShow and
    // NeedPrint are absent. They must read as 45, 10, 9, TEXT, 0, 0, 1 and 1, while stored columns
    // such as CtlX 100 and Bold 1 come through as given.
    void packageItemWithoutOptionalColumnsTakesDefaultsAndCopiesOver()
    {
        openPackage(
            "CheckTypeID INTEGER, CtlName TEXT, CtlCName TEXT, CtlFontName TEXT, BreakNum TEXT, InitValue TEXT, "
            "CtlX INTEGER, CtlY INTEGER, CtlW INTEGER, CtlH INTEGER, Bold INTEGER, UnderLine INTEGER, "
            "SrcX INTEGER, SrcY INTEGER, SrcW INTEGER, SrcH INTEGER");
        QVERIFY(
            runSql(Database::connection(kPackage),
                   "INSERT INTO _CKControl VALUES (5, 3, 'ZDTIJI', '体积', '宋体', '', '', 100, 200, 300, 40, 1, 0, "
                   "10, 20, 30, 21)")
                .ok());
        BillTypeItem item(kPackage);
        item.setTableName("_CKControl");
        item.setID(5);
        QCOMPARE(item.reload(), 1);
        QCOMPARE(item.ctlLH(), 45);
        QCOMPARE(item.ctlFontSize(), 10);
        QCOMPARE(item.breakFontSize(), 9);
        QCOMPARE(item.ctlType(), QStringLiteral("TEXT"));
        QCOMPARE(item.italic(), 0);
        QCOMPARE(item.align(), 0);
        QCOMPARE(item.needShow(), 1);
        QCOMPARE(item.needPrint(), 1);
        QCOMPARE(item.ctlX(), 100);
        QCOMPARE(item.bold(), 1);

        // Pointing the same item at bill type 1402, the main connection and CKControl copies it
        // there, and the defaulted CtlLH is saved with it.
        item.setCheckTypeID(1402);
        item.setConnection(Database::mainConnection);
        item.setTableName("CKControl");
        QVERIFY(item.save().ok());
        QCOMPARE(count("SELECT CtlLH FROM CKControl WHERE CheckTypeID = 1402 AND CtlName = 'ZDTIJI'"), 45);
    }

    void packageItemWithoutARequiredColumnIsNotRead()
    {
        // The same table without SrcH: one missing required column makes reload return -1.
        openPackage(
            "CheckTypeID INTEGER, CtlName TEXT, CtlCName TEXT, CtlFontName TEXT, BreakNum TEXT, InitValue TEXT, "
            "CtlX INTEGER, CtlY INTEGER, CtlW INTEGER, CtlH INTEGER, Bold INTEGER, UnderLine INTEGER, "
            "SrcX INTEGER, SrcY INTEGER, SrcW INTEGER");
        QVERIFY(
            runSql(Database::connection(kPackage),
                   "INSERT INTO _CKControl VALUES (5, 3, 'ZDTIJI', '体积', '宋体', '', '', 1, 2, 3, 4, 0, 0, 1, 2, 3)")
                .ok());
        BillTypeItem item(kPackage);
        item.setTableName("_CKControl");
        item.setID(5);
        QCOMPARE(item.reload(), -1);
    }

    void savingTheSameCodeOverwritesTheItem()
    {
        // A code stored in lower case by an older version is the same item.
        QVERIFY(runSql(Database::connection(), "INSERT INTO CKControl (CheckTypeID, CtlName, CtlCName, CtlX, ShowOrd) "
                                               "VALUES (1403, 'zddef4', '自定义4', 1, 55)")
                    .ok());
        // The ID of the stored row, used to check that this row is updated rather than a new one
        // added.
        const int id = count("SELECT ID FROM CKControl WHERE CheckTypeID = 1403 AND CtlName = 'zddef4'");
        const int before = count("SELECT count(*) FROM CKControl");
        BillTypeItem item;
        item.setCheckTypeID(1403);
        // The mixed-case code becomes ZDDEF4 and still matches the stored 'zddef4'.
        item.setCtlName("zdDef4");
        item.setCtlCName(QStringLiteral("自定义'4"));
        item.setCtlX(777);
        QVERIFY(item.save().ok());
        // No row is added. CtlX changes, ShowOrd keeps its 55, and the apostrophe in CtlCName is
        // stored as written.
        QCOMPARE(count("SELECT count(*) FROM CKControl"), before);
        QCOMPARE(count("SELECT CtlX FROM CKControl WHERE ID = :id", {{":id", id}}), 777);
        QCOMPARE(count("SELECT ShowOrd FROM CKControl WHERE ID = :id", {{":id", id}}), 55);
        QCOMPARE(scalar(Database::connection(), "SELECT CtlCName FROM CKControl WHERE ID = :id", {{":id", id}})
                     .value()
                     .toString(),
                 QStringLiteral("自定义'4"));

        // Another bill type or another code is another item.
        item.setCheckTypeID(1402);
        QVERIFY(item.save().ok());
        item.setCtlName("zdDef5");
        QVERIFY(item.save().ok());
        // Two inserts: one under 1402 with the old code, and one with the new code ZDDEF5.
        QCOMPARE(count("SELECT count(*) FROM CKControl"), before + 2);
    }
};

QTEST_GUILESS_MAIN(TstCheckItem)
#include "tst_billtypeitem.moc"
