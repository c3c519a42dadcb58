/*
 * Records, for each batch run, one BatchPrintRun row and one BatchPrintJournal row per printed
 * row, so a stopped run can be continued from what is still unprinted. startRun writes the run
 * with every row pending, in run order. mark and markNotPrintedFrom then change row states, and
 * discardRun deletes the run and its journal rows. The read methods turn table rows back into
 * BatchRun and JournalEntry values, with states converted through stateOf and rowStateName and
 * times through timeOf. Each method opens the named connection itself, and multi-row writes run
 * inside one inTransaction call.
 */
#include "core/batch/BatchJournal.h"

#include "core/common/Clock.h"
#include "core/storage/SqlFunctions.h"

#include <QSqlError>

namespace qsn {

namespace {

// An unknown name, or a NULL State read as an empty string, becomes Pending, so entries() shows
// such a row as not printed.
RowState stateOf(const QString& name)
{
    if (name == QLatin1String("printed"))
        return RowState::Printed;
    if (name == QLatin1String("failed"))
        return RowState::Failed;
    if (name == QLatin1String("skipped"))
        return RowState::Skipped;
    return RowState::Pending;
}

// The time comes from the shared Clock so that every write reads the same source; timeOf parses it
// back with "yyyy-MM-dd HH:mm:ss", so the stored text must follow that pattern.
QString now()
{
    return sortableDateTime(Clock::instance().now());
}

// Text that does not match the pattern, including NULL, gives an invalid QDateTime rather than an
// error.
QDateTime timeOf(const QVariant& v)
{
    return QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// These strings are what the State column holds, and this file's SQL also spells them literally
// ('pending', 'printed', 'skipped', 'failed'), so renaming one here would split the two.
QString rowStateName(RowState state)
{
    switch (state) {
    case RowState::Printed:
        return QStringLiteral("printed");
    case RowState::Failed:
        return QStringLiteral("failed");
    case RowState::Skipped:
        return QStringLiteral("skipped");
    case RowState::Pending:
        break;
    }
    return QStringLiteral("pending");
}

// Journal rows go first, then the run row, inside one transaction; the first statement that fails
// returns its error through inTransaction.
Status BatchJournal::discardRun(int runId) const
{
    const QSqlDatabase db = Database::connection(m_connection);
    return inTransaction(db, [&]() -> Status {
        for (const char* sql : {"DELETE FROM BatchPrintJournal WHERE RunID = :run", "DELETE FROM BatchPrintRun WHERE RunID = :run"}) {
            if (auto q = runSql(db, QString::fromUtf8(sql), {{QStringLiteral(":run"), runId}}); !q)
                return Status::failure(q.error());
        }
        return {};
    });
}

// runId is filled inside the lambda and is returned only when the transaction succeeded. RunOrder
// is the index in rowIds, so {7, 3} stores (0, 7) and (1, 3), all with one shared timestamp. An
// empty list still creates a run with RowCount 0, and a duplicate id gets two journal rows.
Result<int> BatchJournal::startRun(const QList<int>& rowIds, const QString& title) const
{
    const QSqlDatabase db = Database::connection(m_connection);
    int runId = 0;
    const Status s = inTransaction(db, [&]() -> Status {
        auto run =
            runSql(db, QStringLiteral("INSERT INTO BatchPrintRun (StartedAt, Title, RowCount) VALUES (:t, :title, :n)"),
                   {{QStringLiteral(":t"), now()},
                    {QStringLiteral(":title"), title},
                    {QStringLiteral(":n"), int(rowIds.size())}});
        if (!run)
            return Status::failure(run.error());
        // The journal rows reference this new id, so they can only be inserted after the run row.
        runId = run.value().lastInsertId().toInt();
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("INSERT INTO BatchPrintJournal (RunID, RunOrder, RowID, State, StateTime) "
                                      "VALUES (:run, :ord, :row, 'pending', :t)")))
            return Status::failure(q.lastError().text());
        const QString time = now();
        for (int i = 0; i < rowIds.size(); ++i) {
            q.bindValue(QStringLiteral(":run"), runId);
            q.bindValue(QStringLiteral(":ord"), i);
            q.bindValue(QStringLiteral(":row"), rowIds.at(i));
            q.bindValue(QStringLiteral(":t"), time);
            if (!q.exec())
                return Status::failure(q.lastError().text());
        }
        return {};
    });
    if (!s.ok())
        return Result<int>::failure(s.error());
    return runId;
}

// An empty list returns success without opening a transaction. Each update matches both RunID and
// RowID: an id not in the run changes nothing and is not an error, and every journal row holding
// that id is set.
Status BatchJournal::mark(int runId, const QList<int>& rowIds, RowState state, const QString& message) const
{
    if (rowIds.isEmpty())
        return {};
    const QSqlDatabase db = Database::connection(m_connection);
    return inTransaction(db, [&]() -> Status {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("UPDATE BatchPrintJournal SET State = :s, StateTime = :t, Message = :m "
                                      "WHERE RunID = :run AND RowID = :row")))
            return Status::failure(q.lastError().text());
        const QString time = now();
        for (int rowId : rowIds) {
            q.bindValue(QStringLiteral(":s"), rowStateName(state));
            q.bindValue(QStringLiteral(":t"), time);
            q.bindValue(QStringLiteral(":m"), message);
            q.bindValue(QStringLiteral(":run"), runId);
            q.bindValue(QStringLiteral(":row"), rowId);
            if (!q.exec())
                return Status::failure(q.lastError().text());
        }
        return {};
    });
}

