/*
 * Maintains the SQLite database file and the data kept around it. compactDatabase keeps other
 * writers out through a guard connection, writes a compacted copy with VACUUM INTO into a
 * temporary file beside the original, checks it with integrity_check and renames it over the
 * original. repairAccess wraps this by closing the named connections first and reopening them
 * afterwards. The other methods work on open connections or on the file system: counting a known
 * table's rows, deleting stale rows in one transaction, deleting pictures that no bill type names,
 * and removing downloaded packages.
 */
#include "core/storage/DatabaseMaintenance.h"

#include "core/common/AppRoot.h"
#include "core/common/TextUtil.h"
#include "core/storage/TableUpkeep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qsn {

namespace {

// Separate connection names for the lock, the copy and the check; the scope guard in
// compactDatabase closes all three on any exit.
const QString kGuardConnection = QStringLiteral("qsn_compact_guard");
const QString kCopyConnection = QStringLiteral("qsn_compact_copy");
const QString kCheckConnection = QStringLiteral("qsn_compact_check");

Status exec(const QSqlDatabase& db, const QString& sql, Bindings bindings = {})
{
    auto q = runSql(db, sql, bindings);
    return q ? Status() : Status::failure(q.error());
}

// Calls fsync through a POSIX descriptor, opening a file read-write or a folder read-only with
// O_DIRECTORY; returns false if either the open or the fsync fails.
bool syncPath(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDWR);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes a compact copy of the source database into target (an empty file) and checks the copy.
Status writeCheckedCopy(const QString& source, const QString& target)
{
    {
        // The copy connection's handle lives only inside this block, so it is gone before the
        // connection is closed below.
        auto copy = Database::open(source, kCopyConnection);
        if (!copy)
            return Status::failure(copy.error());
        // VACUUM INTO writes a compacted copy without changing the source; SQLite accepts the
        // target only if it does not exist or is empty.
        const Status vacuum =
            exec(copy.value(), QStringLiteral("VACUUM INTO :target"), {{QStringLiteral(":target"), target}});
        if (!vacuum)
            return vacuum;
    }
    Database::close(kCopyConnection);
    // The copy is flushed to disk before it is checked and renamed, so the file that the rename
    // puts in place is fully written.
    if (!syncPath(target, false))
        return Status::failure(QStringLiteral("无法写入压缩后的数据库文件"));
    auto check = Database::open(target, kCheckConnection);
    if (!check)
        return Status::failure(check.error());
    // integrity_check answers the single text 'ok' for a sound file; otherwise its first row
    // describes a problem, and that row goes into the error.
    auto result = scalar(check.value(), QStringLiteral("PRAGMA integrity_check"));
    if (!result)
        return Status::failure(result.error());
    if (result.value().toString() != QLatin1String("ok"))
        return Status::failure(QStringLiteral("压缩后的数据库文件校验失败：") + result.value().toString());
    return {};
}

} // namespace

