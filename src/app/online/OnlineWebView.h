#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>

namespace qsn {

// A page of the service site. It stays on the site (and the trusted hosts); a link elsewhere opens in the user's
// own browser, and nothing else is loaded.
class SitePage final : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit SitePage(QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};

// The browser view of the online panel and of the online template centre.
class OnlineWebView final : public QWebEngineView
{
    Q_OBJECT
public:
    explicit OnlineWebView(QWidget* parent = nullptr);
    // Reads the value of the page element with this id (the ticked template ids are kept in "selects"); the
    // callback gets an empty text when there is no such element.
    void readElementValue(const QString& elementId, const std::function<void(const QString&)>& callback);
};

} // namespace qsn
