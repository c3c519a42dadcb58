#include "online/OnlineWebView.h"

#include "common/ServiceSite.h"
#include "common/UrlOpener.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qsn {

namespace {

bool onSite(const QUrl& url)
{
    return ServiceSite::isTrustedUrl(url, ServiceSite::host(), ServiceSite::trustedHosts());
}

void openOutside(const QUrl& url)
{
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return; // no local files, no program links
    if (UrlOpener* opener = UrlOpener::instance())
        opener->open(url);
}

// A page asked for by a link that opens a new window: its first navigation goes to the user's browser.
class OutsidePage final : public QWebEnginePage
{
public:
    explicit OutsidePage(QObject* parent) : QWebEnginePage(parent) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        openOutside(url);
        deleteLater();
        return false;
    }
};

} // namespace

SitePage::SitePage(QObject* parent) : QWebEnginePage(parent) {}

bool SitePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (onSite(url))
        return true;
    if (isMainFrame && type == NavigationTypeLinkClicked)
        openOutside(url);
    return false;
}

QWebEnginePage* SitePage::createWindow(WebWindowType)
{
    return new OutsidePage(this);
}

OnlineWebView::OnlineWebView(QWidget* parent) : QWebEngineView(parent)
{
    setPage(new SitePage(this));
}

void OnlineWebView::readElementValue(const QString& elementId, const std::function<void(const QString&)>& callback)
{
    // The id goes into the script as a JSON string, never as script text.
    const QString id = QString::fromUtf8(QJsonDocument(QJsonArray{elementId}).toJson(QJsonDocument::Compact));
    const QString script = QStringLiteral("(function(){var e=document.getElementById(%1[0]);"
                                          "return e ? String(e.value !== undefined ? e.value : e.textContent) : '';})()")
                               .arg(id);
    page()->runJavaScript(script, [callback](const QVariant& v) { callback(v.toString()); });
}

} // namespace qsn
