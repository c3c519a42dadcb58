#pragma once

#include "core/common/ProcessLauncher.h"
#include "core/common/UrlOpener.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace qsn::test {

// Records the addresses the program opens instead of opening them. Installs itself for its lifetime.
class RecordingUrlOpener final : public UrlOpener
{
public:
    RecordingUrlOpener() { UrlOpener::install(this); }
    ~RecordingUrlOpener() override { UrlOpener::install(nullptr); }
    bool open(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

// Records programs started; each start succeeds only for the programs listed in `available`.
class RecordingLauncher final : public ProcessLauncher
{
public:
    RecordingLauncher() { ProcessLauncher::install(this); }
    ~RecordingLauncher() override { ProcessLauncher::install(nullptr); }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        tried << (arguments.isEmpty() ? program : program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        return available.contains(program);
    }
    QStringList available;
    QStringList tried;
};

} // namespace qsn::test
