/*
 * Extracts a zip archive into one folder through libzip functions reached via formats(), in two
 * passes. The first pass reads each entry's name and stat, refuses unsafe names, symlinks,
 * unreadable and encrypted entries, and sums the declared sizes against the limits before anything
 * is written. The second pass creates folders and streams each accepted file through a temporary
 * file beside its target. ZipCloser and EntryCloser release the libzip handles on every return
 * path. Passing a limit fails the whole call, while a problem with one entry only adds a line to
 * Outcome::refused and extraction goes on.
 */
#include "core/online/SafeUnzip.h"
#include "core/sheets/FormatLibraries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>


#include <memory>

namespace qsn {

namespace {

struct ZipCloser
{
    // zip_discard closes the archive without writing anything back, which suits an archive opened
    // with ZIP_RDONLY.
    void operator()(zip_t* z) const { formats().zip_discard(z); }
};
struct EntryCloser
{
    void operator()(zip_file_t* f) const { formats().zip_fclose(f); }
};

// Names stored by Windows tools are often GBK without the UTF-8 flag; valid UTF-8 is taken as it is.
QString decodeName(const char* raw)
{
    const QByteArray bytes(raw);
    // Stateless, so the decoder carries nothing between calls, and hasError reports any invalid
    // sequence in this one name; plain ASCII always decodes cleanly here.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030");
    return gbk.decode(bytes);
}

// Only entries made on Unix carry a file mode, in the high 16 bits of the external attributes;
// 0170000 is the POSIX file-type mask and 0120000 the symlink type. A failed lookup or a non-Unix
// origin counts as not a link.
bool isSymlink(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (formats().zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0)
        return false;
    if (opsys != ZIP_OPSYS_UNIX)
        return false;
    const zip_uint32_t mode = attributes >> 16;
    return (mode & 0170000) == 0120000;
}

QString zipError(zip_t* z)
{
    return QString::fromLocal8Bit(formats().zip_strerror(z));
}

// One accepted entry from the first pass; target is root plus '/' plus the cleaned name.
struct Entry
{
    zip_uint64_t index = 0;
    QString name;
    QString target; // absolute path inside the folder
    bool directory = false;
    qint64 size = 0;
};

} // namespace

// The checks run in this order and the first that hits gives the reason. Only whole ".." segments
// are refused: "a/../b" is refused even though it stays inside, while "a/..b" passes.
QString SafeUnzip::nameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("文件名为空");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("文件名含有控制字符");
    }
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("文件名含有反斜杠");
    if (name.contains(QLatin1Char(':')))
        return QStringLiteral("文件名含有盘符或冒号");
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("文件名是绝对路径");
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return QStringLiteral("文件名指向解压目录之外");
    }
    return {};
}

