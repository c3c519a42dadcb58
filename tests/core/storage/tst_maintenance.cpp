/*
 * Tests the database upkeep routines against a fresh home for each test: counting rows, compacting
 * the file and reopening the program's connections, removing stale bill-type rows, deleting unused
 * pictures and deleting downloaded packages. init builds a TestHome and opens the main and aux
 * connections. Every test then works on that home's database file and folders, and cleanup closes
 * the connections before dropping the home. The compaction tests compare file hashes and look for
 * leftover ~SM files to show that a refused run leaves the file as it was. The clean-up tests seed
 * rows or files, run one routine, and then count what remains.
 */
#include "core/common/AppRoot.h"
#include "core/storage/DatabaseMaintenance.h"
#include "support/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

// Connection name the lock tests open beside the program's own, to hold a transaction the way a
// second program would; cleanup closes it in every test.
const QString kOther = QStringLiteral("another program");

// Returns the SHA-256 of the file's bytes, or an empty array if the file cannot be opened; tests
// compare it before and after a refused compaction to show that not one byte changed.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// True only if the named connection is open and can still read the coins table, which is how the
// tests tell that repairAccess reopened it.
bool usable(const QString& connection)
{
    const QSqlDatabase db = Database::connection(connection);
    return db.isOpen() && scalar(db, "SELECT count(*) FROM coins").ok();
}

// Runs a one-value query on the default connection and reads the result as an int, for the
// count(*) checks.
int count(const QString& sql)
{
    return scalar(Database::connection(), sql).value().toInt();
}

// Creates the parent folders, then writes a one-byte file. A failed open fails the test, but as a
// QVERIFY it returns only from this helper.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

class TstMaintenance : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

    // Files in the home's data folder whose names start with ~SM, hidden ones included; each
    // compaction test expects none to remain, whether the compaction succeeded or not.
    QStringList leftovers() const { return QDir(m_home->file("data")).entryList({"~SM*"}, QDir::Files | QDir::Hidden); }

