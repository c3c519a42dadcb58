/*
 * Reads the service site's address and its trusted hosts from the Config section of the program
 * settings file, then builds and checks web addresses against them. Every call reads the file
 * again through readSetting(), so a changed setting takes effect at once. address() normalises the
 * raw value, and host() and page() build on it.
 */
#include "core/common/ServiceSite.h"

#include "core/common/AppRoot.h"
#include "core/common/IniFile.h"

namespace qsn {

namespace {
QString readSetting(const QString& key)
{
    const IniFile ini(AppRoot::programSettingsFile());
    return ini.readString(QStringLiteral("Config"), key).trimmed();
}
} // namespace

QString ServiceSite::address()
{
    QString a = readSetting(settingKey);
    if (a.isEmpty())
        return {};
    if (!a.contains(QStringLiteral("://")))
        a.prepend(QStringLiteral("http://"));
    while (a.endsWith(QLatin1Char('/')))
        a.chop(1);
    return a;
}

QString ServiceSite::host()
{
    return QUrl(address()).host();
}

QUrl ServiceSite::page(const QString& path, const QString& query)
{
    const QString a = address();
    if (a.isEmpty())
        return {};
    QString p = path;
    // A path "help" becomes "/help"; a path starting with '?' is appended as it stands, as a query
    // on the address itself.
    if (!p.isEmpty() && !p.startsWith(QLatin1Char('/')) && !p.startsWith(QLatin1Char('?')))
        p.prepend(QLatin1Char('/'));
    QString text = a + p;
    if (!query.isEmpty())
        text += (text.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) + query;
    return QUrl(text);
}

QStringList ServiceSite::trustedHosts()
{
    QStringList out;
    // Empty pieces between commas are dropped and the rest are trimmed, so "a.com, ,b.com" gives
    // two hosts.
    const auto parts = readSetting(trustedHostsKey).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& p : parts)
        out << p.trimmed();
    return out;
}

bool ServiceSite::isTrustedUrl(const QUrl& url, const QString& siteHost, const QStringList& trustedHosts)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // Hosts are compared without regard to case, and only http and https pass the check. An empty
    // siteHost matches nothing, so with no site configured only the listed hosts count.
    const QString h = url.host().toLower();
    if (h.isEmpty())
        return false;
    if (!siteHost.isEmpty() && h == siteHost.toLower())
        return true;
    for (const QString& t : trustedHosts) {
        if (h == t.trimmed().toLower())
            return true;
    }
    return false;
}

QString ServiceSite::notConfiguredMessage()
{
    return QStringLiteral("尚未设置青隼服务网站地址，在线功能不可用。\r请在 config/config.ini 的 [Config] 中设置 ServiceSite。");
}

} // namespace qsn
