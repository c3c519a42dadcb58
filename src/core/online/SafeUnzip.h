#pragma once

#include "core/common/Result.h"

#include <QString>
#include <QStringList>

namespace qsn {

// Unpacks a zip archive into one folder and never anywhere else. An archive comes from the network, so every
// entry is checked before anything is written:
//  - names that leave the folder (".." parts, absolute names, drive letters, backslashes, control characters)
//    and symbolic links are refused, and nothing is written for them;
//  - an archive with more entries than maxEntries, or whose entries unpack to more than maxTotalBytes, is refused
//    as a whole; the sizes are counted while unpacking as well, so a header that understates a size does not help.
// Files are written under a temporary name and take their own name only when complete; no permissions or other
// attributes are restored.
class SafeUnzip final
{
public:
    struct Limits
    {
        int maxEntries = 200;
        qint64 maxTotalBytes = 64LL * 1024 * 1024;
    };

    struct Outcome
    {
        QStringList files;   // absolute paths of the files written, in archive order
        QStringList refused; // one message per refused entry ("name：reason")
    };

    // Fails (nothing written) when the archive cannot be opened or read, or passes a limit.
    static Result<Outcome> extract(const QString& archive, const QString& folder, const Limits& limits);
    static Result<Outcome> extract(const QString& archive, const QString& folder)
    {
        return extract(archive, folder, Limits{});
    }

    // Why an entry name may not be unpacked; empty when it may. The name is as stored in the archive.
    static QString nameProblem(const QString& entryName);
};

} // namespace qsn
