/*
 * Drives BatchPrinter over ReceiverList rows inserted into each test's fresh database. Each test
 * checks the calls a recording surface received, the BatchOutcome, and the per-row states the
 * BatchJournal keeps. Every test prepares a PrintEngine on a surface, builds options from the
 * prepared engine's bill, and runs the printer with row ids, the form's sender fields and
 * optionally a progress callback. The callback returns false to cancel. FailingSurface makes the
 * printer fail at begin or at a chosen page break, so the tests can check that a failed document
 * is aborted and that nothing counts as printed.
 */
#include "core/batch/BatchJournal.h"
#include "core/batch/BatchPrinter.h"
#include "core/common/Clock.h"
#include "core/records/HistoryQuery.h"
#include "core/storage/Database.h"
#include "support/RecordingSurface.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// The bill type every test prepares the engine with.
const int kType = 1401;

// A recording printer whose page break fails from the given page on.
class FailingSurface final : public PrintSurface
{
public:
    // failAtBreak counts newPage calls from 1. With 2, the first break reaches the recorder and
    // the second fails, before the third page. failBegin makes begin fail before any page.
    explicit FailingSurface(int failAtBreak, bool failBegin = false) : m_failAt(failAtBreak), m_failBegin(failBegin) {}
    bool begin(const QString& t, int w, int h, bool l, int c) override
    {
        // A failed begin never reaches the recorder, so rec.calls stays empty and errorText
        // carries the message.
        if (m_failBegin) {
            m_error = QStringLiteral("打印机脱机");
            return false;
        }
        return rec.begin(t, w, h, l, c);
    }
    bool newPage() override
    {
        // The break is counted before the check, so the failing call itself is not recorded in
        // rec.calls.
        if (++m_breaks >= m_failAt) {
            m_error = QStringLiteral("打印机缺纸");
            return false;
        }
        return rec.newPage();
    }
    bool end() override { return rec.end(); }
    void abort() override { rec.abort(); }
    bool isPrinting() const override { return rec.isPrinting(); }
    const DeviceMetrics& metrics() const override { return rec.metrics(); }
    void drawTexts(const QList<PositionedText>& texts) override { rec.drawTexts(texts); }
    QString errorText() const override { return m_error; }

    // Public so tests can read which calls reached the printer; calls that failed here are missing
    // from it.
    RecordingSurface rec;

private:
    int m_failAt;
    bool m_failBegin;
    int m_breaks = 0;
    QString m_error;
};

// Adds receiver rows named 收件人1 … and returns their ids.
QList<int> addRows(int count)
{
    // Ids are collected in insertion order, so the i-th id belongs to 收件人i with number SF(1000+i).
    QList<int> ids;
    for (int i = 1; i <= count; ++i) {
        auto q = runSql(Database::connection(),
                        QStringLiteral("INSERT INTO ReceiverList (全称, 联系人, 电话, 省, 市, 镇区, 地址, 快递单号) "
                                       "VALUES (:n, :c, :p, '广东省', '深圳市', '南山区', :a, :no)"),
                        {{":n", QStringLiteral("收件人%1").arg(i)},
                         {":c", QStringLiteral("联系人%1").arg(i)},
                         {":p", QStringLiteral("0755-%1").arg(1000 + i)},
                         {":a", QStringLiteral("科技园%1号").arg(i)},
                         {":no", QStringLiteral("SF%1").arg(1000 + i)}});
        // Any failed insert gives an empty list, which makes the callers' later comparisons fail
        // instead of running on partial data.
        if (!q)
            return {};
        // lastInsertId is the id the database assigned to the row just inserted.
        ids << q.value().lastInsertId().toInt();
    }
    return ids;
}

