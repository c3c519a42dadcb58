#pragma once

#include <QString>

namespace qsn {

// The program folder: where the executable lives, with data/, Image/, config/ and Temp/ beside it.
// Tests point it at a temporary folder.
class AppRoot final
{
public:
    // The folder with a trailing '/'. Defaults to the folder of the executable, never the current directory.
    static QString path();
    static void setPath(const QString& folder);
    static void reset();

    // A path under the program folder; stored paths written with '\' are accepted.
    static QString file(const QString& relative);

    // Finds an existing file inside folder whose name equals name without regard to case; empty when none.
    static QString findFileNoCase(const QString& folder, const QString& name);

    static QString databaseFile() { return file(QStringLiteral("data/epdata.ini")); }
    static QString programSettingsFile() { return file(QStringLiteral("config/config.ini")); }
    static QString userSettingsFile() { return file(QStringLiteral("Config.ini")); }
    static QString imageFolder() { return file(QStringLiteral("Image/")); }
    static QString tempFolder() { return file(QStringLiteral("Temp/")); }
};

} // namespace qsn
