#include "core/common/AppRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qsn {

namespace {
QString& overridePath()
{
    static QString p;
    return p;
}

QString withSlash(QString p)
{
    p = QDir::fromNativeSeparators(p);
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}
} // namespace

QString AppRoot::path()
{
    if (!overridePath().isEmpty())
        return overridePath();
    static const QString exeDir = withSlash(QCoreApplication::applicationDirPath());
    return exeDir;
}

void AppRoot::setPath(const QString& folder)
{
    overridePath() = withSlash(folder);
}

void AppRoot::reset()
{
    overridePath().clear();
}

QString AppRoot::file(const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return path() + rel;
}

QString AppRoot::findFileNoCase(const QString& folder, const QString& name)
{
    QString clean = name;
    clean.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (clean.isEmpty() || clean.contains(QLatin1Char('/')))
        return {};
    QDir dir(folder);
    if (dir.exists(clean))
        return dir.filePath(clean);
    const auto entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& e : entries) {
        if (e.compare(clean, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    }
    return {};
}

} // namespace qsn
