/*
 * Tests RegionStore's province, city and town lists, its edits to the 省市 rows of DMTable2, the
 * town column upgrade prompt, and RegionXml's reading, writing and applying of the exchange file.
 * Each test function gets its own TestHome and an opened main database from init, which cleanup
 * closes again. Tests that need exact lists call useSmallTable first to swap the shipped rows for
 * five known ones. The helpers count and townText query the database directly, so stored text and
 * row counts are checked apart from what RegionStore returns.
 */
#include "core/address/RegionStore.h"

#include "core/address/MatchAddress.h"
#include "core/address/RegionXml.h"
#include "core/common/AppRoot.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace qsn;
using qsn::test::ScriptedPrompter;
using qsn::test::TestHome;

namespace {

// The names in the order of a Chinese dictionary (pinyin).
QStringList pinyinSorted(QStringList names)
{
    // The China locale collator compares by pinyin. stable_sort keeps names that compare equal in
    // their input order, so a list from RegionStore can be compared to this result as a whole.
    const QCollator zh{QLocale(QLocale::Chinese, QLocale::China)};
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return zh.compare(a, b) < 0; });
    return names;
}

// Returns the single result of the query as an int; tests use it for count(*) and length() checks
// made straight on the table.
int count(const QString& sql)
{
    return scalar(Database::connection(), sql).value().toInt();
}

// Reads the raw comma-joined 三级代码 text of one province and city row, so tests see the stored order
// and separators rather than the pinyin-sorted list that loadTownsByProvAndCity returns.
QString townText(const QString& province, const QString& city)
{
    return scalar(Database::connection(),
                  u"SELECT 三级代码 FROM DMTable2 WHERE 类型='省市' AND 一级代码=:p AND 二级代码=:c"_s,
                  {{u":p"_s, province}, {u":c"_s, city}})
        .value()
        .toString();
}

// True only when the file opened and every byte was written; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// A small region table replacing the shipped one.
void useSmallTable()
{
    // Only 省市 rows are removed, so countries and 其他字符 rows stay. A failing QVERIFY returns from
    // this helper and marks the running test failed.
    QVERIFY(runSql(Database::connection(), u"DELETE FROM DMTable2 WHERE 类型='省市'"_s).ok());
    // The rows mix province spellings with and without 省 or 市 and include empty town lists. The
    // lookup tests rely on this: "湖南" finds all three Hunan cities, while "湖南省" finds only the two
    // stored under that spelling.
    const QList<QStringList> rows = {
        {u"湖南省"_s, u"长沙市"_s, u"岳麓区,长沙县,雨花区"_s},
        {u"湖南省"_s, u"株洲市"_s, u"攸县"_s},
        {u"湖南"_s, u"湘潭市"_s, u""_s},
        {u"北京"_s, u"朝阳区"_s, u"三里屯街道,望京街道"_s},
        {u"北京市"_s, u"海淀区"_s, u""_s},
    };
    for (const QStringList& r : rows) {
        QVERIFY(runSql(Database::connection(),
                       u"INSERT INTO DMTable2 (类型,一级代码,二级代码,三级代码) VALUES ('省市',:p,:c,:t)"_s,
                       {{u":p"_s, r[0]}, {u":c"_s, r[1]}, {u":t"_s, r[2]}})
                    .ok());
    }
}

} // namespace

