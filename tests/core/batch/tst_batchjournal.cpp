/*
 * Checks that the batch print journal keeps per-row states for each run in a fresh database per
 * test. It also checks that a database whose journal tables were dropped gets them back when it is
 * opened again. init gives each test its own home and main connection, and cleanup closes that
 * connection before dropping the home. The second test installs a fixed clock so a run's start
 * time can be compared exactly, and removes it at the end.
 */
#include "core/batch/BatchJournal.h"
#include "core/common/Clock.h"
#include "core/storage/Database.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using namespace qsn::test;

class TstBatchJournal : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
    }
    void cleanup()
    {
        // The connection is closed before the home is reset, the reverse of the order init set
        // them up in.
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void aDatabaseWithoutTheJournalGetsItWhenOpened()
    {
        // With both journal tables gone, starting a run has to fail; opening the main database
        // again must create them anew.
        for (const char* sql : {"DROP TABLE BatchPrintJournal", "DROP TABLE BatchPrintRun"})
            QVERIFY(runSql(Database::connection(), QString::fromLatin1(sql)).ok());
        QVERIFY(!BatchJournal().startRun({1}, "x").ok());
        QVERIFY(Database::openMain().ok());
        // The ids are given out of order, so notPrinted has to return them in run order (7, 3) and
        // not sorted.
        const auto run = BatchJournal().startRun({7, 3}, QStringLiteral("第一批"));
        QVERIFY2(run.ok(), qPrintable(run.error()));
        QCOMPARE(BatchJournal().notPrinted(run.value()).value(), (QList<int>{7, 3}));
    }

    void aPaperJamMarksTheRestNotPrintedInRunOrder()
    {
        // The fixed clock is what lets startedAt be compared below; it is uninstalled at the end
        // of the test.
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 30)));
        Clock::install(&clock);
        const BatchJournal journal;
        const QList<int> rows = {12, 5, 9, 30, 2};
        const int run = journal.startRun(rows, QStringLiteral("双十二")).value();
        QVERIFY(journal.mark(run, {12, 5, 9, 30}, RowState::Printed).ok());
        QVERIFY(journal.mark(run, {2}, RowState::Skipped, QStringLiteral("找不到记录")).ok());
        QVERIFY(journal.notPrinted(run).value().isEmpty());

        // The paper jammed at the third row: it and the rows after it print again, the gone row stays gone.
        QVERIFY(journal.markNotPrintedFrom(run, 9).ok());
        // From row 9 on, the printed rows 9 and 30 become not printed again. Rows 12 and 5 stay
        // Printed and row 2 stays Skipped, which is why the run counts 2 printed.
        QCOMPARE(journal.notPrinted(run).value(), (QList<int>{9, 30}));
        // A row id that is not part of the run is refused.
        QVERIFY(!journal.markNotPrintedFrom(run, 77).ok());

        const QList<BatchRun> runs = journal.runs().value();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().title, QStringLiteral("双十二"));
        QCOMPARE(runs.first().rows, 5);
        QCOMPARE(runs.first().printed, 2);
        QCOMPARE(runs.first().startedAt, clock.now());
        const QList<JournalEntry> entries = journal.entries(run).value();
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries.at(4).rowId, 2);
        QCOMPARE(entries.at(4).state, RowState::Skipped);
        QCOMPARE(entries.at(4).message, QStringLiteral("找不到记录"));

        // A newer run is the last one; the older keeps its states.
        const int second = journal.startRun({1}, QStringLiteral("补打")).value();
        // lastRunId follows the newest run, while the first run's entries stay as they were.
        QCOMPARE(journal.lastRunId().value(), second);
        QCOMPARE(journal.notPrinted(run).value(), (QList<int>{9, 30}));
        Clock::install(nullptr);
    }
};

QTEST_GUILESS_MAIN(TstBatchJournal)
#include "tst_batchjournal.moc"
