#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace qsn {

// A browser view of the service site (the online panel, the online template centre). The browser engine is large
// and only some users go online, so it lives in a module beside the program (qsnkdd-web) that is loaded the first
// time a page is shown; the program itself starts without it.
//
// The view stays on the site and the trusted hosts; a link elsewhere opens in the user's own browser.
class WebView : public QWidget
{
public:
    using QWidget::QWidget;
    ~WebView() override = default;

    virtual void load(const QUrl& url) = 0;
    virtual void reload() = 0;
    virtual QString pageTitle() const = 0;
    // Runs a script in the page (tests tick boxes of the site's page with it).
    virtual void runScript(const QString& script) = 0;
    // Reads the value of the page element with this id (the ticked template ids are kept in "selects"); the
    // callback gets an empty text when there is no such element.
    virtual void readElementValue(const QString& elementId, const std::function<void(const QString&)>& callback) = 0;
    // Told when a page starts and ends loading.
    virtual void setLoadWatchers(std::function<void()> started, std::function<void(bool ok)> finished) = 0;
};

// Makes a view, loading the module first when needed; nullptr with the reason in error when the module cannot be
// loaded (it is not installed, or the browser engine is missing).
WebView* createWebView(QWidget* parent, QString* error = nullptr);

// Whether the module is loaded in this process (the start-up check that the program starts without it).
bool webModuleLoaded();

} // namespace qsn
