/*
 * Serves the template download's pages from a local HTTP server and builds the archives it
 * downloads. Construction routes the list page with an empty list. setTemplates or setListAnswer
 * replace that route, addArchive serves archive bytes at any path, and configure points a program
 * folder at the server's address. The free functions make archive bytes: makeZip writes entries
 * through libzip, noise gives seeded padding, exportPackage runs the program's own package writer
 * on the main database, and templateArchive combines packages and padding into one zip.
 */
#include "support/StandInSite.h"

#include "core/common/IniFile.h"
#include "core/model/BillType.h"
#include "core/online/TemplateDownload.h"
#include "core/storage/Database.h"
#include "core/templates/TemplatePackage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zip.h>

namespace qsn::test {

StandInSite::StandInSite()
{
    // The list page answers with an empty but well-formed list before a test sets any templates.
    setTemplates({});
}

bool StandInSite::configure(const QString& programFolder) const
{
    // The config folder may not exist yet, so it is created before the INI file is saved into it.
    QDir().mkpath(programFolder + QStringLiteral("/config"));
    IniFile ini(programFolder + QStringLiteral("/config/config.ini"));
    ini.writeString(QStringLiteral("Config"), QStringLiteral("ServiceSite"), address());
    return ini.save().ok();
}

// Each field is HTML-escaped so that names holding < or & keep the XML well formed. For example, a
// template with tid 7 and name "A&B" gives <template><tid>7</tid><checktype>A&amp;B</checktype>…
// between the <response> tags.
QByteArray StandInSite::listXml(const QList<Template>& templates)
{
    auto escaped = [](const QString& t) { return t.toHtmlEscaped().toUtf8(); };
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<qingsun><response>";
    for (const Template& t : templates) {
        xml += "<template><tid>" + escaped(t.tid) + "</tid><checktype>" + escaped(t.name) + "</checktype><fsize>" +
               escaped(t.fsize) + "</fsize><urlfile>" + escaped(t.urlFile) + "</urlfile></template>";
    }
    xml += "</response></qingsun>\r\n";
    return xml;
}

void StandInSite::setTemplates(const QList<Template>& templates)
{
    LocalHttpServer::Response r;
    r.body = listXml(templates);
    r.contentType = "text/xml; charset=utf-8";
    setListAnswer(r);
}

void StandInSite::setListAnswer(const LocalHttpServer::Response& response)
{
    // Routing the same path again replaces the earlier list answer, so tests can change the list
    // between requests.
    m_server.route(TemplateDownload::listPath.toUtf8(), response);
}

QString StandInSite::lastRequestedIds() const
{
    const auto list = m_server.requestsFor(TemplateDownload::listPath.toUtf8());
    // Only the latest list request counts; earlier ones are ignored.
    return list.isEmpty() ? QString() : list.last().param("tids", true);
}

void StandInSite::addArchive(const QByteArray& path, const QByteArray& bytes, LocalHttpServer::Response shape)
{
    shape.body = bytes;
    // A shape whose content type starts with text/plain is served as application/zip. Any other
    // content type the test set is kept as it is.
    if (shape.contentType.startsWith("text/plain"))
        shape.contentType = "application/zip";
    m_server.route(path, shape);
}

QByteArray makeZip(const QList<ZipEntry>& entries)
{
    QTemporaryDir dir;
    // libzip writes to a file path, so the archive is built in a temporary folder and read back.
    // The folder is deleted when the function returns.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("made.zip")));
    int error = 0;
    // ZIP_TRUNCATE starts a new, empty archive even if the file already exists.
    zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return {};
    QList<QByteArray> keep; // libzip reads the buffers when the archive is closed
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        zip_int64_t index = -1;
        if (e.kind == ZipEntry::Kind::Directory) {
            index = zip_dir_add(z, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            keep << e.data;
            // The buffer must outlive this call, because libzip only reads it in zip_close; keep
            // holds a reference to each file's data until then.
            zip_source_t* src = zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
            index = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                // The source belongs to the archive only once it has been added, so a failed add
                // must free it here.
                zip_source_free(src);
            } else {
                zip_set_file_compression(z, zip_uint64_t(index), e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
                if (e.kind == ZipEntry::Kind::Symlink)
                    zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
            }
        }
        // If any entry fails, the whole archive is thrown away and the caller gets an empty array
        // rather than a partial zip.
        if (index < 0) {
            zip_discard(z);
            return {};
        }
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        return {};
    }
    QFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray noise(qsizetype bytes, quint32 seed)
{
    // A fixed seed makes the bytes repeat from run to run, so archive sizes stay the same.
    QRandomGenerator rng(seed);
    QByteArray out(bytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes; ++i)
        out[i] = char(rng.bounded(256));
    return out;
}

QByteArray exportPackage(const QStringList& typeNames, const QString& programFolder)
{
    for (const QString& name : typeNames) {
        const auto type = BillType::findByTypeName(name, Database::mainConnection);
        // Types that cannot be found, or that name no picture, are passed to the exporter without
        // a picture being made for them.
        if (!type || type->imgFile().trimmed().isEmpty())
            continue;
        const QString picture = QDir(programFolder).filePath(QStringLiteral("Image/") + type->imgFile().trimmed());
        if (!QFile::exists(picture)) {
            // A white 120×60 JPEG is made under Image/ wherever the named picture is missing, so
            // the exporter finds a file.
            QImage image(120, 60, QImage::Format_RGB32);
            image.fill(Qt::white);
            image.save(picture, "JPEG");
        }
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("package.hwk"));
    auto written = TemplatePackage::exportTypes(typeNames, file, Database::mainConnection, programFolder);
    if (!written)
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray templateArchive(const QList<QPair<QString, QByteArray>>& packages, qsizetype padding)
{
    QList<ZipEntry> entries;
    for (const auto& [name, bytes] : packages)
        entries << ZipEntry{name, bytes, ZipEntry::Kind::File, false};
    // The padding entry is stored rather than deflated, so random bytes keep their full size. With
    // the default 61440 bytes, the archive grows by at least that much.
    if (padding > 0)
        entries << ZipEntry{QStringLiteral("readme.bin"), noise(padding), ZipEntry::Kind::File, true};
    return makeZip(entries);
}

} // namespace qsn::test