// The row's smallest RunOrder is the cut point. With orders 0–4 and the row at 2, rows 2, 3 and 4
// return to pending, while 0 and 1 keep their state. min() over no rows gives NULL, which is how a
// row absent from the run is detected. Skipped rows stay skipped because their rows were gone.
Status BatchJournal::markNotPrintedFrom(int runId, int rowId) const
{
    const QSqlDatabase db = Database::connection(m_connection);
    auto order =
        scalar(db, QStringLiteral("SELECT min(RunOrder) FROM BatchPrintJournal WHERE RunID = :run AND RowID = :row"),
               {{QStringLiteral(":run"), runId}, {QStringLiteral(":row"), rowId}});
    if (!order)
        return Status::failure(order.error());
    if (order.value().isNull())
        return Status::failure(QStringLiteral("这次批量打印中没有该条目，编号=") + QString::number(rowId));
    auto q = runSql(db,
                    QStringLiteral("UPDATE BatchPrintJournal SET State = 'pending', StateTime = :t, Message = :m "
                                   "WHERE RunID = :run AND RunOrder >= :ord AND State <> 'skipped'"),
                    {{QStringLiteral(":t"), now()},
                     {QStringLiteral(":m"), QStringLiteral("重新标记为未打印")},
                     {QStringLiteral(":run"), runId},
                     {QStringLiteral(":ord"), order.value().toInt()}});
    if (!q)
        return Status::failure(q.error());
    return {};
}

// The printed count is a correlated subquery over the run's journal rows, and RowCount is what
// startRun stored. Columns are read by position, so the SELECT order must match BatchRun's fields.
Result<QList<BatchRun>> BatchJournal::runs(int limit) const
{
    auto q = runSql(
        Database::connection(m_connection),
        QStringLiteral("SELECT r.RunID, r.StartedAt, r.Title, r.RowCount, "
                       "(SELECT count(*) FROM BatchPrintJournal j WHERE j.RunID = r.RunID AND j.State = 'printed') "
                       "FROM BatchPrintRun r ORDER BY r.RunID DESC LIMIT :n"),
        {{QStringLiteral(":n"), limit}});
    if (!q)
        return Result<QList<BatchRun>>::failure(q.error());
    QList<BatchRun> out;
    while (q.value().next()) {
        const QSqlQuery& r = q.value();
        out.append(
            {r.value(0).toInt(), timeOf(r.value(1)), r.value(2).toString(), r.value(3).toInt(), r.value(4).toInt()});
    }
    return out;
}

// max() over an empty table is NULL, which toInt() turns into the documented 0.
Result<int> BatchJournal::lastRunId() const
{
    auto v = scalar(Database::connection(m_connection), QStringLiteral("SELECT max(RunID) FROM BatchPrintRun"));
    if (!v)
        return Result<int>::failure(v.error());
    return v.value().toInt();
}

// Ordered by RunOrder, so entries come back in print order.
Result<QList<JournalEntry>> BatchJournal::entries(int runId) const
{
    auto q = runSql(Database::connection(m_connection),
                    QStringLiteral("SELECT RunOrder, RowID, State, StateTime, Message FROM BatchPrintJournal "
                                   "WHERE RunID = :run ORDER BY RunOrder"),
                    {{QStringLiteral(":run"), runId}});
    if (!q)
        return Result<QList<JournalEntry>>::failure(q.error());
    QList<JournalEntry> out;
    while (q.value().next()) {
        const QSqlQuery& r = q.value();
        out.append({r.value(0).toInt(), r.value(1).toInt(), stateOf(r.value(2).toString()), timeOf(r.value(3)),
                    r.value(4).toString()});
    }
    return out;
}

// Printed and skipped rows are excluded, and RunOrder keeps the original print order for a
// continued run.
Result<QList<int>> BatchJournal::notPrinted(int runId) const
{
    return intColumn(
        Database::connection(m_connection),
        QStringLiteral("SELECT RowID FROM BatchPrintJournal WHERE RunID = :run AND State IN ('pending', 'failed') "
                       "ORDER BY RunOrder"),
        {{QStringLiteral(":run"), runId}});
}

} // namespace qsn
