/*
 * Tests OverflowCheck, which measures a row's waybill values against a bill form's item boxes and
 * returns one OverflowIssue per item that does not fit, either because it has too many lines or
 * because an unbroken line is too wide. Each test function gets a fresh TestHome, an open main
 * database and bill type 1401 from init, and cleanup tears these down again. Most checks measure
 * with FixedMetrics, and the sample-form test measures with a PdfSurface's metrics after the font
 * map is installed. One test lays out a page with PageLayout and requires the check to flag a
 * value exactly when its last printed line falls below its box.
 */
#include "core/address/DestinationCode.h"
#include "core/batch/OverflowCheck.h"
#include "core/print/BillPrintRepository.h"
#include "core/print/DeviceUnits.h"
#include "core/print/FontMap.h"
#include "core/print/PdfSurface.h"
#include "support/RecordingSurface.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using namespace qsn::test;

class TstOverflowCheck : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    // The form loaded in init; a test may edit its items, because init reloads it before every
    // test function.
    BillPrintData m_bill;

private Q_SLOTS:
    void init()
    {
        // The home comes first and the database opens inside it; the bill is loaded only after the
        // main connection is open.
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        auto bill = BillPrintRepository().load(1401);
        QVERIFY(bill.ok());
        m_bill = bill.value();
    }
    void cleanup()
    {
        // The connection is closed before the TestHome is dropped, so nothing is still open when
        // the home goes away.
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // The receiver address box of the standard bill: 94 mm × 15 mm, 28 characters a line, 5 mm apart, 9 point.
    void flagsTextsTooBigForTheirBox_data()
    {
        QTest::addColumn<QString>("address");
        // Each entry is only matched as a prefix, so the numbers and text that follow it in the
        // real reason are not pinned.
        QTest::addColumn<QStringList>("reasons"); // the start of each reason, in order

        QTest::newRow("short") << QStringLiteral("科技园南区18号") << QStringList{};
        QTest::newRow("three short lines") << QStringLiteral("南山区\n科技园\n18号") << QStringList{};
        // These 40 characters at 28 a line make two lines, which fits a box that holds three.
        QTest::newRow("a long address the engine wraps fits")
            << QStringLiteral("广东省深圳市南山区科技园南区高新南七道海天大厦十二层一二零一室前台转交李丽女士收")
            << QStringList{};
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
        // The item code is written in mixed case while the form keys it as ZDSKRDZ, so the lookup
        // must not depend on case.
        values.fields.append({QStringLiteral("zdSkrDZ"), address});
        // A short second value that fits, so every issue here comes from the address.
        values.fields.append({QStringLiteral("zdSKR"), QStringLiteral("海天贸易")});
        // The row id 42 is only carried through, and each issue must report it.
        const QList<OverflowIssue> issues = check.checkRow(42, values, WaybillShape::ofBill(m_bill));
        QCOMPARE(issues.size(), reasons.size());
        for (int i = 0; i < issues.size(); ++i) {
            QCOMPARE(issues.at(i).rowId, 42);
            // The issue's item is compared in upper case, so the test does not fix which spelling
            // the check reports.
            QCOMPARE(issues.at(i).item.toUpper(), QStringLiteral("ZDSKRDZ"));
            QCOMPARE(issues.at(i).caption, QStringLiteral("收件地址"));
            QVERIFY2(issues.at(i).reason.startsWith(reasons.at(i)), qPrintable(issues.at(i).reason));
        }
    }

    // Without a line width the engine prints one line, and a long one runs past the box.
    void anUnbrokenLineWiderThanTheBoxIsFlagged()
    {
        // Clearing breakNum leaves the item without a line width, so the 40-character address
        // prints as a single line.
        m_bill.items[QStringLiteral("ZDSKRDZ")].breakNum.clear();
        FixedMetrics metrics;
        WaybillValues values;
        values.fields.append({QStringLiteral("zdSkrDZ"),
                              QStringLiteral("广东省深圳市南山区科技园南区高新南七道海天大厦十二层一二零一室前台转交李丽女士收")});
        const QList<OverflowIssue> issues = OverflowCheck(m_bill, metrics).checkRow(7, values, WaybillShape::ofBill(m_bill));
        QCOMPARE(issues.size(), 1);
        QVERIFY2(issues.first().reason.startsWith(QStringLiteral("文字超出框宽")), qPrintable(issues.first().reason));
    }

    // The sample forms' boxes hold what a day's orders hold: a postcode, a four-character city, a code with its
    // province, a long address the engine wraps inside its box. Measured with the fonts that print them.
    void sampleFormsHoldUsualValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("standard") << 1401;
        QTest::newRow("economy") << 1402;
        QTest::newRow("cash on delivery") << 1403;
    }
    void sampleFormsHoldUsualValues()
    {
        QFETCH(int, type);
        // Installing the font map before the PdfSurface is made lets the metrics measure with the
        // fonts that print.
        FontMap::install();
        const BillPrintData bill = BillPrintRepository().load(type).value();
        // The surface is used only for its metrics here.
        PdfSurface pdf{QString()};
        WaybillShape shape = WaybillShape::ofBill(bill);
        // With the province included the destination code takes its longest form, which the boxes
        // must still hold.
        shape.bigAreaWithProvince = true;
        WaybillValues values;
        values.fields = {
            {QStringLiteral("zdSKR"), QStringLiteral("深圳市海天贸易有限公司")},
            {QStringLiteral("zdSKRLXR"), QStringLiteral("欧阳丽丽")},
            {QStringLiteral("zdskrDH"), QStringLiteral("0755-26668888")},
            {QStringLiteral("skrHandset"), QStringLiteral("13912345678")},
            {QStringLiteral("zdSKRYB"), QStringLiteral("830002")},
            {QStringLiteral("cbDestSite"), QStringLiteral("乌鲁木齐")},
            {QStringLiteral("zdSJRArea"), DestinationCode::code("新疆维吾尔自治区", "乌鲁木齐市", "天山区", true)},
            {QStringLiteral("zdSkrDZ"), QStringLiteral("新疆乌鲁木齐市天山区解放南路三百八十八号国际大厦十二层一二零一室")},
        };
        const QList<OverflowIssue> issues = OverflowCheck(bill, pdf.metrics()).checkRow(1, values, shape);
        QStringList reasons;
        for (const OverflowIssue& i : issues)
            reasons << i.caption + QLatin1Char(':') + i.reason;
        QVERIFY2(issues.isEmpty(), qPrintable(reasons.join(QLatin1Char('\n'))));

        // What really does not fit is still named.
        values.fields = {{QStringLiteral("zdSkrDZ"), QStringLiteral("一\n二\n三\n四")},
                         {QStringLiteral("zdSKRYB"), QStringLiteral("8300021234")}};
        QCOMPARE(OverflowCheck(bill, pdf.metrics()).checkRow(1, values, shape).size(), 2);
    }

    // The check says "too many lines" exactly when the page layout prints the value's last line lower than its box
    // holds: both read the font, the line pitch and the lines from one place.
    void linesVerdictFollowsThePrintedPage_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("breakFontSize");
        QTest::addColumn<int>("lineHeight"); // CtlLH, 0.1 mm
        QTest::addColumn<int>("boxHeight");  // CtlH, 0.1 mm
        QTest::addColumn<bool>("flagged");
        // With a 5 mm pitch the third line starts 10 mm below the box top, inside the 13.5 mm box;
        // the fourth starts at 15 mm, past it.
        QTest::newRow("three lines in three") << QStringLiteral("一\n二\n三") << 9 << 50 << 135 << false;
        QTest::newRow("four lines in three") << QStringLiteral("一\n二\n三\n四") << 9 << 50 << 135 << true;
        // A zero pitch falls back to 5 mm, so a 12.8 mm box leaves less room under the third line
        // than the 13.5 mm one and is flagged.
        QTest::newRow("no pitch prints 5 mm apart") << QStringLiteral("一\n二\n三") << 9 << 0 << 135 << false;
        QTest::newRow("no pitch, a box too low") << QStringLiteral("一\n二\n三") << 9 << 0 << 128 << true;
        // A break font of 2 points is printed at 6 points, so the verdict uses the height of
        // 6-point text.
        QTest::newRow("tiny broken font prints at 6 points") << QStringLiteral("一\n二") << 2 << 30 << 55 << false;
        QTest::newRow("tiny broken font, box below two lines of 6 points")
            << QStringLiteral("一\n二") << 2 << 30 << 45 << true;
        QTest::newRow("big broken font") << QStringLiteral("一\n二") << 30 << 60 << 160 << true;
        // A one-line value is never flagged, even in a 1 mm box with a 40-point font, because the
        // page check needs more than one line top.
        QTest::newRow("one line is never too many") << QStringLiteral("一二三") << 40 << 50 << 10 << false;
    }
    void linesVerdictFollowsThePrintedPage()
    {
        QFETCH(QString, value);
        QFETCH(int, breakFontSize);
        QFETCH(int, lineHeight);
        QFETCH(int, boxHeight);
        QFETCH(bool, flagged);
        BillPrintData bill;
        // A one-item bill: zdBZ as a TEXT item whose box is 80 mm wide at 10 mm across and 20 mm
        // down, and whose height and pitch come from the data row.
        bill.printList = {{QStringLiteral("zdBZ"), QStringLiteral("TEXT")}};
        BillItem item;
        item.code = QStringLiteral("zdBZ");
        item.x = Length::fromTenths(100);
        item.y = Length::fromTenths(200);
        item.w = Length::fromTenths(800);
        item.h = Length::fromTenths(boxHeight);
        item.fontSize = 10;
        item.breakFontSize = breakFontSize;
        item.lineHeight = Length::fromTenths(lineHeight);
        // Items are keyed in upper case while printList and item.code keep the mixed spelling.
        bill.items.insert(QStringLiteral("ZDBZ"), item);
        FixedMetrics metrics;

        // What prints: the last line's top and its font, against the box's bottom.
        const PageResult page = PageLayout(metrics).layoutPage(bill, [&](const QString&) { return value; });
        QVERIFY(!page.texts.isEmpty());
        // Characters on one printed line share their y, so the number of distinct tops is the
        // number of lines.
        QSet<int> lineTops;
        for (const PositionedText& t : page.texts)
            lineTops.insert(t.y);
        const int lastTop = *std::max_element(lineTops.cbegin(), lineTops.cend());
        // The text height comes from the last text's point size and is turned into 600-dpi dots,
        // the unit the box bottom is converted to below.
        const int textHeight = tenthMmToDots(PageLayout::textHeightOf(page.texts.last().font.pointSize), 600);
        // The box bottom is its top plus its height in tenths, for example 200 + 135 = 335 tenths,
        // converted at 600 dpi.
        const bool printedBelowTheBox =
            lineTops.size() > 1 && lastTop + textHeight > tenthMmToDots(item.y.roundedTenths() + boxHeight, 600);
        QCOMPARE(printedBelowTheBox, flagged);

        WaybillValues values;
        values.fields.append({QStringLiteral("zdBZ"), value});
        const QList<OverflowIssue> issues = OverflowCheck(bill, metrics).checkRow(1, values, WaybillShape::ofBill(bill));
        // The check must reach the same verdict as the page, from the same font, pitch and lines.
        QCOMPARE(issues.size(), flagged ? 1 : 0);
        if (flagged)
            QVERIFY2(issues.first().reason.startsWith(QStringLiteral("行数超出")), qPrintable(issues.first().reason));
    }

    // Two rows are inserted into a fresh database and read back by id, so the ids 1, 2 and 3 only
    // work when the table starts empty.
    void checksTheRowsToPrint()
    {
        // The second address takes four lines of 28 characters; the box holds three.
        for (const char* address :
             {"科技园1号", "广东省深圳市南山区科技园南区高新南七道海天大厦十二层一二零一室前台转交李丽女士收"
                          "再转三楼仓库东侧第二个门进去左手边第三张桌子交给张三李四王五赵六钱七孙八周九吴十郑十一冯十二"})
            QVERIFY(runSql(Database::connection(), "INSERT INTO ReceiverList (全称, 地址) VALUES ('甲', :a)",
                           {{":a", QString::fromUtf8(address)}})
                        .ok());
        FixedMetrics metrics;
        const WaybillShape shape = WaybillShape::ofBill(m_bill);
        // Id 3 matches no inserted row, and only row 2's long address yields an issue.
        auto issues = OverflowCheck(m_bill, metrics).checkRows({1, 2, 3}, ReceiverToWaybill::allColumnsShown(), shape);
        QVERIFY(issues.ok());
        QCOMPARE(issues.value().size(), 1);
        QCOMPARE(issues.value().first().rowId, 2);
        // A hidden address column prints no address, so nothing overflows.
        QSet<QString> shown = ReceiverToWaybill::allColumnsShown();
        // Removing the 地址 column makes the address print empty, so even row 2 passes.
        shown.remove(QStringLiteral("地址"));
        QVERIFY(OverflowCheck(m_bill, metrics).checkRows({1, 2}, shown, shape).value().isEmpty());
    }
};

QTEST_MAIN(TstOverflowCheck)
#include "tst_overflowcheck.moc"
