/*
 * Data-driven Qt tests fix the behaviour of the DestinationCode helpers: choosing a destination
 * site from a city and town, reducing an area text to a big-area code with or without its
 * province, shortening a province, putting a region in front of a street address, re-forming a
 * region text typed as one string, and merging a mobile number into a telephone field. Each _data
 * slot declares named columns and adds rows. QtTest then runs the slot of the same name once per
 * row, where QFETCH or QTEST reads that row's values.
 */
#include "core/address/DestinationCode.h"

#include <QtTest>

using namespace qsn;

class TstDestinationCode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Three rows: a town like 石狮市 is appended to the city (泉州市 and 石狮市 give 泉州市石狮市), a district
    // like 丰泽区 is dropped so only the city remains, and an empty town also leaves the city alone.
    void site_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("site");
        QTest::newRow("town that is a city joins the city") << "泉州市"
                                                            << "石狮市"
                                                            << "泉州市石狮市";
        QTest::newRow("district gives the city alone") << "泉州市"
                                                       << "丰泽区"
                                                       << "泉州市";
        QTest::newRow("no town") << "泉州市"
                                 << ""
                                 << "泉州市";
    }
    void site()
    {
        QFETCH(QString, city);
        QFETCH(QString, town);
        QFETCH(QString, site);
        QCOMPARE(DestinationCode::destinationSite(city, town), site);
    }

    // A spaced text like 深圳 南山 always gets the province's short form in front and never a second
    // copy. A text whose parts carry 市 and 区 keeps a leading province only when withProvince is
    // true. 新疆维吾尔 is not put in front. A leading 省 is reduced (湖南省 to 湖南). A glued text with no
    // province given is cut to city and district with a blank between. A leading comma is dropped.
    void bigArea_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("province");
        QTest::addColumn<bool>("withProvince");
        QTest::addColumn<QString>("code");
        QTest::newRow("narrow text always gets the province") << "深圳 南山"
                                                              << "广东省" << false << "广东 深圳 南山";
        QTest::newRow("province not given twice") << "广东 深圳 南山"
                                                  << "广东省" << true << "广东 深圳 南山";
        QTest::newRow("wide text leaves the province out") << "广东 深圳市 南山区"
                                                           << "广东省" << false << "深圳市 南山区";
        QTest::newRow("wide text keeps it with 含省") << "广东 深圳市 南山区"
                                                      << "广东省" << true << "广东 深圳市 南山区";
        QTest::newRow("wide province is not put in front") << "乌鲁木齐 天山"
                                                           << "新疆维吾尔" << false << "乌鲁木齐 天山";
        QTest::newRow("early 省 dropped") << "湖南省 长沙"
                                          << "" << false << "湖南 长沙";
        QTest::newRow("wide text without province is cut to city and district") << "广东省深圳市南山区"
                                                                                << "" << false << "深圳市 南山区";
        QTest::newRow("leading comma dropped") << ",深圳 南山"
                                               << "" << false << "深圳 南山";
    }
    // withProvince is a bool column, so each row's third value must be a bool literal to match its
    // declared type in QFETCH.
    void bigArea()
    {
        QFETCH(QString, area);
        QFETCH(QString, province);
        QFETCH(bool, withProvince);
        QFETCH(QString, code);
        QCOMPARE(DestinationCode::bigArea(area, province, withProvince), code);
    }

    // regionText joins the parts with blanks and returns the shortened province with them (广东省
    // becomes 广东, 新疆维吾尔自治区 becomes 新疆). Passing that result to bigArea with withProvince false
    // drops the province again and leaves 深圳市 南山区. An empty district is accepted.
    void regionTextShortensTheProvince()
    {
        const auto r = DestinationCode::regionText("广东省", "深圳市", "南山区");
        QCOMPARE(r.area, QStringLiteral("广东 深圳市 南山区"));
        QCOMPARE(r.province, QStringLiteral("广东"));
        QCOMPARE(DestinationCode::bigArea(r.area, r.province, false), QStringLiteral("深圳市 南山区"));
        QCOMPARE(DestinationCode::regionText("新疆维吾尔自治区", "乌鲁木齐市", "").province, QStringLiteral("新疆"));
    }

    // One rule puts the region in front of a street address, for the sender and the receiver, the form, the batch
    // and the address book alike.
    void addressWithRegion_data()
    {
        // Worked cases: a bare street gets province, city and town with blanks between. A
        // municipality written 北京市 or 北京 appears once. An address that already holds the city only
        // gets the province in front. With no region, the address comes back unchanged.
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("full");
        QTest::newRow("bare street") << "浙江省" << "杭州市" << "西湖区" << "文一西路969号" << "浙江省 杭州市 西湖区 文一西路969号";
        QTest::newRow("municipality once") << "北京市" << "北京市" << "海淀区" << "中关村大街1号" << "北京市 海淀区 中关村大街1号";
        QTest::newRow("municipality, short province") << "北京" << "北京市" << "海淀区" << "中关村大街1号" << "北京市 海淀区 中关村大街1号";
        QTest::newRow("address holds the city") << "浙江省" << "杭州市" << "西湖区" << "杭州市西湖区文一西路" << "浙江省 杭州市西湖区文一西路";
        QTest::newRow("no region") << "" << "" << "" << "文一西路969号" << "文一西路969号";
    }
    void addressWithRegion()
    {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, town);
        QFETCH(QString, address);
        QTEST(DestinationCode::addressWithRegion(province, city, town, address), "full");
    }

    // A code written as one text comes out as the form writes the code of its region; other texts stay.
    void codeFromText_data()
    {
        // The expected codes are computed by calling DestinationCode::code while the rows are
        // built, so these rows check that codeFromText agrees with code rather than fixing literal
        // text. A sorting code with ASCII parts and the empty text come back as given.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withProvince");
        QTest::addColumn<QString>("code");
        QTest::newRow("glued region") << "陕西西安市雁塔区" << false << DestinationCode::code("陕西省", "西安市", "雁塔区", false);
        QTest::newRow("stray comma") << "山东青岛市,市南区" << false << DestinationCode::code("山东省", "青岛市", "市南区", false);
        QTest::newRow("already the form's") << "浙江 杭州市 西湖区" << true << DestinationCode::code("浙江省", "杭州市", "西湖区", true);
        QTest::newRow("a courier's sorting code stays") << "杭州 A12-03" << false << "杭州 A12-03";
        QTest::newRow("empty") << "" << false << "";
    }
    void codeFromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, withProvince);
        QTEST(DestinationCode::codeFromText(text, withProvince), "code");
    }

    // Autonomous regions are shortened, whichever way the region comes.
    void codeShortensAutonomousRegions_data()
    {
        // The withProvince column is a QString holding the expected code when the province is
        // kept; it is not a flag.
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("withProvince");
        QTest::newRow("Inner Mongolia") << "内蒙古自治区" << "呼和浩特市" << "新城区" << "内蒙古 呼和浩特市 新城区";
        QTest::newRow("Xinjiang") << "新疆维吾尔自治区" << "乌鲁木齐市" << "天山区" << "新疆 乌鲁木齐市 天山区";
        QTest::newRow("Guangxi") << "广西壮族自治区" << "南宁市" << "青秀区" << "广西 南宁市 青秀区";
    }
    void codeShortensAutonomousRegions()
    {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, town);
        // Without the province, the code must lose 自治区 and start with the city. codeFromText on
        // province, city and town glued together must then give that same text, which ties the two
        // entry points together.
        QTEST(DestinationCode::code(province, city, town, true), "withProvince");
        const QString without = DestinationCode::code(province, city, town, false);
        QVERIFY2(!without.contains(QStringLiteral("自治区")), qPrintable(without));
        QVERIFY2(without.startsWith(city), qPrintable(without));
        // The same region glued into one text gives the same code.
        QCOMPARE(DestinationCode::codeFromText(province + city + town, false), without);
    }

    void mobileMerging_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("merged");
        QTest::newRow("empty telephone takes the mobile") << ""
                                                          << "13912345678"
                                                          << "13912345678";
        QTest::newRow("mobile appended") << "0595-8888"
                                         << "13912345678"
                                         << "0595-8888\\13912345678";
        QTest::newRow("already there") << "0595-8888\\13912345678"
                                       << "13912345678"
                                       << "0595-8888\\13912345678";
        QTest::newRow("no mobile") << "0595-8888"
                                   << ""
                                   << "0595-8888";
    }
    void mobileMerging()
    {
        QFETCH(QString, phone);
        QFETCH(QString, mobile);
        QFETCH(QString, merged);
        QCOMPARE(DestinationCode::mergeMobile(phone, mobile), merged);
        // An empty mobile is contained in any QString, so both the no mobile row and the already
        // there row skip the unmerge check. Otherwise, removing the mobile gives back the
        // telephone; when the telephone was empty, the merged text, which is the mobile itself, is
        // expected unchanged.
        if (!phone.contains(mobile))
            QCOMPARE(DestinationCode::unmergeMobile(merged, mobile), phone.isEmpty() ? merged : phone);
    }
};

// QTEST_APPLESS_MAIN runs every private slot without creating an application object. The moc
// include supplies the Q_OBJECT metadata for a class defined in a .cpp file.
QTEST_APPLESS_MAIN(TstDestinationCode)
#include "tst_destinationcode.moc"
