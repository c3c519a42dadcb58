// Downloaded archives: safe unpacking never writes outside its folder and keeps to its limits.
#include "FuzzSupport.h"

#include "core/online/SafeUnzip.h"

#include <QDirIterator>

using namespace qsn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString archive = fuzz::writeInput(fuzz::bytesOf(data, size), QStringLiteral("input.zip"));
    const QString folder = fuzz::scratchDir() + QStringLiteral("/out");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    SafeUnzip::Limits limits;
    limits.maxTotalBytes = 8 * 1024 * 1024;
    auto outcome = SafeUnzip::extract(archive, folder, limits);
    if (outcome) {
        for (const QString& f : outcome->files)
            fuzz::require(f.startsWith(folder + QLatin1Char('/')));
    }
    // Nothing beside the folder: the scratch folder holds only the archive and the folder.
    const QStringList beside = QDir(fuzz::scratchDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& name : beside)
        fuzz::require(name == QLatin1String("input.zip") || name == QLatin1String("out"));
    QDir(folder).removeRecursively();
    return 0;
}
