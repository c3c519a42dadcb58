#pragma once

// The entry point of the browser module (qsnkdd-web), resolved by name when the program first shows a page.
// The program hands in what the module must not keep its own copy of: which addresses the view may show, and how a
// link to anywhere else is opened.

#include <functional>

class QUrl;
class QWidget;

namespace qsn {
class WebView;
}

using WebViewAllowed = std::function<bool(const QUrl&)>;
using WebViewOpenOutside = std::function<void(const QUrl&)>;
using CreateWebViewFn = qsn::WebView* (*)(QWidget* parent, const WebViewAllowed* allowed,
                                           const WebViewOpenOutside* openOutside);
inline constexpr char kCreateWebViewSymbol[] = "qsnCreateWebView";
