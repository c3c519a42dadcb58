// The printer correction: worked out from a measured ruler page, stored per print queue, and added by the print
// engine after the bill type's own offsets.

#include "core/print/Calibration.h"
#include "core/print/DeviceUnits.h"
#include "core/print/PrintEngine.h"
#include "core/print/PrintOffsetStore.h"
#include "core/storage/Database.h"
#include "support/RecordingSurface.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using namespace qsn::test;

// Registers PrinterCorrection with QMetaType so data rows can carry it through QTest::addColumn
// and QFETCH.
Q_DECLARE_METATYPE(qsn::PrinterCorrection)

namespace {

// A printer that stretches and moves what it is sent: printed = scale * sent + offset (0.1 mm).
struct Stretch
{
    // The defaults model a printer that changes nothing. A row with sx=1 and ox=16 models one that
    // only moves text 1.6 mm to the right.
    double sx = 1, ox = 0, sy = 1, oy = 0;
    double x(double sent) const { return sx * sent + ox; }
    double y(double sent) const { return sy * sent + oy; }
};

// Where a crosshair printed with a correction is found on paper (the device places it finer than 0.1 mm).
CrossMeasure measure(const RulerCross& c, const PrinterCorrection& used, const Stretch& printer)
{
    // The crosshair is sent at its design position after the correction in use (scale first, then
    // offset), and the simulated printer then stretches that. For example, A at x=300, with no
    // correction, on a printer with sx=1 and ox=16 is found at 316.
    return {c, printer.x(c.x * used.scaleX + used.offsetX), printer.y(c.y * used.scaleY + used.offsetY)};
}

// The arguments are ordered offsetX, offsetY, scaleX, scaleY, matching the aggregate order of
// PrinterCorrection; both scales default to 1.
PrinterCorrection corr(int ox, int oy, double sx = 1.0, double sy = 1.0)
{
    return PrinterCorrection{ox, oy, sx, sy};
}

// Builds the engine's field lookup. The requested name is upper-cased before the lookup, so hash
// keys must be written in upper case. A name with no entry gives nullopt.
FieldSource values(const QHash<QString, QString>& v)
{
    return [v](const QString& name) -> std::optional<QString> {
        auto it = v.constFind(name.toUpper());
        if (it == v.constEnd())
            return std::nullopt;
        return *it;
    };
}

} // namespace

class TstCalibration : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

    // Prints one page of bill type 1401 to a recording surface tagged with the queue name and
    // returns that page's positioned texts. If prepare or begin fails, it returns an empty list,
    // which callers check for.
    QList<PositionedText> printPage(const QString& queue)
    {
        RecordingSurface surface;
        surface.queue = queue;
        PrintEngine engine(surface);
        PrintEngine::Setup s;
        s.typeId = 1401;
        s.typeLabel = QStringLiteral("通用标准快递单");
        if (!engine.prepare(s) || !engine.begin(1, "x"))
            return {};
        engine.printPage(values({{"ZDSKR", "深圳市海天贸易有限公司"},
                                          {"ZDSKRLXR", "李丽"},
                                          {"EDTWEIGHT", "26.5kg"},
                                          {"ZDSKRYB", "518057"},
                                          {"ZDSKRDZ", "广东省深圳市南山区##科技园南区"}}));
        engine.end();
        // value(0) gives an empty list when no page was recorded.
        return surface.pages.value(0);
    }

