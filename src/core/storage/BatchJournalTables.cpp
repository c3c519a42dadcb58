/*
 * Makes sure a SQLite database has the two batch print journal tables and their index, and that
 * ReceiverList has its print-time column. The column check runs on every call. The creation
 * statements run inside one inTransaction call, and only when the two journal tables are not both
 * present.
 */
#include "core/storage/BatchJournalTables.h"

#include "core/storage/Database.h"

#include <QStringList>

namespace qsn {

Status ensureBatchJournalTables(const QSqlDatabase& db)
{
    static const QStringList statements = {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS BatchPrintRun (RunID INTEGER PRIMARY KEY AUTOINCREMENT, StartedAt TEXT, "
            "Title TEXT COLLATE NOCASE, RowCount INTEGER DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS BatchPrintJournal (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "RunID INTEGER NOT NULL, RunOrder INTEGER NOT NULL, RowID INTEGER NOT NULL, "
                       "State VARCHAR(10) NOT NULL DEFAULT 'pending', StateTime TEXT, Message TEXT COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS BatchPrintJournal_run ON BatchPrintJournal (RunID, RunOrder)"),
    };
    // Counts how many of the two journal tables exist. If this lookup fails, the call returns its
    // error before anything is changed.
    auto present = scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                             "('BatchPrintRun', 'BatchPrintJournal')"));
    if (!present)
        return Status::failure(present.error());
    // Each row of the list shows when it was last printed.
    auto marked = scalar(db, QStringLiteral("SELECT count(*) FROM pragma_table_info('ReceiverList') WHERE name = '打印时间'"));
    // The column is added only when the lookup succeeds and finds no such column. A failed lookup
    // or a failed ALTER leaves the table as it was and does not fail the call.
    if (marked && marked.value().toInt() == 0)
        (void)runSql(db, QStringLiteral("ALTER TABLE ReceiverList ADD COLUMN 打印时间 TEXT COLLATE NOCASE"));
    // When both tables exist there is nothing to create. With one or none, every statement runs
    // again, and IF NOT EXISTS leaves any existing table or index untouched.
    if (present.value().toInt() == 2)
        return {};
    return inTransaction(db, [&]() -> Status {
        for (const QString& sql : statements) {
            if (auto q = runSql(db, sql); !q)
                return Status::failure(q.error());
        }
        return {};
    });
}

} // namespace qsn