Status DatabaseMaintenance::compactDatabase(const QString& file, int busyTimeoutMs)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return Status::failure(QStringLiteral("数据库文件不存在：%1").arg(file));
    // Closes all three connections however the function returns; it is declared first, so it runs
    // last.
    const auto cleanup = qScopeGuard([] {
        for (const QString& name : {kCheckConnection, kCopyConnection, kGuardConnection})
            Database::close(name);
    });

    // The guard connection first makes sure that nobody else is using the database, then keeps other writers out
    // until the new file is in place. Readers may go on: the copy is made through a second connection.
    auto guard = Database::open(info.absoluteFilePath(), kGuardConnection);
    if (!guard)
        return Status::failure(guard.error());
    const QSqlDatabase g = guard.value();
    // busy_timeout makes the following BEGINs wait up to that many milliseconds for other
    // connections' locks; a negative value is clamped to 0, which fails at once.
    if (Status s = exec(g, QStringLiteral("PRAGMA busy_timeout = %1").arg(qMax(0, busyTimeoutMs))); !s)
        return s;
    // BEGIN EXCLUSIVE must get past every other connection's write lock, and in rollback-journal
    // mode their read locks too. It is committed straight away; only the IMMEDIATE transaction
    // that follows is held, which keeps writers out while readers go on.
    if (Status s = exec(g, QStringLiteral("BEGIN EXCLUSIVE")); !s)
        return Status::failure(QStringLiteral("数据库正被其他程序使用：") + s.error());
    if (Status s = exec(g, QStringLiteral("COMMIT")); !s)
        return s;
    if (Status s = exec(g, QStringLiteral("BEGIN IMMEDIATE")); !s)
        return Status::failure(QStringLiteral("数据库正被其他程序使用：") + s.error());
    // Declared after cleanup, so the ROLLBACK that releases the lock runs before the connections
    // are closed.
    const auto release = qScopeGuard([&g] { (void)exec(g, QStringLiteral("ROLLBACK")); });

    // The new file lives in the same folder, so that the rename that puts it in place is atomic.
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/~SMXXXXXX.tmp"));
    if (!temp.open())
        return Status::failure(QStringLiteral("无法在数据库文件夹中建立临时文件：") + temp.errorString());
    temp.close(); // an empty file is a valid target
    const QString tempPath = temp.fileName();

    if (Status s = writeCheckedCopy(info.absoluteFilePath(), tempPath); !s)
        return s;
    Database::close(kCheckConnection);
    // The replacement takes on the original's permissions rather than those the temporary file was
    // created with.
    QFile::setPermissions(tempPath, QFile::permissions(info.absoluteFilePath()));

    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(info.absoluteFilePath()).constData()) !=
        0)
        return Status::failure(QStringLiteral("无法替换数据库文件：") + QString::fromLocal8Bit(std::strerror(errno)));
    // After the rename the temporary name no longer exists; auto-removal is turned off so that the
    // destructor leaves that path alone.
    temp.setAutoRemove(false);
    // Syncing the folder makes the rename itself durable; its result is not checked.
    syncPath(info.absolutePath(), true);
    return {};
}

RepairResult DatabaseMaintenance::repairAccess(const QString& file, const QStringList& connectionNames,
                                               int busyTimeoutMs)
{
    // Each named connection that exists is closed, so none holds the file during compaction.
    for (const QString& name : connectionNames) {
        if (QSqlDatabase::contains(name))
            Database::connection(name).close();
    }
    RepairResult result;
    result.compaction = compactDatabase(file, busyTimeoutMs);
    // Reopening happens whether or not compaction succeeded; reopen keeps only the first failure,
    // and later ones do not overwrite it.
    for (const QString& name : connectionNames) {
        auto db = Database::open(file, name);
        if (!db && result.reopen.ok())
            result.reopen = Status::failure(db.error());
    }
    return result;
}

RepairResult DatabaseMaintenance::repairAccess(int busyTimeoutMs)
{
    // Uses the program's database file with its main and auxiliary connections.
    return repairAccess(AppRoot::databaseFile(), {Database::mainConnection, Database::auxConnection}, busyTimeoutMs);
}

Result<int> DatabaseMaintenance::countTableAllRows(const QString& table, const QString& connectionName)
{
    // Only a known table with a plain name is counted, since the name goes into the SQL text; a
    // result that is not valid counts as 0.
    if (!isKnownTable(table) || !isPlainIdentifier(table))
        return Result<int>::failure(QStringLiteral("不允许的表名：%1").arg(table));
    auto v = scalar(Database::connection(connectionName),
                    QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table)));
    if (!v)
        return Result<int>::failure(v.error());
    return v.value().isValid() ? v.value().toInt() : 0;
}

Result<StaleRowCounts> DatabaseMaintenance::clearStaleRows(const QString& connectionName)
{
    const QSqlDatabase db = Database::connection(connectionName);
    StaleRowCounts counts;
    // Runs one statement and, when a counter is given, stores the number of rows it affected.
    auto run = [&](const QString& sql, int* count) -> Status {
        auto q = runSql(db, sql);
        if (!q)
            return Status::failure(q.error());
        if (count)
            *count = q.value().numRowsAffected();
        return {};
    };
    // The statements run in this order inside one inTransaction call, and the first failure is
    // returned without running the rest. Bill types go first, so the CKControl and DMTable deletes
    // that follow also remove rows of the types just deleted.
    const Status s = inTransaction(db, [&]() -> Status {
        // Every layout file is rebuilt on next use.
        if (Status r = run(QStringLiteral("UPDATE CKTypeTable SET IniFile = ''"), nullptr); !r)
            return r;
        // A type with a blank TypeFirstName is kept; any other must match a NameDict CheckTypeName
        // after trimming, ignoring case. The IS NOT NULL filters matter: a NULL in a NOT IN list
        // makes the test NULL for every row, so nothing would be deleted.
        if (Status r = run(QStringLiteral("DELETE FROM CKTypeTable WHERE trim(coalesce(TypeFirstName, '')) <> '' "
                                          "AND trim(TypeFirstName) COLLATE NOCASE NOT IN "
                                          "(SELECT trim(CheckTypeName) FROM NameDict WHERE CheckTypeName IS NOT NULL)"),
                           &counts.billTypes);
            !r)
            return r;
        if (Status r = run(QStringLiteral("DELETE FROM CKControl WHERE CheckTypeID NOT IN "
                                          "(SELECT CheckTypeID FROM CKTypeTable WHERE CheckTypeID IS NOT NULL)"),
                           &counts.itemsWithoutType);
            !r)
            return r;
        // A bill type's own barcodes, QR codes, lines, boxes and captions are no waybill field: they have no
        // catalogue entry and stay.
        if (Status r = run(QStringLiteral("DELETE FROM CKControl WHERE trim(CtlName) COLLATE NOCASE NOT IN "
                                          "(SELECT trim(CtlName) FROM NameDict WHERE CtlName IS NOT NULL) AND "
                                          "upper(trim(coalesce(CtlType, ''))) NOT IN "
                                          "('BARCODE', 'QRCODE', 'LINE', 'RECT', 'LABEL')"),
                           &counts.itemsWithoutCatalogue);
            !r)
            return r;
        // A dictionary row with CheckTypeId 0 is kept whatever the types table holds.
        return run(QStringLiteral("DELETE FROM DMTable WHERE CheckTypeId <> 0 AND CheckTypeId NOT IN "
                                  "(SELECT CheckTypeID FROM CKTypeTable WHERE CheckTypeID IS NOT NULL)"),
                   &counts.dictionaryRows);
    });
    if (!s)
        return Result<StaleRowCounts>::failure(s.error());
    return counts;
}

bool DatabaseMaintenance::isProtectedPicture(const QString& fileName)
{
    // Matched as substrings without case, so 'sys_logo.jpg', or any name containing 'ex', is
    // protected.
    for (const char* part : {"SYS_", "ex", "positionExp.jpg", "epr_boot.jpg"}) {
        if (fileName.contains(QLatin1String(part), Qt::CaseInsensitive))
            return true;
    }
    // The waybill form shows this picture for every bill type that names none.
    return fileName.compare(QLatin1String("dhd_default.jpg"), Qt::CaseInsensitive) == 0;
}

Result<QStringList> DatabaseMaintenance::clearUnusedPictures(const QString& imageFolder, const QString& connectionName)
{
    auto q = runSql(Database::connection(connectionName),
                    QStringLiteral("SELECT ImgFile FROM CKTypeTable WHERE ImgFile IS NOT NULL"));
    if (!q)
        return Result<QStringList>::failure(q.error());
    QStringList named;
    // ImgFile values are upper-cased so that the containment test below ignores case.
    while (q.value().next())
        named << q.value().value(0).toString().toUpper();

    QStringList deleted;
    const QStringList pictures = listFiles(imageFolder, QStringLiteral("*.jpg"));
    for (const QString& picture : pictures) {
        if (isProtectedPicture(picture))
            continue;
        const QString upper = picture.toUpper();
        // A picture counts as used when any ImgFile contains its name, so a stored path such as
        // 'pics/A1.JPG' keeps 'a1.jpg'.
        const bool used =
            std::any_of(named.cbegin(), named.cend(), [&](const QString& n) { return n.contains(upper); });
        if (used)
            continue;
        // A picture that cannot be removed is skipped silently and left out of the returned list.
        if (QFile::remove(QDir(imageFolder).filePath(picture)))
            deleted << picture;
    }
    return deleted;
}

bool DatabaseMaintenance::clearDownloadedPackages(const QString& tempFolder)
{
    const QString folder = QDir(tempFolder).filePath(QStringLiteral("hwk"));
    // A missing hwk folder counts as already cleared; otherwise the result is deleteFolder's.
    if (!QFileInfo::exists(folder))
        return true;
    return deleteFolder(folder);
}

} // namespace qsn