private Q_SLOTS:
    // Each test gets a fresh home folder and main database, so corrections and offsets saved in
    // one test never reach the next.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
    }
    void cleanup()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // Whatever the printer does, the refined correction puts the crosshairs, and any point between and beyond
    // them, back where they belong to well under a tenth of a millimetre.
    void refinedCorrectionCancelsThePrinter_data()
    {
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("ox");
        QTest::addColumn<double>("sy");
        QTest::addColumn<double>("oy");
        // used is the correction already applied when the ruler page was printed. When withB is
        // false, only crosshair A is measured.
        QTest::addColumn<PrinterCorrection>("used");
        QTest::addColumn<bool>("withB");
        QTest::newRow("moved right and up") << 1.0 << 16.0 << 1.0 << -20.0 << PrinterCorrection{} << false;
        QTest::newRow("moved left and down") << 1.0 << -35.0 << 1.0 << 42.0 << PrinterCorrection{} << true;
        QTest::newRow("stretched across") << 1.012 << 8.0 << 1.0 << 0.0 << PrinterCorrection{} << true;
        QTest::newRow("shrunk both ways, moved") << 0.985 << -12.0 << 0.99 << 25.0 << PrinterCorrection{} << true;
        // The ruler page was printed with an earlier correction, so refinement must build on it
        // rather than start from the identity.
        QTest::newRow("second print refines the first")
            << 1.01 << 15.0 << 0.995 << -9.0 << corr(-14, 9, 0.99, 1.005) << true;
        // With only A measured, the stored scale 1/1.02 must be kept. The printed x is then p +
        // 1.02 * offset + 30, which cancels for an offset near -29.4.
        QTest::newRow("offset only keeps the stored scale")
            << 1.02 << 30.0 << 1.0 << 0.0 << corr(0, 0, 1.0 / 1.02, 1.0) << false;
    }
    void refinedCorrectionCancelsThePrinter()
    {
        QFETCH(double, sx);
        QFETCH(double, ox);
        QFETCH(double, sy);
        QFETCH(double, oy);
        QFETCH(PrinterCorrection, used);
        QFETCH(bool, withB);
        const Stretch printer{sx, ox, sy, oy};
        const RulerCross a{"A", 300, 300};
        // A and B lie 1700 apart across and 670 apart down (in 0.1 mm), so two measurements can
        // fix both scale and offset on each axis.
        const RulerCross b{"B", 2000, 970};
        std::optional<CrossMeasure> mb;
        if (withB)
            mb = measure(b, used, printer);
        auto refined = refineCorrection(used, measure(a, used, printer), mb);
        QVERIFY2(refined.ok(), qPrintable(refined.error()));
        // The checked points include 0, both crosshair positions and a point past B, so a wrong
        // scale shows up away from the crosshairs. The tolerance of 0.75 is 0.075 mm.
        for (int p : {0, 300, 1270, 2000, 2300}) {
            QVERIFY2(qAbs(printer.x(refined->mapX(p)) - p) <= 0.75, qPrintable(QString::number(p)));
            QVERIFY2(qAbs(printer.y(refined->mapY(p)) - p) <= 0.75, qPrintable(QString::number(p)));
        }
    }

    void impossibleMeasurementsAreRefused_data()
    {
        QTest::addColumn<double>("ax");
        QTest::addColumn<double>("ay");
        QTest::addColumn<double>("bx");
        QTest::addColumn<double>("by");
        // A measured x of 0 counts as not typed. B at 300 has no spacing from A. A found at 1400
        // instead of 300 has moved 110 mm.
        QTest::newRow("nothing typed") << 0.0 << 300.0 << 2000.0 << 970.0;
        QTest::newRow("B not typed") << 300.0 << 300.0 << 0.0 << 0.0;
        QTest::newRow("B measured from the wrong edge") << 300.0 << 300.0 << 300.0 << 970.0;
        QTest::newRow("moved by more than 100 mm") << 1400.0 << 300.0 << 3100.0 << 970.0;
    }
    void impossibleMeasurementsAreRefused()
    {
        QFETCH(double, ax);
        QFETCH(double, ay);
        QFETCH(double, bx);
        QFETCH(double, by);
        // Every row uses the default correction and the same design crosshairs; only the measured
        // values change. A refusal must carry a non-empty message.
        auto r = refineCorrection({}, {{"A", 300, 300}, ax, ay}, CrossMeasure{{"B", 2000, 970}, bx, by});
        QVERIFY(!r.ok());
        QVERIFY(!r.error().isEmpty());
    }

    void correctionsAreKeptPerQueue()
    {
        PrintOffsetStore store;
        // A queue with nothing saved reads as the default correction, not as an error.
        QCOMPARE(store.printerCorrection("PDF").value(), PrinterCorrection{});
        QVERIFY(store.savePrinterCorrection("PDF", corr(-16, 20, 1.01, 0.99)).ok());
        QVERIFY(store.savePrinterCorrection("Office", corr(5, 5)).ok());
        // The queue name is matched without regard to case, and saving again replaces the values.
        QCOMPARE(store.printerCorrection("pdf").value(), corr(-16, 20, 1.01, 0.99));
        QVERIFY(store.savePrinterCorrection("pdf", corr(-12, 20)).ok());
        QCOMPARE(store.printerCorrection("PDF").value(), corr(-12, 20));
        // Two rows, not three, show that saving as "pdf" replaced the "PDF" row.
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM PrinterOffset").value().toInt(), 2);
        QVERIFY(store.removePrinterCorrection("PDF").ok());
        // After removal, PDF falls back to the default while Office keeps its own values.
        QCOMPARE(store.printerCorrection("PDF").value(), PrinterCorrection{});
        QCOMPARE(store.printerCorrection("Office").value(), corr(5, 5));
        // A file has no printer and so no correction.
        QCOMPARE(store.printerCorrection(QString()).value(), PrinterCorrection{});
        // A queue name made only of blanks is refused on save.
        QVERIFY(!store.savePrinterCorrection(" ", corr(1, 1)).ok());
    }

    void olderDatabaseGetsTheTableAtOpen()
    {
        // Dropping the table stands for an older database. Reading still succeeds with the
        // default, and reopening the main database must create the table again before the save.
        QVERIFY(runSql(Database::connection(), "DROP TABLE PrinterOffset").ok());
        QCOMPARE(PrintOffsetStore().printerCorrection("PDF").value(), PrinterCorrection{});
        Database::close(Database::mainConnection);
        QVERIFY(Database::openMain().ok());
        QVERIFY(PrintOffsetStore().savePrinterCorrection("PDF", corr(3, 4)).ok());
        QCOMPARE(PrintOffsetStore().printerCorrection("PDF").value(), corr(3, 4));
    }

    // Every text of the page, single lines, broken lines and spaced digits alike, lands at
    // printer(scale * (design position + bill type offset)) + printer offset.
    void engineAddsBothLevels_data()
    {
        // xMove and yMove are the bill type's own offsets in CKTypeTable. hv is its HVPrint value,
        // where 1 means landscape, as checked against bill->landscape.
        QTest::addColumn<int>("xMove");
        QTest::addColumn<int>("yMove");
        QTest::addColumn<int>("hv");
        QTest::addColumn<PrinterCorrection>("printer");
        QTest::newRow("printer offset only") << 0 << 0 << 0 << corr(-16, 20);
        QTest::newRow("both levels") << 35 << -15 << 0 << corr(12, -8);
        QTest::newRow("negative both, scaled") << -40 << -25 << 0 << corr(-30, -12, 0.98, 1.015);
        // A type offset of 100 under scale 1.02 becomes 102 before the printer's 7 is added, so
        // this row catches a scale applied after the printer offset.
        QTest::newRow("type offset scaled before the printer offset") << 100 << 60 << 0 << corr(7, -5, 1.02, 1.02);
        QTest::newRow("landscape") << -20 << 15 << 1 << corr(-9, 14, 1.01, 0.99);
    }
    void engineAddsBothLevels()
    {
        QFETCH(int, xMove);
        QFETCH(int, yMove);
        QFETCH(int, hv);
        QFETCH(PrinterCorrection, printer);
        ScriptedPrompter prompter;
        // The baseline print is taken before any offset or correction is stored.
        const QList<PositionedText> plain = printPage("Office");
        QVERIFY(!plain.isEmpty());

        QVERIFY(runSql(Database::connection(),
                       "UPDATE CKTypeTable SET XMove = :x, YMove = :y, HVPrint = :h WHERE CheckTypeID = 1401",
                       {{":x", xMove}, {":y", yMove}, {":h", hv}})
                    .ok());
        // The correction is saved as "OFFICE" and printed as "Office", which relies on
        // case-insensitive matching of queue names.
        QVERIFY(PrintOffsetStore().savePrinterCorrection("OFFICE", printer).ok());
        const QList<PositionedText> moved = printPage("Office");
        QCOMPARE(moved.size(), plain.size());

        auto bill = BillPrintRepository().load(1401);
        QVERIFY(bill.ok());
        QCOMPARE(bill->landscape, hv == 1);
        QHash<QString, int> seen;
        QList<int> designY;
        // Texts are paired by index, so both prints must produce the same texts in the same order.
        for (int i = 0; i < plain.size(); ++i) {
            const PrintItemSpec* item = bill->item(plain[i].item);
            QVERIFY(item);
            // j counts the earlier texts of the same item, so it is 0 for the first text.
            const int j = seen[item->code.toUpper()]++;
            // Design position of this text: spaced items step along, broken lines step down.
            const int itemX = item->x.roundedTenths(), itemY = item->y.roundedTenths();
            const int pitch = item->lineHeight.roundedTenths();
            const int x = item->fitParam.isEmpty() ? itemX : itemX + j * item->fitParam.toInt();
            // Spaced items keep y and step x by fitParam for each character. Other items step y by
            // the line height for each line, or by 50 (5 mm) when the height is below 1. For
            // example, with no height, the second line sits at itemY + 50.
            const int y = item->fitParam.isEmpty() ? itemY + j * (pitch < 1 ? 50 : pitch) : itemY;
            designY << y;
            // Only y is compared directly with the design position. The x gap in the plain print
            // is reused as the expected extra shift in the moved print.
            const int shift = plain[i].x - tenthMmToDots(x, 600); // the font's shift, the same in both prints
            QCOMPARE(plain[i].y, tenthMmToDots(y, 600));
            QCOMPARE(moved[i].text, plain[i].text);
            // Expected position: design plus type offset, mapped through the printer correction,
            // then converted to 600 dpi device dots.
            QCOMPARE(moved[i].x, tenthMmToDots(printer.mapX(x + xMove), 600) + shift);
            QCOMPARE(moved[i].y, tenthMmToDots(printer.mapY(y + yMove), 600));
        }
        // The six-character postcode gives six spaced texts, and the address splits at its ## into
        // two lines.
        QVERIFY(seen.value("ZDSKRYB") == 6 && seen.value("ZDSKRDZ") == 2);
        // Another queue prints uncorrected.
        const QList<PositionedText> other = printPage("Warehouse");
        QCOMPARE(other.size(), plain.size());
        for (int i = 0; i < other.size(); ++i)
            QCOMPARE(other[i].y, tenthMmToDots(designY[i] + yMove, 600));
    }

    void applyToAllCanBeUndone()
    {
        PrintOffsetStore store;
        // 1402 gets non-zero offsets and landscape, and 1403 gets an empty HVPrint, so applying to
        // all must overwrite mixed and blank values.
        QVERIFY(runSql(Database::connection(),
                       "UPDATE CKTypeTable SET XMove = 12, YMove = -7, HVPrint = 1 WHERE CheckTypeID = 1402")
                    .ok());
        QVERIFY(runSql(Database::connection(), "UPDATE CKTypeTable SET HVPrint = '' WHERE CheckTypeID = 1403").ok());
        const QList<TypeOffset> before = store.typeOffsets().value();
        QVERIFY(before.size() >= 3);
        // applyToAllTypes returns the offsets as they were before, which is what
        // restoreTypeOffsets needs to undo the change.
        auto saved = store.applyToAllTypes(-20, 15, 0);
        QVERIFY(saved.ok());
        QCOMPARE(saved.value(), before);
        for (const TypeOffset& t : store.typeOffsets().value())
            QCOMPARE(t, (TypeOffset{t.typeId, -20, 15, 0}));
        // Also checked directly in the table, not only through the store's reader.
        QCOMPARE(scalar(Database::connection(),
                        "SELECT count(*) FROM CKTypeTable WHERE XMove <> -20 OR YMove <> 15 OR HVPrint <> 0")
                     .value()
                     .toInt(),
                 0);
        QVERIFY(store.restoreTypeOffsets(saved.value()).ok());
        QCOMPARE(store.typeOffsets().value(), before);

        QVERIFY(runSql(Database::connection(), "DELETE FROM CKTypeTable").ok());
        // With no bill types left, applying to all fails instead of succeeding on nothing.
        QVERIFY(!store.applyToAllTypes(1, 1, 0).ok());
    }
};

QTEST_GUILESS_MAIN(TstCalibration)
#include "tst_calibration.moc"
