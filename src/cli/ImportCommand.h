#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli import --home DIR --file FILE [--sheet N] [--into receivers|addressbook] [--group NAME]
// Imports the rows of a spreadsheet (sheet N counted from 1) into the batch receiver list or the address book,
// binding columns by the stored title rules and checking duplicates as the import dialog does when it opens, and
// prints one JSON object {"read": N, "imported": N, "duplicates": N, "skipped": N}.
int importCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli
