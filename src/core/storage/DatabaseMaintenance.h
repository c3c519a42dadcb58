#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QString>
#include <QStringList>

namespace qsn {

// What a repair did: the compaction, and opening the connections again afterwards (tried whatever the compaction
// gave).
struct RepairResult
{
    Status compaction;
    Status reopen;
    bool ok() const { return compaction.ok() && reopen.ok(); }
};

// Rows removed by the clean-up, per statement.
struct StaleRowCounts
{
    int billTypes = 0;             // bill types of categories without a catalogue
    int itemsWithoutType = 0;      // items whose bill type is gone
    int itemsWithoutCatalogue = 0; // items whose code is not in the catalogue
    int dictionaryRows = 0;        // dictionary rows of bill types that are gone
};

// Upkeep of the database file: compaction, the row counter and the clean-up of stale rows and unused pictures.
class DatabaseMaintenance final
{
public:
    DatabaseMaintenance() = delete;

    // Rewrites the database file compactly: a copy is written to a new file in the same folder, checked, and put in
    // place of the old one in a single rename. Fails, leaving the file untouched, when another connection or program
    // holds the database (after waiting busyTimeoutMs), when the copy cannot be written or checked, or when the
    // rename fails. The caller closes its own connections first.
    static Status compactDatabase(const QString& file, int busyTimeoutMs = 3000);

    // Closes the named connections, compacts the file and opens the connections again, also when the compaction
    // failed.
    static RepairResult repairAccess(const QString& file, const QStringList& connectionNames, int busyTimeoutMs = 3000);
    // The program's database with the main window's two connections.
    static RepairResult repairAccess(int busyTimeoutMs = 3000);

    // Number of rows of one of the program's tables.
    static Result<int> countTableAllRows(const QString& table,
                                         const QString& connectionName = Database::mainConnection);

    // Step 1 of the clean-up, in one transaction: every layout file is marked for rebuilding, and bill types of
    // categories without a catalogue, items without a bill type or catalogue entry and dictionary rows of removed
    // bill types are deleted (a type's own barcodes, QR codes, lines, boxes and captions have no catalogue entry and
    // are kept). Names are compared without regard to case and surrounding blanks.
    static Result<StaleRowCounts> clearStaleRows(const QString& connectionName = Database::mainConnection);

    // Step 2: deletes the *.jpg pictures of imageFolder that no bill type names (a picture counts as named when its
    // name occurs inside an ImgFile value, letter case ignored) and whose names contain none of "SYS_", "ex",
    // "positionExp.jpg", "epr_boot.jpg" (letter case ignored) and that is not the picture shown for bill types without
    // one, dhd_default.jpg. Returns the names deleted. Nothing is deleted when the
    // bill types cannot be read.
    static Result<QStringList> clearUnusedPictures(const QString& imageFolder,
                                                   const QString& connectionName = Database::mainConnection);

    // Step 3: the downloaded template archives under Temp/hwk/. Yes when the folder is gone afterwards.
    static bool clearDownloadedPackages(const QString& tempFolder);

    // Whether clearUnusedPictures keeps a picture of this name whatever the bill types say.
    static bool isProtectedPicture(const QString& fileName);
};

} // namespace qsn
