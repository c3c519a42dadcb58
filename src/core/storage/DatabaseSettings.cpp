#include "core/storage/DatabaseSettings.h"

#include "core/common/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace qsn {

DatabaseSettings DatabaseSettings::read(const QString& iniPath)
{
    const IniFile ini(iniPath);
    DatabaseSettings s;
    const QString driver = ini.readString(section, QStringLiteral("Driver")).trimmed();
    // Any other Driver text keeps Sqlite, including a missing key or a misspelled one.
    if (driver.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0)
        s.driver = Driver::Postgresql;
    s.host = ini.readString(section, QStringLiteral("Host")).trimmed();
    s.port = ini.readInteger(section, QStringLiteral("Port"), defaultPort);
    // A port outside 1..65535, such as 0 or 70000, falls back to 5432 instead of failing the read.
    if (s.port <= 0 || s.port > 65535)
        s.port = defaultPort;
    s.name = ini.readString(section, QStringLiteral("Name")).trimmed();
    s.user = ini.readString(section, QStringLiteral("User")).trimmed();
    return s;
}

Status DatabaseSettings::write(const QString& iniPath) const
{
    // The folder is created first, so a settings file can be written where no config folder exists
    // yet.
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    IniFile ini(iniPath);
    // Only the two words that read recognises are written.
    ini.writeString(section, QStringLiteral("Driver"), isServer() ? QStringLiteral("postgresql") : QStringLiteral("sqlite"));
    ini.writeString(section, QStringLiteral("Host"), host);
    ini.writeInteger(section, QStringLiteral("Port"), port);
    ini.writeString(section, QStringLiteral("Name"), name);
    ini.writeString(section, QStringLiteral("User"), user);
    return ini.save();
}

Result<DatabaseSettings> DatabaseSettings::fromUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return Result<DatabaseSettings>::failure(
            QStringLiteral("数据库地址应为 postgresql://[用户@]服务器[:端口]/数据库名：%1").arg(text));
    if (!url.password().isEmpty())
        return Result<DatabaseSettings>::failure(
            QStringLiteral("数据库地址里不能写密码：请把密码放在 ~/.pgpass 里，或在提示时输入"));
    DatabaseSettings s;
    s.driver = Driver::Postgresql;
    s.host = url.host();
    s.port = url.port(defaultPort);
    s.user = url.userName();
    // The path without its leading slash: "/shop" gives "shop". A missing path gives "", and
    // "/a/b" gives "a/b"; both are refused below.
    s.name = url.path().mid(1);
    if (s.name.isEmpty() || s.name.contains(QLatin1Char('/')))
        return Result<DatabaseSettings>::failure(QStringLiteral("数据库地址缺少数据库名：%1").arg(text));
    return s;
}

QString DatabaseSettings::url() const
{
    QUrl u;
    u.setScheme(QStringLiteral("postgresql"));
    // The host read back from this text is "localhost", not empty.
    u.setHost(host.isEmpty() ? QStringLiteral("localhost") : host);
    if (port != defaultPort)
        u.setPort(port);
    u.setUserName(user);
    u.setPath(QLatin1Char('/') + name);
    return u.toString();
}

} // namespace qsn
