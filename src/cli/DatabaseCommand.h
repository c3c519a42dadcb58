#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli db copy --from (FILE.ini | postgresql://…) --to (FILE.ini | postgresql://…) [--force]
// Copies every table between a database file and a PostgreSQL server (either way), checks each table's rows, sums
// and contents on both sides, and prints one line per table ("table<TAB>rows") and a closing line. A target that
// already holds waybills is refused unless --force. The server's password comes from ~/.pgpass or a PGSERVICE entry.
int databaseCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli
