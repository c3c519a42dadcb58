#include "address/DestinationCode.h"

#include <QtTest>

using namespace qsn;

class TstDestinationCode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
    void bigArea()
    {
        QFETCH(QString, area);
        QFETCH(QString, province);
        QFETCH(bool, withProvince);
        QFETCH(QString, code);
        QCOMPARE(DestinationCode::bigArea(area, province, withProvince), code);
    }

    void regionTextShortensTheProvince()
    {
        const auto r = DestinationCode::regionText("广东省", "深圳市", "南山区");
        QCOMPARE(r.area, QStringLiteral("广东 深圳市 南山区"));
        QCOMPARE(r.province, QStringLiteral("广东"));
        QCOMPARE(DestinationCode::bigArea(r.area, r.province, false), QStringLiteral("深圳市 南山区"));
        QCOMPARE(DestinationCode::regionText("新疆维吾尔自治区", "乌鲁木齐市", "").province, QStringLiteral("新疆"));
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
        if (!phone.contains(mobile))
            QCOMPARE(DestinationCode::unmergeMobile(merged, mobile), phone.isEmpty() ? merged : phone);
    }
};

QTEST_APPLESS_MAIN(TstDestinationCode)
#include "tst_destinationcode.moc"