// m_home lives for one test function. init creates it before opening the main database, and
// cleanup closes the database before resetting it.
class TstRegionStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    // QtTest calls this before every test function and before every data row of a data-driven
    // test.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
    }
    // The connection is closed before the TestHome goes away.
    void cleanup()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // ---- the shipped table

    void shippedProvinces()
    {
        const QStringList provinces = RegionStore().loadProvinces();
        // The shipped table holds 34 province entries.
        QCOMPARE(provinces.size(), 34);
        const QStringList shortNames = {u"北京"_s, u"天津"_s, u"上海"_s, u"重庆"_s, u"内蒙古"_s, u"广西"_s,
                                        u"西藏"_s, u"宁夏"_s, u"新疆"_s, u"香港"_s, u"澳门"_s};
        QVERIFY(provinces.contains(u"台湾省"_s));
        // Each entry is either one of the short names or ends in 省 and has at most four
        // characters, as 台湾省 does.
        for (const QString& p : provinces)
            QVERIFY2(shortNames.contains(p) || (p.endsWith(u'省') && p.size() <= 4), qPrintable(p));
        for (const QString& s : shortNames)
            QVERIFY2(provinces.contains(s), qPrintable(s));
    }

    // Each row names a province, a city that must be listed under it, and a town that must be
    // among its towns; an empty town checks only the city.
    void shippedCities_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("town");
        QTest::newRow("prefecture-level city") << u"湖南省"_s << u"长沙市"_s << u"岳麓区"_s;
        QTest::newRow("county-level city of a prefecture") << u"湖南省"_s << u"常德市"_s << u"津市"_s;
        QTest::newRow("autonomous prefecture, short name") << u"吉林省"_s << u"延边州"_s << u"延吉市"_s;
        QTest::newRow("autonomous county, short name") << u"吉林省"_s << u"白山市"_s << u"长白县"_s;
        QTest::newRow("prefecture named 地区") << u"新疆"_s << u"喀什地区"_s << u"喀什市"_s;
        QTest::newRow("league") << u"内蒙古"_s << u"锡林郭勒盟"_s << u"锡林浩特市"_s;
        QTest::newRow("municipality district with streets") << u"北京"_s << u"朝阳区"_s << u"望京街道"_s;
        QTest::newRow("municipality county") << u"重庆"_s << u"城口县"_s << u"葛城街道"_s;
        QTest::newRow("city without counties: 东莞") << u"广东省"_s << u"东莞市"_s << u"虎门镇"_s;
        QTest::newRow("city without counties: 中山") << u"广东省"_s << u"中山市"_s << u"小榄镇"_s;
        QTest::newRow("city without counties: 儋州") << u"海南省"_s << u"儋州市"_s << u"那大镇"_s;
        QTest::newRow("city without counties: 嘉峪关") << u"甘肃省"_s << u"嘉峪关市"_s << u"峪泉镇"_s;
        QTest::newRow("province-administered city") << u"湖北省"_s << u"仙桃市"_s << u"干河街道"_s;
        QTest::newRow("province-administered city, name prefix dropped") << u"河南省"_s << u"济源市"_s << u"沁园街道"_s;
        QTest::newRow("region-administered city") << u"新疆"_s << u"石河子市"_s << u""_s;
        QTest::newRow("province-administered county") << u"海南省"_s << u"琼中县"_s << u""_s;
        QTest::newRow("functional zone of a prefecture") << u"河南省"_s << u"郑州市"_s << u"郑州经济技术开发区"_s;
        QTest::newRow("high-tech zone") << u"河南省"_s << u"郑州市"_s << u"郑州高新技术产业开发区"_s;
        QTest::newRow("town-like unit of a city without counties") << u"广东省"_s << u"东莞市"_s << u"松山湖"_s;
        QTest::newRow("zone of a municipality district") << u"上海"_s << u"浦东新区"_s << u"金桥经济技术开发区"_s;
        QTest::newRow("Hong Kong") << u"香港"_s << u"香港岛"_s << u"湾仔区"_s;
        QTest::newRow("Hong Kong, New Territories") << u"香港"_s << u"新界"_s << u"沙田区"_s;
        QTest::newRow("Macao") << u"澳门"_s << u"澳门半岛"_s << u"花地玛堂区"_s;
        QTest::newRow("Macao, Taipa") << u"澳门"_s << u"氹仔"_s << u"嘉模堂区"_s;
        QTest::newRow("Taiwan") << u"台湾省"_s << u"台北市"_s << u"大安区"_s;
        QTest::newRow("Taiwan, county") << u"台湾省"_s << u"花莲县"_s << u"花莲市"_s;
    }
    void shippedCities()
    {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, town);
        RegionStore store;
        QVERIFY2(store.loadCitysByProvince(province).contains(city), qPrintable(city));
        const QStringList towns = store.loadTownsByProvAndCity(province, city);
        if (!town.isEmpty())
            QVERIFY2(towns.contains(town), qPrintable(towns.join(u',')));
        // Comparing the list with its own pinyin sort checks the order without spelling the list
        // out.
        QCOMPARE(towns, pinyinSorted(towns));
    }

    // The pseudo-cities of the code table (市辖区, 省直辖县级行政区划) are no places of an address and stay out.
    void shippedTableLeavesOutPseudoCities()
    {
        // LIKE '%直辖%' catches 省直辖县级行政区划 and similar rows; the equality tests catch a bare 市辖区 or
        // 县.
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 类型='省市' AND (二级代码 LIKE '%直辖%' OR 二级代码 = "
                       u"'市辖区' OR 二级代码 = '县')"_s),
                 0);
    }

    // Lists are in Chinese (pinyin) order, not in the order of the characters' codes.
    void listsAreInPinyinOrder()
    {
        RegionStore store;
        const QStringList provinces = store.loadProvinces();
        // an (安徽), ao (澳门) and bei (北京) lead; zhe (浙江) closes the list.
        QCOMPARE(provinces.mid(0, 3), (QStringList{u"安徽省"_s, u"澳门"_s, u"北京"_s}));
        QCOMPARE(provinces.last(), u"浙江省"_s);
        const QStringList cities = store.loadCitysByProvince(u"湖南省"_s);
        QCOMPARE(cities.first(), u"常德市"_s); // chang, before 郴州 (chen) and 衡阳 (heng); 娄底 would lead by code
        QCOMPARE(cities, pinyinSorted(cities));
        QVERIFY(cities.indexOf(u"郴州市"_s) < cities.indexOf(u"衡阳市"_s));
        // citiesOfProvince must give the same list as loadCitysByProvince for a full province
        // name.
        QCOMPARE(store.citiesOfProvince(u"湖南省"_s), cities);
        const QStringList towns = store.loadTownsByProvAndCity(u"湖南省"_s, u"长沙市"_s);
        QCOMPARE(towns.first(), u"芙蓉区"_s); // fu; 天心区 would lead by code
        QCOMPARE(towns, pinyinSorted(towns));
    }

    // Names are written as the address splitter writes them, so that a recognised city is found in the table.
    void shippedNamesAreWrittenAsTheSplitterWritesThem()
    {
        // No town text is longer than 255 characters, the limit that addTowns reports when it
        // refuses a list.
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 类型='省市' AND length(三级代码) > 255"_s), 0);
        auto q = runSql(Database::connection(), u"SELECT 二级代码, 三级代码 FROM DMTable2 WHERE 类型='省市'"_s);
        QVERIFY(q.ok());
        // Each city and town name is put behind a fixed prefix and run through the splitter's two
        // shortening passes. If either pass changes it, the table holds a longer form than the
        // splitter writes, such as a full autonomous prefecture name where 延边州 is expected.
        const QString padding = u"某某某某某某某某"_s;
        while (q.value().next()) {
            // SkipEmptyParts keeps an empty town text from adding an empty name; the city name is
            // checked along with its towns.
            QStringList names = q.value().value(1).toString().split(u',', Qt::SkipEmptyParts);
            names << q.value().value(0).toString();
            for (const QString& name : std::as_const(names)) {
                QString text = padding + name;
                MatchAddress::ShortenAutonomousPrefectures(text);
                MatchAddress::ShortenAutonomousCounties(text);
                QCOMPARE(text, padding + name);
            }
        }
    }

    // ---- lookups

    void loadCitysByProvince_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QStringList>("cities");
        QTest::newRow("short name finds rows with and without 省")
            << u"湖南"_s << QStringList{u"湘潭市"_s, u"长沙市"_s, u"株洲市"_s}; // xiang, zhang, zhu
        QTest::newRow("name with 省 is looked up as it is") << u"湖南省"_s << QStringList{u"长沙市"_s, u"株洲市"_s};
        // 北京市 is looked up as 北京, so the 海淀区 row stored under 北京市 is not found.
        QTest::newRow("municipality with 市 drops it") << u"北京市"_s << QStringList{u"朝阳区"_s};
        QTest::newRow("blanks around") << u" 北京 "_s << QStringList{u"朝阳区"_s};
        QTest::newRow("empty") << u"  "_s << QStringList();
        QTest::newRow("unknown") << u"火星"_s << QStringList();
    }
    void loadCitysByProvince()
    {
        QFETCH(QString, province);
        QFETCH(QStringList, cities);
        // The small table is put in after init, once for each data row.
        useSmallTable();
        QCOMPARE(RegionStore().loadCitysByProvince(province), cities);
    }

    void loadTownsByProvAndCity_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QStringList>("towns");
        QTest::newRow("province with 省")
            << u"湖南省"_s << u"长沙市"_s << QStringList{u"雨花区"_s, u"岳麓区"_s, u"长沙县"_s}; // yu, yue, zhang
        // "湖南" finds 株洲市 under 湖南省.
        QTest::newRow("short province adds 省") << u"湖南"_s << u"株洲市"_s << QStringList{u"攸县"_s};
        QTest::newRow("municipality with 市")
            << u"北京市"_s << u"朝阳区"_s << QStringList{u"三里屯街道"_s, u"望京街道"_s}; // san before wang
        QTest::newRow("city without towns") << u"湖南"_s << u"湘潭市"_s << QStringList();
        QTest::newRow("no city") << u"湖南省"_s << u""_s << QStringList();
        // An empty province gives an empty list even though 长沙市 exists.
        QTest::newRow("no province") << u""_s << u"长沙市"_s << QStringList();
    }
    void loadTownsByProvAndCity()
    {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QStringList, towns);
        useSmallTable();
        QCOMPARE(RegionStore().loadTownsByProvAndCity(province, city), towns);
    }

    void missingTownColumnIsReportedAndAdded()
    {
        // Dropping the column leaves a database without the town column.
        QVERIFY(runSql(Database::connection(), u"ALTER TABLE DMTable2 DROP COLUMN 三级代码"_s).ok());
        RegionStore store;
        QVERIFY(!store.hasTownColumn());
        // Unlike the loader, townsByProvAndCity reports the missing column as an error naming
        // 三级代码. After addTownColumn the same call succeeds.
        const auto towns = store.townsByProvAndCity(u"湖南省"_s, u"长沙市"_s);
        QVERIFY(!towns.ok());
        QVERIFY(towns.error().contains(u"三级代码"_s));
        QVERIFY(store.addTownColumn().ok());
        QVERIFY(store.hasTownColumn());
        QVERIFY(store.townsByProvAndCity(u"湖南省"_s, u"长沙市"_s).ok());
    }

    // Every caller of the town list gets the upgrade question when the column is missing: yes runs the upgrade
    // and reads the towns again, no gives an empty list.
    void missingTownColumnAsksForTheUpgrade_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("withUpgrade");
        QTest::newRow("no") << false << true;
        QTest::newRow("yes, the manager synchronises") << true << true;
        QTest::newRow("yes, no manager: the column is added") << true << false;
    }
    // Traces: with no, the column stays missing and the list is empty. With yes and a manager, the
    // hook runs once, adds the column and writes 岳麓区,芙蓉区, giving 芙蓉区 (fu) before 岳麓区 (yue). With
    // yes and no manager, the store adds the column itself, but it has no towns yet, so the list
    // is empty.
    void missingTownColumnAsksForTheUpgrade()
    {
        QFETCH(bool, yes);
        QFETCH(bool, withUpgrade);
        QVERIFY(runSql(Database::connection(), u"ALTER TABLE DMTable2 DROP COLUMN 三级代码"_s).ok());
        ScriptedPrompter prompter;
        prompter.answer(yes);
        int upgrades = 0;
        if (withUpgrade) {
            // The hook is a static of RegionStore. This lambda captures the local upgrades by
            // reference.
            RegionStore::setTownColumnUpgrade([&upgrades] {
                ++upgrades;
                RegionStore store;
                QVERIFY(store.addTownColumn().ok());
                QVERIFY(store.addTowns(u"湖南省"_s, u"长沙市"_s, u"岳麓区,芙蓉区"_s).ok());
            });
        }
        const QStringList towns = RegionStore().loadTownsByProvAndCity(u"湖南省"_s, u"长沙市"_s);
        // The hook is cleared right after use, before the checks that follow. A failing check
        // would leave the function while the hook still pointed at the dead local.
        RegionStore::setTownColumnUpgrade({});
        // Exactly one question is asked in every row, including the answer no.
        QCOMPARE(prompter.questions, QStringList{u"镇区数据需要同步升级,现在升级吗？"_s});
        QCOMPARE(upgrades, yes && withUpgrade ? 1 : 0);
        QCOMPARE(RegionStore().hasTownColumn(), yes);
        QCOMPARE(towns, yes && withUpgrade ? (QStringList{u"芙蓉区"_s, u"岳麓区"_s}) : QStringList());
    }

    // The 大头笔 column holds 50 characters; a longer text is refused, not cut.
    void bigAreaLimit()
    {
        // A row with a known ID 7 is inserted directly to be updated below.
        QVERIFY(runSql(Database::connection(), u"INSERT INTO ReceiverList (ID, 大头笔) VALUES (7, 'x')"_s).ok());
        RegionStore store;
        // Exactly 50 characters are accepted and stored whole.
        QVERIFY(store.setBigArea(u"7"_s, QString(50, QChar(u'粤'))).ok());
        QCOMPARE(count(u"SELECT length(大头笔) FROM ReceiverList WHERE ID = 7"_s), 50);
        const Status tooLong = store.setBigArea(u"7"_s, QString(51, QChar(u'湘')));
        QVERIFY(!tooLong.ok());
        QVERIFY(tooLong.error().contains(u"50"_s));
        // No 湘 reached the table, so the 51-character text was not cut and stored in part.
        QCOMPARE(count(u"SELECT count(*) FROM ReceiverList WHERE 大头笔 LIKE '%湘%'"_s), 0);
    }

    void countriesAndReplacements()
    {
        RegionStore store;
        QVERIFY(store.loadCountrys().contains(u"中国"_s));
        // The second row has a NULL replacement, which must come back as an empty QString.
        QVERIFY(runSql(Database::connection(),
                       u"INSERT INTO DMTable2 (类型,一级代码,二级代码) VALUES ('其他字符','收货地址','地址'),"
                       "('其他字符','亲爱的',NULL)"_s)
                    .ok());
        const auto rows = store.loadReplacements();
        QCOMPARE(rows.size(), 2);
        // Rows come back in the order they were inserted.
        QCOMPARE(rows.at(0), std::make_pair(u"收货地址"_s, u"地址"_s));
        QCOMPARE(rows.at(1), std::make_pair(u"亲爱的"_s, QString()));
    }

    void setBigArea()
    {
        // ID is left to the database; max(ID) then gives the id of this row.
        QVERIFY(runSql(Database::connection(), u"INSERT INTO ReceiverList (全称, 大头笔) VALUES ('甲', '旧')"_s).ok());
        const QString id = scalar(Database::connection(), u"SELECT max(ID) FROM ReceiverList"_s).value().toString();
        RegionStore store;
        // A blank id counts as success but writes nothing; the row still holds 旧.
        QVERIFY(store.setBigArea(u"  "_s, u"湖南 长沙市"_s).ok());
        QCOMPARE(count(u"SELECT count(*) FROM ReceiverList WHERE 大头笔='旧'"_s), 1);
        QVERIFY(store.setBigArea(id, u"湖南 长沙市 岳麓区"_s).ok());
        QCOMPARE(count(u"SELECT count(*) FROM ReceiverList WHERE 大头笔='湖南 长沙市 岳麓区'"_s), 1);
        // An id text that is not a plain number makes the call fail.
        QVERIFY(!store.setBigArea(u"1 or 1=1"_s, u"x"_s).ok());
    }

    void regionIndex_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QStringList>("provinces");
        QTest::newRow("city") << u"长沙市"_s << QStringList{u"湖南省"_s};
        QTest::newRow("city without 市") << u"长沙"_s << QStringList{u"湖南省"_s};
        QTest::newRow("municipality district") << u"朝阳区"_s << QStringList{u"北京市"_s};
        QTest::newRow("autonomous prefecture") << u"延边州"_s << QStringList{u"吉林省"_s};
        QTest::newRow("city of an autonomous region") << u"南宁市"_s << QStringList{u"广西"_s};
        QTest::newRow("city without counties") << u"东莞"_s << QStringList{u"广东省"_s};
        QTest::newRow("unknown") << u"长安街"_s << QStringList();
    }
    void regionIndex()
    {
        QFETCH(QString, city);
        QFETCH(QStringList, provinces);
        const RegionIndex index = RegionStore().loadIndex();
        QCOMPARE(index.provincesOfCity(city), provinces);
        // isProvince accepts the full name 广西壮族自治区, the municipality with 市 and the short 湖南, but
        // not a city.
        QVERIFY(index.isProvince(u"广西壮族自治区"_s));
        QVERIFY(index.isProvince(u"北京市"_s));
        QVERIFY(index.isProvince(u"湖南"_s));
        QVERIFY(!index.isProvince(u"长沙市"_s));
    }

    // ---- the region manager's changes

    void addCities()
    {
        useSmallTable();
        RegionStore store;
        // Full-width and ASCII commas both split the list, blanks are trimmed, and the repeated
        // 株洲市 counts once. That gives one existing and one added (攸县), which sorts first: you
        // before zhang and zhu.
        auto r = store.addCities(u"湖南省"_s, u"株洲市，攸县 ,株洲市"_s);
        QVERIFY(r.ok());
        QCOMPARE(r.value().added, 1);
        QCOMPARE(r.value().existing, 1);
        QCOMPARE(store.citiesOfProvince(u"湖南省"_s), (QStringList{u"攸县"_s, u"长沙市"_s, u"株洲市"_s}));
        // Quotes around a name are removed before the lookup, so '株洲市' counts as existing.
        r = store.addCities(u"湖南省"_s, u"'株洲市'"_s);
        QVERIFY(r.ok());
        QCOMPARE(r.value().added, 0);
        QCOMPARE(r.value().existing, 1);
    }

    void addTownsStoresSortedUnion()
    {
        useSmallTable();
        RegionStore store;
        // The stored text is the union without duplicates in character code order: 天 U+5929, 岳
        // U+5CB3, 望 U+671B, 长 U+957F and 雨 U+96E8. This is not pinyin order.
        QVERIFY(store.addTowns(u"湖南省"_s, u"长沙市"_s, u"天心区，岳麓区, 望城区,天心区"_s).ok());
        QCOMPARE(townText(u"湖南省"_s, u"长沙市"_s), u"天心区,岳麓区,望城区,长沙县,雨花区"_s);
        // 衡阳市 has no row in the small table; addTowns creates it.
        QVERIFY(store.addTowns(u"湖南省"_s, u"衡阳市"_s, u"南岳区,耒阳市"_s).ok());
        QCOMPARE(townText(u"湖南省"_s, u"衡阳市"_s), u"南岳区,耒阳市"_s);
    }

    void townListLongerThanTheColumnIsRefused()
    {
        useSmallTable();
        QStringList many;
        // Sixty names like 第00号镇, five characters each, joined by 59 commas, make 359 characters,
        // more than the 255 allowed.
        for (int i = 0; i < 60; ++i)
            many << u"第%1号镇"_s.arg(i, 2, 10, QLatin1Char('0'));
        RegionStore store;
        const Status s = store.addTowns(u"湖南省"_s, u"长沙市"_s, many.join(u','));
        QVERIFY(!s.ok());
        QVERIFY(s.error().contains(u"255"_s));
        QCOMPARE(townText(u"湖南省"_s, u"长沙市"_s), u"岳麓区,长沙县,雨花区"_s);
    }

    void renameCity()
    {
        useSmallTable();
        RegionStore store;
        // Renaming to a name already in the province fails, names the clash, and leaves both
        // cities and their towns untouched.
        const Status clash = store.renameCity(u"湖南省"_s, u"株洲市"_s, u"长沙市"_s);
        QVERIFY(!clash.ok());
        QVERIFY(clash.error().contains(u"长沙市"_s));
        QCOMPARE(store.citiesOfProvince(u"湖南省"_s), (QStringList{u"长沙市"_s, u"株洲市"_s}));
        QCOMPARE(townText(u"湖南省"_s, u"长沙市"_s), u"岳麓区,长沙县,雨花区"_s);
        // A rename carries the towns along: 攸县 moves with 株洲市 to 醴陵市, which sorts first (li before
        // zhang).
        QVERIFY(store.renameCity(u"湖南省"_s, u"株洲市"_s, u"醴陵市"_s).ok());
        QCOMPARE(store.citiesOfProvince(u"湖南省"_s), (QStringList{u"醴陵市"_s, u"长沙市"_s}));
        QCOMPARE(townText(u"湖南省"_s, u"醴陵市"_s), u"攸县"_s);
        // A blank new name is refused.
        QVERIFY(!store.renameCity(u"湖南省"_s, u"醴陵市"_s, u" "_s).ok());
    }

    void renameTown()
    {
        useSmallTable();
        RegionStore store;
        // Renaming a town to a name already in the list fails and leaves the text unchanged.
        QVERIFY(!store.renameTown(u"湖南省"_s, u"长沙市"_s, u"雨花区"_s, u"岳麓区"_s).ok());
        QCOMPARE(townText(u"湖南省"_s, u"长沙市"_s), u"岳麓区,长沙县,雨花区"_s);
        QVERIFY(store.renameTown(u"湖南省"_s, u"长沙市"_s, u"长沙县"_s, u"开福区"_s).ok());
        // 开福区 ends up between 岳麓区 and 雨花区, taking the old name's place.
        QCOMPARE(townText(u"湖南省"_s, u"长沙市"_s), u"岳麓区,开福区,雨花区"_s);
    }

    void deleteCityTakesItsTowns()
    {
        useSmallTable();
        RegionStore store;
        // The result is the number of rows removed; a second delete of the same city gives 0, not
        // an error.
        auto n = store.deleteCity(u"湖南省"_s, u"长沙市"_s);
        QVERIFY(n.ok());
        QCOMPARE(n.value(), 1);
        QCOMPARE(store.loadTownsByProvAndCity(u"湖南省"_s, u"长沙市"_s), QStringList());
        QCOMPARE(store.citiesOfProvince(u"湖南省"_s), QStringList{u"株洲市"_s});
        QCOMPARE(store.deleteCity(u"湖南省"_s, u"长沙市"_s).value(), 0);
    }

    void deleteTown()
    {
        useSmallTable();
        RegionStore store;
        QVERIFY(store.deleteTown(u"湖南省"_s, u"长沙市"_s, u"长沙县"_s).ok());
        QCOMPARE(townText(u"湖南省"_s, u"长沙市"_s), u"岳麓区,雨花区"_s);
    }

    // ---- the exchange file

    void exportThenReadGivesTheSameTable()
    {
        useSmallTable();
        RegionStore store;
        // The exported table is written, read back and compared level by level by position, so
        // order must survive the round trip.
        const RegionExchange exported = store.exportAll();
        const QString path = AppRoot::tempFolder() + u"areaXML.xml"_s;
        QVERIFY(RegionXml::write(path, exported).ok());
        const auto back = RegionXml::read(path);
        QVERIFY2(back.ok(), qPrintable(back.error()));
        QCOMPARE(back.value().provinces.size(), exported.provinces.size());
        for (int i = 0; i < exported.provinces.size(); ++i) {
            QCOMPARE(back.value().provinces[i].name, exported.provinces[i].name);
            QCOMPARE(back.value().provinces[i].cities.size(), exported.provinces[i].cities.size());
            for (int j = 0; j < exported.provinces[i].cities.size(); ++j) {
                QCOMPARE(back.value().provinces[i].cities[j].name, exported.provinces[i].cities[j].name);
                QCOMPARE(back.value().provinces[i].cities[j].towns, exported.provinces[i].cities[j].towns);
            }
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // The file carries a UTF-8 declaration, a tab-indented country element named 中国, and each
        // town list as one comma-joined text.
        QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(text.contains("\n\t<country name=\"中国\">"));
        QVERIFY(text.contains("<towns>三里屯街道,望京街道</towns>"));
    }

    void readRefusesBrokenFiles_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // Every broken input must fail with the same leading message, whatever went wrong.
        QTest::newRow("root is not earth") << QByteArray("<world><country name=\"中国\"/></world>");
        QTest::newRow("file breaks off") << QByteArray(
            "<earth><country name=\"中国\"><prov name=\"湖南省\"><city name=\"长沙市\"><towns>岳麓区");
        // A second root element after the first is refused.
        QTest::newRow("junk after the root") << QByteArray("<earth><country/></earth><earth/>");
        QTest::newRow("no country") << QByteArray("<earth><update/></earth>");
        QTest::newRow("city without a name")
            << QByteArray("<earth><country><prov name=\"湖南省\"><city><towns>岳麓区</towns></city></prov></country>"
                          "</earth>");
        QTest::newRow("not XML") << QByteArray("<html>502 Bad Gateway");
        QTest::newRow("empty") << QByteArray();
    }
    void readRefusesBrokenFiles()
    {
        QFETCH(QByteArray, xml);
        const auto r = RegionXml::parse(xml);
        QVERIFY(!r.ok());
        QVERIFY(r.error().startsWith(u"省市镇区数据源获取失败或格式错误"_s));
    }

    void readTakesElementsInOrderAndFiltersInstructions()
    {
        // Below the root, elements are read by position whatever their tag names (p, c, t here).
        // Only the first town element of a city counts. Its text is trimmed, empty parts and
        // duplicates are dropped, and it is sorted by character code: 岳 U+5CB3 before 雨 U+96E8.
        // The province of the second country is not read.
        const QByteArray xml =
            "<earth><country name=\"中国\"><p name=\"湖南省\"><c name=\"长沙市\"><t> 雨花区,岳麓区,,"
            "岳麓区 </t><t>ignored</t></c><c name=\"湘潭市\"/></p></country>"
            "<country name=\"其他\"><p name=\"火星\"/></country>"
            "<update><i action=\"delete\">湖南省-株洲市</i><i action=\"delete\">湖南省-长沙市-长沙县</i>"
            "<i action=\"delete\">a-b-c-d</i><i action=\"keep\">湖南省-湘潭市</i>"
            "<i action=\"delete\"> </i></update></earth>";
        const auto r = RegionXml::parse(xml);
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QCOMPARE(r.value().provinces.size(), 1);
        QCOMPARE(r.value().provinces[0].cities.size(), 2);
        QCOMPARE(r.value().provinces[0].cities[0].towns, (QStringList{u"岳麓区"_s, u"雨花区"_s}));
        QCOMPARE(r.value().provinces[0].cities[1].towns, QStringList());
        // Only delete items with two or three parts remain: the four-part item, the keep action
        // and the blank item are dropped.
        QCOMPARE(r.value().deletions.size(), 2);
        QCOMPARE(r.value().deletions[0].city, u"株洲市"_s);
        QCOMPARE(r.value().deletions[0].town, QString());
        QCOMPARE(r.value().deletions[1].town, u"长沙县"_s);
    }

    void applyExchangeMergesAndDeletes()
    {
        useSmallTable();
        // The file adds 衡阳市 and 岳阳市, merges towns into 长沙市, deletes 株洲市, and deletes 雨花区 from 长沙市.
        const QByteArray xml = "<earth><country name=\"中国\"><prov name=\"湖南省\">"
                               "<city name=\"长沙市\"><towns>天心区,岳麓区</towns></city>"
                               "<city name=\"衡阳市\"/><city name=\"岳阳市\"><towns>岳阳楼区</towns></city>"
                               "</prov></country><update><item action=\"delete\">湖南省-株洲市</item>"
                               "<item action=\"delete\">湖南省-长沙市-雨花区</item></update></earth>";
        const auto data = RegionXml::parse(xml);
        QVERIFY(data.ok());
        RegionStore store;
        QStringList progress;
        // false keeps the existing rows. The callback collects the progress text.
        QVERIFY(store.applyExchange(data.value(), false, [&](const QString& s) { progress << s; }).ok());
        QCOMPARE(store.citiesOfProvince(u"湖南省"_s), (QStringList{u"衡阳市"_s, u"岳阳市"_s, u"长沙市"_s}));
        // 天心区 and 岳麓区 merge with 长沙县, and 雨花区 is gone, so the three left are in character code
        // order.
        QCOMPARE(townText(u"湖南省"_s, u"长沙市"_s), u"天心区,岳麓区,长沙县"_s);
        QCOMPARE(townText(u"湖南省"_s, u"岳阳市"_s), u"岳阳楼区"_s);
        // Provinces not in the file keep their rows.
        QCOMPARE(store.loadCitysByProvince(u"北京"_s), QStringList{u"朝阳区"_s});
        // The file has three cities and three progress lines are expected; the first names the
        // province, the city and the towns read.
        QCOMPARE(progress.size(), 3);
        QCOMPARE(progress.at(0), u"同步对比: 湖南省-长沙市-天心区,岳麓区"_s);
    }

    void applyExchangeClearsFirstWhenAsked()
    {
        useSmallTable();
        // The country has no name and is still accepted.
        const auto data = RegionXml::parse("<earth><country><prov name=\"湖南省\"><city name=\"衡阳市\"/></prov>"
                                           "</country></earth>");
        QVERIFY(data.ok());
        // true removes all 省市 rows first, so only the one 衡阳市 row remains.
        QVERIFY(RegionStore().applyExchange(data.value(), true).ok());
        QCOMPARE(RegionStore().loadProvinces(), QStringList{u"湖南省"_s});
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 类型='省市'"_s), 1);
    }

    // A failure in the middle of a sync leaves the table as it was, cleared rows included.
    void failedExchangeChangesNothing()
    {
        useSmallTable();
        // Building the exchange directly skips the length check in parse, so the store meets the
        // 359-character list of 长沙市 only after clearing the table and writing 衡阳市.
        RegionExchange data;
        QStringList many;
        for (int i = 0; i < 60; ++i)
            many << u"第%1号镇"_s.arg(i, 2, 10, QLatin1Char('0'));
        data.provinces << RegionProvince{u"湖南省"_s,
                                         {RegionCity{u"衡阳市"_s, {u"南岳区"_s}}, RegionCity{u"长沙市"_s, many}}};
        const int before = count(u"SELECT count(*) FROM DMTable2"_s);
        const Status s = RegionStore().applyExchange(data, true);
        QVERIFY(!s.ok());
        // The row count, the missing 衡阳市 and the old 长沙市 towns show that the clearing and the
        // first insert were undone too.
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2"_s), before);
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 二级代码='衡阳市'"_s), 0);
        QCOMPARE(townText(u"湖南省"_s, u"长沙市"_s), u"岳麓区,长沙县,雨花区"_s);
    }

    void readRefusesTooLongTownList()
    {
        QStringList many;
        for (int i = 0; i < 60; ++i)
            many << u"第%1号镇"_s.arg(i, 2, 10, QLatin1Char('0'));
        // The same 359-character list in a file is refused while reading, and the error names the
        // city.
        const QByteArray xml = "<earth><country><prov name=\"湖南省\"><city name=\"长沙市\"><towns>" +
                               many.join(u',').toUtf8() + "</towns></city></prov></country></earth>";
        const auto r = RegionXml::parse(xml);
        QVERIFY(!r.ok());
        QVERIFY(r.error().contains(u"长沙市"_s));
    }

    void readFromFile()
    {
        const QString path = AppRoot::tempFolder() + u"base-areas.xml"_s;
        QVERIFY(writeFile(path, "<earth><country><prov name=\"湖南省\"/></country></earth>"));
        QVERIFY(RegionXml::read(path).ok());
        // A missing file fails rather than giving an empty table.
        QVERIFY(!RegionXml::read(path + u".missing"_s).ok());
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TstRegionStore)
#include "tst_regionstore.moc"
