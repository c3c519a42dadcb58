#pragma once

#include "core/common/Result.h"

#include <QProcessEnvironment>
#include <QString>

namespace qsn {

// Where the program keeps its data and settings.
//
// Run from a program folder (one that holds its own data/epdata.ini beside the executable: the build's stage
// folder, a copied folder, a USB stick) everything lives in that folder: data/, Image/, config/, Temp/.
// Installed (the executable in <prefix>/lib/qsnkdd with the shipped data in <prefix>/share/qsnkdd) the user's data
// lives in $XDG_DATA_HOME/qsnkdd and the settings in $XDG_CONFIG_HOME/qsnkdd; the shipped database and pictures
// are copied there on first start. --home DIR always names a program folder. Tests point it at a temporary folder.
class AppRoot final
{
public:
    struct Location
    {
        QString dataFolder;   // data/, Image/, Temp/ — with a trailing '/'
        QString configFolder; // config/config.ini and Config.ini — with a trailing '/'
        QString sharedFolder; // installed only: the read-only shipped data, with a trailing '/'; else empty
        bool operator==(const Location&) const = default;
    };

    // Decides the location for an executable in programFolder with the given environment; home is the folder of
    // --home (empty when not given). Reads the file system only to see which data files exist.
    static Location locate(const QString& programFolder, const QString& home, const QProcessEnvironment& env);

    // The data folder with a trailing '/'. Defaults to the location of the running executable, never the current
    // directory.
    static QString path();
    static QString configPath();
    static QString sharedPath();
    // A program folder: data and settings both there (what --home does).
    static void setPath(const QString& folder);
    static void setLocation(const Location& location);
    static void reset();

    // Installed: on first start (no database in the data folder yet) copies the shipped database and pictures
    // into the data folder and makes the folders the program writes to. A program folder is left as it is.
    static Status prepareUserData();

    // A path under the data folder; stored paths written with '\' are accepted.
    static QString file(const QString& relative);

    // Finds an existing file inside folder whose name equals name without regard to case; empty when none.
    static QString findFileNoCase(const QString& folder, const QString& name);

    static QString databaseFile() { return file(QStringLiteral("data/epdata.ini")); }
    static QString programSettingsFile() { return configPath() + QStringLiteral("config/config.ini"); }
    static QString userSettingsFile() { return configPath() + QStringLiteral("Config.ini"); }
    static QString imageFolder() { return file(QStringLiteral("Image/")); }
    static QString tempFolder() { return file(QStringLiteral("Temp/")); }
};

} // namespace qsn
