#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// Runs one command line (arguments without the program name); returns the exit code.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace qsn::cli
