#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qsn::test {

class TestServer;

// A temporary program folder (data/, Image/, config/, Temp/) that AppRoot points at while the object lives.
// With a database, the shipped database built by the build is copied into data/epdata.ini; with
// QSN_TEST_DATABASE=postgresql it is copied on into a scratch database of the test server, which the folder's
// settings then name (the file stays, unused).
class TestHome final
{
public:
    enum class Db { Shipped, None };
    explicit TestHome(Db db = Db::Shipped);
    ~TestHome();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const; // with trailing '/'
    QString file(const QString& relative) const { return path() + relative; }
    QString databaseFile() const { return file(QStringLiteral("data/epdata.ini")); }

    // Path of the shipped database made by the build (from the environment of the test run).
    static QString shippedDatabase();

private:
    void moveOntoServer();

    QTemporaryDir m_dir;
    std::unique_ptr<TestServer> m_server;
};

} // namespace qsn::test
