#include "core/common/ProgramModules.h"

#include <QFileInfo>

namespace qsn {

QStringList programModuleCandidates(const QString& name)
{
    // The program's own file, links resolved, so that /usr/bin/qsnkdd finds the modules in /usr/lib/qsnkdd; read
    // from /proc, it needs no application object.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QStringList paths{QFileInfo(program).absolutePath() + QLatin1Char('/') + name};
#ifdef QSN_MODULE_FALLBACK_DIR
    paths << QStringLiteral(QSN_MODULE_FALLBACK_DIR "/") + name;
#endif
    return paths;
}

} // namespace qsn
