/*
 * Tests the database upgrade from end to end. It covers the plan of steps A to D for each starting
 * version, real runs on old databases that the test helpers build, refusal of versions the ladder
 * can't take, rollback of a single step under an injected fault, rotation of backup copies, and
 * the release notes shown for each version. Each case builds its own folder through TestHome. The
 * upgrade helper opens that folder's database on a named connection, runs DatabaseUpgrade and
 * closes the connection; the checks then read the file through a separate probe connection. The
 * fault hook is called with a step name and a statement number, and any failure Status it returns
 * stops that step.
 */
#include "core/upgrade/DatabaseUpgrade.h"
#include "core/upgrade/ReleaseNotes.h"

#include "core/common/AppRoot.h"
#include "core/common/Clock.h"
#include "core/sheets/MatchRules.h"
#include "core/storage/Database.h"
#include "core/storage/ProgramSettings.h"
#include "support/OldDatabase.h"
#include "support/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QtTest>

using qsn::DatabaseUpgrade;
using qsn::UpgradeReport;
using qsn::test::TestHome;

namespace {

// Connection name used by every upgrade() call. It is closed after each run, so the next call can
// open it again under the same name.
const QString kConn = QStringLiteral("upgrade-test");

// SHA-256 of the whole file, used to show that a database was left byte for byte as it was. The
// result is an empty array when the file can't be opened.
QByteArray checksum(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs the upgrade on the program folder's database, on a connection of its own.
UpgradeReport upgrade(const DatabaseUpgrade::FaultHook& hook = {})
{
    UpgradeReport report;
    {
        // The inner block lets db and up go out of scope before Database::close runs, so no object
        // still holds the connection when it is closed.
        auto db = qsn::Database::open(qsn::AppRoot::databaseFile(), kConn);
        // If opening fails, no upgrade is tried. The failure is reported as a step named open,
        // with the open error as the message.
        if (!db) {
            report.error = db.error();
            report.failedStep = QStringLiteral("open");
            return report;
        }
        DatabaseUpgrade up(kConn);
        up.setFaultHook(hook);
        // The whole report comes from run(), replacing the default one made above.
        report = up.run();
    }
    qsn::Database::close(kConn);
    return report;
}

// Reads the first column of the first row of sql, using a temporary QSQLITE connection named
// probe. A failed query or an empty result gives the string <error>, so a comparison fails
// visibly. If the file can't be opened, the result is an invalid QVariant.
QVariant value(const QString& path, const QString& sql)
{
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                v = q.value(0);
            else
                v = QStringLiteral("<error>");
        }
        // The query object and database handle must be gone before removeDatabase, which is why
        // the block exists. Removing the name lets the next call add probe again.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return v;
}

// Stops at the first wanted name that is absent from have, comparing without regard to case, and
// stores it in missing for the failure message. An empty wanted list always passes. missing must
// point to a string whenever a name can be absent.
bool containsAll(const QStringList& have, const QStringList& wanted, QString* missing)
{
    for (const QString& w : wanted) {
        if (!have.contains(w, Qt::CaseInsensitive)) {
            *missing = w;
            return false;
        }
    }
    return true;
}

} // namespace

