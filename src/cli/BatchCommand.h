#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli batch --home DIR --type NAME --sender FILE.json [--group NAME | --ids 1,2,…]
//                  (--pdf OUT.pdf | --printer QUEUE) [--copies N]
// Prints receiver-list rows, one page each in one document, with the sender's fields from the JSON object;
// writes {"pages": N}.
int batchCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli
