#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace qsn {

// The maker's service site. Its address is a program setting (config/config.ini, section Config, key ServiceSite),
// empty by default; online functions then say that the site is not configured.
class ServiceSite final
{
public:
    static inline const QString settingKey = QStringLiteral("ServiceSite");
    static inline const QString trustedHostsKey = QStringLiteral("TrustedHosts");

    // The configured address without a trailing '/', e.g. "http://www.example.com"; empty when not configured.
    static QString address();
    static bool isConfigured() { return !address().isEmpty(); }
    static QString host();
    // A page of the site: address + path (+ "?" + query when given).
    static QUrl page(const QString& path, const QString& query = {});

    // An address may be opened when its host is exactly the site's host or one of the trusted hosts (setting
    // TrustedHosts, comma separated). Comparing parsed hosts keeps "http://other/?x=<site host>" out.
    static bool isTrustedUrl(const QUrl& url, const QString& siteHost, const QStringList& trustedHosts);
    static QStringList trustedHosts();

    // Message shown when an online function is used without a configured site.
    static QString notConfiguredMessage();
};

} // namespace qsn