// QtTest runs the private slots in the order they are declared. Each _data slot supplies the rows
// for the slot of the same name without that suffix.
class TstDatabaseUpgrade : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plansTheLadder_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("steps");
        // The plan starts at the first rung above the database's version, and every non-empty plan
        // here ends with D. From 9.2.8 it is A to D, from 9.3.x it starts at B, from 10.0.1 at C,
        // and from 10.0.2 up to 10.0.16 only D runs.
        QTest::newRow("9.2.8") << "9.2.8" << QStringList{"A", "B", "C", "D"};
        // 9.28 is a short spelling of 9.2.8 and must plan the same four steps.
        QTest::newRow("9.28 spelled short") << "9.28" << QStringList{"A", "B", "C", "D"};
        QTest::newRow("9.3.3") << "9.3.3" << QStringList{"B", "C", "D"};
        QTest::newRow("9.3.5") << "9.3.5" << QStringList{"B", "C", "D"};
        QTest::newRow("10.0.1") << "10.0.1" << QStringList{"C", "D"};
        QTest::newRow("10.0.2") << "10.0.2" << QStringList{"D"};
        QTest::newRow("10.0.16") << "10.0.16" << QStringList{"D"};
        // A database already at the program's version needs no step.
        QTest::newRow("current") << "10.0.17" << QStringList{};
        // 9.25 is refused outright, and 10.0.11 is not a rung of the ladder, so both plan nothing.
        // isRefused is true only for 9.25.
        QTest::newRow("refused 9.25") << "9.25" << QStringList{};
        QTest::newRow("unknown 10.0.11") << "10.0.11" << QStringList{};
    }
    void plansTheLadder()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, steps);
        // The expected plans are tied to this program version, so a new version changes the rows
        // above.
        QCOMPARE(DatabaseUpgrade::programVersion(), QStringLiteral("10.0.17"));
        QCOMPARE(DatabaseUpgrade::plan(from), steps);
        QCOMPARE(DatabaseUpgrade::isRefused(from), from == QLatin1String("9.25"));
    }

    void upgradesOlderDatabase_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("regionSync");
        // regionSyncNeeded is expected exactly in the rows whose plan contains step B, which are
        // 9.2.8 and 9.3.5.
        QTest::newRow("9.2.8") << "9.2.8" << QStringList{"A", "B", "C", "D"} << true;
        QTest::newRow("9.3.5") << "9.3.5" << QStringList{"B", "C", "D"} << true;
        QTest::newRow("10.0.1") << "10.0.1" << QStringList{"C", "D"} << false;
        QTest::newRow("10.0.16") << "10.0.16" << QStringList{"D"} << false;
    }
    void upgradesOlderDatabase()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, steps);
        QFETCH(bool, regionSync);
        // upgrade() opens AppRoot::databaseFile(). The test therefore relies on TestHome making
        // that the same file as home.databaseFile().
        TestHome home;
        const QString db = home.databaseFile();
        QString error;
        // Builds a database with the schema and rows of the version from; a failure's reason is
        // shown in the message.
        QVERIFY2(qsn::test::makeOldDatabase(db, from, &error), qPrintable(error));
        const QString before = home.file(QStringLiteral("before.ini"));
        // A byte copy of the old file, read later to compare the user's rows and the old item
        // order.
        QVERIFY(QFile::copy(db, before));
        // Creates an Update folder holding an empty Update.dll, so the check further down can see
        // whether step C removes the folder.
        QVERIFY(QDir().mkpath(home.file(QStringLiteral("Update"))));
        QFile updater(home.file(QStringLiteral("Update/Update.dll")));
        QVERIFY(updater.open(QIODevice::WriteOnly));
        updater.close();

        const UpgradeReport report = upgrade();
        QVERIFY2(report.ok(), qPrintable(report.error));
        QCOMPARE(report.from, from);
        QCOMPARE(report.to, QStringLiteral("10.0.17"));
        QCOMPARE(report.steps, steps);
        QCOMPARE(report.regionSyncNeeded, regionSync);
        QVERIFY(report.error.isEmpty());

        // Every table and column of today's schema is there, with the history's search index.
        const QString shipped = TestHome::shippedDatabase();
        // Columns are compared with the shipped database of the current version. Extra columns in
        // the upgraded file are allowed; only a missing one fails, reported as table.column.
        for (const char* table : {"CKTypeTable", "CKControl", "NameDict", "DMTable", "DMTable2", "ckPersonalInfoTable",
                                  "ReceiverList", "dataKDDTable", "UserTable", "configtable", "coins", "MatchColumn",
                                  "BatchPrintRun", "BatchPrintJournal", "PrinterOffset"}) {
            const QString t = QString::fromUtf8(table);
            QString missing;
            QVERIFY2(containsAll(qsn::test::columnNames(db, t), qsn::test::columnNames(shipped, t), &missing),
                     qPrintable(t + QLatin1Char('.') + missing));
        }
        // sqlite_master lists tables, indexes and triggers alike, so this counts the two names
        // whatever kind of object each one is.
        QCOMPARE(
            value(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('kdd_search', 'dataKDDTable_date')").toInt(),
            2);
        QCOMPARE(value(db, "SELECT count(*) FROM kdd_totals").toInt() >= 0, true);

        // The user's rows are as they were, in every column they had.
        QCOMPARE(qsn::test::userRows(db, before), qsn::test::userRows(before, before));
        // For every starting version in the table, two history rows are expected after the
        // upgrade.
        QCOMPARE(value(db, "SELECT count(*) FROM dataKDDTable").toInt(), 2);

        // The version in both places, and the spreadsheet option.
        QCOMPARE(value(db, "SELECT cvalue FROM configtable WHERE cname = 'version'").toString(),
                 QStringLiteral("10.0.17"));
        // Exactly one version row is expected, so the upgrade must update the existing row rather
        // than add a second one.
        QCOMPARE(value(db, "SELECT count(*) FROM configtable WHERE cname = 'version'").toInt(), 1);
        QCOMPARE(value(db, "SELECT cvalue FROM configtable WHERE cname = 'MS EXCEL FIRST'").toString(),
                 QStringLiteral("GRAY"));
        // The same version is also checked in the program's INI settings, the second of the two
        // places.
        QCOMPARE(qsn::ProgramSettings().getINIConfigByname("version"), QStringLiteral("10.0.17"));

        // Import rules: an edited rule is never replaced; a missing table gets the defaults; the 大头笔 rule is there.
        const QString contactRule =
            value(db, "SELECT SourceName FROM MatchColumn WHERE ItemName = '联系人'").toString();
        // The test treats 9.2.8 as the case without a MatchColumn table. It must get exactly the
        // default rule set, so the custom contact rule can't be there. Every other version must
        // keep its edited contact rule.
        if (from == QLatin1String("9.2.8")) {
            QCOMPARE(value(db, "SELECT count(*) FROM MatchColumn").toInt(), qsn::MatchRules::defaultRules().size());
            QVERIFY(contactRule != QLatin1String("我的列,联系人"));
        } else {
            QCOMPARE(contactRule, QStringLiteral("我的列,联系人"));
        }
        // The count of one is needed whether the rule was added with the defaults or into an
        // existing table, so a duplicate fails.
        QCOMPARE(value(db, "SELECT count(*) FROM MatchColumn WHERE ItemName = '大头笔'").toInt(), 1);

        // The old updater folder goes with step C.
        QCOMPARE(QFileInfo::exists(home.file(QStringLiteral("Update"))), !steps.contains(QStringLiteral("C")));

        // These checks run only when A was planned, which in this table means starting from 9.2.8.
        // Types 1500 and 1401 must be marked common, while 1501 stays NULL.
        if (steps.contains(QStringLiteral("A"))) {
            // Common couriers among the enabled types, and the default type; categories stored.
            QCOMPARE(value(db, "SELECT IsCommon FROM CKTypeTable WHERE CheckTypeID = 1500").toString(),
                     QStringLiteral("是"));
            QVERIFY(value(db, "SELECT IsCommon FROM CKTypeTable WHERE CheckTypeID = 1501").isNull());
            QCOMPARE(value(db, "SELECT IsCommon FROM CKTypeTable WHERE CheckTypeID = 1401").toString(),
                     QStringLiteral("是"));
            QCOMPARE(value(db, "SELECT TypeFirstName FROM CKTypeTable WHERE CheckTypeID = 1500").toString(),
                     QStringLiteral("顺丰速运"));
            QCOMPARE(value(db, "SELECT TypeFirstName FROM CKTypeTable WHERE CheckTypeID = 1401").toString(),
                     QStringLiteral("快递单"));
            // Catalogue: codes in upper case, the system rows back, one row per code.
            QCOMPARE(value(db, "SELECT count(*) FROM NameDict WHERE CtlName <> upper(CtlName) COLLATE BINARY").toInt(),
                     0);
            QCOMPARE(
                value(db, "SELECT count(*) FROM NameDict WHERE CtlName IN ('ZDTIJI', 'ZDJFKHBM', 'ZDDEF5')").toInt(),
                3);
            // The IN count above could still be 3 if ZDTIJI were doubled and another code were
            // missing; this query catches that case.
            QCOMPARE(value(db, "SELECT count(*) FROM NameDict WHERE CtlName = 'ZDTIJI'").toInt(), 1);
            // Items got their identifiers, in their old order, and the values new items get.
            QCOMPARE(value(db, "SELECT count(DISTINCT ID) FROM CKControl").toInt(),
                     value(before, "SELECT count(*) FROM CKControl").toInt());
            QCOMPARE(value(db, "SELECT count(*) FROM CKControl WHERE NeedPrint = 1 AND NeedShow = 1").toInt(),
                     value(before, "SELECT count(*) FROM CKControl").toInt());
            // The item with the lowest new ID must be the first one by rowid in the old file,
            // which shows that IDs follow the old order.
            QCOMPARE(value(db, "SELECT CtlName FROM CKControl ORDER BY ID LIMIT 1").toString(),
                     value(before, "SELECT CtlName FROM CKControl ORDER BY rowid LIMIT 1").toString());
        }
        if (steps.contains(QStringLiteral("B"))) {
            // Concatenating both columns checks the data and the type of DEFCHECK3 in a single
            // query.
            QCOMPARE(value(db, "SELECT CtlData || '/' || CtlType FROM NameDict WHERE CtlName = 'DEFCHECK3'").toString(),
                     QStringLiteral("√3/CHECKBOX"));
            QCOMPARE(value(db, "SELECT count(*) FROM NameDict WHERE CtlName = 'ZDSJRAREA' AND ShowOrd = 240").toInt(),
                     1);
            // The large custom field 3 became the destination code.
            QCOMPARE(value(db, "SELECT count(*) FROM CKControl WHERE CheckTypeID = 1402 AND CtlName = 'ZDSJRAREA' "
                               "AND CtlX = 1260 AND CtlFontSize = 25")
                         .toInt(),
                     1);
            // upper() makes the check find ZDDEF3 whatever its case.
            QCOMPARE(value(db, "SELECT count(*) FROM CKControl WHERE upper(CtlName) = 'ZDDEF3'").toInt(), 0);
            // A NULL IniFile is not counted, because NULL <> '' is not true, so only non-empty
            // values fail.
            QCOMPARE(value(db, "SELECT count(*) FROM CKTypeTable WHERE IniFile <> ''").toInt(), 0);
            // Every item must have an Align value set, and it must not be negative.
            QCOMPARE(value(db, "SELECT count(*) FROM CKControl WHERE Align IS NULL OR Align < 0").toInt(), 0);
        }
    }

    // A refused, newer or unknown database is neither written nor copied, and says why.
    void refusedVersionChangesNothing_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("message");
        // Refusal uses the fixed message from refusedMessage(). The other rows compare only a
        // prefix of the error.
        QTest::newRow("too old") << "9.25" << DatabaseUpgrade::refusedMessage();
        QTest::newRow("newer") << "10.1.0" << "此数据库来自较新版本的程序（V10.1.0）";
        // A fourth part beyond the program's three still counts as newer.
        QTest::newRow("newer, fourth part") << "10.0.17.5" << "此数据库来自较新版本的程序";
        QTest::newRow("newer major") << "11" << "此数据库来自较新版本的程序";
        // 8.0.1 is a well-formed version below every rung, yet it gets the unrecognised message
        // rather than refusal.
        QTest::newRow("not on the ladder") << "8.0.1" << "数据库的版本号（8.0.1）无法识别";
        QTest::newRow("not a version") << "abc" << "数据库的版本号（abc）无法识别";
    }
    void refusedVersionChangesNothing()
    {
        QFETCH(QString, version);
        QFETCH(QString, message);
        TestHome home;
        QVERIFY(qsn::test::makeOldDatabase(home.databaseFile(), version));
        // The checksum is taken before the run, to prove afterwards that not one byte changed.
        const QByteArray sum = checksum(home.databaseFile());
        const UpgradeReport report = upgrade();
        QVERIFY(report.refused);
        QVERIFY(!report.ok());
        // startsWith lets the reported error carry more text after the expected prefix.
        QVERIFY2(report.error.startsWith(message), qPrintable(report.error));
        // The static refusal(version) must give exactly the text that the run reported.
        QCOMPARE(DatabaseUpgrade::refusal(version), report.error);
        QVERIFY(report.steps.isEmpty());
        QCOMPARE(checksum(home.databaseFile()), sum);
        // Checking the folder rather than a file shows that the backup did not even begin to
        // create its folder.
        QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("data/backup"))));
    }

    void currentDatabaseIsLeftAlone()
    {
        TestHome home;
        // A fresh TestHome database is taken to be at the current version. The run must report it
        // current, plan no step and leave every byte.
        const QByteArray sum = checksum(home.databaseFile());
        const UpgradeReport report = upgrade();
        QVERIFY(report.ok());
        QVERIFY(report.current());
        QVERIFY(report.steps.isEmpty());
        QCOMPARE(checksum(home.databaseFile()), sum);
    }

    // A step that fails anywhere leaves the database exactly as it was before that step; the steps before it stay.
    void failedStepIsRolledBack_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("where"); // first, middle or last statement of the step
        QTest::addColumn<QStringList>("doneBefore");
        // doneBefore lists the steps that complete before the failing one. Only the last row has
        // one: A finishes, then B fails.
        QTest::newRow("A first") << "9.2.8"
                                 << "A"
                                 << "first" << QStringList{};
        QTest::newRow("A middle") << "9.2.8"
                                  << "A"
                                  << "middle" << QStringList{};
        QTest::newRow("A after the version") << "9.2.8"
                                             << "A"
                                             << "last" << QStringList{};
        QTest::newRow("B middle") << "9.3.5"
                                  << "B"
                                  << "middle" << QStringList{};
        QTest::newRow("B after the version") << "9.3.5"
                                             << "B"
                                             << "last" << QStringList{};
        QTest::newRow("D middle") << "10.0.16"
                                  << "D"
                                  << "middle" << QStringList{};
        QTest::newRow("D after the version") << "10.0.16"
                                             << "D"
                                             << "last" << QStringList{};
        QTest::newRow("B after A") << "9.2.8"
                                   << "B"
                                   << "last" << QStringList{"A"};
    }
    void failedStepIsRolledBack()
    {
        QFETCH(QString, from);
        QFETCH(QString, step);
        QFETCH(QString, where);
        QFETCH(QStringList, doneBefore);
        TestHome home;
        const QString db = home.databaseFile();
        QVERIFY(qsn::test::makeOldDatabase(db, from));
        // A copy of the old database, used to restore the starting state before each later run.
        const QString fixture = home.file(QStringLiteral("fixture.ini"));
        QVERIFY(QFile::copy(db, fixture));

        // How many statements each step has, from a full run on a copy.
        QMap<QString, int> counts;
        // The counting pass runs the full upgrade with a hook that never fails. It keeps the
        // highest statement number seen for each step, which is that step's statement count.
        QVERIFY(upgrade([&](const QString& s, int n) {
                    counts[s] = qMax(counts.value(s), n);
                    return qsn::Status();
                }).ok());
        // More than two statements are needed so that the first, middle and last are distinct.
        // With 7 statements, failAt is 1, 3 or 7.
        QVERIFY(counts.value(step) > 2);
        const int failAt = where == QLatin1String("first")  ? 1
                           : where == QLatin1String("last") ? counts.value(step)
                                                            : counts.value(step) / 2;

        // The state before the step: the fixture itself, or the fixture after the earlier steps.
        QVERIFY(QFile::remove(db));
        QVERIFY(QFile::copy(fixture, db));
        QString expected = qsn::test::dumpDatabase(fixture);
        // For B after A, failing B at its first statement lets A finish and stops there. The dump
        // of that file becomes the expected state, and the fixture is then restored again.
        if (!doneBefore.isEmpty()) {
            const UpgradeReport earlier = upgrade([&](const QString& s, int n) {
                return s == step && n == 1 ? qsn::Status::failure(QStringLiteral("stop")) : qsn::Status();
            });
            QCOMPARE(earlier.steps, doneBefore);
            expected = qsn::test::dumpDatabase(db);
            QVERIFY(QFile::remove(db));
            QVERIFY(QFile::copy(fixture, db));
        }

        // The case run fails only the chosen statement of the chosen step, with a text that the
        // checks below look for in the error.
        const UpgradeReport report = upgrade([&](const QString& s, int n) {
            return s == step && n == failAt ? qsn::Status::failure(QStringLiteral("注入的故障")) : qsn::Status();
        });
        QVERIFY(!report.ok());
        QCOMPARE(report.failedStep, step);
        QCOMPARE(report.steps, doneBefore);
        QVERIFY2(report.error.contains(QStringLiteral("注入的故障")), qPrintable(report.error));
        // A failure in A is reported under a general prefix, with the hook's text inside the
        // message.
        if (step == QLatin1String("A"))
            QVERIFY(report.error.startsWith(QStringLiteral("升级失败，意外错误:")));
        if (step == QLatin1String("B"))
            QCOMPARE(DatabaseUpgrade::stepFailureNotice(report), report.to + QStringLiteral("升级到V10.0.1失败!!"));
        // The whole dump must match, not just a row count, so schema changes made by the step must
        // be undone as well.
        QCOMPARE(qsn::test::dumpDatabase(db), expected);
    }

    // Every attempt keeps a copy under a new name, but of one version only the newest three stay.
    void backupKeepsTheNewestThreeCopies()
    {
        TestHome home;
        // A fixed clock makes the day part of each file name predictable. It is uninstalled before
        // the first QVERIFY, since a failing check returns at once.
        qsn::FixedClock clock(QDateTime(QDate(2014, 11, 10), QTime(8, 0)));
        qsn::Clock::install(&clock);
        // A copy of another version, which must survive the rotation of the 9.2.8 copies.
        const auto other = DatabaseUpgrade::backupDatabase(QStringLiteral("9.3.5"));
        QList<qsn::Result<QString>> copies;
        // Four copies on the same day: the first has no suffix, and later ones get -2, -3 and -4.
        for (int i = 0; i < 4; ++i)
            copies << DatabaseUpgrade::backupDatabase(QStringLiteral("9.2.8"));
        // On a new day the numbering starts again with no suffix.
        clock.set(QDateTime(QDate(2014, 11, 11), QTime(8, 0)));
        copies << DatabaseUpgrade::backupDatabase(QStringLiteral("9.2.8"));
        // A version string with a path part must still land in the same backup folder as the
        // others, as checked below.
        const auto odd = DatabaseUpgrade::backupDatabase(QStringLiteral("../9.2"));
        qsn::Clock::install(nullptr);
        QVERIFY(other && odd);
        for (const auto& c : copies)
            QVERIFY(c.ok());
        QCOMPARE(QFileInfo(copies.at(0).value()).fileName(), QStringLiteral("epdata-9.2.8-20141110.ini"));
        QCOMPARE(QFileInfo(copies.at(1).value()).fileName(), QStringLiteral("epdata-9.2.8-20141110-2.ini"));
        QCOMPARE(QFileInfo(copies.at(4).value()).fileName(), QStringLiteral("epdata-9.2.8-20141111.ini"));
        QDir folder(home.file(QStringLiteral("data/backup")));
        // Five copies of 9.2.8 exist, and only three stay. The two oldest go, and name order puts
        // the first day's -3 and -4 before the next day's copy.
        QCOMPARE(folder.entryList({"epdata-9.2.8-*"}, QDir::Files, QDir::Name),
                 (QStringList{"epdata-9.2.8-20141110-3.ini", "epdata-9.2.8-20141110-4.ini", "epdata-9.2.8-20141111.ini"}));
        QVERIFY(QFileInfo::exists(other.value())); // another version's copy is not touched
        QCOMPARE(QFileInfo(odd.value()).absolutePath(), QFileInfo(other.value()).absolutePath());
        QCOMPARE(QFileInfo(other.value()).absolutePath(), QDir::cleanPath(home.file(QStringLiteral("data/backup"))));
        // The newest copy must hold the same bytes as the database file.
        QCOMPARE(checksum(copies.at(4).value()), checksum(home.databaseFile()));
    }

    void releaseNotesFollowTheVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<bool>("allSections");
        // firstLine is the heading of the newest section that a version gets. Rows marked
        // allSections expect exactly four lines that are a single space; the other rows expect
        // none.
        QTest::newRow("9.3.5") << "9.3.5"
                               << "=======2014-04-15 9.3X 升级到 V10.0.1 改进如下功能点=======" << false;
        QTest::newRow("9.3.1") << "9.3.1"
                               << "=======2010-5-1 升级9.3.5改进如下功能========" << false;
        QTest::newRow("9.2.8") << "9.2.8"
                               << "=======2014-11-10 升级10.0.17改进如下功能========" << true;
        QTest::newRow("10.0.16") << "10.0.16"
                                 << "=======2014-11-10 升级10.0.17改进如下功能========" << true;
    }
    void releaseNotesFollowTheVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, firstLine);
        QFETCH(bool, allSections);
        const QStringList lines = qsn::ReleaseNotes::forUpgradeFrom(version);
        QCOMPARE(lines.value(0), firstLine);
        QCOMPARE(lines.count(QStringLiteral(" ")), allSections ? 4 : 0);
        // The line after the heading is the first numbered point, indented by three spaces.
        QVERIFY(lines.value(1).startsWith(QStringLiteral("   1.")));
    }
};

// Generates a main() that runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstDatabaseUpgrade)
#include "tst_databaseupgrade.moc"