private Q_SLOTS:
    // Each test gets a new home with both program connections open, because the repair checks need
    // both of them to be usable again afterwards.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain(Database::mainConnection).ok());
        QVERIFY(Database::openMain(Database::auxConnection).ok());
    }
    // Closes the extra connection too, then the program's two, and only after that removes the
    // home, so no connection is left open on its files.
    void cleanup()
    {
        Database::close(kOther);
        Database::close(Database::mainConnection);
        Database::close(Database::auxConnection);
        m_home.reset();
    }

    // ---- row counter

    void countTableAllRows()
    {
        // The seeded coins table holds 5 rows and ReceiverList holds none; sqlite_master is
        // refused as not a program table, and a dropped table gives an error rather than 0.
        QCOMPARE(DatabaseMaintenance::countTableAllRows("coins").value(), 5);
        QCOMPARE(DatabaseMaintenance::countTableAllRows("ReceiverList").value(), 0);
        QVERIFY(!DatabaseMaintenance::countTableAllRows("sqlite_master").ok());
        QVERIFY(runSql(Database::connection(), "DROP TABLE MatchColumn").ok());
        QVERIFY(!DatabaseMaintenance::countTableAllRows("MatchColumn").ok());
    }

    // ---- compaction

    void compactionShrinksTheFileAndKeepsTheData()
    {
        const QSqlDatabase db = Database::connection();
        // 3000 rows, each with a 200-character address (printf('%.200c') repeats 'x'), are then
        // all deleted but one, which leaves free pages for compaction to give back.
        QVERIFY(runSql(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO ReceiverList (全称, 地址) SELECT 'R' || i, printf('%.200c', 'x') FROM n")
                    .ok());
        QVERIFY(runSql(db, "DELETE FROM ReceiverList WHERE 全称 <> 'R7'").ok());
        // A coin whose name holds a quote must come through compaction unchanged.
        QVERIFY(runSql(db, "INSERT INTO coins (币种, 缩写, 顺序) VALUES ('O''Dollar', 'OD', 3)").ok());
        const qint64 before = QFileInfo(m_home->databaseFile()).size();
        // Permissions are recorded here so the rewritten file can be checked to keep them.
        const auto permissions = QFile::permissions(m_home->databaseFile());

        // The no-argument form works on the program's own database and connections; compaction and
        // reopening are reported separately.
        const RepairResult result = DatabaseMaintenance::repairAccess();
        QVERIFY2(result.compaction.ok(), qPrintable(result.compaction.error()));
        QVERIFY2(result.reopen.ok(), qPrintable(result.reopen.error()));

        QVERIFY(QFileInfo(m_home->databaseFile()).size() < before);
        QCOMPARE(QFile::permissions(m_home->databaseFile()), permissions);
        QVERIFY(usable(Database::mainConnection));
        QVERIFY(usable(Database::auxConnection));
        QCOMPARE(count("SELECT count(*) FROM ReceiverList"), 1);
        QCOMPARE(count("SELECT count(*) FROM coins WHERE 币种 = 'O''Dollar'"), 1);
        // integrity_check returns the single row 'ok' for a sound database.
        QCOMPARE(scalar(Database::connection(), "PRAGMA integrity_check").value().toString(), QString("ok"));
        QVERIFY(leftovers().isEmpty());
    }

    void compactionFailsWhileAnotherProgramHoldsTheDatabase()
    {
        // Another program is in the middle of a change.
        auto other = Database::open(m_home->databaseFile(), kOther);
        QVERIFY(other.ok());
        // BEGIN IMMEDIATE takes the write lock at once, and the uncommitted insert keeps it held
        // through the repair.
        QVERIFY(runSql(other.value(), "BEGIN IMMEDIATE").ok());
        QVERIFY(runSql(other.value(), "INSERT INTO coins (币种, 缩写) VALUES ('X', 'X')").ok());
        const QByteArray before = fileHash(m_home->databaseFile());

        // The explicit form names the file and the connections it closes and later reopens.
        const RepairResult result = DatabaseMaintenance::repairAccess(
            m_home->databaseFile(), {Database::mainConnection, Database::auxConnection}, 100);

        QVERIFY(!result.compaction.ok());
        QVERIFY2(result.compaction.error().contains("数据库正被其他程序使用"), qPrintable(result.compaction.error()));
        // Reopening still succeeds after a refused compaction, and the database file is the same
        // byte for byte.
        QVERIFY(result.reopen.ok());
        QCOMPARE(fileHash(m_home->databaseFile()), before);
        QVERIFY(leftovers().isEmpty());
        QVERIFY(usable(Database::mainConnection));
        QVERIFY(usable(Database::auxConnection));

        // The other program's change is not lost.
        QVERIFY(runSql(other.value(), "COMMIT").ok());
        // Once committed, the insert made inside the other program's transaction is visible to the
        // main connection.
        QCOMPARE(count("SELECT count(*) FROM coins WHERE 币种 = 'X'"), 1);
    }

    void compactionFailsWhileAnotherProgramReads()
    {
        auto other = Database::open(m_home->databaseFile(), kOther);
        QVERIFY(other.ok());
        // A plain BEGIN is deferred, so no lock is taken until the SELECT below runs.
        QVERIFY(runSql(other.value(), "BEGIN").ok());
        QVERIFY(scalar(other.value(), "SELECT count(*) FROM coins").ok()); // holds a read lock
        const QByteArray before = fileHash(m_home->databaseFile());

        // A reader alone, with no writer, is enough to refuse compaction; once the reader commits,
        // the same call succeeds.
        const Status busy = DatabaseMaintenance::compactDatabase(m_home->databaseFile(), 100);
        QVERIFY(!busy.ok());
        QVERIFY2(busy.error().contains("数据库正被其他程序使用"), qPrintable(busy.error()));
        QCOMPARE(fileHash(m_home->databaseFile()), before);
        QVERIFY(runSql(other.value(), "COMMIT").ok());
        QVERIFY(DatabaseMaintenance::compactDatabase(m_home->databaseFile(), 100).ok());
    }

    void repairOfAMissingFileCannotReopen()
    {
        // With the file gone, reopening must fail with a message and must not create an empty
        // database in its place.
        QVERIFY(QFile::remove(m_home->databaseFile()));
        const RepairResult result = DatabaseMaintenance::repairAccess();
        QVERIFY(!result.compaction.ok());
        QVERIFY(!result.reopen.ok());
        QVERIFY(!result.reopen.error().isEmpty());
        QVERIFY(!QFile::exists(m_home->databaseFile()));
    }

    void aFileThatIsNotADatabaseIsLeftAlone()
    {
        // The program's connections are closed first so the file can be overwritten with text that
        // is not SQLite.
        Database::connection(Database::mainConnection).close();
        Database::connection(Database::auxConnection).close();
        QFile f(m_home->databaseFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Config]\nversion=1\n");
        f.close();
        const QByteArray before = fileHash(m_home->databaseFile());
        // Compaction refuses the file and leaves both its bytes and the data folder as they were.
        QVERIFY(!DatabaseMaintenance::compactDatabase(m_home->databaseFile(), 100).ok());
        QCOMPARE(fileHash(m_home->databaseFile()), before);
        QVERIFY(leftovers().isEmpty());
    }

    // ---- clean-up

    void cleanUpRemovesStaleRowsOnly()
    {
        const QSqlDatabase db = Database::connection();
        // Every type is given an ini file name; the last check shows the routine clears all of
        // them.
        QVERIFY(runSql(db, "UPDATE CKTypeTable SET IniFile = '1401.ini'").ok());
        // Bill types: one of a category without catalogue; one whose category differs only in case and blanks.
        QVERIFY(runSql(db, "INSERT INTO NameDict (CheckTypeName, CtlName) VALUES ('Express', 'EXNO')").ok());
        // Type 100's category has no NameDict entry, so it is removed. Type 200's category '
        // EXPRESS ' matches 'Express' despite case and blanks, and 300 has no category, so both
        // stay (billTypes 1).
        QVERIFY(runSql(db, "INSERT INTO CKTypeTable (CheckTypeID, TypeName, TypeFirstName) VALUES "
                           "(100, '支票（工行）', '支票'), (200, 'EXPRESS（A）', ' EXPRESS '), (300, '无类别', '')")
                    .ok());
        // (100, ZDHKR) loses its type when 100 goes, and (9999, ZDHKR) never had one, which gives
        // itemsWithoutType 2. ZDNOTHING matches no catalogue name, which gives
        // itemsWithoutCatalogue 1. zddef3, ' ZdDef4 ' and exno match in another case or with
        // blanks and stay.
        QVERIFY(runSql(db, "INSERT INTO CKControl (CheckTypeID, CtlName) VALUES (100, 'ZDHKR'), (9999, 'ZDHKR'), "
                           "(1401, 'zddef3'), (1401, ' ZdDef4 '), (1401, 'ZDNOTHING'), (200, 'exno')")
                    .ok());
        // The type's own shapes have no catalogue entry and are no stale rows.
        QVERIFY(runSql(db, "INSERT INTO CKControl (CheckTypeID, CtlName, CtlType) VALUES (1401, 'RECT1', 'RECT'), "
                           "(1401, 'BARCODE7', ' barcode ')")
                    .ok());
        // Dictionary rows follow their types: those of 100 and 9999 go (dictionaryRows 2), those
        // of 1401 and 200 stay, and the rows with CheckTypeId 0 are counted first and must all
        // remain.
        QVERIFY(runSql(db, "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('备注', 'a', 100), "
                           "('备注', 'b', 9999), ('备注', 'c', 1401), ('备注', 'd', 200)")
                    .ok());
        const int commonRows = count("SELECT count(*) FROM DMTable WHERE CheckTypeId = 0");
        // Subtracting the 8 rows inserted above gives the seeded count; 3 of those 8 are removed,
        // so the later check expects the seeded count plus 5.
        const int seedItems = count("SELECT count(*) FROM CKControl") - 8;
        // The electronic waybill's lines, boxes and captions have no catalogue entry and are kept.
        const QString shapes = "SELECT count(*) FROM CKControl WHERE CtlType IN ('LINE', 'RECT', 'LABEL')";
        const int shapeItems = count(shapes);
        QVERIFY(shapeItems > 0);

        auto removed = DatabaseMaintenance::clearStaleRows();
        QVERIFY2(removed.ok(), qPrintable(removed.error()));

        QCOMPARE(removed.value().billTypes, 1);
        QCOMPARE(removed.value().itemsWithoutType, 2);
        QCOMPARE(removed.value().itemsWithoutCatalogue, 1);
        QCOMPARE(removed.value().dictionaryRows, 2);
        QCOMPARE(count("SELECT count(*) FROM CKTypeTable WHERE CheckTypeID IN (200, 300)"), 2);
        QCOMPARE(count("SELECT count(*) FROM CKTypeTable WHERE CheckTypeID = 100"), 0);
        QCOMPARE(count("SELECT count(*) FROM CKControl WHERE CtlName IN ('zddef3', ' ZdDef4 ', 'exno')"), 3);
        QCOMPARE(count("SELECT count(*) FROM CKControl WHERE CtlName IN ('RECT1', 'BARCODE7')"), 2);
        QCOMPARE(count("SELECT count(*) FROM CKControl"), seedItems + 5);
        QCOMPARE(count(shapes), shapeItems);
        QCOMPARE(count("SELECT count(*) FROM DMTable WHERE CheckTypeId IN (1401, 200)"), 2);
        QCOMPARE(count("SELECT count(*) FROM DMTable WHERE CheckTypeId = 0"), commonRows);
        QCOMPARE(count("SELECT count(*) FROM CKTypeTable WHERE IniFile <> ''"), 0);
    }

    void cleanUpIsAllOrNothing()
    {
        const QSqlDatabase db = Database::connection();
        QVERIFY(runSql(db, "UPDATE CKTypeTable SET IniFile = '1401.ini'").ok());
        // Types are counted after every ini name has been set, so the last check shows that none
        // was cleared.
        const int types = count("SELECT count(*) FROM CKTypeTable");
        QVERIFY(
            runSql(
                db,
                "INSERT INTO CKTypeTable (CheckTypeID, TypeName, TypeFirstName) VALUES (100, '支票（工行）', '支票')")
                .ok());
        QVERIFY(runSql(db, "DROP TABLE DMTable").ok()); // the last statement fails
        // The whole clean-up fails and its earlier steps are undone: type 100 is still there and
        // every ini name is unchanged.
        QVERIFY(!DatabaseMaintenance::clearStaleRows().ok());
        QCOMPARE(count("SELECT count(*) FROM CKTypeTable WHERE CheckTypeID = 100"), 1);
        QCOMPARE(count("SELECT count(*) FROM CKTypeTable WHERE IniFile = '1401.ini'"), types);
    }

    void cleanUpPictures_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("kept");
        // System, example, position and boot pictures are kept by their names alone, in any letter
        // case.
        QTest::newRow("system picture") << "SYS_bg.JPG" << true;
        QTest::newRow("system picture in lower case") << "sys_logo.jpg" << true;
        QTest::newRow("example picture") << "kddEx1.jpg" << true;
        QTest::newRow("position example") << "positionExp.jpg" << true;
        QTest::newRow("boot picture") << "EPR_BOOT.JPG" << true;
        QTest::newRow("picture of a type without its own") << "dhd_default.jpg" << true;
        QTest::newRow("that picture in other letter case") << "DHD_Default.JPG" << true;
        // Names a bill type refers to are kept whatever their letter case.
        QTest::newRow("named by a bill type") << "kdd_standard.jpg" << true;
        QTest::newRow("named in other letter case") << "KDD_Economy.jpg" << true;
        QTest::newRow("named inside a longer value") << "cod.jpg" << true;
        // Unreferenced .jpg files are deleted whatever the case of the extension, while the .txt
        // file is left.
        QTest::newRow("unreferenced") << "kdd9999.jpg" << false;
        QTest::newRow("unreferenced upper case extension") << "kdd9998.JPG" << false;
        QTest::newRow("not a picture") << "notes.txt" << true;
    }
    void cleanUpPictures()
    {
        QFETCH(QString, picture);
        QFETCH(bool, kept);
        // 1402 names its picture in upper case; 1403's name holds "cod.jpg" inside it.
        QVERIFY(runSql(Database::connection(),
                       "UPDATE CKTypeTable SET ImgFile = 'KDD_ECONOMY.JPG' WHERE CheckTypeID = 1402")
                    .ok());
        // QDir name filters ignore case by default, so this removes any copy of 1402's picture, in
        // any spelling, before the row makes its own.
        const QString folder = AppRoot::imageFolder();
        for (const QString& name : QDir(folder).entryList({"kdd_economy*"}, QDir::Files))
            QFile::remove(folder + name);
        touch(folder + picture);
        // Returns the names of the files it deleted.
        auto deleted = DatabaseMaintenance::clearUnusedPictures(folder);
        QVERIFY(deleted.ok());
        QCOMPARE(QFile::exists(folder + picture), kept);
        QCOMPARE(deleted.value().contains(picture), !kept);
        // The seeded picture whose name holds cod.jpg survives every row.
        QVERIFY(QFile::exists(folder + "kdd_cod.jpg"));
    }

    void noPictureIsDeletedWhenTheBillTypesCannotBeRead()
    {
        touch(AppRoot::imageFolder() + "kdd9999.jpg");
        // With CKTypeTable gone the referenced names cannot be read, so the routine must fail
        // instead of treating every picture as unused.
        QVERIFY(runSql(Database::connection(), "DROP TABLE CKTypeTable").ok());
        QVERIFY(!DatabaseMaintenance::clearUnusedPictures(AppRoot::imageFolder()).ok());
        QVERIFY(QFile::exists(AppRoot::imageFolder() + "kdd9999.jpg"));
    }

    void downloadedPackagesAreRemoved()
    {
        // Everything under Temp/hwk is removed, subfolders included, while other files in the temp
        // folder stay.
        touch(m_home->file("Temp/hwk/sub/a.hwk"));
        touch(m_home->file("Temp/keep.txt"));
        QVERIFY(DatabaseMaintenance::clearDownloadedPackages(AppRoot::tempFolder()));
        QVERIFY(!QFileInfo::exists(m_home->file("Temp/hwk")));
        QVERIFY(QFile::exists(m_home->file("Temp/keep.txt")));
        QVERIFY(DatabaseMaintenance::clearDownloadedPackages(AppRoot::tempFolder())); // nothing there: fine
    }
};

QTEST_GUILESS_MAIN(TstMaintenance)
#include "tst_maintenance.moc"
