#include "batch/OverflowCheck.h"
#include "print/BillPrintRepository.h"
#include "support/RecordingSurface.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using namespace qsn::test;

class TstOverflowCheck : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    BillPrintData m_bill;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        auto bill = BillPrintRepository().load(1401);
        QVERIFY(bill.ok());
        m_bill = bill.value();
    }
    void cleanup()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // The receiver address box of the standard bill: 76 mm × 15 mm, 28 characters a line, 5 mm apart, 9 point.
    void flagsTextsTooBigForTheirBox_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("reasons"); // the start of each reason, in order

        QTest::newRow("short") << QStringLiteral("科技园南区18号") << QStringList{};
        QTest::newRow("three short lines") << QStringLiteral("南山区\n科技园\n18号") << QStringList{};
        QTest::newRow("too wide")
            << QStringLiteral("广东省深圳市南山区科技园南区高新南七道海天大厦十二层一二零一室前台转交李丽女士收")
            << QStringList{QStringLiteral("文字超出框宽")};
        QTest::newRow("too many lines") << QStringLiteral("一\n二\n三\n四")
                                        << QStringList{QStringLiteral("行数超出（4行，框内可放3行）")};
    }
    void flagsTextsTooBigForTheirBox()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, reasons);
        FixedMetrics metrics;
        const OverflowCheck check(m_bill, metrics);
        WaybillValues values;
        values.fields.append({QStringLiteral("zdSkrDZ"), address});
        values.fields.append({QStringLiteral("zdSKR"), QStringLiteral("海天贸易")});
        const QList<OverflowIssue> issues = check.checkRow(42, values, WaybillShape::ofBill(m_bill));
        QCOMPARE(issues.size(), reasons.size());
        for (int i = 0; i < issues.size(); ++i) {
            QCOMPARE(issues.at(i).rowId, 42);
            QCOMPARE(issues.at(i).item.toUpper(), QStringLiteral("ZDSKRDZ"));
            QCOMPARE(issues.at(i).caption, QStringLiteral("收件地址"));
            QVERIFY2(issues.at(i).reason.startsWith(reasons.at(i)), qPrintable(issues.at(i).reason));
        }
    }

    void checksTheRowsToPrint()
    {
        for (const char* address :
             {"科技园1号", "广东省深圳市南山区科技园南区高新南七道海天大厦十二层一二零一室前台转交李丽女士收"})
            QVERIFY(runSql(Database::connection(), "INSERT INTO ReceiverList (全称, 地址) VALUES ('甲', :a)",
                           {{":a", QString::fromUtf8(address)}})
                        .ok());
        FixedMetrics metrics;
        const WaybillShape shape = WaybillShape::ofBill(m_bill);
        auto issues = OverflowCheck(m_bill, metrics).checkRows({1, 2, 3}, ReceiverToWaybill::allColumnsShown(), shape);
        QVERIFY(issues.ok());
        QCOMPARE(issues.value().size(), 1);
        QCOMPARE(issues.value().first().rowId, 2);
        // A hidden address column prints no address, so nothing overflows.
        QSet<QString> shown = ReceiverToWaybill::allColumnsShown();
        shown.remove(QStringLiteral("地址"));
        QVERIFY(OverflowCheck(m_bill, metrics).checkRows({1, 2}, shown, shape).value().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstOverflowCheck)
#include "tst_overflowcheck.moc"
