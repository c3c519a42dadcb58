#include "core/storage/CoinStore.h"
#include "core/storage/DictionaryStore.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

void addRows(const QString& name, int typeId, const QStringList& values)
{
    for (const QString& v : values)
        QVERIFY(runSql(Database::connection(), "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES (:n, :v, :t)",
                       {{":n", name}, {":v", v}, {":t", typeId}})
                    .ok());
}

QStringList coinNames()
{
    QStringList names;
    const auto coins = CoinStore().list();
    for (const Coin& c : coins.value())
        names << c.name;
    return names;
}

int coinOrder(const QString& name)
{
    return scalar(Database::connection(), "SELECT 顺序 FROM coins WHERE 币种 = :n", {{":n", name}}).value().toInt();
}

} // namespace

class TstDictionaryStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        QVERIFY(runSql(Database::connection(), "DELETE FROM DMTable WHERE DMName = '备注'").ok());
        addRows("备注", 5, {"shared", "b'5", "a5"});
        addRows("备注", 0, {"shared", "a0"});
        addRows("备注", 7, {"x7"});
    }
    void cleanup()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void valuesOfTheBillTypeComeBeforeTheCommonOnes_data()
    {
        QTest::addColumn<QString>("typeIds");
        QTest::addColumn<QStringList>("values");
        const QStringList typeFiveAndCommon{"a5", "b'5", "shared", "a0", "shared"};
        QTest::newRow("bill type and common") << "5,0" << typeFiveAndCommon;
        QTest::newRow("identifiers in other order") << "0,5" << typeFiveAndCommon;
        QTest::newRow("blanks and junk in the identifiers") << " 5 , x, 0" << typeFiveAndCommon;
        QTest::newRow("common only") << "0" << QStringList{"a0", "shared"};
        QTest::newRow("another bill type") << "7,0" << QStringList{"x7", "a0", "shared"};
        QTest::newRow("bill type without values") << "9,0" << QStringList{"a0", "shared"};
        QTest::newRow("no identifiers") << "" << QStringList{};
    }
    void valuesOfTheBillTypeComeBeforeTheCommonOnes()
    {
        QFETCH(QString, typeIds);
        QFETCH(QStringList, values);
        QCOMPARE(DictionaryStore().loadDMListByName("备注", typeIds), values);
    }

    void namesAndValuesWithQuotes()
    {
        DictionaryStore store;
        const QString name = QStringLiteral("O'Brien's 备注");
        QVERIFY(!store.hasName(5, name).value());
        QVERIFY(store.addName(5, name).ok());
        QVERIFY(store.hasName(5, name).value());
        QVERIFY(!store.hasName(0, name).value());
        // A new name holds one blank value.
        QCOMPARE(store.loadDMListByName(name, "5"), QStringList{" "});
        auto id = store.addValue(name, 5, "it's");
        QVERIFY(id.ok());
        QCOMPARE(store.loadDMListByName(name, "5,0"), (QStringList{" ", "it's"}));
    }

    void namesOfTheManager()
    {
        DictionaryStore store;
        addRows("始发站", 5, {"杭州"});
        addRows("国家", 0, {"中国"});
        QCOMPARE(store.names(5).value(), (QStringList{"备注", "始发站"}));
        QCOMPARE(store.namesOrCommon(5).value(), (QStringList{"备注", "始发站"}));
        // A bill type without names of its own shows the common names.
        QCOMPARE(store.namesOrCommon(9).value(), store.names(0).value());
        QVERIFY(store.names(0).value().contains("国家"));
        QVERIFY(store.names(9).value().isEmpty());
    }

    void entriesAndTheirChanges()
    {
        DictionaryStore store;
        auto own = store.entries("备注", 5, false);
        QVERIFY(own.ok());
        QCOMPARE(own.value().size(), 3);
        auto withCommon = store.entries("备注", 5, true);
        QCOMPARE(withCommon.value().size(), 5);
        QCOMPARE(withCommon.value().first().value, QStringLiteral("a0"));

        const qint64 id = own.value().first().id;
        QVERIFY(store.updateValue(id, "  ").ok());
        QCOMPARE(scalar(Database::connection(), "SELECT DMValue FROM DMTable WHERE ID = :id", {{":id", id}})
                     .value()
                     .toString(),
                 QString(" "));
        QVERIFY(store.removeValue(id).ok());
        QVERIFY(!store.removeValue(id).ok());
        QVERIFY(!store.updateValue(id, "x").ok());
        QCOMPARE(store.entries("备注", 5, false).value().size(), 2);
    }

    void storedValue_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << ""
                               << " ";
        QTest::newRow("blanks") << "   "
                                << " ";
        QTest::newRow("text kept as typed") << " 杭州 "
                                            << " 杭州 ";
    }
    void storedValue()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(DictionaryStore::storedValue(typed), stored);
    }

    void databaseErrorIsAFailureNotAnEmptyList()
    {
        QVERIFY(runSql(Database::connection(), "DROP TABLE DMTable").ok());
        QVERIFY(!DictionaryStore().values("备注", {0}).ok());
        QVERIFY(!DictionaryStore().names(0).ok());
        QVERIFY(DictionaryStore().loadDMListByName("备注", "0").isEmpty());
    }

    // ---- currencies

    void currencyListAndLookups()
    {
        CoinStore store;
        QCOMPARE(coinNames().first(), QStringLiteral("人民币"));
        QCOMPARE(getMoneyCodeByName("美元"), QStringLiteral("USD"));
        QCOMPARE(getMoneyNameByCode("hkd"), QStringLiteral("港币"));
        QCOMPARE(getMoneyCodeByName("O'Dollar"), QString());
        QVERIFY(store.add("O'Dollar", "O'D").ok());
        QCOMPARE(getMoneyCodeByName("O'Dollar"), QStringLiteral("O'D"));
        QCOMPARE(getMoneyNameByCode("O'D"), QStringLiteral("O'Dollar"));
    }

    void currencyCodeClash()
    {
        CoinStore store;
        QVERIFY(store.codeExists("usd").value());          // codes compare without regard to case
        QVERIFY(!store.codeExists("USD", "美元").value()); // its own code is no clash
        QVERIFY(store.codeExists("USD", "欧元").value());
        QVERIFY(!store.codeExists("XYZ").value());
        QVERIFY(store.nameExists("美元").value());
        QVERIFY(!store.nameExists("新币").value());
    }

    void currencyOrder()
    {
        CoinStore store;
        const QString top = coinNames().first();
        const int before = coinOrder(top);
        QVERIFY(store.moveUp(top).ok());
        QCOMPARE(coinOrder(top), before + 1); // the top one still goes up
        QVERIFY(store.moveDown("欧元").ok());
        QVERIFY(store.moveDown("欧元").ok());
        QCOMPARE(coinOrder("欧元"), 68);

        QVERIFY(store.add("新币", "NEW").ok());
        QCOMPARE(coinNames().last(), QStringLiteral("新币"));
        QVERIFY(store.resetOrder().ok());
        // All orders 0: the list keeps the order the rows were stored in.
        QCOMPARE(coinNames(), (QStringList{"人民币", "港币", "美元", "欧元", "日元", "新币"}));
    }

    void currencyChangesOfNoRowFail_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("remove") << "remove";
        QTest::newRow("set code") << "setCode";
        QTest::newRow("move up") << "moveUp";
        QTest::newRow("move down") << "moveDown";
    }
    void currencyChangesOfNoRowFail()
    {
        QFETCH(QString, change);
        CoinStore store;
        const QString missing = "没有这种币";
        const Status s = change == "remove"    ? store.remove(missing)
                         : change == "setCode" ? store.setCode(missing, "NO")
                         : change == "moveUp"  ? store.moveUp(missing)
                                               : store.moveDown(missing);
        QVERIFY(!s.ok());
        QVERIFY(!s.error().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstDictionaryStore)
#include "tst_dictionarystore.moc"
