#include "app/shell/WebView.h"

#include "core/common/ProgramModules.h"

#include "core/common/ServiceSite.h"
#include "core/common/UrlOpener.h"
#include "webview/WebViewModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace qsn {

namespace {

QLibrary* g_module = nullptr;

// The browser engine draws through OpenGL contexts shared with the application's, which Qt only sets up when the
// application object is created with this attribute: set before main() runs, so that a module loaded later finds it
// (the program's main sets it too; tests and other programs that show pages get it from here).
const bool g_shareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

CreateWebViewFn loadModule(QString* error)
{
    static CreateWebViewFn create = nullptr;
    if (create)
        return create;
    QString why;
    for (const QString& path : programModuleCandidates(QStringLiteral("qsnkdd-web"))) {
        if (!QFileInfo::exists(path + QStringLiteral(".so")) && !QFileInfo::exists(path))
            continue;
        auto* lib = new QLibrary(path);
        create = reinterpret_cast<CreateWebViewFn>(lib->resolve(kCreateWebViewSymbol));
        if (create) {
            g_module = lib;
            return create;
        }
        why = lib->errorString();
        delete lib;
    }
    if (error)
        *error = why.isEmpty() ? QStringLiteral("没有找到浏览器模块 qsnkdd-web") : why;
    return nullptr;
}

} // namespace

WebView* createWebView(QWidget* parent, QString* error)
{
    const CreateWebViewFn create = loadModule(error);
    if (!create)
        return nullptr;
    const WebViewAllowed allowed = [](const QUrl& url) {
        return ServiceSite::isTrustedUrl(url, ServiceSite::host(), ServiceSite::trustedHosts());
    };
    const WebViewOpenOutside outside = [](const QUrl& url) {
        if (UrlOpener* opener = UrlOpener::instance())
            opener->open(url);
    };
    return create(parent, &allowed, &outside);
}

bool webModuleLoaded()
{
    return g_module != nullptr;
}

} // namespace qsn
