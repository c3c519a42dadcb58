/*
 * Decides where data, settings and shipped files live, and caches the answer in one process-wide
 * optional. path(), configPath() and sharedPath() fill it on first use from the executable's
 * folder and the system environment; setPath, setLocation and reset replace or clear it. locate
 * tries these in order: a --home folder, an executable folder holding its own database, an
 * installed layout with the database under share/qsnkdd, and finally the executable folder.
 * prepareUserData relies on a non-empty shared folder to copy the shipped pictures and database
 * into the user's data folder.
 */
#include "core/common/AppRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace qsn {

namespace {

// Turns native separators into '/' and ensures exactly one trailing '/', so callers can append
// relative names directly; e.g. "C:\qsn" becomes "C:/qsn/".
QString withSlash(QString p)
{
    p = QDir::fromNativeSeparators(p);
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

// A function-local static, so the optional exists on first call; while empty, no location has been
// decided yet and path() computes one.
std::optional<AppRoot::Location>& chosen()
{
    static std::optional<AppRoot::Location> l;
    return l;
}

const QString kDatabase = QStringLiteral("data/epdata.ini");
const QString kFolderName = QStringLiteral("qsnkdd");

// Data and settings share the folder and the shared folder stays empty, which is what makes
// prepareUserData leave a program folder alone.
AppRoot::Location programFolder(const QString& folder)
{
    const QString f = withSlash(QDir::cleanPath(folder));
    return {f, f, {}};
}

// An XDG base folder: the variable when it holds an absolute path, else the default under the home folder.
QString xdgFolder(const QProcessEnvironment& env, const QString& variable, const QString& underHome)
{
    // A relative value is ignored like an unset one, and so is a relative HOME, which falls back
    // to Qt's home path.
    const QString value = env.value(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    QString home = env.value(QStringLiteral("HOME"));
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath();
    return home + QLatin1Char('/') + underHome;
}

// QFile::copy does not overwrite an existing target, so callers remove or skip existing files
// first.
Status copyFile(const QString& from, const QString& to)
{
    if (!QFile::copy(from, to))
        return Status::failure(QStringLiteral("无法复制文件: %1 → %2").arg(QDir::toNativeSeparators(from),
                                                                            QDir::toNativeSeparators(to)));
    // The shipped files are read-only; the user's copies are the user's to change.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return {};
}

} // namespace

AppRoot::Location AppRoot::locate(const QString& programFolder_, const QString& home, const QProcessEnvironment& env)
{
    // --home wins even when that folder holds no database yet.
    if (!home.isEmpty())
        return programFolder(QFileInfo(home).absoluteFilePath());
    const QString exeDir = withSlash(QDir::cleanPath(programFolder_));
    if (QFileInfo(exeDir + kDatabase).isFile())
        return programFolder(exeDir);
    // <prefix>/lib/qsnkdd/ → <prefix>/share/qsnkdd/
    const QString shared = withSlash(QDir::cleanPath(exeDir + QStringLiteral("../../share/") + kFolderName));
    // No shipped database either: the executable folder is used as a program folder, so the
    // program still has somewhere to write.
    if (!QFileInfo(shared + kDatabase).isFile())
        return programFolder(exeDir);
    const QString data = xdgFolder(env, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share"));
    const QString config = xdgFolder(env, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config"));
    // Installed layout: data and settings go to the XDG folders, and the shared folder is
    // remembered for prepareUserData.
    return {withSlash(QDir::cleanPath(data + QLatin1Char('/') + kFolderName)),
            withSlash(QDir::cleanPath(config + QLatin1Char('/') + kFolderName)), shared};
}

QString AppRoot::path()
{
    // Only the first call looks at the executable folder and environment; later calls reuse the
    // cached location until reset().
    if (!chosen())
        chosen() = locate(QCoreApplication::applicationDirPath(), {}, QProcessEnvironment::systemEnvironment());
    return chosen()->dataFolder;
}

QString AppRoot::configPath()
{
    (void)path();
    // The path() call above fills the cached location, so it can be dereferenced here.
    return chosen()->configFolder;
}

QString AppRoot::sharedPath()
{
    (void)path();
    return chosen()->sharedFolder;
}

void AppRoot::setPath(const QString& folder)
{
    chosen() = programFolder(folder);
}

void AppRoot::setLocation(const Location& location)
{
    chosen() = location;
}

void AppRoot::reset()
{
    chosen().reset();
}

Status AppRoot::prepareUserData()
{
    const QString shared = sharedPath();
    const QString data = path();
    // An empty shared folder means a program folder, and an existing database means preparation
    // already finished; both return success without touching anything.
    if (shared.isEmpty() || QFileInfo::exists(data + kDatabase))
        return {};
    for (const QString& sub : {QStringLiteral("data"), QStringLiteral("Image"), QStringLiteral("Temp")}) {
        if (!QDir().mkpath(data + sub))
            return Status::failure(QStringLiteral("无法建立文件夹: ") + QDir::toNativeSeparators(data + sub));
    }
    if (!QDir().mkpath(configPath() + QStringLiteral("config")))
        return Status::failure(QStringLiteral("无法建立文件夹: ") + QDir::toNativeSeparators(configPath()));
    const QDir images(shared + QStringLiteral("Image"));
    for (const QString& name : images.entryList(QDir::Files)) {
        // Pictures already present are kept, so a restart after an interrupted start copies only
        // what is missing and never overwrites the user's pictures.
        if (QFileInfo::exists(data + QStringLiteral("Image/") + name))
            continue;
        if (auto s = copyFile(images.filePath(name), data + QStringLiteral("Image/") + name); !s)
            return s;
    }
    // The database last, under another name first: a start broken off half-way copies again next time.
    const QString partial = data + kDatabase + QStringLiteral(".new");
    // A leftover .new file from a broken run would make the copy fail, because QFile::copy does
    // not overwrite.
    QFile::remove(partial);
    if (auto s = copyFile(shared + kDatabase, partial); !s)
        return s;
    if (!QFile::rename(partial, data + kDatabase))
        return Status::failure(QStringLiteral("无法建立数据库文件: ") + QDir::toNativeSeparators(data + kDatabase));
    return {};
}

QString AppRoot::file(const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Leading slashes are dropped so "\data\x.ini" becomes "data/x.ini" under the data folder
    // rather than an absolute path.
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return path() + rel;
}

QString AppRoot::findFileNoCase(const QString& folder, const QString& name)
{
    QString clean = name;
    clean.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only a bare file name is accepted; an empty name or one with a folder part gives an empty
    // result.
    if (clean.isEmpty() || clean.contains(QLatin1Char('/')))
        return {};
    QDir dir(folder);
    // The exact name is tried first; the case-insensitive scan over all files, hidden ones
    // included, runs only when that misses, and the first entry that matches wins.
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
