#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli upgrade --home DIR
// Brings the database of the program folder up to the program's version, after copying it to data/backup/. Prints
// one JSON line: {"from":"9.2.8","to":"10.0.17","steps":["A","B","C","D"],"backup":"…/epdata-9.2.8-20261214.ini"}
// Steps: A to 9.3.5, B to 10.0.1, C to 10.0.2, D to 10.0.17 (with everything today's schema has). An already current
// database prints {"from":"10.0.17","to":"10.0.17","steps":[]} and is not copied. A refused or failed upgrade writes
// its message on stderr and exits 1; a refused one changes nothing, a failed step is rolled back.
int upgradeCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli
