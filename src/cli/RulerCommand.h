#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli ruler --home DIR --type NAME (--pdf OUT.pdf | --printer QUEUE)
// Prints the ruler page of a bill type's paper (to a print queue with that queue's correction) and writes a JSON
// object with what it printed: the paper, the correction used and the crosshairs' nominal positions (0.1 mm).
int rulerCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli
