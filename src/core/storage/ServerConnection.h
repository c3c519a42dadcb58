#pragma once

#include "core/common/Result.h"
#include "core/storage/DatabaseSettings.h"

#include <QSqlDatabase>
#include <QString>

class QSqlError;

namespace qsn {

// Connections to a shared PostgreSQL server (Qt's QPSQL driver over libpq).
class ServerConnection final
{
public:
    // What went wrong when a connection failed, for the set-up dialog to act on (ask for a password, offer to make
    // the database); the message says it in Chinese.
    enum class Problem { None, NoDriver, Unreachable, NeedsPassword, WrongPassword, NoDatabase, WrongVersion, Other };

    // The oldest server the program's SQL is written for.
    static constexpr int minimumServerVersion = 120000;

    static bool driverAvailable();

    // The password typed for this session: kept in memory only and handed to every connection opened after it.
    // Empty: libpq finds it itself (~/.pgpass, a service entry).
    static void setSessionPassword(const QString& password);
    static bool hasSessionPassword();

    // Opens (or reopens) the named connection. A connection that cannot be made within a few seconds fails rather
    // than waiting; the server's version is checked.
    static Result<QSqlDatabase> open(const DatabaseSettings& settings, const QString& connectionName,
                                     Problem* problem = nullptr);

    // The Chinese message and the kind of problem of a failed connection.
    static Problem classify(const QSqlError& error);
    static QString describe(Problem problem, const DatabaseSettings& settings, const QString& detail);
};

} // namespace qsn
