#pragma once

#include <QString>
#include <QStringList>

namespace qsn::cli {

// The help of one command (`qsnkdd-cli COMMAND --help`, `qsnkdd-cli help COMMAND`): its synopsis, what it does and
// each option; empty for a name that is no command.
QString commandHelp(const QString& command);

// Whether the arguments after the command ask for its help.
bool asksForHelp(const QStringList& commandArgs);

} // namespace qsn::cli
