#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace qsn {

// What happened to one row of a batch run.
enum class RowState {
    Pending, // not printed (yet): the run stopped before it, was cancelled, or the row was marked again
    Printed, // its page went out in a document that ended normally
    Failed,  // its page was in a document that failed
    Skipped, // the row was gone when its turn came
};

QString rowStateName(RowState state); // "pending", "printed", "failed", "skipped"

struct JournalEntry
{
    int order = 0; // position in the run, from 0
    int rowId = 0; // ReceiverList ID
    RowState state = RowState::Pending;
    QDateTime time;
    QString message;
};

struct BatchRun
{
    int runId = 0;
    QDateTime startedAt;
    QString title;
    int rows = 0;
    int printed = 0;
};

// The printed state of every row of each batch run (tables BatchPrintRun and BatchPrintJournal), so that after a
// stop, a cancel or a paper jam the run can go on from the first row not printed.
class BatchJournal final
{
public:
    explicit BatchJournal(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName))
    {}

    // A new run of these rows in this order, all pending; returns its id.
    Result<int> startRun(const QList<int>& rowIds, const QString& title) const;
    // Removes a run that printed nothing (the printer failed before its first page), so that nothing is left to
    // continue.
    Status discardRun(int runId) const;
    // Sets the state of these rows of a run (one transaction).
    Status mark(int runId, const QList<int>& rowIds, RowState state, const QString& message = QString()) const;
    // The paper jammed: this row and every row after it in the run are not printed.
    Status markNotPrintedFrom(int runId, int rowId) const;

    // The runs, newest first.
    Result<QList<BatchRun>> runs(int limit = 100) const;
    // The newest run's id; 0 when there is none.
    Result<int> lastRunId() const;
    Result<QList<JournalEntry>> entries(int runId) const;
    // The rows of a run still to print (pending or failed), in run order; rows that were gone are left out.
    Result<QList<int>> notPrinted(int runId) const;

private:
    QString m_connection;
};

} // namespace qsn
