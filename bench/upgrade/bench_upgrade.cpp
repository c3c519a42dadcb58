// The start-up upgrade of a database with a long history: a copy of the shipped database set back to 9.3.5 (without
// the columns steps B to D add) holding ROWS waybills, upgraded to today's version: the copy taken first, and the
// upgrade itself (most of it the history's search index built over every row).
//   build/bench/upgrade/bench_upgrade [ROWS]     (default 100,000)

#include "core/common/AppRoot.h"
#include "core/storage/Database.h"
#include "core/upgrade/DatabaseUpgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace qsn;

namespace {

// Turns the database copy into an old one. It drops three tables and three columns and sets the
// stored version to 9.3.5, then inserts the requested rows in one transaction. Each step runs only
// if all earlier ones succeeded, so the first failure stops the rest and its error is printed.
bool prepare(const QString& file, int rows)
{
    const QString conn = QStringLiteral("bench-prepare");
    bool ok = true;
    {
        // The connection uses its own name, so it does not collide with the connection opened
        // later for the upgrade.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        const QStringList setup = {
            "DROP TABLE PrinterOffset",
            "DROP TABLE BatchPrintJournal",
            "DROP TABLE BatchPrintRun",
            "ALTER TABLE dataKDDTable DROP COLUMN 大头笔",
            "ALTER TABLE ReceiverList DROP COLUMN 大头笔",
            "ALTER TABLE ckPersonalInfoTable DROP COLUMN 客户编码",
            "UPDATE configtable SET cvalue = '9.3.5' WHERE cname = 'version'",
        };
        for (const QString& sql : setup)
            ok = ok && q.exec(sql);
        ok = ok && db.transaction();
        ok = ok &&
             q.prepare(QStringLiteral("INSERT INTO dataKDDTable (收件联系人, 收件地址, 收件电话, 快递单号, 物品内容, "
                                      "寄件日期, 总费用) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        // The loop stops at the first failed insert.
        for (int i = 0; ok && i < rows; ++i) {
            q.addBindValue(QStringLiteral("收件人%1").arg(i % 997));
            q.addBindValue(QStringLiteral("浙江省杭州市西湖区文三路%1号").arg(i % 500));
            // The last four digits are zero-padded, so i = 7 gives 13800000007; the phones repeat
            // every 10000 rows.
            q.addBindValue(QStringLiteral("1380000%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("SF%1").arg(1000000 + i));
            q.addBindValue(QStringLiteral("服装"));
            // Month cycles 1 to 12 and day 1 to 28, so every date is valid. For example, i = 29
            // gives 2014-06-02 10:00:00.
            q.addBindValue(QStringLiteral("2014-%1-%2 10:00:00")
                               .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                               .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            q.addBindValue(QString::number(10 + i % 20));
            ok = q.exec();
        }
        ok = ok && db.commit();
        if (!ok)
            std::fprintf(stderr, "prepare: %s\n", qPrintable(q.lastError().text()));
        db.close();
    }
    // removeDatabase comes after the block ends, so the QSqlDatabase and QSqlQuery handles are
    // already destroyed.
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A count toInt cannot read gives 0, so no history rows are inserted.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir home;
    const QString file = home.path() + QStringLiteral("/data/epdata.ini");
    // The data folder must exist before the seed database is copied into it.
    QDir().mkpath(home.path() + QStringLiteral("/data"));
    QDir().mkpath(home.path() + QStringLiteral("/config"));
    if (!QFile::copy(QStringLiteral(QSN_SEED_DB), file) || !prepare(file, rows)) {
        std::fprintf(stderr, "cannot prepare the database\n");
        return 1;
    }
    // AppRoot is set only after prepare, just before the backup.
    AppRoot::setPath(home.path());
    std::printf("history rows: %d, file: %.1f MB\n", rows, QFileInfo(file).size() / 1048576.0);

    QElapsedTimer t;
    t.start();
    // The backup's time is printed before its result is checked, so a failed backup still shows
    // how long it took.
    auto backup = DatabaseUpgrade::backupDatabase(QStringLiteral("9.3.5"));
    std::printf("copy before the upgrade: %lld ms\n", t.elapsed());
    if (!backup)
        return 1;

    const QString conn = QStringLiteral("bench-upgrade");
    if (!Database::open(file, conn))
        return 1;
    UpgradeReport report;
    // How long the window would go without painting: the longest gap between two chances to paint.
    QElapsedTimer gap;
    qint64 longestGap = 0;
    int chances = 0;
    // Each progress callback records the time since the previous callback and keeps the largest
    // such gap.
    const auto chance = [&] {
        longestGap = std::max(longestGap, gap.restart());
        ++chances;
    };
    {
        DatabaseUpgrade up(conn);
        // The first progress member is left empty; the other three each count as a chance to
        // paint.
        up.setProgress({{}, [&](int, const QString&) { chance(); }, [&](const QString&) { chance(); }, chance});
        t.restart();
        // The gap timer starts just before run, so the first gap is measured from the start of the
        // upgrade.
        gap.start();
        report = up.run();
        // The time from the last callback to the end of run is counted as a gap too.
        longestGap = std::max(longestGap, gap.elapsed());
    }
    const qint64 ms = t.elapsed();
    Database::close(conn);
    // A failed upgrade appends its error to the line and makes the exit status 1.
    std::printf("upgrade %s -> %s (%s): %lld ms%s\n", qPrintable(report.from), qPrintable(report.to),
                qPrintable(report.steps.join(QLatin1Char(','))), ms,
                report.ok() ? "" : qPrintable(QStringLiteral(" FAILED: ") + report.error));
    std::printf("chances to paint: %d, longest gap: %lld ms\n", chances, longestGap);
    return report.ok() ? 0 : 1;
}
