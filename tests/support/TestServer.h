#pragma once

#include "core/storage/DatabaseSettings.h"
#include "core/storage/ServerConnection.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace qsn::test {

// A database of its own on the PostgreSQL server that scripts/test starts (QSN_TEST_PG_HOST, _PORT, _USER), made
// empty and dropped again with the object. Without the server isValid() is false and the test skips.
class TestServer final
{
public:
    TestServer()
    {
        m_server.driver = DatabaseSettings::Driver::Postgresql;
        m_server.host = qEnvironmentVariable("QSN_TEST_PG_HOST");
        m_server.port = qEnvironmentVariableIntValue("QSN_TEST_PG_PORT");
        m_server.user = qEnvironmentVariable("QSN_TEST_PG_USER");
        if (m_server.host.isEmpty() || !ServerConnection::driverAvailable())
            return;
        m_server.name = QStringLiteral("postgres");
        m_database = m_server;
        m_database.name = QStringLiteral("qsn_test_%1_%2")
                              .arg(QCoreApplication::applicationPid())
                              .arg(QRandomGenerator::global()->bounded(1000000));
        m_valid = admin(QStringLiteral("CREATE DATABASE %1").arg(m_database.name));
    }
    ~TestServer()
    {
        if (m_valid)
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database.name));
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool isValid() const { return m_valid; }
    // The scratch database, and the server's own (for making roles and databases).
    const DatabaseSettings& settings() const { return m_database; }
    const DatabaseSettings& server() const { return m_server; }
    QString url() const { return m_database.url(); }

    // Runs one statement on the server's own database.
    bool admin(const QString& sql) const
    {
        bool ok = false;
        {
            auto db = ServerConnection::open(m_server, QStringLiteral("qsn_test_admin"));
            if (db) {
                QSqlQuery q(db.value());
                ok = q.exec(sql);
                if (!ok)
                    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("qsn_test_admin"));
        return ok;
    }

private:
    DatabaseSettings m_server;
    DatabaseSettings m_database;
    bool m_valid = false;
};

} // namespace qsn::test
