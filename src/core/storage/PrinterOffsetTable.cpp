#include "core/storage/PrinterOffsetTable.h"

#include "core/storage/Database.h"

namespace qsn {

Status ensurePrinterOffsetTable(const QSqlDatabase& db)
{
    // The printer is the print queue's name, compared without regard to case like the locked printer.
    auto q = runSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS PrinterOffset (PrinterName TEXT COLLATE NOCASE "
                                       "PRIMARY KEY, X INTEGER NOT NULL DEFAULT 0, Y INTEGER NOT NULL DEFAULT 0, "
                                       "ScaleX REAL NOT NULL DEFAULT 1, ScaleY REAL NOT NULL DEFAULT 1)"));
    if (!q)
        return Status::failure(q.error());
    return {};
}

} // namespace qsn
