// Barcodes, QR codes, lines, boxes and captions: their stored parameters, the symbols' encoding, and how the page
// layout places them (whole device dots a module, quiet zone inside the box, refused values drawn nowhere).

#include "core/print/DeviceUnits.h"
#include "core/print/ItemOptions.h"
#include "core/print/PageLayout.h"
#include "core/print/SymbolChecks.h"
#include "core/print/SymbolEncoder.h"
#include "support/ShapeItem.h"

#include <QtTest>

using namespace qsn;
using namespace qsn::test;

// Registered so these types can be columns of the data-driven tests below: addColumn and QFETCH
// need a metatype.
Q_DECLARE_METATYPE(qsn::Symbology)
Q_DECLARE_METATYPE(qsn::QrLevel)
Q_DECLARE_METATYPE(qsn::ItemOptions)

namespace {

// A printer of any resolution; the average character width is half the point size in dots.
class Metrics final : public DeviceMetrics
{
public:
    // Both axes use the same resolution. The character width is pointSize / 2 + 1 dots, so a 10
    // point font measures 6.
    explicit Metrics(int dpi) : m_dpi(dpi) {}
    int dpiX() const override { return m_dpi; }
    int dpiY() const override { return m_dpi; }
    int averageCharWidth(const FontSpec& f) const override { return f.pointSize / 2 + 1; }

private:
    int m_dpi;
};

// Union of the rectangles in dots; an empty list gives a null QRect, since a null rect adds
// nothing to the union.
QRect boundsOf(const QList<PositionedRect>& rects)
{
    QRect r;
    for (const PositionedRect& p : rects)
        r |= QRect(p.x, p.y, p.width, p.height);
    return r;
}

} // namespace