Result<SafeUnzip::Outcome> SafeUnzip::extract(const QString& archive, const QString& folder, const Limits& limits)
{
    using R = Result<Outcome>;
    QString moduleError;
    if (!formatLibraries(&moduleError))
        return R::failure(moduleError);
    int code = 0;
    // The path is encoded with QFile::encodeName so that libzip gets it in the local file-system
    // encoding; code receives the libzip error code when opening fails.
    std::unique_ptr<zip_t, ZipCloser> z(formats().zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code));
    if (!z) {
        // The bare error code is turned into text through a temporary zip_error_t, which must be
        // finished again afterwards.
        zip_error_t error;
        formats().zip_error_init_with_code(&error, code);
        const QString text = QString::fromLocal8Bit(formats().zip_error_strerror(&error));
        formats().zip_error_fini(&error);
        return R::failure(QStringLiteral("不是有效的压缩包（%1）").arg(text));
    }
    const zip_int64_t count = formats().zip_get_num_entries(z.get(), 0);
    if (count < 0)
        return R::failure(QStringLiteral("读取压缩包失败（%1）").arg(zipError(z.get())));
    // The entry count is checked before the target folder is even created.
    if (count > limits.maxEntries)
        return R::failure(
            QStringLiteral("压缩包中的文件太多（%1 个，最多 %2 个），已拒绝解压").arg(count).arg(limits.maxEntries));

    if (!QDir().mkpath(folder))
        return R::failure(QStringLiteral("无法建立解压目录：") + QDir::toNativeSeparators(folder));
    // The canonical path resolves symlinks, so the prefix tests below compare against the real
    // location. It is empty when the folder does not exist.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return R::failure(QStringLiteral("无法建立解压目录：") + QDir::toNativeSeparators(folder));

    Outcome outcome;
    QList<Entry> entries;
    qint64 declared = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        const char* raw = formats().zip_get_name(z.get(), i, ZIP_FL_ENC_RAW);
        if (!raw)
            return R::failure(QStringLiteral("读取压缩包失败（%1）").arg(zipError(z.get())));
        Entry e;
        e.index = i;
        e.name = decodeName(raw);
        QString problem = nameProblem(e.name);
        // Each later check runs only while no problem has been found yet, so an entry gets exactly
        // one reason.
        if (problem.isEmpty() && isSymlink(z.get(), i))
            problem = QStringLiteral("符号链接");
        zip_stat_t st;
        formats().zip_stat_init(&st);
        if (problem.isEmpty() && formats().zip_stat_index(z.get(), i, 0, &st) != 0)
            problem = QStringLiteral("无法读取");
        if (problem.isEmpty() && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            problem = QStringLiteral("已加密");
        if (problem.isEmpty()) {
            // A trailing '/' marks a directory entry in zip names.
            e.directory = e.name.endsWith(QLatin1Char('/'));
            const QString relative = QDir::cleanPath(e.name);
            e.target = root + QLatin1Char('/') + relative;
            // The name is checked again after cleanPath. For example, "./" cleans to "." and is
            // refused, and the joined path must still begin with root plus '/'.
            if (relative.isEmpty() || relative == QLatin1String(".") || relative.startsWith(QLatin1String("../")) ||
                !QDir::cleanPath(e.target).startsWith(root + QLatin1Char('/')))
                problem = QStringLiteral("文件名指向解压目录之外");
        }
        if (!problem.isEmpty()) {
            outcome.refused << e.name + QStringLiteral("：") + problem;
            continue;
        }
        // An entry without a known size counts as 0. Any byte later read for it then exceeds
        // e.size and fails the whole call.
        e.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        declared += e.size;
        // The declared total is checked during the first pass, so an archive that admits to being
        // too large writes nothing.
        if (declared > limits.maxTotalBytes)
            return R::failure(QStringLiteral("压缩包解压后太大（超过 %1 字节），已拒绝解压").arg(limits.maxTotalBytes));
        entries << e;
    }

    // Whatever this call wrote is removed again when a limit is passed on the way.
    auto undo = [&outcome] {
        // Only completed files are listed. A file still being written is removed by its
        // QTemporaryFile, whose autoRemove is on until it is renamed.
        for (const QString& f : std::as_const(outcome.files))
            QFile::remove(f);
        outcome.files.clear();
    };
    // A folder on the way that already exists as a link to elsewhere does not count as inside.
    auto insideRoot = [&root](const QString& dir) {
        // canonicalFilePath follows links that already exist. A folder that is a link to elsewhere
        // therefore resolves outside root.
        const QString canonical = QFileInfo(dir).canonicalFilePath();
        return canonical == root || canonical.startsWith(root + QLatin1Char('/'));
    };

    qint64 written = 0;
    // One 64 KiB buffer is reused for every read of every entry.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (const Entry& e : std::as_const(entries)) {
        // A directory entry creates its own path; a file entry creates its parent folder.
        const QString dir = e.directory ? e.target : QFileInfo(e.target).absolutePath();
        if (!QDir().mkpath(dir) || !insideRoot(dir)) {
            outcome.refused << e.name + QStringLiteral("：无法建立目录");
            continue;
        }
        if (e.directory)
            continue;
        // An existing symlink or directory at the target is refused, so that the rename below
        // neither follows a link nor replaces a folder.
        if (QFileInfo(e.target).isSymLink() || QFileInfo(e.target).isDir()) {
            outcome.refused << e.name + QStringLiteral("：目标已存在且不是普通文件");
            continue;
        }
        std::unique_ptr<zip_file_t, EntryCloser> in(formats().zip_fopen_index(z.get(), e.index, 0));
        if (!in) {
            outcome.refused << e.name + QStringLiteral("：") + zipError(z.get());
            continue;
        }
        // Written under a temporary name beside the target; a failed entry leaves nothing behind.
        QTemporaryFile out(QFileInfo(e.target).absolutePath() + QStringLiteral("/.unzip-XXXXXX"));
        if (!out.open()) {
            outcome.refused << e.name + QStringLiteral("：无法写入（%1）").arg(out.errorString());
            continue;
        }
        qint64 entryBytes = 0;
        bool readFailed = false;
        for (;;) {
            const zip_int64_t n = formats().zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0) {
                readFailed = true;
                break;
            }
            if (n == 0)
                break;
            entryBytes += n;
            written += n;
            // entryBytes catches a header that understated this entry's size, and written caps the
            // sum over all entries. On the first byte past either, the files already written are
            // removed and the call fails.
            if (entryBytes > e.size || written > limits.maxTotalBytes) {
                undo();
                return R::failure(
                    QStringLiteral("压缩包解压后太大（超过 %1 字节），已拒绝解压").arg(limits.maxTotalBytes));
            }
            if (out.write(buffer.constData(), n) != n) {
                readFailed = true;
                break;
            }
        }
        if (readFailed) {
            outcome.refused << e.name + QStringLiteral("：解压出错");
            continue;
        }
        // An existing target is removed first because QFile::rename does not overwrite an existing
        // file.
        if (!out.flush() || (QFile::exists(e.target) && !QFile::remove(e.target)) || !out.rename(e.target)) {
            outcome.refused << e.name + QStringLiteral("：无法写入（%1）").arg(out.errorString());
            continue;
        }
        // Auto-removal is turned off only after a successful rename, so that the destructor keeps
        // the finished file.
        out.setAutoRemove(false);
        outcome.files << e.target;
    }
    return outcome;
}

} // namespace qsn
