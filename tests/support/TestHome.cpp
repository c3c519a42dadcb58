/*
 * Builds a throwaway program folder for one test and points AppRoot at it until destruction. The
 * constructor creates the subfolders and, when asked, copies the shipped database and the pictures
 * beside it. When QSN_TEST_DATABASE is postgresql, it also copies that database onto a fresh
 * scratch database of the test server and writes settings that name it. The destructor closes
 * connections to that scratch database before the server object drops it, then resets AppRoot.
 */
#include "support/TestHome.h"

#include "core/common/AppRoot.h"
#include "core/storage/Database.h"
#include "core/storage/DatabaseCopy.h"
#include "core/storage/ServerConnection.h"
#include "support/TestServer.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <QFile>

namespace qsn::test {

// The folder name holds a space and non-Latin characters; QTemporaryDir replaces XXXXXX with a
// unique suffix.
TestHome::TestHome(Db db) : m_dir(QDir::tempPath() + QStringLiteral("/qsn 测试-XXXXXX"))
{
    // Without a folder, nothing is created and AppRoot is left as it was; isValid() reports the
    // failure.
    if (!m_dir.isValid())
        return;
    QDir root(m_dir.path());
    for (const char* sub : {"data", "Image", "config", "Temp"})
        root.mkpath(QString::fromLatin1(sub));
    if (db == Db::Shipped) {
        const QString target = databaseFile();
        QFile::copy(shippedDatabase(), target);
        // The copy is made readable and writable by its owner, whatever the source's permissions
        // were, so tests can change the database.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The pictures are taken from an Image folder next to the database's folder. For
        // QSN_SEED_DB=stage/data/epdata.ini, that is stage/data/../Image.
        const QString seedImages = QFileInfo(shippedDatabase()).absolutePath() + QStringLiteral("/../Image");
        const auto images = QDir(seedImages).entryList(QDir::Files);
        for (const QString& img : images)
            QFile::copy(seedImages + QLatin1Char('/') + img, file(QStringLiteral("Image/") + img));
    }
    AppRoot::setPath(m_dir.path());
    // The core tests run a second time with their databases on the test server.
    if (db == Db::Shipped && qEnvironmentVariable("QSN_TEST_DATABASE") == QLatin1String("postgresql"))
        moveOntoServer();
}

void TestHome::moveOntoServer()
{
    m_server = std::make_unique<TestServer>();
    if (!m_server->isValid()) {
        // ctest counts this exit as a skipped test: the run has no server.
        fprintf(stderr, "QSN_TEST_DATABASE=postgresql needs the test server that scripts/test starts\n");
        std::_Exit(77);
    }
    {
        // The inner block ends both connection handles before their named connections are closed
        // below.
        auto file = Database::open(databaseFile(), QStringLiteral("qsn_test_home_file"));
        auto server = ServerConnection::open(m_server->settings(), QStringLiteral("qsn_test_home_server"));
        if (!file || !server)
            qFatal("cannot open the test databases: %s", qPrintable(file ? server.error() : file.error()));
        auto copied = DatabaseCopy::copy(file.value(), server.value(), {});
        if (!copied)
            qFatal("cannot copy the shipped database onto the test server: %s", qPrintable(copied.error()));
    }
    Database::close(QStringLiteral("qsn_test_home_file"));
    Database::close(QStringLiteral("qsn_test_home_server"));
    // The settings file under the new AppRoot then names the scratch database, so the code under
    // test opens the server rather than the copied file.
    if (!m_server->settings().write(AppRoot::programSettingsFile()))
        qFatal("cannot write the database settings");
}

TestHome::~TestHome()
{
    // Connections still open on the scratch database would keep it from being dropped.
    if (m_server) {
        // Each connection is checked by database name, whichever name it was opened under.
        for (const QString& name : QSqlDatabase::connectionNames()) {
            if (QSqlDatabase::database(name, false).databaseName() == m_server->settings().name)
                Database::close(name);
        }
    }
    // Resetting the server here drops the scratch database, after the connections to it were
    // closed above.
    m_server.reset();
    AppRoot::reset();
}

QString TestHome::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TestHome::shippedDatabase()
{
    return qEnvironmentVariable("QSN_SEED_DB");
}

} // namespace qsn::test
