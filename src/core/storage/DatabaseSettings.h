#pragma once

#include "core/common/Result.h"

#include <QString>

namespace qsn {

// Which database the program works on: the embedded SQLite file of the data folder (one desk, nothing to set up)
// or a shared PostgreSQL server (an office of several desks). Kept in config/config.ini, section [Database]: Driver
// (sqlite or postgresql), Host, Port, Name, User. The password is never written there: libpq takes it from the
// user's ~/.pgpass (or a service entry named by PGSERVICE), or the program asks for it and keeps it for the session.
struct DatabaseSettings
{
    enum class Driver { Sqlite, Postgresql };

    static inline const QString section = QStringLiteral("Database");
    static constexpr int defaultPort = 5432;

    Driver driver = Driver::Sqlite;
    QString host; // empty: libpq's default (the local socket, or what PGSERVICE names)
    int port = defaultPort;
    QString name; // the database
    QString user; // empty: libpq's default (the login name, or what PGSERVICE names)

    bool isServer() const { return driver == Driver::Postgresql; }

    // The settings of a settings file; a missing file or section is the embedded database.
    static DatabaseSettings read(const QString& iniPath);
    // Writes the section (and nothing else of the file).
    Status write(const QString& iniPath) const;

    // postgresql://[USER@]HOST[:PORT]/NAME: the form the command line takes. A password in it is refused: it would
    // be left in the shell's history and the process list.
    static Result<DatabaseSettings> fromUrl(const QString& url);
    // The same form, for messages and logs (never with a password).
    QString url() const;
};

} // namespace qsn
