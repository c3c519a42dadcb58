/*
 * Opens Qt QPSQL connections to a PostgreSQL server and turns failed attempts into a Problem and a
 * Chinese message. open drops any connection of the same name and sets the host, port, database,
 * user and a five-second connect time-out. It then opens with the session password if one was set,
 * and rejects servers older than minimumServerVersion. On failure, classify maps the QSqlError to
 * a Problem, and describe formats it with the settings' URL. The session password is a
 * function-local static shared by setSessionPassword, hasSessionPassword and open.
 */
#include "core/storage/ServerConnection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace qsn {

namespace {

// Created on first use and shared by every caller in the process; empty means no password was
// typed.
QString& sessionPassword()
{
    static QString password;
    return password;
}

} // namespace

bool ServerConnection::driverAvailable()
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"));
}

void ServerConnection::setSessionPassword(const QString& password)
{
    sessionPassword() = password;
}

bool ServerConnection::hasSessionPassword()
{
    return !sessionPassword().isEmpty();
}

ServerConnection::Problem ServerConnection::classify(const QSqlError& error)
{
    // Errors the server sends carry their SQLSTATE; errors of libpq itself (no server, no password) do not, and
    // their text is libpq's (English, or the language of the user's locale).
    const QString code = error.nativeErrorCode();
    // The SQLSTATE checks come first; the text checks after them match English wording only, so a
    // translated libpq message without a code ends as Unreachable.
    if (code == QLatin1String("28P01"))
        return Problem::WrongPassword;
    if (code == QLatin1String("3D000"))
        return Problem::NoDatabase;
    const QString text = error.text();
    if (text.contains(QLatin1String("password authentication failed")))
        return Problem::WrongPassword;
    if (text.contains(QLatin1String("no password supplied")))
        return Problem::NeedsPassword;
    if (text.contains(QLatin1String("does not exist")) && text.contains(QLatin1String("database")))
        return Problem::NoDatabase;
    // An access rule refused the login: this must come before the empty-code test so that such a
    // refusal is not reported as an unreachable server.
    if (code == QLatin1String("28000") || text.contains(QLatin1String("pg_hba.conf")))
        return Problem::Other;
    if (code.isEmpty())
        return Problem::Unreachable;
    return Problem::Other;
}

// None gives an empty text; Unreachable and Other append the detail; WrongVersion shows the detail
// (the version read, or the query's error) instead of the address.
QString ServerConnection::describe(Problem problem, const DatabaseSettings& s, const QString& detail)
{
    const QString where = s.url();
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::NoDriver:
        return QStringLiteral("缺少 PostgreSQL 数据库驱动（Debian 软件包 libqt6sql6-psql），无法连接数据库服务器。");
    case Problem::Unreachable:
        return QStringLiteral("连不上数据库服务器 %1：请检查服务器地址和端口、服务器是否开着、网络是否通。（%2）")
            .arg(where, detail);
    case Problem::NeedsPassword:
        return QStringLiteral("数据库服务器 %1 要求输入密码。").arg(where);
    case Problem::WrongPassword:
        return QStringLiteral("数据库用户名或密码不对：%1").arg(where);
    case Problem::NoDatabase:
        return QStringLiteral("数据库服务器上没有这个数据库：%1。请先在服务器上建立它（见说明），或改正数据库名。")
            .arg(where);
    case Problem::WrongVersion:
        return QStringLiteral("数据库服务器的版本太旧：%1。本程序需要 PostgreSQL 12 或更新的版本。").arg(detail);
    case Problem::Other:
        break;
    }
    return QStringLiteral("无法连接数据库服务器 %1：%2").arg(where, detail);
}

Result<QSqlDatabase> ServerConnection::open(const DatabaseSettings& settings, const QString& connectionName,
                                            Problem* problem)
{
    // Sets the out-parameter and builds the message from the same Problem, so the two always
    // agree.
    const auto fail = [&](Problem p, const QString& detail) {
        if (problem)
            *problem = p;
        return Result<QSqlDatabase>::failure(describe(p, settings, detail));
    };
    // Reset first, so that a caller reusing the variable sees None after a success.
    if (problem)
        *problem = Problem::None;
    if (!driverAvailable())
        return fail(Problem::NoDriver, {});
    // The local handle is released before removeDatabase, because Qt refuses to drop a connection
    // cleanly while a QSqlDatabase still refers to it.
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase old = QSqlDatabase::database(connectionName, false);
        old.close();
        old = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    // An empty host leaves libpq to pick its default, usually the local socket.
    if (!settings.host.isEmpty())
        db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.name);
    if (!settings.user.isEmpty())
        db.setUserName(settings.user);
    // Without a time-out libpq waits for an unreachable server as long as the network does.
    db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=qsnkdd;options=-cclient_min_messages=warning"));
    // The typed password goes to libpq for this connection only; QSqlDatabase does not keep it.
    const bool opened = sessionPassword().isEmpty() ? db.open() : db.open(settings.user, sessionPassword());
    // The error is copied before the handle is released, and the failed registration is removed,
    // so the next open starts afresh.
    if (!opened) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        return fail(classify(error), error.text());
    }
    // server_version_num is an integer such as 110005 for 11.5; 110005 < 120000 fails as
    // WrongVersion, with "110005" as the detail.
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("SHOW server_version_num")) || !version.next() ||
        version.value(0).toInt() < minimumServerVersion) {
        const QString found = version.isActive() ? version.value(0).toString() : version.lastError().text();
        version.finish();
        db.close();
        return fail(Problem::WrongVersion, found);
    }
    return db;
}

} // namespace qsn
