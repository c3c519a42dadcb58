#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli print --home DIR --type NAME --values FILE.json [--pdf OUT.pdf | --printer QUEUE] [--copies N]
int printCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli
