#pragma once

#include <QStringList>

namespace qsn {

// The places a module the program loads on demand (qsnkdd-web, qsnkdd-formats) may lie, in the order to try: beside
// the program's own file and, for a program run from elsewhere in the build (a test, a fuzz target), in the build's
// program folder. Names are given without the ".so", as QLibrary takes them.
QStringList programModuleCandidates(const QString& name);

} // namespace qsn
