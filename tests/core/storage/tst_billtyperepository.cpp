/*
 * Tests BillTypeRepository as it reads and saves bill items in CKControl tables, both in the main
 * database and in an older database that openOld builds with only the columns passed to it. init
 * gives each test a fresh TestHome and opens the main connection. cleanup closes the kOld and main
 * connections before the home is dropped, so no database file under it stays open. The tests cover
 * defaults for absent columns, refusal when a required column is gone, how NULLs read, and a save
 * that reads back unchanged.
 */
#include "core/storage/BillTypeRepository.h"
#include "support/TestHome.h"

#include <QFile>
#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

// Connection name of the database openOld builds; cleanup closes it by this name.
const QString kOld = QStringLiteral("old");

// The columns an item cannot do without; every other column of today's table is left out.
const char* kRequiredOnly = "CheckTypeID INTEGER, CtlName TEXT, CtlCName TEXT, CtlFontName TEXT, BreakNum TEXT, "
                            "InitValue TEXT, CtlX INTEGER, CtlY INTEGER, CtlW INTEGER, CtlH INTEGER, Bold INTEGER, "
                            "UnderLine INTEGER, SrcX INTEGER, SrcY INTEGER, SrcW INTEGER, SrcH INTEGER";

} // namespace

class TstBillTypeRepository : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

    // A database of an older version whose item table has only the columns an item cannot do without.
    QSqlDatabase openOld(const QString& columns)
    {
        // The file lies under the test home, so it goes away when the home is reset.
        const QString file = m_home->file("Temp/old.db");
        {
            QFile f(file);
            f.open(QIODevice::WriteOnly); // an empty file is an empty database
        }
        auto db = Database::open(file, kOld);
        // On failure a default QSqlDatabase is returned; it is not open, so the caller's isOpen
        // check fails.
        if (!db)
            return {};
        runSql(db.value(), QStringLiteral("CREATE TABLE CKControl (ID INTEGER PRIMARY KEY, %1)").arg(columns));
        return db.value();
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
    }
    void cleanup()
    {
        Database::close(kOld);
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // Every reader of an item (model, page layout, designer) gets these values for the columns an older table lacks.
    void missingColumnsTakeTheItemDefaults()
    {
        const QSqlDatabase db = openOld(QString::fromLatin1(kRequiredOnly));
        QVERIFY(db.isOpen());
        // Values follow the column order: ID 5, type 3, code, caption, font, empty BreakNum and
        // InitValue, CtlX 100, CtlY 200, CtlW 300, CtlH 40, Bold 1, UnderLine 0, then the four Src
        // values.
        QVERIFY(runSql(db, "INSERT INTO CKControl VALUES (5, 3, 'ZDTIJI', '体积', '宋体', '', '', 100, 200, 300, 40, 1, "
                           "0, 10, 20, 30, 21)")
                    .ok());
        auto items = BillTypeRepository(kOld).items(3);
        QVERIFY2(items.ok(), qPrintable(items.error()));
        QCOMPARE(items.value().size(), 1);
        const BillItem& it = items.value().first();
        QCOMPARE(it.code, QStringLiteral("ZDTIJI"));
        // CtlX 100 comes back as 100 tenths, with no conversion.
        QCOMPARE(it.x.tenths(), 100.0);
        QCOMPARE(it.w.tenths(), 300.0);
        QVERIFY(it.bold);
        // None of these columns exists in the old table, so each value here is the item default:
        // line height 45 tenths, font size 10, break font size 9, type TEXT, align 0.
        QCOMPARE(it.lineHeight.tenths(), 45.0);
        QCOMPARE(it.fontSize, 10);
        QCOMPARE(it.breakFontSize, 9);
        QCOMPARE(it.ctlType, QStringLiteral("TEXT"));
        QCOMPARE(it.align, 0);
        QVERIFY(!it.italic);
        QVERIFY(it.fitParam.isEmpty());
        QVERIFY(it.needShow);
        QVERIFY(it.needPrint);
    }

    void aTableWithoutARequiredColumnIsNotRead()
    {
        // Without SrcH the table has 16 columns, matching the 16 values inserted below.
        const QSqlDatabase db = openOld(QString::fromLatin1(kRequiredOnly).remove(QStringLiteral(", SrcH INTEGER")));
        QVERIFY(db.isOpen());
        QVERIFY(runSql(db, "INSERT INTO CKControl VALUES (5, 3, 'ZDTIJI', '', '', '', '', 1, 2, 3, 4, 0, 0, 1, 2, 3)")
                    .ok());
        QVERIFY(!BillTypeRepository(kOld).items(3).ok());
        // Reading a single item by table name and ID fails the same way as reading the whole list.
        QVERIFY(!BillTypeRepository(kOld).itemById(QStringLiteral("CKControl"), 5).ok());
    }

    // A NULL in a column that is there reads as the page prints it: numbers 0 (the layout then prints 5 mm apart and
    // never below 6 points on broken lines), texts empty, shown and printed.
    void nullColumnsReadAsThePagePrintsThem()
    {
        // This runs against the main database, whose CKControl does have CtlLH, CtlFontSize and
        // the other columns, so the NULLs are stored values, not absent columns.
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO CKControl (CheckTypeID, CtlName, CtlX, CtlLH, CtlFontSize, BreakFontSize, "
                       "FitParam, NeedShow, NeedPrint, Align) VALUES (1401, 'ZDNULLS', 120, NULL, NULL, NULL, NULL, "
                       "NULL, NULL, NULL)")
                    .ok());
        auto items = BillTypeRepository().items(1401);
        QVERIFY2(items.ok(), qPrintable(items.error()));
        const BillItem* found = nullptr;
        // The item is found by code, not taken as the first, since the list is for the whole type
        // 1401.
        for (const BillItem& it : items.value())
            if (it.code == QLatin1String("ZDNULLS"))
                found = &it;
        QVERIFY(found);
        QCOMPARE(found->x.tenths(), 120.0);
        // Compare with the missing-column case: a NULL line height, font size or break font size
        // reads as 0, not 45, 10 or 9.
        QCOMPARE(found->lineHeight.tenths(), 0.0);
        QCOMPARE(found->fontSize, 0);
        QCOMPARE(found->breakFontSize, 0);
        QCOMPARE(found->align, 0);
        QVERIFY(found->fitParam.isEmpty());
        QVERIFY(found->needShow);
        QVERIFY(found->needPrint);
    }

    // What one writer stores, every reader reads back unchanged.
    void aSavedItemReadsBackAsWritten()
    {
        BillItem item;
        item.typeId = 1402;
        item.code = QStringLiteral("ZDTIJI");
        item.caption = QStringLiteral("体积");
        // 32.1 mm reads back below as 321 tenths, so one tenth is 0.1 mm.
        item.x = Length::fromMm(32.1);
        item.lineHeight = Length::fromTenths(38);
        item.breakFontSize = 8;
        item.fitParam = QStringLiteral("25");
        item.italic = true;
        item.needShow = false;
        const BillTypeRepository repo;
        QVERIFY(repo.saveItem(QStringLiteral("CKControl"), item).ok());
        auto items = repo.items(1402);
        QVERIFY(items.ok());
        const auto it = std::find_if(items.value().cbegin(), items.value().cend(),
                                     [](const BillItem& i) { return i.code == QLatin1String("ZDTIJI"); });
        QVERIFY(it != items.value().cend());
        QCOMPARE(it->caption, item.caption);
        QCOMPARE(it->x.tenths(), 321.0);
        QCOMPARE(it->lineHeight.tenths(), 38.0);
        QCOMPARE(it->breakFontSize, 8);
        QCOMPARE(it->fitParam, item.fitParam);
        QVERIFY(it->italic);
        QVERIFY(!it->needShow);
        // needPrint was never set, so its default of true is what comes back.
        QVERIFY(it->needPrint);
        // DMTable is not accepted as an item table, so the same item cannot be saved there.
        QVERIFY(!repo.saveItem(QStringLiteral("DMTable"), item).ok());
    }
};

QTEST_GUILESS_MAIN(TstBillTypeRepository)
#include "tst_billtyperepository.moc"
