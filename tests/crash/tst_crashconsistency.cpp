// The program killed (kill -9) at a random moment of its longer writes: an import, a batch print, a database
// upgrade, a compaction and a template import. After every kill the database passes PRAGMA integrity_check, holds
// all or nothing of the interrupted work, and the same work run again completes.
#include "core/storage/Database.h"
#include "core/storage/DatabaseMaintenance.h"
#include "support/OldDatabase.h"
#include "support/TestHome.h"

#include <QDir>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace qsn;
using qsn::test::TestHome;

namespace {

// Connection name for the checker's own reads and writes. Each helper closes it when done, so the
// name can be reused.
const QString kCheck = QStringLiteral("crash-check");

// The number of rounds per test comes from QSN_CRASH_ROUNDS. If it is unset, zero or negative, 10
// rounds are run.
int rounds()
{
    const int n = qEnvironmentVariableIntValue("QSN_CRASH_ROUNDS");
    return n > 0 ? n : 10;
}

// Seeded once per process, from QSN_CRASH_SEED when it is set and otherwise from the system
// generator. The seed is logged, so setting the variable repeats a failing run's kill moments.
QRandomGenerator& rng()
{
    static QRandomGenerator g = [] {
        const quint32 seed = qEnvironmentVariableIsSet("QSN_CRASH_SEED") ? quint32(qEnvironmentVariableIntValue("QSN_CRASH_SEED"))
                                                                          : QRandomGenerator::system()->generate();
        qInfo("kill moments from seed %u (QSN_CRASH_SEED)", seed);
        return QRandomGenerator(seed);
    }();
    return g;
}

// code stays -1 when the process never started, was killed, or, in runToEnd, timed out or crashed.
// err holds standard error only for a run that ended by itself.
struct Outcome
{
    bool killed = false;
    int code = -1;
    QString err;
};

// Starts a program and kills it with SIGKILL after delayMs unless it ended before.
int g_killed = 0;

// Returns the default Outcome if the program doesn't start within 10 s. Otherwise it waits up to
// delayMs; a program still running then is killed, waited for, and counted in g_killed.
Outcome runAndKill(const QString& program, const QStringList& args, int delayMs)
{
    QProcess p;
    p.start(program, args);
    Outcome o;
    if (!p.waitForStarted(10000))
        return o;
    if (!p.waitForFinished(delayMs)) {
        p.kill(); // SIGKILL
        // Waiting after the kill collects the ended process before the QProcess is destroyed.
        p.waitForFinished(10000);
        o.killed = true;
        ++g_killed;
        return o;
    }
    o.code = p.exitCode();
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

// Allows up to five minutes. A run that doesn't start or doesn't finish in time is killed and
// returned with code -1. A crash also gives -1, since its exit code means nothing.
Outcome runToEnd(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    Outcome o;
    if (!p.waitForStarted(10000) || !p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

// Runs a statement on the file through a connection of its own and returns the first column of every row.
QStringList query(const QString& file, const QString& sql)
{
    // Errors come back as a single line in the list. integrity() then differs from ok, and
    // number() gives -1.
    QStringList out;
    {
        auto db = Database::open(file, kCheck);
        if (!db)
            return {QStringLiteral("open failed: ") + db.error()};
        QSqlQuery q(db.value());
        if (!q.exec(sql))
            return {QStringLiteral("failed: ") + q.lastError().text()};
        while (q.next())
            out << q.value(0).toString();
    }
    Database::close(kCheck);
    return out;
}

// Returns the first column of the first row as an int. An empty result, an error line or anything
// that isn't a number gives -1, which no count check expects.
int number(const QString& file, const QString& sql)
{
    const QStringList r = query(file, sql);
    bool ok = false;
    const int n = r.value(0).toInt(&ok);
    return ok ? n : -1;
}

// Runs the statements in order and logs the first failure; the ok guard then skips every later
// statement. If the open fails, nothing runs and the result is false.
bool exec(const QString& file, const QStringList& statements)
{
    bool ok = true;
    {
        auto db = Database::open(file, kCheck);
        ok = db.ok();
        for (const QString& sql : statements) {
            // valueOr gives an empty handle when the open failed. The ok guard keeps any query
            // from running on it.
            QSqlQuery q(db.valueOr(QSqlDatabase()));
            if (ok && !q.exec(sql)) {
                qWarning() << sql << q.lastError().text();
                ok = false;
            }
        }
    }
    Database::close(kCheck);
    return ok;
}

QString integrity(const QString& file)
{
    return query(file, QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char('\n'));
}

// A moment to kill at: anywhere in the run's usual length, and now and then at its very start.
int killMoment(qint64 usualMs)
{
    // The moment is uniform over 0 to 110% of the usual run. For a usual run of 200 ms it falls
    // from 0 to 220 ms, so about one round in eleven comes after a normal run would already have
    // ended.
    return int(rng().bounded(qint64(usualMs * 11 / 10) + 1));
}

qint64 timed(const std::function<void()>& run)
{
    QElapsedTimer t;
    t.start();
    run();
    // The 20 ms floor keeps a very fast run from putting every kill moment at or near zero.
    return std::max<qint64>(t.elapsed(), 20);
}

// Returns true only if the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TstCrashConsistency : public QObject
{
    Q_OBJECT
    const QString cli = QStringLiteral(QSN_CLI);

private Q_SLOTS:
    // Resetting the count before each test lets cleanup() report that test's own kills.
    void init() { g_killed = 0; }
    void cleanup() { qInfo("%d of %d rounds killed before the end", g_killed, rounds()); }

    // An import is one transaction: after a kill the list holds none of the file's rows or all of them.
    void importIsAllOrNothing()
    {
        TestHome home;
        QByteArray csv = "收件人,电话,地址\n";
        // Each of the 3000 rows has a distinct name, phone and address, so the import lasts long
        // enough for kills to land inside it.
        for (int i = 0; i < 3000; ++i)
            csv += "客户" + QByteArray::number(i) + "," + QByteArray::number(13800000000LL + i) + ",浙江省杭州市西湖区文三路" +
                   QByteArray::number(i) + "号\n";
        const QString file = home.file("Temp/orders.csv");
        QVERIFY(writeFile(file, csv));
        const QStringList args{"import", "--home", home.path(), "--file", file};
        // The untimed part of this first run also leaves 3000 rows. Each round clears them before
        // its kill.
        const qint64 usual = timed([&] { QCOMPARE(runToEnd(cli, args).code, 0); });
        for (int round = 0; round < rounds(); ++round) {
            QVERIFY(exec(home.databaseFile(), {"DELETE FROM ReceiverList"}));
            const Outcome o = runAndKill(cli, args, killMoment(usual));
            QCOMPARE(integrity(home.databaseFile()), QStringLiteral("ok"));
            const int rows = number(home.databaseFile(), "SELECT count(*) FROM ReceiverList");
            QVERIFY2(rows == 0 || rows == 3000, qPrintable(QString::number(rows)));
            // A run that ended by itself must have imported everything.
            if (!o.killed)
                QCOMPARE(rows, 3000);
            const Outcome again = runToEnd(cli, args);
            QVERIFY2(again.code == 0, qPrintable(again.err));
            // Running the import again adds exactly one file's worth, whatever the kill left: 0
            // rows become 3000, and 3000 become 6000.
            QCOMPARE(number(home.databaseFile(), "SELECT count(*) FROM ReceiverList"), rows + 3000);
        }
    }

    // A batch run killed halfway leaves a sound database, and the next run prints the whole batch.
    void batchPrintCanRunAgain()
    {
        TestHome home;
        QStringList fill;
        for (int i = 0; i < 60; ++i)
            fill << QStringLiteral("INSERT INTO ReceiverList (全称, 联系人, 电话, 地址) VALUES ('店%1', '客户%1', '1380000%1', "
                                   "'浙江省杭州市西湖区文三路%1号')")
                        .arg(i);
        QVERIFY(exec(home.databaseFile(), fill));
        QVERIFY(writeFile(home.file("sender.json"),
                          QJsonDocument(QJsonObject{{"zdHKR", QStringLiteral("杭州青隼电子商务")}}).toJson()));
        const QString pdf = home.file("batch.pdf");
        const QStringList args{"batch",  "--home", home.path(), "--type", QStringLiteral("通用标准快递单"),
                               "--sender", home.file("sender.json"), "--pdf", pdf};
        const qint64 usual = timed([&] {
            const Outcome o = runToEnd(cli, args);
            QVERIFY2(o.code == 0, qPrintable(o.err));
        });
        for (int round = 0; round < rounds(); ++round) {
            // The PDF is removed first, so the check below reads only what the rerun wrote.
            QFile::remove(pdf);
            runAndKill(cli, args, killMoment(usual));
            QCOMPARE(integrity(home.databaseFile()), QStringLiteral("ok"));
            // Printing must leave the 60 receiver rows as they were.
            QCOMPARE(number(home.databaseFile(), "SELECT count(*) FROM ReceiverList"), 60);
            const Outcome again = runToEnd(cli, args);
            QVERIFY2(again.code == 0, qPrintable(again.err));
            QFile out(pdf);
            QVERIFY(out.open(QIODevice::ReadOnly));
            // A complete PDF ends with %%EOF, so truncated output fails here.
            QVERIFY(out.readAll().trimmed().endsWith("%%EOF"));
        }
    }

    // An upgrade killed at any step leaves a sound file; the upgrade run again ends where an uninterrupted one does.
    void upgradeRunsAgainToTheSameFile()
    {
        TestHome reference;
        QVERIFY(qsn::test::makeOldDatabase(reference.databaseFile(), QStringLiteral("9.3.5")));
        const QStringList referenceUser = qsn::test::userRows(reference.databaseFile(), reference.databaseFile());
        qint64 usual = 0;
        // The reference home is upgraded once without a kill. Its dump is the file that every
        // interrupted round must end up with.
        usual = timed([&] { QCOMPARE(runToEnd(cli, {"upgrade", "--home", reference.path()}).code, 0); });
        const QString expected = qsn::test::dumpDatabase(reference.databaseFile());
        for (int round = 0; round < rounds(); ++round) {
            // Each round needs a fresh 9.3.5 database, because the previous round's file is
            // already upgraded.
            TestHome home;
            QVERIFY(qsn::test::makeOldDatabase(home.databaseFile(), QStringLiteral("9.3.5")));
            runAndKill(cli, {"upgrade", "--home", home.path()}, killMoment(usual));
            QCOMPARE(integrity(home.databaseFile()), QStringLiteral("ok"));
            const Outcome again = runToEnd(cli, {"upgrade", "--home", home.path()});
            QVERIFY2(again.code == 0, qPrintable(again.err));
            QCOMPARE(qsn::test::dumpDatabase(home.databaseFile()), expected);
            QCOMPARE(qsn::test::userRows(home.databaseFile(), reference.databaseFile()).size(), referenceUser.size());
        }
    }

    // Compaction writes a new file beside the old one and renames it: a kill leaves the old file or the new one,
    // both whole, and the next compaction works.
    void compactionKeepsEveryRow()
    {
        TestHome home;
        // Deleting every third row after the insert leaves free space in the file for compaction
        // to work on.
        QVERIFY(exec(home.databaseFile(),
                     {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                      "INSERT INTO ckPersonalInfoTable (全称, 联系人, 电话, 地址) SELECT '公司' || i, '联系人' || i, "
                      "'138' || i, '浙江省杭州市西湖区文三路' || i || '号' FROM n",
                      "DELETE FROM ckPersonalInfoTable WHERE ID % 3 = 0"}));
        const int rows = number(home.databaseFile(), "SELECT count(*) FROM ckPersonalInfoTable");
        QVERIFY(rows > 10000);
        // The child is this test binary itself, started with --compact-child; see main().
        const QString self = QCoreApplication::applicationFilePath();
        const QStringList args{"--compact-child", home.databaseFile()};
        const qint64 usual = timed([&] { QCOMPARE(runToEnd(self, args).code, 0); });
        for (int round = 0; round < rounds(); ++round) {
            runAndKill(self, args, killMoment(usual));
            QCOMPARE(integrity(home.databaseFile()), QStringLiteral("ok"));
            QCOMPARE(number(home.databaseFile(), "SELECT count(*) FROM ckPersonalInfoTable"), rows);
            // Compaction must also succeed on whatever file the kill left, without losing any row.
            QCOMPARE(runToEnd(self, args).code, 0);
            QCOMPARE(number(home.databaseFile(), "SELECT count(*) FROM ckPersonalInfoTable"), rows);
        }
    }

    // A template import killed at any moment leaves every type whole: its items, its picture, no stray items.
    void templateImportLeavesWholeTypes()
    {
        TestHome home;
        // A plain white JPEG is saved under each of the two image names.
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (const char* name : {"kdd_standard.jpg", "kdd_cod.jpg"})
            QVERIFY(picture.save(home.file("Image/") + QString::fromUtf8(name), "JPEG"));
        const QString package = home.file("Temp/two.qsn");
        const Outcome exported = runToEnd(cli, {"template", "export", "--home", home.path(), "--type",
                                                QStringLiteral("快递单（通用标准快递单）"), "--type",
                                                QStringLiteral("快递单（通用代收货款快递单）"), "--out", package});
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        const QStringList args{"template", "import", "--home", home.path(), "--file", package, "--replace"};
        // Counts the items of the type with the given name; %1 is filled in with the type name for
        // each check.
        const QString itemsOf = QStringLiteral("SELECT count(*) FROM CKControl WHERE CheckTypeID = (SELECT CheckTypeID FROM "
                                               "CKTypeTable WHERE TypeName = '%1')");
        // The item count before any import is what each round must find again after its kill.
        const int standardItems = number(home.databaseFile(), itemsOf.arg(QStringLiteral("快递单（通用标准快递单）")));
        const qint64 usual = timed([&] { QCOMPARE(runToEnd(cli, args).code, 0); });
        for (int round = 0; round < rounds(); ++round) {
            runAndKill(cli, args, killMoment(usual));
            const QString db = home.databaseFile();
            QCOMPARE(integrity(db), QStringLiteral("ok"));
            QCOMPARE(number(db, "SELECT count(*) FROM CKTypeTable WHERE TypeName = '快递单（通用标准快递单）'"), 1);
            QCOMPARE(number(db, itemsOf.arg(QStringLiteral("快递单（通用标准快递单）"))), standardItems);
            // Items whose type row is missing would be strays from a half-replaced type.
            QCOMPARE(number(db, "SELECT count(*) FROM CKControl WHERE CheckTypeID NOT IN (SELECT CheckTypeID FROM "
                                "CKTypeTable)"),
                     0);
            const QStringList files = QDir(home.file("Image")).entryList(QDir::Files);
            // Every non-empty picture name, with padding trimmed, must match a file in Image,
            // compared without regard to case.
            for (const QString& image : query(db, "SELECT trim(ImgFile) FROM CKTypeTable WHERE trim(ImgFile) <> ''")) {
                const bool found = std::any_of(files.cbegin(), files.cend(), [&](const QString& f) {
                    return f.compare(image, Qt::CaseInsensitive) == 0;
                });
                QVERIFY2(found, qPrintable(image));
            }
            const Outcome again = runToEnd(cli, args);
            QVERIFY2(again.code == 0, qPrintable(again.err));
        }
    }
};

int main(int argc, char** argv)
{
    // The compaction is run in a child process of this program, so that it can be killed.
    if (argc == 3 && std::strcmp(argv[1], "--compact-child") == 0) {
        QCoreApplication app(argc, argv);
        // The child's exit code is 0 only when compaction reports success.
        return DatabaseMaintenance::compactDatabase(QString::fromLocal8Bit(argv[2])).ok() ? 0 : 1;
    }
    // The tests themselves run under a QGuiApplication, while the compaction child above needs
    // only a core application.
    QGuiApplication app(argc, argv);
    TstCrashConsistency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashconsistency.moc"
