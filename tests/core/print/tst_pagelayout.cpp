/*
 * Tests the conversion of tenths of a millimetre and points to device dots, the splitting of a
 * value into lines, and how PageLayout places an item's text. FakeMetrics runs at 180 dpi and
 * makes a font's average character width equal its point size, so every expected position can be
 * worked out by hand. layoutItem is tested on its own for memo lines, fixed pitch, box alignment
 * and text above the page. layoutPage is tested over a bill's print list, with a field source that
 * returns a value or nullopt for each item name. Most expected x values add twice an average
 * character width to the converted position.
 */
#include "core/print/DeviceUnits.h"
#include "core/print/PageLayout.h"

#include <QtTest>

using namespace qsn;

namespace {

// 180 dpi as on a dot-matrix waybill printer; the average character width is the point size (easy to see).
class FakeMetrics final : public DeviceMetrics
{
public:
    // Both axes report 180 dpi, so an item at 1000 tenths of a millimetre lands on dot 709 in
    // these tests.
    int dpiX() const override { return 180; }
    int dpiY() const override { return 180; }
    int physicalOffsetY() const override { return offsetY; }
    // Average width equals point size, so a 10 pt font shifts left-aligned text by 2 * 10 = 20
    // dots and a 6 pt font by 12.
    int averageCharWidth(const FontSpec& f) const override { return f.pointSize; }
    // layoutItem and layoutPage subtract this from every converted y; the tests set it to 30 or
    // 100 dots.
    int offsetY = 0;
};

// Builds a spec with its position in tenths of a millimetre, a 10 pt font and a 9 pt break font;
// the expected shifts and memo font sizes rely on these two sizes.
PrintItemSpec item(const QString& name, int x, int y)
{
    PrintItemSpec i;
    i.code = name;
    i.x = Length::fromTenths(x);
    i.y = Length::fromTenths(y);
    i.fontSize = 10;
    i.breakFontSize = 9;
    return i;
}

} // namespace

class TstPageLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void conversion_data()
    {
        QTest::addColumn<int>("tenthMm");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("dots");
        // 100 mm is 1000/254 inch, times 180 = 708.66, which rounds to 709.
        QTest::newRow("100 mm at 180") << 1000 << 180 << 709;
        QTest::newRow("zero") << 0 << 600 << 0;
        QTest::newRow("1 mm at 600") << 10 << 600 << 24;
        QTest::newRow("230 mm at 600") << 2300 << 600 << 5433;
        // -2 mm at 180 dpi is -14.17, which rounds to -14, the same size as the positive case.
        QTest::newRow("negative offset") << -20 << 180 << -14;
        // 127 mm is exactly 5 inches, so 6000 needs no rounding.
        QTest::newRow("127 mm at 1200") << 1270 << 1200 << 6000;
        // 0.5 mm at 254 dpi is exactly 50/10 = 5 after the first stages; 1.5 mm gives 15.
        QTest::newRow("exact at 254") << 15 << 254 << 15;
    }
    void conversion()
    {
        QFETCH(int, tenthMm);
        QFETCH(int, dpi);
        QFETCH(int, dots);
        QCOMPARE(tenthMmToDots(tenthMm, dpi), dots);
    }

    void roundingTiesGoToEven()
    {
        // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, and -2.5 becomes -2
        // rather than -3.
        QCOMPARE(divRoundHalfEven(25, 10), 2);
        QCOMPARE(divRoundHalfEven(35, 10), 4);
        QCOMPARE(divRoundHalfEven(-25, 10), -2);
        QCOMPARE(divRoundHalfEven(26, 10), 3);
        // 10 pt is 10/72 inch, exactly 25 dots at 180 dpi; 9 pt at 600 dpi is exactly 75.
        QCOMPARE(pointsToPixels(10, 180), 25);
        QCOMPARE(pointsToPixels(9, 600), 75);
    }

    void linesOfAValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("breakNum");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("two memo lines") << "A##B" << "" << QStringList{"A", "B"};
        QTest::newRow("empty line skipped") << "A####B" << "" << QStringList{"A", "B"};
        // A break number of 3 allows 2 * 3 = 6 byte widths, with a Latin letter counting 1 and a
        // Chinese character 2; "ab中文" is 2 + 4 = 6, so "字" starts the next line.
        QTest::newRow("break 3 on ab中文字") << QStringLiteral("ab中文字") << "3" << QStringList{QStringLiteral("ab中文"), QStringLiteral("字")};
        // The break number must be a plain positive integer; a trailing space, a letter or zero
        // keeps the value on one line.
        QTest::newRow("break '3 ' does not break") << QStringLiteral("ab中文字") << "3 " << QStringList{QStringLiteral("ab中文字")};
        QTest::newRow("break 3a does not break") << QStringLiteral("ab中文字") << "3a" << QStringList{QStringLiteral("ab中文字")};
        QTest::newRow("break 0 does not break") << QStringLiteral("ab中文字") << "0" << QStringList{QStringLiteral("ab中文字")};
        // Three Chinese characters are exactly 6 byte widths; that fits the limit and gives a
        // single line.
        QTest::newRow("exactly 2n bytes") << QStringLiteral("中文字") << "3" << QStringList{QStringLiteral("中文字")};
    }
    void linesOfAValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, breakNum);
        QFETCH(QStringList, lines);
        QCOMPARE(PageLayout::linesOf(value, "##", breakNum), lines);
    }

    void memoLinesUseBreakFontAndLinePitch()
    {
        FakeMetrics m;
        PageLayout layout(m);
        PrintItemSpec memo = item("ZDSKRDZ", 1000, 1000);
        memo.lineHeight = Length::fromTenths(40);
        memo.breakFontSize = 0; // below 6 prints at 6 points
        QList<PositionedText> out;
        // Two zero offsets, the "##" separator and the raw value; one PositionedText is appended
        // to out for each line.
        QVERIFY(layout.layoutItem(memo, 0, 0, "##", "A##B", out));
        QCOMPARE(out.size(), 2);
        QCOMPARE(out[0].y, 709);
        // The second line sits one lineHeight lower, at 1000 + 40 = 1040 tenths.
        QCOMPARE(out[1].y, tenthMmToDots(1040, 180));
        QCOMPARE(out[0].font.pointSize, 6);
        QCOMPARE(out[1].font.pointSize, 6);
        // The first line is shifted by the font before this item (initial 10 pt), the second by the item's own.
        QCOMPARE(out[0].x, 709 + 2 * 10);
        QCOMPARE(out[1].x, 709 + 2 * 6);
    }

    void zeroLinePitchMeansFiveMillimetres()
    {
        FakeMetrics m;
        PageLayout layout(m);
        PrintItemSpec memo = item("ZDBZ", 0, 0);
        memo.lineHeight = Length();
        QList<PositionedText> out;
        QVERIFY(layout.layoutItem(memo, 0, 0, "##", "first##second", out));
        // An empty lineHeight falls back to 50 tenths, which is 35 dots at 180 dpi (5 mm * 180 /
        // 25.4 = 35.4).
        QCOMPARE(out[1].y - out[0].y, tenthMmToDots(50, 180));
    }

    void fixedPitchPrintsCharacterByCharacter()
    {
        FakeMetrics m;
        PageLayout layout(m);
        PrintItemSpec zip = item("ZDSKRYB", 200, 100);
        // A pitch of 25 lays out each character as its own text, 25 tenths to the right of the one
        // before.
        zip.fitParam = "25";
        QList<PositionedText> out;
        QVERIFY(layout.layoutItem(zip, 0, 0, "", QStringLiteral("51中"), out));
        QCOMPARE(out.size(), 3);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(out[k].x, tenthMmToDots(200 + 25 * k, 180) + 2 * 10); // the item's own font
            QCOMPARE(out[k].y, tenthMmToDots(100, 180));
        }
        QCOMPARE(out[2].text, QStringLiteral("中"));
    }

    void badPitchFailsOnlyThatItem()
    {
        FakeMetrics m;
        BillPrintData bill;
        bill.printList = {{"ZDSKRYB", "TEXT"}, {"ZDSKR", "TEXT"}};
        PrintItemSpec zip = item("ZDSKRYB", 200, 100);
        // A pitch that is not an integer fails only this item; layoutPage records its code in
        // failedItems and still lays out ZDSKR.
        zip.fitParam = "2.5";
        bill.items.insert("ZDSKRYB", zip);
        bill.items.insert("ZDSKR", item("ZDSKR", 300, 300));
        PageLayout layout(m);
        const PageResult r = layout.layoutPage(bill, [](const QString&) { return QString("518057"); });
        QCOMPARE(r.failedItems, QStringList{"ZDSKRYB"});
        QCOMPARE(r.texts.size(), 1);
        QCOMPARE(r.texts.first().item, QString("ZDSKR"));
    }

    void pageWalksThePrintList()
    {
        FakeMetrics m;
        m.offsetY = 30;
        BillPrintData bill;
        bill.xMove = 15;
        bill.yMove = -20;
        // Entries are handled in order. ZDSKR has an empty type and still prints. LOGO, of type
        // IMAGE, adds no text. DEFCHECK1 has an empty value and prints nothing. ZDNOITEM has no
        // spec and is skipped without being counted as failed.
        bill.printList = {{"ZDSKR", ""}, {"ZDSKRDZ", "TEXT"}, {"DEFCHECK0", "checkbox"}, {"DEFCHECK1", "CHECKBOX"},
                          {"LOGO", "IMAGE"}, {"ZDBZ", "TEXT"}, {"ZDNOITEM", "TEXT"}};
        bill.items.insert("ZDSKR", item("zdSKR", 100, 100));
        PrintItemSpec addr = item("ZDSKRDZ", 100, 200);
        addr.breakNum = "3";
        bill.items.insert("ZDSKRDZ", addr);
        bill.items.insert("DEFCHECK0", item("DEFCHECK0", 500, 500));
        bill.items.insert("DEFCHECK1", item("DEFCHECK1", 600, 500));
        bill.items.insert("LOGO", item("LOGO", 0, 0));
        bill.items.insert("ZDBZ", item("ZDBZ", 700, 700));
        const QHash<QString, QString> values = {
            {"ZDSKR", QStringLiteral("海天贸易")},
            {"ZDSKRDZ", QStringLiteral("南山\r\n科技园##7栋")},
            {"DEFCHECK0", QStringLiteral("√")},
            {"DEFCHECK1", QString()},
            {"LOGO", "logo.png"},
            {"ZDNOITEM", "x"},
        }; // ZDBZ is hidden: the source gives nothing
        PageLayout layout(m);
        const PageResult r = layout.layoutPage(bill, [&](const QString& n) -> std::optional<QString> {
            if (!values.contains(n))
                return std::nullopt;
            return values.value(n);
        });
        QStringList texts;
        for (const auto& t : r.texts)
            texts << t.text;
        QCOMPARE(texts, (QStringList{QStringLiteral("海天贸易"), QStringLiteral("南山"), QStringLiteral("科技园"),
                                     QStringLiteral("7栋"), QStringLiteral("√")}));
        // yMove -20 moves the item from 100 to 80 tenths, which is 57 dots; the 30-dot device
        // offset then gives 27.
        QCOMPARE(r.texts[0].y, tenthMmToDots(80, 180) - 30);
        // xMove 15 moves the item to 115 tenths, which is 81 dots, plus the 20-dot shift of a 10
        // pt font.
        QCOMPARE(r.texts[0].x, tenthMmToDots(115, 180) + 20);
        // The address lines use the spec's 9 pt break font, not its 10 pt font.
        QCOMPARE(r.texts[1].font.pointSize, 9);
        QVERIFY(r.failedItems.isEmpty());
    }

    // Centred and right-aligned texts sit in their box and grow from the middle or to the left; left alignment keeps
    // the shift of two average characters.
    void alignmentInTheBox_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("x");
        // Box from 10 mm to 50 mm at 180 dpi: dots 71 to 354; a character is 10 dots, a Chinese one 20.
        QTest::newRow("left") << 0 << "AB" << 71 + 20;
        // A box of 283 dots holding 20 dots of text leaves 263; half of that with integer division
        // is 131, so x = 202.
        QTest::newRow("centre") << 1 << "AB" << 71 + (354 - 71 - 20) / 2;
        QTest::newRow("right") << 2 << "AB" << 354 - 20;
        // Four Latin characters at 10 dots and two Chinese at 20 make 80 dots, so the text starts
        // at 274.
        QTest::newRow("right, grown") << 2 << QStringLiteral("ABCD中文") << 354 - 80;
        // 300 dots of text start at 54, left of the box start at 71; the start is not clamped to
        // the box.
        QTest::newRow("right, wider than the box") << 2 << QString(30, QLatin1Char('W')) << 354 - 300;
    }
    void alignmentInTheBox()
    {
        QFETCH(int, align);
        QFETCH(QString, text);
        QFETCH(int, x);
        FakeMetrics m;
        PageLayout layout(m);
        PrintItemSpec it = item("ZDSKR", 100, 0);
        // A box starting at 10 mm and 40 mm wide ends at 50 mm.
        it.w = Length::fromMm(40);
        it.align = align;
        QList<PositionedText> out;
        QVERIFY(layout.layoutItem(it, 0, 0, "", text, out));
        QCOMPARE(tenthMmToDots(100, 180), 71);
        QCOMPARE(tenthMmToDots(500, 180), 354);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].x, x);
    }

    void textAboveThePageIsClampedOnlyInOnePiece()
    {
        FakeMetrics m;
        m.offsetY = 100;
        PageLayout layout(m);
        QList<PositionedText> out;
        QVERIFY(layout.layoutItem(item("ZDPJBH", 0, 0), 0, 0, "", "KD1", out));
        // The 100-dot device offset would put this text at -100; as a single piece it is clamped
        // to -3.
        QCOMPARE(out[0].y, -3);
        PrintItemSpec spaced = item("ZDPJBH", 0, 0);
        spaced.fitParam = "30";
        out.clear();
        QVERIFY(layout.layoutItem(spaced, 0, 0, "", "K", out));
        // Fixed-pitch characters are not clamped and stay at -100.
        QCOMPARE(out[0].y, -100);
    }
};

QTEST_GUILESS_MAIN(TstPageLayout)
#include "tst_pagelayout.moc"
