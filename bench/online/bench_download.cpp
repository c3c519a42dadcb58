// Template download: a large archive fetched through the download service from a local server, against a bare
// QNetworkAccessManager get of the same bytes; and unpacking an archive of many entries with the checked unpacker,
// against a bare libzip loop that writes every entry without checks.
//
//     bench_download [MEGABYTES] [ENTRIES]      (defaults 20 and 200)
#include "core/online/SafeUnzip.h"
#include "core/online/TemplateDownload.h"

#include "support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>

namespace {

// A fixed seed gives the same bytes on every run, and random bytes keep compression from shrinking
// the data.
QByteArray noise(qsizetype bytes)
{
    QRandomGenerator rng(42);
    QByteArray out(bytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes; ++i)
        out[i] = char(rng.bounded(256));
    return out;
}

// The list request is made and waited for first, then only the downloads are timed.
double serviceDownload(qsn::test::LocalHttpServer& server, const QString& folder)
{
    qsn::TemplateDownload service(server.url(), folder);
    QEventLoop loop;
    // Both finishing signals quit the same loop, so each loop.exec() returns when its own step
    // ends.
    QObject::connect(&service, &qsn::TemplateDownload::listFinished, &loop, &QEventLoop::quit);
    QObject::connect(&service, &qsn::TemplateDownload::downloadsFinished, &loop, &QEventLoop::quit);
    service.requestList(QStringLiteral("1"));
    loop.exec();
    QElapsedTimer t;
    t.start();
    service.startDownloads();
    loop.exec();
    const double ms = t.nsecsElapsed() / 1e6;
    // Only the first listed row is checked, as the list holds one template.
    if (service.rows().value(0).state != qsn::TemplateDownload::RowState::Downloaded)
        std::fprintf(stderr, "download failed: %s\n", qPrintable(service.rows().value(0).message));
    return ms;
}

// The time covers sending the request and reading the whole body.
double bareDownload(qsn::test::LocalHttpServer& server, qsizetype expected)
{
    QNetworkAccessManager manager;
    QElapsedTimer t;
    t.start();
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/down/big.zip")))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    const double ms = t.nsecsElapsed() / 1e6;
    // A body of the wrong size is reported, while its time is still returned.
    if (body.size() != expected)
        std::fprintf(stderr, "bare download got %lld bytes\n", qlonglong(body.size()));
    reply->deleteLater();
    return ms;
}

// Builds a zip of entries files, each 20 KiB of noise followed by 40 KiB of one letter, spread
// over folders d0 to d9: entry 13 is d3/p13.hwk.
QString makeArchive(const QString& folder, int entries)
{
    const QString path = folder + QStringLiteral("/many.zip");
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The buffers are kept in a static list because libzip reads buffer sources only at zip_close,
    // so they must live until then.
    static QList<QByteArray> keep;
    for (int i = 0; i < entries; ++i) {
        keep << noise(20 * 1024) + QByteArray(40 * 1024, char('a' + i % 26));
        zip_source_t* src = zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        zip_file_add(z, QStringLiteral("d%1/p%2.hwk").arg(i % 10).arg(i).toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);
    return path;
}

// Writes every entry to folder in 64 KiB chunks, making folders as needed, with no limits on names
// or sizes.
double bareUnzip(const QString& archive, const QString& folder)
{
    QElapsedTimer t;
    t.start();
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString target = folder + QLatin1Char('/') + QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(target);
        out.open(QIODevice::WriteOnly);
        zip_file_t* in = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_int64_t r = 0;
        while ((r = zip_fread(in, buffer.data(), zip_uint64_t(buffer.size()))) > 0)
            out.write(buffer.constData(), r);
        zip_fclose(in);
    }
    // The archive was only read, so it is closed without writing anything back.
    zip_discard(z);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 20;
    const int entries = argc > 2 ? std::atoi(argv[2]) : 200;

    QTemporaryDir dir;
    qsn::test::LocalHttpServer server;
    if (!server.start())
        return 1;
    // The served archive is megabytes MiB of noise; 20 gives 20971520 bytes.
    const QByteArray archive = noise(qsizetype(megabytes) * 1024 * 1024);
    qsn::test::LocalHttpServer::Response list;
    // The template list names one template whose file is the served archive.
    list.body = "<qingsun><response><template><tid>1</tid><checktype>big</checktype><fsize>x</fsize>"
                "<urlfile>/down/big.zip</urlfile></template></response></qingsun>";
    server.route("/service/template/findtemplatebyids.asp", list);
    server.route("/down/big.zip", 200, archive);

    // The bare download runs first, against the same server and bytes.
    const double bare = bareDownload(server, archive.size());
    const double service = serviceDownload(server, dir.filePath(QStringLiteral("hwk")));
    std::printf("download %d MiB: service %.1f ms, bare QNetworkAccessManager %.1f ms (%.2fx)\n", megabytes, service,
                bare, service / bare);

    const QString zip = makeArchive(dir.path(), entries);
    const double plain = bareUnzip(zip, dir.filePath(QStringLiteral("bare")));
    QElapsedTimer t;
    t.start();
    qsn::SafeUnzip::Limits limits;
    // The limits sit just above the archive: 200 entries allow 201 entries and 12200 KiB, against
    // 12000 KiB of data.
    limits.maxEntries = entries + 1;
    limits.maxTotalBytes = qint64(entries) * 61 * 1024;
    const auto r = qsn::SafeUnzip::extract(zip, dir.filePath(QStringLiteral("safe")), limits);
    const double safe = t.nsecsElapsed() / 1e6;
    // Success means every entry was written out.
    if (!r || r.value().files.size() != entries)
        std::fprintf(stderr, "safe unzip failed: %s\n", r ? "count" : qPrintable(r.error()));
    std::printf("unzip %d entries of 60 KiB: checked %.1f ms, bare libzip %.1f ms (%.2fx)\n", entries, safe, plain,
                safe / plain);
    return 0;
}