// The sender as the form holds it.
FieldSource formFields()
{
    // Names are matched without regard to case. For any other field the form supplies nothing, so
    // the row's value or the bill's own is used.
    return [](const QString& name) -> std::optional<QString> {
        if (name.compare(QLatin1String("zdHKR"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("杭州青隼电子商务");
        if (name.compare(QLatin1String("zdBz"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("表单备注");
        return std::nullopt;
    };
}

PrintEngine::Setup setup()
{
    // Only the type id and its label are set; the rest of Setup keeps its defaults.
    PrintEngine::Setup s;
    s.typeId = kType;
    s.typeLabel = QStringLiteral("通用标准快递单");
    return s;
}

// Called after prepare in every test, since the shape comes from the engine's bill.
BatchOptions optionsFor(const PrintEngine& engine)
{
    BatchOptions o;
    o.shape = WaybillShape::ofBill(engine.bill());
    o.selectorText = QStringLiteral("通用标准快递单");
    return o;
}

// Entries come back in run order, so the list lines up with the ids given to run.
QList<RowState> statesOf(const BatchJournal& journal, int runId)
{
    QList<RowState> states;
    for (const JournalEntry& e : journal.entries(runId).value())
        states << e.state;
    return states;
}

} // namespace

class TstBatchPrinter : public QObject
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
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void printsEachRowOnItsOwnPageOfOneDocument()
    {
        ScriptedPrompter prompter;
        const QList<int> ids = addRows(5);
        RecordingSurface surface;
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setup()));
        const BatchJournal journal;
        BatchPrinter printer(engine, &journal);
        BatchOptions options = optionsFor(engine);
        // With 备注 removed from the shown columns, the row's remark is not used and the form's
        // remark fills zdBz instead.
        options.shownColumns.remove(QStringLiteral("备注"));
        QList<int> progress;
        // The callback records each done count and keeps going as long as the total is 5.
        const BatchOutcome out = printer.run(ids, formFields(), options, [&](int done, int total) {
            progress << done;
            return total == 5;
        });
        QVERIFY2(out.ok(), qPrintable(out.error));
        QCOMPARE(out.pages, 5);
        QCOMPARE(out.printedIds, ids);
        QVERIFY(!out.cancelled);
        // All five rows go into one document: one begin, a newPage between consecutive pages, and
        // one end.
        QCOMPARE(surface.calls, (QStringList{"begin", "newPage", "newPage", "newPage", "newPage", "end"}));
        QCOMPARE(progress, (QList<int>{1, 2, 3, 4, 5}));
        for (int page = 0; page < 5; ++page) {
            QCOMPARE(surface.textOf("zdSKR", page), QStringLiteral("收件人%1").arg(page + 1));
            QCOMPARE(surface.textOf("zdPJBH", page), QStringLiteral("SF%1").arg(1001 + page));
            QCOMPARE(surface.textOf("zdHKR", page), QStringLiteral("杭州青隼电子商务"));
            // The hidden 备注 column leaves the form's remark on every page.
            QCOMPARE(surface.textOf("zdBz", page), QStringLiteral("表单备注"));
        }
        // A finished run leaves the engine unprepared.
        QVERIFY(!engine.ready());
        QCOMPARE(statesOf(journal, out.runId), QList<RowState>(5, RowState::Printed));
        QVERIFY(journal.notPrinted(out.runId).value().isEmpty());
        // A run with nothing wrong shows no message to the user.
        QVERIFY(prompter.messages.isEmpty());
    }

    void aVanishedRowIsSkippedAndReported()
    {
        ScriptedPrompter prompter;
        const QList<int> ids = addRows(3);
        // The middle row is deleted after its id was taken, so the printer meets an id with no row
        // behind it.
        QVERIFY(runSql(Database::connection(), "DELETE FROM ReceiverList WHERE ID = :id", {{":id", ids.at(1)}}).ok());
        RecordingSurface surface;
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setup()));
        const BatchJournal journal;
        const BatchOutcome out = BatchPrinter(engine, &journal).run(ids, formFields(), optionsFor(engine));
        QVERIFY(out.ok());
        QCOMPARE(out.pages, 2);
        QCOMPARE(out.missingIds, QList<int>{ids.at(1)});
        QCOMPARE(out.printedIds, (QList<int>{ids.at(0), ids.at(2)}));
        // Two pages need only one break between them.
        QCOMPARE(surface.calls, (QStringList{"begin", "newPage", "end"}));
        // No page without a receiver.
        QCOMPARE(surface.textOf("zdSKR", 0), QStringLiteral("收件人1"));
        QCOMPARE(surface.textOf("zdSKR", 1), QStringLiteral("收件人3"));
        const QList<JournalEntry> entries = journal.entries(out.runId).value();
        QCOMPARE(entries.at(1).state, RowState::Skipped);
        // The journal records the vanished row as Skipped with the reason in its message.
        QVERIFY(entries.at(1).message.contains(QStringLiteral("找不到记录")));

        // Only gone rows: nothing printed, no empty document.
        RecordingSurface empty;
        PrintEngine again(empty);
        QVERIFY(again.prepare(setup()));
        // Only the deleted id is passed, so there is nothing to lay out.
        const BatchOutcome none = BatchPrinter(again, &journal).run({ids.at(1)}, formFields(), optionsFor(again));
        QVERIFY(none.ok());
        QCOMPARE(none.pages, 0);
        // Without a single page, no document is ended.
        QVERIFY(!empty.calls.contains("end"));
    }

    void aCancelEndsTheDocumentAndTheRunGoesOnLater()
    {
        ScriptedPrompter prompter;
        const QList<int> ids = addRows(5);
        const BatchJournal journal;
        int runId = 0;
        {
            RecordingSurface surface;
            PrintEngine engine(surface);
            QVERIFY(engine.prepare(setup()));
            const BatchOutcome out =
                BatchPrinter(engine, &journal).run(ids, formFields(), optionsFor(engine), [](int done, int) {
                    // done is 1 after the first row, so the callback goes on. At done 2 it returns
                    // false, so the run stops after two pages.
                    return done < 2;
                });
            QVERIFY(out.ok());
            QVERIFY(out.cancelled);
            QCOMPARE(out.pages, 2);
            // A cancel still ends the document, so the two finished pages print.
            QCOMPARE(surface.calls, (QStringList{"begin", "newPage", "end"}));
            runId = out.runId;
            QCOMPARE(statesOf(journal, runId), (QList<RowState>{RowState::Printed, RowState::Printed, RowState::Pending,
                                                                RowState::Pending, RowState::Pending}));
        }
        QCOMPARE(journal.lastRunId().value(), runId);
        const QList<int> rest = journal.notPrinted(runId).value();
        // The three rows after the cancel remain, in the order they were given.
        QCOMPARE(rest, ids.mid(2));

        RecordingSurface surface;
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setup()));
        BatchOptions options = optionsFor(engine);
        // continueRunId makes the printer mark the remaining rows in the earlier run; the test
        // expects the same runId back and all five rows Printed.
        options.continueRunId = runId;
        const BatchOutcome out = BatchPrinter(engine, &journal).run(rest, formFields(), options);
        QVERIFY(out.ok());
        QCOMPARE(out.pages, 3);
        QCOMPARE(surface.textOf("zdSKR", 0), QStringLiteral("收件人3"));
        QCOMPARE(out.runId, runId);
        QCOMPARE(statesOf(journal, runId), QList<RowState>(5, RowState::Printed));
    }

    void aPrinterErrorAbortsTheWholeDocument()
    {
        ScriptedPrompter prompter;
        const QList<int> ids = addRows(4);
        // The second page break fails, so pages 1 and 2 are laid out before the error.
        FailingSurface surface(2);
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setup()));
        const BatchJournal journal;
        const BatchOutcome out = BatchPrinter(engine, &journal).run(ids, formFields(), optionsFor(engine));
        QVERIFY(!out.ok());
        QVERIFY(out.error.contains(QStringLiteral("打印机缺纸")));
        // Nothing counts as printed, because the aborted document never reaches the printer.
        QCOMPARE(out.pages, 0);
        QVERIFY(out.printedIds.isEmpty());
        // The failing break is not recorded; abort follows the only break that succeeded.
        QCOMPARE(surface.rec.calls, (QStringList{"begin", "newPage", "abort"}));
        QCOMPARE(statesOf(journal, out.runId),
                 (QList<RowState>{RowState::Failed, RowState::Failed, RowState::Pending, RowState::Pending}));
        QCOMPARE(journal.notPrinted(out.runId).value(), ids);
    }

    // A run whose printer fails before the first page leaves nothing to continue and marks nothing printed.
    void aPrinterThatFailsAtOnceLeavesNoRun()
    {
        ScriptedPrompter prompter;
        const QList<int> ids = addRows(3);
        // begin fails at once, so the failAtBreak value is never used.
        FailingSurface surface(1, true);
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setup()));
        const BatchJournal journal;
        const BatchOutcome out = BatchPrinter(engine, &journal).run(ids, formFields(), optionsFor(engine));
        QVERIFY(!out.ok());
        QCOMPARE(out.pages, 0);
        // lastRunId gives 0 when no run is stored.
        QCOMPARE(journal.lastRunId().value(), 0);
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM BatchPrintJournal").value().toInt(), 0);
        // No row of the list gets a print time either.
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM ReceiverList WHERE 打印时间 IS NOT NULL").value().toInt(), 0);
    }

    void savesPrintedRowsToTheHistoryWhenAsked_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("not saved") << false;
    }
    void savesPrintedRowsToTheHistoryWhenAsked()
    {
        QFETCH(bool, save);
        ScriptedPrompter prompter;
        const QList<int> ids = addRows(3);
        RecordingSurface surface;
        PrintEngine engine(surface);
        QVERIFY(engine.prepare(setup()));
        BatchOptions options = optionsFor(engine);
        options.saveToHistory = save;
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        Clock::install(&clock);
        // No journal is given, so the outcome's runId stays 0 as checked below.
        const BatchOutcome out = BatchPrinter(engine).run(ids, formFields(), options);
        Clock::install(nullptr);
        QVERIFY(out.ok());
        QCOMPARE(out.runId, 0);
        // Each printed row of the list shows when it was printed, saved to the history or not.
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM ReceiverList WHERE 打印时间 = '2026-12-14 09:00:00'")
                     .value()
                     .toInt(),
                 3);

        // Found like any saved waybill: by receiver, on the day they were printed.
        HistoryFilter filter;
        // Without exact, 收件人 matches all three receivers, 收件人1 to 收件人3.
        filter.receiver = QStringLiteral("收件人");
        filter.from = filter.to = QDate(2026, 12, 14);
        const HistorySummary found = HistoryQuery().summary(filter).value();
        QCOMPARE(found.listed, save ? 3 : 0);
        if (!save)
            return;
        filter.receiver = QStringLiteral("收件人2");
        // exact narrows the match to 收件人2 alone.
        filter.exact = true;
        // The listed columns give the value indices 0 to 4 used below.
        auto rows = HistoryQuery().rows(filter, {"寄件单位", "收件电话", "快递单号", "收件地址", "票据标题"});
        QVERIFY(rows.ok());
        // next moves to the first matching row and fails if there is none.
        QVERIFY(rows.value().next());
        QCOMPARE(rows.value().value(0).toString(), QStringLiteral("杭州青隼电子商务"));
        QCOMPARE(rows.value().value(1).toString(), QStringLiteral("0755-1002"));
        QCOMPARE(rows.value().value(2).toString(), QStringLiteral("SF1002"));
        // The standard bill has no province or city field: the address carries the region.
        QCOMPARE(rows.value().value(3).toString(), QStringLiteral("广东省 深圳市 南山区 科技园2号"));
        QCOMPARE(rows.value().value(4).toString(), QStringLiteral("通用标准快递单"));
    }
};

QTEST_MAIN(TstBatchPrinter)
#include "tst_batchprinter.moc"
