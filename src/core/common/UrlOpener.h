#pragma once

#include <QUrl>

namespace qsn {

// Opens addresses and local files with the desktop's default handler. The desktop program installs the real one;
// without it (command line, tests) nothing is opened and the call reports failure.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl& url) = 0;

    static UrlOpener* instance();
    static void install(UrlOpener* opener); // not owned
};

} // namespace qsn
