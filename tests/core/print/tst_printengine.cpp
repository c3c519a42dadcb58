/*
 * Drives PrintEngine against a RecordingSurface, which records the surface calls, title, paper,
 * orientation, copies and each page's positioned texts. Bill types are read from the main
 * database, opened in a fresh TestHome for each test. The engine expects prepare, then begin,
 * printPage, nextPage before each further page, and finally end or abort. The tests check the
 * results of that order, and check that a step taken out of order or after a failed prepare fails
 * without touching the surface. Some tests first edit bill-type rows with runSql to cover hidden
 * items, offsets, check marks and orientation.
 */
#include "core/print/DeviceUnits.h"
#include "core/print/PrintEngine.h"
#include "core/storage/Database.h"
#include "support/RecordingSurface.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// Returns the first text whose item matches case-insensitively, or nullptr. The pointer points
// into the list and stays valid only while that list is unchanged.
const PositionedText* find(const QList<PositionedText>& texts, const QString& item)
{
    for (const auto& t : texts) {
        if (t.item.compare(item, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

FieldSource values(const QHash<QString, QString>& v)
{
    // The requested name is upper-cased before the lookup, so the keys of v must be uppercase; a
    // name that is not in v gives nullopt.
    return [v](const QString& name) -> std::optional<QString> {
        auto it = v.constFind(name.toUpper());
        if (it == v.constEnd())
            return std::nullopt;
        return *it;
    };
}

PrintEngine::Setup setupFor(int typeId)
{
    PrintEngine::Setup s;
    s.typeId = typeId;
    s.typeLabel = QStringLiteral("通用标准快递单");
    return s;
}

} // namespace

class TstPrintEngine : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        // Each test gets a new TestHome and opens the main database in it, so runSql edits start
        // from that home.
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
    }
    void cleanup()
    {
        // Closes the connection before the home is released.
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void singleWaybillThroughTheTransaction()
    {
        RecordingSurface surface;
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setupFor(1401)));
        QVERIFY(engine.ready());
        QVERIFY(engine.begin(1, "通用标准快递单"));
        QVERIFY(engine.printPage(values({{"ZDSKR", "深圳市海天贸易有限公司"},
                                                  {"ZDSKRDZ", "科技园南区高新南七道18号海天大厦1201室，请工作日白天送达北门快递柜"},
                                                  {"EDTWEIGHT", "26.5kg"},
                                                  {"DEFCHECK0", engine.checkMark()}})));
        QVERIFY(engine.end());
        QVERIFY(!engine.ready());
        // A single page needs no newPage; the surface sees only begin and end.
        QCOMPARE(surface.calls, (QStringList{"begin", "end"}));
        // The title is a fixed prefix followed by the label passed to begin.
        QCOMPARE(surface.title, QStringLiteral("青隼打印-通用标准快递单"));
        QCOMPARE(surface.paper, QSize(2300, 1270));
        QVERIFY(!surface.landscape);
        const auto& page = surface.pages.first();
        const PositionedText* name = find(page, "ZDSKR");
        QVERIFY(name);
        // Seed position (1350, 270) at 600 dpi, shifted by twice the previous font's average width.
        QCOMPARE(name->y, tenthMmToDots(270, 600));
        QCOMPARE(name->text, QStringLiteral("深圳市海天贸易有限公司"));
        // The address breaks at 28 double-width characters and prints in the break font size.
        int addressLines = 0;
        for (const auto& t : page)
            addressLines += t.item == QLatin1String("ZDSKRDZ");
        // The long address gives exactly two texts for its item.
        QCOMPARE(addressLines, 2);
        QCOMPARE(find(page, "ZDSKRDZ")->font.pointSize, 9);
        QCOMPARE(find(page, "DEFCHECK0")->text, QStringLiteral("√"));
        QVERIFY(engine.failedItems().isEmpty());
    }

    void hiddenItemsAndOffsets()
    {
        // NeedShow 0 suppresses ZDBZ even though the field source returns a value for it.
        QVERIFY(runSql(Database::connection(), "UPDATE CKControl SET NeedShow = 0 WHERE CheckTypeID = 1401 AND CtlName = 'ZDBZ'").ok());
        QVERIFY(runSql(Database::connection(), "UPDATE CKTypeTable SET XMove = 20, YMove = -15 WHERE CheckTypeID = 1401").ok());
        RecordingSurface surface;
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setupFor(1401)));
        QVERIFY(engine.begin(1, "x"));
        QVERIFY(engine.printPage(values({{"ZDBZ", "不该打印"}, {"ZDSKRLXR", "李丽"}})));
        const auto& page = surface.pages.first();
        QVERIFY(!find(page, "ZDBZ"));
        // YMove -15 moves the item from 200 to 185 tenths.
        QCOMPARE(find(page, "ZDSKRLXR")->y, tenthMmToDots(200 - 15, 600));
        // XMove 20 moves the item from 1350 to 1370 tenths; the 80 dots are the shift of two
        // average characters.
        QCOMPARE(find(page, "ZDSKRLXR")->x, tenthMmToDots(1350 + 20, 600) + 2 * 40);
    }

    void checkMarkBelongsToTheBillType()
    {
        // This row gives type 1401 its own check mark.
        QVERIFY(runSql(Database::connection(), "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('勾选打印符', 'V', 1401)").ok());
        RecordingSurface surface;
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setupFor(1401)));
        QCOMPARE(engine.checkMark(), QString("V"));
        // Another type without its own mark uses the common one, not the previous type's.
        QVERIFY(engine.prepare(setupFor(1402)));
        QCOMPARE(engine.checkMark(), QStringLiteral("√"));
        QVERIFY(runSql(Database::connection(), "UPDATE DMTable SET DMValue = '打勾' WHERE CheckTypeId = 1401").ok());
        QVERIFY(engine.prepare(setupFor(1401)));
        QCOMPARE(engine.checkMark(), QStringLiteral("√")); // 4 bytes wide is too long
        QVERIFY(runSql(Database::connection(), "DELETE FROM DMTable WHERE DMName = '勾选打印符'").ok());
        // With no mark row left, the type falls back to the common mark.
        QVERIFY(engine.prepare(setupFor(1401)));
        QCOMPARE(engine.checkMark(), QStringLiteral("√"));
    }

    void orientationFollowsTheBillType_data()
    {
        QTest::addColumn<QVariant>("hv");
        QTest::addColumn<bool>("landscape");
        // Only HVPrint 1 gives landscape; 0, NULL and 2 all give portrait.
        QTest::newRow("1 landscape") << QVariant(1) << true;
        QTest::newRow("0 portrait") << QVariant(0) << false;
        QTest::newRow("null portrait") << QVariant() << false;
        QTest::newRow("2 portrait") << QVariant(2) << false;
    }
    void orientationFollowsTheBillType()
    {
        QFETCH(QVariant, hv);
        QFETCH(bool, landscape);
        QVERIFY(runSql(Database::connection(), "UPDATE CKTypeTable SET HVPrint = :h WHERE CheckTypeID = 1403", {{":h", hv}}).ok());
        RecordingSurface surface;
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setupFor(1403)));
        QCOMPARE(engine.bill().landscape, landscape); // what a printer dialog opens with
        QVERIFY(engine.begin(1, "x"));
        // begin passes the orientation from prepare on to the surface.
        QCOMPARE(surface.landscape, landscape);
    }

    void nothingPrintsWithoutPreparation()
    {
        RecordingSurface surface;
        PrintEngine engine(surface);
        // Without prepare, begin, printPage and end all return false.
        QVERIFY(!engine.begin(1, "x"));
        QVERIFY(!engine.printPage(values({{"ZDSKR", "x"}})));
        QVERIFY(!engine.end());
        QVERIFY(surface.calls.isEmpty());
    }

    void preparationFailures()
    {
        RecordingSurface surface;
        PrintEngine engine(surface);
        PrintEngine::Setup none = setupFor(0);
        none.typeLabel.clear();
        // Each failure returns its own message and leaves the engine not ready; the surface is
        // never called.
        QCOMPARE(engine.prepare(none).error(), QStringLiteral("请选择快递单的类型!"));
        QVERIFY(!engine.ready());
        PrintEngine::Setup noPrinter = setupFor(1401);
        noPrinter.printerAvailable = false;
        QCOMPARE(engine.prepare(noPrinter).error(), QStringLiteral("你需要安装打印机才能打印！"));
        PrintEngine::Setup gone = setupFor(9999);
        gone.typeLabel = "已删除的单";
        // A type id with no row reports the label it was given.
        QCOMPARE(engine.prepare(gone).error(), QStringLiteral("Err:\"已删除的单\"没有进行初始化，无法取得整体打印偏移量！"));
        Database::close(Database::mainConnection);
        // With the connection closed, prepare fails with the database error.
        QCOMPARE(engine.prepare(setupFor(1401)).error(), QStringLiteral("Err:数据库连接错误，无法取得整体打印偏移量！"));
        QVERIFY(!engine.ready());
        QVERIFY(surface.calls.isEmpty());
    }

    void abortEndsTheDocumentForGood()
    {
        RecordingSurface surface;
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setupFor(1401)));
        QVERIFY(engine.begin(3, "x"));
        // begin passes the copy count on to the surface.
        QCOMPARE(surface.copies, 3);
        QVERIFY(engine.printPage(values({{"ZDSKR", "a"}})));
        engine.nextPage();
        // abort after nextPage ends the document with the surface's abort, not its end.
        engine.abort();
        QVERIFY(!engine.ready());
        QVERIFY(!engine.end()); // nothing to end, nothing raised
        engine.abort();               // not printing: does nothing
        QCOMPARE(surface.calls, (QStringList{"begin", "newPage", "abort"}));
    }

    void pagesOfARunAreOneDocument()
    {
        RecordingSurface surface;
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setupFor(1402)));
        QVERIFY(engine.begin(1, "x"));
        for (int i = 0; i < 3; ++i) {
            // nextPage is called before every page except the first.
            if (i > 0)
                engine.nextPage();
            QVERIFY(engine.printPage(values({{"ZDPJBH", QString("KD%1").arg(i)}})));
        }
        QVERIFY(engine.end());
        QCOMPARE(engine.pagesSent(), 3);
        QCOMPARE(surface.pages.size(), 3);
        // All three pages are one document: one begin, one end, and a newPage between pages.
        QCOMPARE(surface.calls, (QStringList{"begin", "newPage", "newPage", "end"}));
        // Each recorded page holds only its own texts, so the third page starts with KD2.
        QCOMPARE(surface.pages[2].first().text, QString("KD2"));
    }
};

QTEST_GUILESS_MAIN(TstPrintEngine)
#include "tst_printengine.moc"
