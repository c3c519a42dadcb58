#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli user set-password --home DIR --name NAME   (the new password on standard input; empty removes it)
// qsnkdd-cli user check --home DIR --name NAME          (exit 0 when the password on standard input matches, 1 when not)
int userCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli
