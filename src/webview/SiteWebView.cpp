// The browser module: the service site's pages in a Qt WebEngine view. Built as a module of its own so that the
// program loads the engine only when a page is first shown.

#include "app/shell/WebView.h"
#include "webview/WebViewModule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// A page asked for by a link that opens a new window: its first navigation goes to the user's browser.
class OutsidePage final : public QWebEnginePage
{
public:
    OutsidePage(QObject* parent, WebViewOpenOutside openOutside)
        : QWebEnginePage(parent), m_openOutside(std::move(openOutside))
    {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        m_openOutside(url);
        deleteLater();
        return false;
    }

private:
    WebViewOpenOutside m_openOutside;
};

// A page of the service site. It stays on the site (and the trusted hosts); a link elsewhere opens in the user's
// own browser, and nothing else is loaded.
class SitePage final : public QWebEnginePage
{
public:
    SitePage(QObject* parent, WebViewAllowed allowed, WebViewOpenOutside openOutside)
        : QWebEnginePage(parent), m_allowed(std::move(allowed)), m_openOutside(std::move(openOutside))
    {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (m_allowed(url))
            return true;
        if (isMainFrame && type == NavigationTypeLinkClicked)
            m_openOutside(url);
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return new OutsidePage(this, m_openOutside); }

private:
    WebViewAllowed m_allowed;
    WebViewOpenOutside m_openOutside;
};

class SiteWebView final : public qsn::WebView
{
public:
    SiteWebView(QWidget* parent, const WebViewAllowed& allowed, const WebViewOpenOutside& openOutside)
        : WebView(parent), m_view(new QWebEngineView(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        m_view->setPage(new SitePage(m_view, allowed, [openOutside](const QUrl& url) {
            // No local files, no program links.
            if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                openOutside(url);
        }));
    }

    void load(const QUrl& url) override { m_view->load(url); }
    void reload() override { m_view->reload(); }
    QString pageTitle() const override { return m_view->title(); }
    void runScript(const QString& script) override { m_view->page()->runJavaScript(script); }
    void readElementValue(const QString& elementId, const std::function<void(const QString&)>& callback) override
    {
        // The id goes into the script as a JSON string, never as script text.
        const QString id = QString::fromUtf8(QJsonDocument(QJsonArray{elementId}).toJson(QJsonDocument::Compact));
        const QString script =
            QStringLiteral("(function(){var e=document.getElementById(%1[0]);"
                           "return e ? String(e.value !== undefined ? e.value : e.textContent) : '';})()")
                .arg(id);
        m_view->page()->runJavaScript(script, [callback](const QVariant& v) { callback(v.toString()); });
    }
    void setLoadWatchers(std::function<void()> started, std::function<void(bool)> finished) override
    {
        QObject::connect(m_view, &QWebEngineView::loadStarted, this, [started] {
            if (started)
                started();
        });
        QObject::connect(m_view, &QWebEngineView::loadFinished, this, [finished](bool ok) {
            if (finished)
                finished(ok);
        });
    }

private:
    QWebEngineView* m_view;
};

} // namespace

extern "C" Q_DECL_EXPORT qsn::WebView* qsnCreateWebView(QWidget* parent, const WebViewAllowed* allowed,
                                                       const WebViewOpenOutside* openOutside)
{
    return new SiteWebView(parent, *allowed, *openOutside);
}
