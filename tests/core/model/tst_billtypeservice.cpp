/*
 * Checks BillTypeService's bill type lookups against a CKTypeTable that init rebuilds before each
 * test with five fixed rows. Each test builds its own service, so the only shared state is those
 * rows and the connection Database::openMain opened. The rows cover several cases: ShowOrd
 * ordering, IsCommon set to '是', '否' and NULL, two categories in TypeFirstName, and names holding
 * %, _ and a quote. With these rows the key search can be shown to treat such characters as plain
 * text.
 */
#include "core/model/BillTypeService.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

class TstBillTypeService : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        // Emptying the table first makes the five rows below its whole content, whatever the home
        // started with.
        QVERIFY(runSql(Database::connection(), "DELETE FROM CKTypeTable").ok());
        // The doubled quote in row 5 is SQL's escape, so the stored name holds a single quote; its
        // NULL IsCommon keeps it out of every common list.
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO CKTypeTable (CheckTypeID, TypeName, TypeFirstName, IsCommon, ShowOrd) VALUES "
                       "(1, '快递单（顺丰）', '快递单', '是', 10), (2, '快递单（圆通100%）', '快递单', '否', 50), "
                       "(3, '快递单（申通_A）', '快递单', '是', 30), (4, '支票（工行）', '支票', '是', 20), "
                       "(5, '快递单（O''Neil）', '快递单', NULL, 0)")
                    .ok());
    }
    // The connection is closed before the home is dropped, the reverse of the order init set them
    // up.
    void cleanup()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // An empty category means no filter. Only rows 1, 3 and 4 are '是'; they are expected as
    // ShowOrd 30, 20, 10, so the common list runs from the highest ShowOrd down.
    void commonTypesByListOrder_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all categories") << "" << QStringList{"快递单（申通_A）", "支票（工行）", "快递单（顺丰）"};
        QTest::newRow("waybills") << "快递单" << QStringList{"快递单（申通_A）", "快递单（顺丰）"};
        QTest::newRow("unknown category") << "发票" << QStringList{};
    }
    void commonTypesByListOrder()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, names);
        QCOMPARE(BillTypeService().loadCheckTypeCommonFullNameList(category), names);
    }

    // In the "neither" row a key of two blanks counts as no key. Its five names are in code-point
    // order of the full name: the Latin O sorts before any Chinese character, and 快 sorts before
    // 支. They are not in ShowOrd order.
    void namesByKeyAndCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("neither") << ""
                                 << "  "
                                 << QStringList{"快递单（O'Neil）", "快递单（圆通100%）", "快递单（申通_A）",
                                                "快递单（顺丰）", "支票（工行）"};
        QTest::newRow("category only") << "支票"
                                       << "" << QStringList{"支票（工行）"};
        // The blanks around the key are trimmed before matching.
        QTest::newRow("key only") << ""
                                  << " 工 " << QStringList{"支票（工行）"};
        QTest::newRow("key and category") << "快递单"
                                          << "通" << QStringList{"快递单（圆通100%）", "快递单（申通_A）"};
        QTest::newRow("typed percent is literal") << ""
                                                  << "0%" << QStringList{"快递单（圆通100%）"};
        // Taken as a LIKE wildcard, _ would match any single character and so every name; only row
        // 3 is expected.
        QTest::newRow("typed underscore is literal") << ""
                                                     << "_" << QStringList{"快递单（申通_A）"};
        QTest::newRow("quote") << "快递单"
                               << "O'N" << QStringList{"快递单（O'Neil）"};
        // Lower-case letters still find the stored upper-case name.
        QTest::newRow("key in other letter case") << ""
                                                  << "o'neil" << QStringList{"快递单（O'Neil）"};
    }
    void namesByKeyAndCategory()
    {
        QFETCH(QString, category);
        QFETCH(QString, key);
        QFETCH(QStringList, names);
        QCOMPARE(BillTypeService().loadCheckTypeFullNameListByKey(category, key), names);
        // With a blank key the key search must agree with the plain category list, so both methods
        // are checked against the same names.
        if (key.trimmed().isEmpty())
            QCOMPARE(BillTypeService().loadCheckTypeFullNameList(category), names);
    }

    void identifierAndNameLookups()
    {
        BillTypeService s;
        QCOMPARE(s.loadCheckTypeIDByTypeName("快递单（O'Neil）"), QStringLiteral("5"));
        // An unknown name gives "0", not an empty string.
        QCOMPARE(s.loadCheckTypeIDByTypeName("快递单（没有）"), QStringLiteral("0"));
        QCOMPARE(s.loadCheckTypeNameByID("4"), QStringLiteral("支票（工行）"));
        QCOMPARE(s.loadCheckTypeNameByID(" 4 "), QStringLiteral("支票（工行）"));
        QCOMPARE(s.loadCheckTypeNameByID("99"), QString());
        // Trailing text means no match: the lookup neither stops at the leading 4 nor returns
        // other rows.
        QCOMPARE(s.loadCheckTypeNameByID("4 or 1=1"), QString());
    }

    // Dropping the table makes every query fail. Lists then come back empty, and the id lookup
    // gives "0", the same as for an unknown name.
    void listsAreEmptyWhenTheDatabaseFails()
    {
        QVERIFY(runSql(Database::connection(), "DROP TABLE CKTypeTable").ok());
        BillTypeService s;
        QVERIFY(s.loadCheckTypeFullNameList().isEmpty());
        QCOMPARE(s.loadCheckTypeIDByTypeName("快递单（顺丰）"), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TstBillTypeService)
#include "tst_billtypeservice.moc"
