#pragma once

#include "core/common/Result.h"

#include <QSqlDatabase>

namespace qsn {

// The tables of the batch print journal (BatchPrintRun, BatchPrintJournal). A database made before the journal
// gets them when it is opened; an existing one is left as it is.
Status ensureBatchJournalTables(const QSqlDatabase& db);

} // namespace qsn
