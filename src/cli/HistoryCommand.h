#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli history --home DIR [--receiver TEXT] [--sender TEXT] [--number TEXT] [--exact]
//                    [--from YYYY-MM-DD --to YYYY-MM-DD] [--field NAME --keyword TEXT [--equal]] [--summary]
//                    [--csv FILE [--utf8] | --xlsx FILE]   (an export prints the number of rows written)
int historyCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli
