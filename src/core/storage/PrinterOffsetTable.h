#pragma once

#include "core/common/Result.h"

#include <QSqlDatabase>

namespace qsn {

// The table of per-printer corrections (PrinterOffset). A database made before it gets it when it is opened; an
// existing one is left as it is.
Status ensurePrinterOffsetTable(const QSqlDatabase& db);

} // namespace qsn
