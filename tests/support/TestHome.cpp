#include "support/TestHome.h"

#include "core/common/AppRoot.h"

#include <QDir>
#include <QFile>

namespace qsn::test {

TestHome::TestHome(Db db) : m_dir(QDir::tempPath() + QStringLiteral("/qsn 测试-XXXXXX"))
{
    if (!m_dir.isValid())
        return;
    QDir root(m_dir.path());
    for (const char* sub : {"data", "Image", "config", "Temp"})
        root.mkpath(QString::fromLatin1(sub));
    if (db == Db::Shipped) {
        const QString target = databaseFile();
        QFile::copy(shippedDatabase(), target);
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString seedImages = QFileInfo(shippedDatabase()).absolutePath() + QStringLiteral("/../Image");
        const auto images = QDir(seedImages).entryList(QDir::Files);
        for (const QString& img : images)
            QFile::copy(seedImages + QLatin1Char('/') + img, file(QStringLiteral("Image/") + img));
    }
    AppRoot::setPath(m_dir.path());
}

TestHome::~TestHome()
{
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