class TstSymbols : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Keys and values are case-insensitive, spaces around pairs and a trailing semicolon are
    // allowed, and a key the parser does not know is kept verbatim in unknown rather than refused.
    // Each failing row puts its offending pair first.
    void readsOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<ItemOptions>("expected");
        const ItemOptions defaults;
        ItemOptions ean = defaults;
        ean.symbology = Symbology::Ean13;
        ean.humanReadable = false;
        ean.rotation = 90;
        ItemOptions mixed = defaults;
        mixed.symbology = Symbology::Code39;
        mixed.qrLevel = QrLevel::H;
        mixed.lineWidth = 5;
        ItemOptions later = defaults;
        later.rotation = 180;
        later.unknown = QStringLiteral("mag=2");
        ItemOptions sourced = defaults;
        sourced.symbology = Symbology::Code39;
        sourced.source = QStringLiteral("KDDH");
        QTest::newRow("empty: defaults") << QString() << true << defaults;
        QTest::newRow("barcode") << "sym=ean13;hrt=0;rot=90" << true << ean;
        QTest::newRow("any case, spaces") << " SYM=Code39 ; ECC=h;LW=5;" << true << mixed;
        QTest::newRow("unknown key kept") << "mag=2;rot=180" << true << later;
        QTest::newRow("value from a field") << "src=KDDH;sym=code39" << true << sourced;
        QTest::newRow("field not named") << "src=" << false << defaults;
        QTest::newRow("rotation not a quarter") << "rot=45" << false << defaults;
        QTest::newRow("unknown symbology") << "sym=upca" << false << defaults;
        QTest::newRow("digits flag not 0/1") << "hrt=yes" << false << defaults;
        QTest::newRow("line width 0") << "lw=0" << false << defaults;
        QTest::newRow("QR level") << "ecc=X" << false << defaults;
    }
    void readsOptions()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(ItemOptions, expected);
        const auto parsed = ItemOptions::parse(text);
        QCOMPARE(bool(parsed), ok);
        if (!ok) {
            // The error must quote the first pair of the text as written, trimmed, e.g. rot=45;
            // every failing row of the data puts the bad pair first.
            QVERIFY(parsed.error().contains(text.section(QLatin1Char(';'), 0, 0).trimmed()));
            return;
        }
        QCOMPARE(parsed.value(), expected);
        // What is written back reads as the same options.
        const auto again = ItemOptions::parse(parsed.value().toString());
        QVERIFY(again);
        QCOMPARE(again.value(), expected);
    }

    void kindsKeepTheirStoredNames()
    {
        // Each shape kind's stored name, lower-cased, maps back to the kind, so itemKindOf ignores
        // case; an empty name and TEXT both mean plain text, and CHECKBOX is its own kind.
        for (ItemKind k : {ItemKind::Barcode, ItemKind::QrCode, ItemKind::Line, ItemKind::Rect, ItemKind::Label})
            QCOMPARE(itemKindOf(ctlTypeOf(k).toLower()), k);
        QCOMPARE(itemKindOf(QString()), ItemKind::Text);
        QCOMPARE(itemKindOf(QStringLiteral("TEXT")), ItemKind::Text);
        QCOMPARE(itemKindOf(QStringLiteral("CHECKBOX")), ItemKind::CheckBox);
    }

    void encodes_data()
    {
        QTest::addColumn<Symbology>("symbology");
        QTest::addColumn<QrLevel>("level");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::newRow("Code 128 waybill number") << Symbology::Code128 << QrLevel::M << "SF1234567890123"
                                                 << "SF1234567890123" << 0;
        QTest::newRow("Code 39") << Symbology::Code39 << QrLevel::M << "YT-1234"
                                 << "*YT-1234*" << 0;
        // EAN-13 has 95 modules: 3 for each end guard, 5 for the centre guard and 7 for each of
        // the 12 encoded digits. A 12-digit value gains its check digit; a 13-digit one must
        // already end with the right one.
        QTest::newRow("EAN-13 check digit added") << Symbology::Ean13 << QrLevel::M << "400638133393"
                                                  << "4006381333931" << 95;
        QTest::newRow("EAN-13 with its check digit") << Symbology::Ean13 << QrLevel::M << "4006381333931"
                                                     << "4006381333931" << 95;
        // Eleven letters fit the smallest QR code at level M, not at level H.
        QTest::newRow("QR level M") << Symbology::Qr << QrLevel::M << "HELLO WORLD" << QString() << 21;
        // The smallest QR version is 21 modules square and each larger version adds 4, so 25 means
        // level H needed one version more.
        QTest::newRow("QR level H") << Symbology::Qr << QrLevel::H << "HELLO WORLD" << QString() << 25;
        // A column count of 0 leaves the size unchecked; Chinese text must still encode.
        QTest::newRow("QR Chinese") << Symbology::Qr << QrLevel::M << "上海市浦东新区" << QString() << 0;
    }
    void encodes()
    {
        QFETCH(Symbology, symbology);
        QFETCH(QrLevel, level);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(int, columns);
        const auto symbol = encodeSymbol(symbology, value, level);
        QVERIFY2(symbol, qPrintable(symbol.error()));
        const SymbolMatrix& m = symbol.value();
        // text is the human-readable line: Code 39 adds its start and stop asterisks, and a QR
        // code has none.
        QCOMPARE(m.text, text);
        if (columns > 0)
            QCOMPARE(m.columns, columns);
        QCOMPARE(m.twoDimensional, symbology == Symbology::Qr);
        // Only a QR code is square; the linear symbols here have a row count different from their
        // column count.
        QCOMPARE(m.rows == m.columns, symbology == Symbology::Qr);
        // Every symbol here begins and ends with a dark module; a QR code's corners are finder patterns.
        QVERIFY(m.isDark(0, 0));
        QVERIFY(m.isDark(m.rows - 1, 0));
        QVERIFY(m.isDark(0, m.columns - 1));
        // quietX is the quiet zone in modules: at least 4 for a QR code and 10 for the linear
        // symbols.
        QVERIFY(m.quietX >= (symbology == Symbology::Qr ? 4 : 10));
    }

    void refuses_data()
    {
        QTest::addColumn<Symbology>("symbology");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("why");
        // Each why is a fragment of the Chinese error text. For a character the symbology cannot
        // carry, the fragment is that character itself, e.g. y for lower-case Code 39.
        QTest::newRow("EAN-13 letter") << Symbology::Ean13 << "40063813339A"
                                       << "数字";
        QTest::newRow("EAN-13 short") << Symbology::Ean13 << "12345"
                                      << "12 或 13 位";
        QTest::newRow("EAN-13 wrong check digit") << Symbology::Ean13 << "4006381333932"
                                                  << "校验位";
        QTest::newRow("Code 39 lower case") << Symbology::Code39 << "yt1234"
                                            << "y";
        QTest::newRow("Code 39 Chinese") << Symbology::Code39 << "单号"
                                         << "单";
        QTest::newRow("Code 128 Chinese") << Symbology::Code128 << "SF单号"
                                          << "单";
        QTest::newRow("Code 128 empty") << Symbology::Code128 << ""
                                        << "为空";
        QTest::newRow("QR empty") << Symbology::Qr << ""
                                  << "为空";
        // 400 letters are too many for Code 128 here; 8000 lower-case letters go beyond any QR
        // version, since lower case forces byte mode, whose largest capacity is 2953 bytes.
        QTest::newRow("Code 128 too long") << Symbology::Code128 << QString(400, QLatin1Char('A')) << "太长";
        QTest::newRow("QR too long") << Symbology::Qr << QString(8000, QLatin1Char('a')) << "太长";
    }
    void refuses()
    {
        QFETCH(Symbology, symbology);
        QFETCH(QString, value);
        QFETCH(QString, why);
        const auto symbol = encodeSymbol(symbology, value, QrLevel::M);
        QVERIFY(!symbol);
        QVERIFY2(symbol.error().contains(why), qPrintable(symbol.error()));
    }

    // Bars are whole dots of the printer, the narrowest one module, and the quiet zone stays inside the box, at any
    // rotation.
    void barsAreWholeDots_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("rotation");
        // Three resolutions times four rotations: twelve rows.
        for (int dpi : {203, 300, 600}) {
            for (int rotation : {0, 90, 180, 270})
                QTest::addRow("%d dpi, %d°", dpi, rotation) << dpi << rotation;
        }
    }
    void barsAreWholeDots()
    {
        QFETCH(int, dpi);
        QFETCH(int, rotation);
        Metrics metrics(dpi);
        PageLayout layout(metrics);
        // At 90 and 270 degrees the bars run vertically, so the box's width and height swap and
        // every measure below is taken on y instead of x.
        const bool sideways = rotation == 90 || rotation == 270;
        // 63.3 mm along the bars' direction, 15 mm across.
        const BillItem item =
            shapeItem(QStringLiteral("运单号"), QStringLiteral("BARCODE"), 100, 200, sideways ? 150 : 633,
                       sideways ? 633 : 150, QStringLiteral("rot=%1").arg(rotation));
        const ShapeLayout shape = layout.layoutShape(item, 0, 0, QStringLiteral("SF1234567890123"));
        QVERIFY2(shape.error.isEmpty(), qPrintable(shape.error));
        const auto symbol = encodeSymbol(Symbology::Code128, QStringLiteral("SF1234567890123"));
        QVERIFY(symbol);
        // The widest module that fits the box along the bars.
        const int start = tenthMmToDots(sideways ? 200 : 100, dpi);
        const int along = tenthMmToDots(sideways ? 200 + 633 : 100 + 633, dpi) - start;
        QVERIFY(shape.moduleDots >= 1);
        // moduleDots is the largest whole number of dots for which all totalColumns modules still
        // fit into along: one dot more would overflow.
        QVERIFY(shape.moduleDots * symbol->totalColumns() <= along);
        QVERIFY((shape.moduleDots + 1) * symbol->totalColumns() > along);
        int narrowest = INT_MAX;
        int modules = 0;
        for (const PositionedRect& r : shape.rects) {
            const int thickness = sideways ? r.height : r.width;
            // Neighbouring dark modules share one rectangle, so each thickness is a whole number
            // of modules; summed, they must count the dark modules of the symbol's single row.
            QCOMPARE(thickness % shape.moduleDots, 0);
            narrowest = qMin(narrowest, thickness);
            modules += thickness / shape.moduleDots;
            QCOMPARE(r.item, QStringLiteral("运单号"));
        }
        // At least one bar is a single module wide, so the narrowest rectangle is exactly one
        // module.
        QCOMPARE(narrowest, shape.moduleDots);
        int darkModules = 0;
        for (int c = 0; c < symbol->columns; ++c)
            darkModules += symbol->isDark(0, c);
        QCOMPARE(modules, darkModules);
        // The quiet zone on both ends lies inside the box.
        const QRect bars = boundsOf(shape.rects);
        const int quiet = symbol->quietX * shape.moduleDots;
        const int first = sideways ? bars.top() : bars.left();
        const int last = sideways ? bars.bottom() : bars.right();
        // QRect's right and bottom are inclusive, hence the + 1 on the far end; both gaps must
        // hold quietX modules in dots.
        QVERIFY(first - start >= quiet);
        QVERIFY(start + along - (last + 1) >= quiet);
        // What the layout reports of the symbol's place is where its bars are, the quiet zone beside them.
        QCOMPARE(shape.bars, bars);
        // quietZone widens bars by the quiet width along the bars' direction only.
        QCOMPARE(shape.quietZone, sideways ? bars.adjusted(0, -quiet, 0, quiet) : bars.adjusted(-quiet, 0, quiet, 0));
        // The digits are under the bars, turned with them.
        QCOMPARE(shape.texts.size(), 1);
        QCOMPARE(shape.texts.first().text, QStringLiteral("SF1234567890123"));
        QCOMPARE(shape.texts.first().rotation, rotation);
    }

    // A value the box or the symbology cannot carry draws nothing and says why.
    void refusedItemsDrawNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("why");
        // At 203 dpi a 10 mm box is refused as too long for this 15-character Code 128, a 2 mm QR
        // box as too small, and a value of spaces counts as empty; a bad option is refused naming
        // its pair.
        QTest::newRow("EAN-13 letter") << "BARCODE"
                                       << "sym=ean13" << 500 << "40063813339A"
                                       << "数字";
        QTest::newRow("too long for the box") << "BARCODE"
                                              << "" << 100 << "SF1234567890123"
                                              << "太长";
        QTest::newRow("QR too small") << "QRCODE"
                                      << "" << 20 << "SF1234567890"
                                      << "太小";
        QTest::newRow("empty") << "BARCODE"
                               << "" << 500 << "  "
                               << "为空";
        QTest::newRow("bad options") << "BARCODE"
                                     << "rot=45" << 500 << "SF1"
                                     << "rot=45";
    }
    void refusedItemsDrawNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, options);
        QFETCH(int, width);
        QFETCH(QString, value);
        QFETCH(QString, why);
        Metrics metrics(203);
        PageLayout layout(metrics);
        const ShapeLayout shape =
            layout.layoutShape(shapeItem(QStringLiteral("单号"), kind, 0, 0, width, 150, options), 0, 0, value);
        QVERIFY2(shape.error.contains(why), qPrintable(shape.error));
        // Nothing of a refused item is drawn, not even its human-readable text.
        QVERIFY(shape.rects.isEmpty());
        QVERIFY(shape.texts.isEmpty());
    }

    // A page: a barcode of a waybill field, a QR code of fixed text, a line, a box and a caption of the bill type,
    // and a barcode whose field value its symbology refuses, reported and left out.
    void pageWithSymbolsAndShapes()
    {
        BillPrintData bill;
        // xMove of 10 shifts every item 1 mm right: the box's left edge at 5 + 1 = 6 mm is 60 *
        // 203 / 254 = 47.95, rounded to 48 dots, and its 90 mm width comes to 719 dots.
        bill.xMove = 10;
        const QList<BillItem> items{
            shapeItem(QStringLiteral("运单号"), QStringLiteral("BARCODE"), 100, 100, 700, 150),
            shapeItem(QStringLiteral("二维码"), QStringLiteral("QRCODE"), 100, 300, 300, 300, QStringLiteral("ecc=Q")),
            shapeItem(QStringLiteral("分隔线"), QStringLiteral("LINE"), 0, 700, 1000, 0, QStringLiteral("lw=5")),
            shapeItem(QStringLiteral("收件框"), QStringLiteral("RECT"), 50, 50, 900, 600),
            shapeItem(QStringLiteral("标题"), QStringLiteral("LABEL"), 500, 300, 300, 100),
            shapeItem(QStringLiteral("商品码"), QStringLiteral("BARCODE"), 500, 400, 400, 150,
                       QStringLiteral("sym=ean13")),
        };
        // Each item is copied so the fixed values can be set before inserting, and items are keyed
        // by upper-cased code. Only the two barcodes are in printList and take their values from
        // the field source; the QR code and the caption print their fixed text.
        for (BillItem item : items) {
            if (item.code == QStringLiteral("二维码"))
                item.initValue = QStringLiteral("https://example.com/t/SF1");
            if (item.code == QStringLiteral("标题"))
                item.initValue = QStringLiteral("收件人");
            bill.items.insert(item.code.toUpper(), item);
        }
        bill.printList = {{QStringLiteral("运单号"), QStringLiteral("TEXT")},
                          {QStringLiteral("商品码"), QStringLiteral("TEXT")}};
        const QHash<QString, QString> values{{QStringLiteral("运单号"), QStringLiteral("SF1234567890123")},
                                             {QStringLiteral("商品码"), QStringLiteral("69A")}};
        Metrics metrics(203);
        PageLayout layout(metrics);
        const PageResult page =
            layout.layoutPage(bill, [&](const QString& name) -> std::optional<QString> { return values.value(name); });
        // The EAN-13 item's value 69A has a letter, so it is the only failed item.
        QVERIFY2(page.failedItems == QStringList{QStringLiteral("商品码")}, qPrintable(page.failedItems.join(',')));
        QSet<QString> drawn;
        for (const PositionedRect& r : page.rects)
            drawn.insert(r.item);
        // rects hold only the bars, the QR modules and the box's edges; the line goes to lines and
        // the caption to texts, and the refused EAN-13 draws nothing.
        QCOMPARE(drawn, (QSet<QString>{QStringLiteral("运单号"), QStringLiteral("二维码"), QStringLiteral("收件框")}));
        QCOMPARE(page.lines.size(), 1);
        QCOMPARE(page.lines.first().width, 4); // 0.5 mm at 203 dpi
        QCOMPARE(page.lines.first().item, QStringLiteral("分隔线"));
        QStringList texts;
        for (const PositionedText& t : page.texts)
            texts << t.item + QLatin1Char(':') + t.text;
        texts.sort();
        // Texts are the caption's fixed text and the barcode's human-readable digits; the QR code
        // adds none.
        QCOMPARE(texts, (QStringList{QStringLiteral("标题:收件人"), QStringLiteral("运单号:SF1234567890123")}));
        // The bill type's offset moves symbols as it moves texts: the box's left edge is 6 mm in at 203 dpi.
        const QRect box = boundsOf([&] {
            QList<PositionedRect> edges;
            for (const PositionedRect& r : page.rects) {
                if (r.item == QStringLiteral("收件框"))
                    edges << r;
            }
            return edges;
        }());
        QCOMPARE(box.left(), 48);
        QCOMPARE(box.width(), 719);
    }

    // A symbol of the bill type that names a field prints that field's value, its fixed text when the field is
    // empty, and nothing when the field does not print.
    void symbolTakesItsFieldsValue_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("fieldPrints");
        QTest::addColumn<QString>("fieldValue");
        QTest::addColumn<QString>("printed"); // empty: nothing
        // A symbol naming a field takes its value; a value of spaces falls back to the fixed text
        // FIXED1; a field that does not print (the source gives nullopt) leaves the symbol out; a
        // symbol naming no field prints its fixed text whatever the field holds.
        QTest::newRow("field") << "src=KDDH" << true << "SF100200300"
                               << "SF100200300";
        QTest::newRow("field empty: fixed text") << "src=KDDH" << true << " "
                                                 << "FIXED1";
        QTest::newRow("field hidden") << "src=KDDH" << false << "SF100200300"
                                      << "";
        QTest::newRow("no field: fixed text") << "" << true << "SF100200300"
                                              << "FIXED1";
    }
    void symbolTakesItsFieldsValue()
    {
        QFETCH(QString, options);
        QFETCH(bool, fieldPrints);
        QFETCH(QString, fieldValue);
        QFETCH(QString, printed);
        BillPrintData bill;
        const auto warned = [&](const FieldSource& fields) {
            return !SymbolChecks::checkSources(bill, fields).isEmpty();
        };
        BillItem symbol =
            shapeItem(QStringLiteral("BARCODE1"), QStringLiteral("BARCODE"), 100, 100, 700, 150, options);
        symbol.initValue = QStringLiteral("FIXED1");
        bill.items.insert(symbol.code, symbol);
        Metrics metrics(203);
        PageLayout layout(metrics);
        const FieldSource fields = [&](const QString& name) -> std::optional<QString> {
            if (name == QStringLiteral("KDDH") && fieldPrints)
                return fieldValue;
            return std::nullopt;
        };
        const PageResult page = layout.layoutPage(bill, fields);
        // A symbol left out for want of its field is not a failed item.
        QVERIFY(page.failedItems.isEmpty());
        // Left out for want of its field, it is reported so.
        QCOMPARE(warned(fields), printed.isEmpty());
        if (printed.isEmpty()) {
            QVERIFY(page.rects.isEmpty());
            QVERIFY(page.symbols.isEmpty());
            return;
        }
        // The one text is the symbol's human-readable value, so it shows which value was printed.
        QCOMPARE(page.texts.size(), 1);
        QCOMPARE(page.texts.first().text, printed);
        QCOMPARE(page.symbols.size(), 1);
        QCOMPARE(page.symbols.first().item, QStringLiteral("BARCODE1"));
    }

    // The checks the designer shows and a print run can report: a bar under 0.25 mm at 203 dpi, a box or the
    // paper's edge on the quiet zone, a value the symbology refuses; a well-made symbol gives none.
    void warnings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("width"); // the symbol's box, 0.1 mm; 15 mm high (a QR code: square)
        QTest::addColumn<QString>("value");
        QTest::addColumn<QRect>("frame"); // a box item of 0.3 mm lines; empty: none
        QTest::addColumn<int>("paperWidth");
        QTest::addColumn<QStringList>("expected");
        const QString number = QStringLiteral("SF1234567890123");
        // A null QRect is empty, which the test reads as no frame.
        const QRect none;
        // The barcode's box starts at 10 mm; at 70 mm wide its 145 modules are 3 dots each, its quiet zone starts
        // 4 mm in, its bars 7.75 mm in. A frame's left edge at 12 mm is clear of it, at 17 mm it is on it.
        QTest::newRow("fine") << "BARCODE"
                              << "" << 700 << number << none << 1000 << QStringList();
        // From the numbers above, the quiet zone spans 14 to 17.75 mm from the paper's edge, so a
        // frame line at 12 mm, 0.3 mm wide, misses it and one at 17 mm falls on it.
        QTest::newRow("framed clear of the quiet zone")
            << "BARCODE"
            << "" << 700 << number << QRect(120, 50, 800, 300) << 1000 << QStringList();
        QTest::newRow("narrow bars") << "BARCODE"
                                     << "" << 300 << number << none << 1000 << QStringList{"narrow"};
        QTest::newRow("frame on the quiet zone")
            << "BARCODE"
            << "" << 700 << number << QRect(170, 50, 780, 300) << 1000 << QStringList{"quiet"};
        // On 70 mm paper the 70 mm box starting at 10 mm runs past the edge: its right quiet zone,
        // from 72.25 to 76 mm, lies beyond the paper.
        QTest::newRow("paper edge on the quiet zone") << "BARCODE"
                                                      << "" << 700 << number << none << 700 << QStringList{"quiet"};
        QTest::newRow("EAN-13 letter") << "BARCODE"
                                       << "sym=ean13" << 700 << "40063813339A" << none << 1000
                                       << QStringList{"refused"};
        QTest::newRow("QR fine") << "QRCODE"
                                 << "" << 150 << number << none << 1000 << QStringList();
        // A 7 mm QR box gives modules under 0.25 mm at 203 dpi; the 15 mm box does not.
        QTest::newRow("QR small modules") << "QRCODE"
                                          << "" << 70 << number << none << 1000 << QStringList{"narrow"};
    }
    void warnings()
    {
        QFETCH(QString, kind);
        QFETCH(QString, options);
        QFETCH(int, width);
        QFETCH(QString, value);
        QFETCH(QRect, frame);
        QFETCH(int, paperWidth);
        QFETCH(QStringList, expected);
        BillPrintData bill;
        BillItem symbol = shapeItem(QStringLiteral("运单号"), kind, 100, 100, width,
                                     kind == QStringLiteral("QRCODE") ? width : 150, options);
        symbol.initValue = value;
        bill.items.insert(symbol.code, symbol);
        if (!frame.isEmpty()) {
            const BillItem box = shapeItem(QStringLiteral("框"), QStringLiteral("RECT"), frame.x(), frame.y(),
                                            frame.width(), frame.height());
            bill.items.insert(box.code, box);
        }
        Metrics metrics(SymbolChecks::thermalDpi);
        PageLayout layout(metrics);
        // The field source gives nothing, so every symbol prints its fixed value.
        const PageResult page = layout.layoutPage(bill, [](const QString&) { return std::nullopt; });
        // The paper rectangle is in dots at 203 dpi, the resolution the millimetre figures in the
        // data assume.
        const QRect paper(0, 0, tenthMmToDots(paperWidth, 203), tenthMmToDots(1000, 203));
        const QList<SymbolWarning> found = SymbolChecks::check(page, metrics, paper);
        QStringList problems;
        for (const SymbolWarning& w : found) {
            QCOMPARE(w.item, QStringLiteral("运单号"));
            QVERIFY(!w.reason.isEmpty());
            // Any problem other than Refused and NarrowBars is named quiet.
            problems << (w.problem == SymbolProblem::Refused      ? "refused"
                         : w.problem == SymbolProblem::NarrowBars ? "narrow"
                                                                  : "quiet");
        }
        QCOMPARE(problems, expected);
        // A refused value draws nothing; the others are drawn as they will print.
        QCOMPARE(page.symbols.isEmpty(), expected == QStringList{"refused"});
    }

    void narrowIsUnderAQuarterMillimetre_data()
    {
        QTest::addColumn<int>("dots");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("narrow");
        // A bar is dots * 25.4 / dpi millimetres, narrow below 0.25 mm: 2 dots at 203 dpi is
        // 0.2502 mm, not narrow; 2 at 300 is 0.169 mm and 5 at 600 is 0.212 mm, both narrow; 3 at
        // 300 and 6 at 600 are 0.254 mm.
        QTest::newRow("1 dot at 203 dpi") << 1 << 203 << true;
        QTest::newRow("2 dots at 203 dpi (0.2502 mm)") << 2 << 203 << false;
        QTest::newRow("2 dots at 300 dpi") << 2 << 300 << true;
        QTest::newRow("3 dots at 300 dpi (0.254 mm)") << 3 << 300 << false;
        QTest::newRow("5 dots at 600 dpi") << 5 << 600 << true;
        QTest::newRow("6 dots at 600 dpi") << 6 << 600 << false;
    }
    void narrowIsUnderAQuarterMillimetre()
    {
        QFETCH(int, dots);
        QFETCH(int, dpi);
        QFETCH(bool, narrow);
        QCOMPARE(SymbolChecks::tooNarrow(dots, dpi), narrow);
    }
};

QTEST_GUILESS_MAIN(TstSymbols)
#include "tst_symbols.moc"
