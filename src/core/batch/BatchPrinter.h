#pragma once

#include "core/batch/BatchJournal.h"
#include "core/batch/ReceiverToWaybill.h"
#include "core/print/PrintEngine.h"
#include "core/records/WaybillStore.h"

#include <functional>

namespace qsn {

struct BatchOptions
{
    QSet<QString> shownColumns = ReceiverToWaybill::allColumnsShown(); // the grid column switches
    WaybillShape shape; // which fields the waybill shows, and its options
    int copies = 1;
    QString selectorText;  // the bill type selector's text, for the job title
    QString runTitle;      // how the run is named in the journal
    int continueRunId = 0; // 0: a new journal run; otherwise the ids are rows of that run, printed again
    bool saveToHistory = false;
    // 0: each row prints the waybill number it holds (typed, filled or imported). Otherwise the id of a waybill
    // number range: before the document begins, every row of the run without a number gets the next number of the
    // range, stored in the row, so that a cancelled run continued later prints the same numbers.
    int numberRangeId = 0;
    // Columns of every saved waybill that no field gives (寄件日期, 票据标题, 其他选项 …); without 寄件日期 the
    // waybills are dated now, without 票据标题 they carry the selector's text.
    WaybillRecord historyBase;
};

struct BatchOutcome
{
    int pages = 0;          // pages of the document that was printed (0 when it was aborted)
    QList<int> printedIds;  // rows whose page was printed, in print order
    QList<int> missingIds;  // rows that were gone when their turn came
    bool cancelled = false; // the progress callback stopped the run
    QString error;          // empty unless the run failed; the document was then aborted
    int runId = 0;          // the journal run (0 without a journal)
    QStringList notes;      // per-row remarks (an amount that did not convert)
    int numbersAssigned = 0; // rows that got a number of the range for this run
    bool ok() const { return error.isEmpty(); }
};

// Called after each row with the rows handled so far and the total; returning false cancels the run.
using BatchProgress = std::function<bool(int done, int total)>;

// Prints receiver rows as one document: one page per row, in the given order, a page break between pages. Each
// page is the base fields (the sender and everything else the form holds) with the row copied over them.
//
// The caller prepares the engine (PrintPrepare, with its printer dialog and messages); run() begins the document and
// ends or aborts it. A row that is gone is skipped and reported, never printed blank. A printer error aborts the whole
// document: nothing of it counts as printed. A cancel ends the document with the pages sent so far, which are
// printed. The journal records each row as printed, failed, skipped or still pending.
class BatchPrinter final
{
public:
    explicit BatchPrinter(PrintEngine& engine, const BatchJournal* journal = nullptr,
                          QString connectionName = Database::mainConnection);

    BatchOutcome run(const QList<int>& ids, const FieldSource& base, const BatchOptions& options,
                     const BatchProgress& progress = {});

    // The page's fields over the base record, as a saved waybill of the history.
    static WaybillRecord historyRecord(const FieldSource& page, const WaybillRecord& base);

private:
    PrintEngine& m_engine;
    const BatchJournal* m_journal;
    QString m_connection;
};

} // namespace qsn
