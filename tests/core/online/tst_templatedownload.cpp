/*
 * Tests TemplateDownload, the flow that asks a site for a list of template archives, downloads
 * each listed archive into the Temp/hwk folder of a TestHome, and unpacks and imports the packages
 * inside. It also tests SafeUnzip's extraction rules. The site is a StandInSite around a
 * LocalHttpServer: tests set its list answer or templates, add archives under paths with a
 * response shape, then read back the requests it logged. The list and downloadAll helpers turn
 * requestList and startDownloads into waits on listFinished and downloadsFinished. Every download
 * test therefore lists before it downloads.
 */
#include "core/online/SafeUnzip.h"
#include "core/online/TemplateDownload.h"

#include "core/model/BillType.h"
#include "core/storage/Database.h"

#include "support/StandInSite.h"
#include "support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qsn;
using namespace qsn::test;

// Registering these types lets them serve as columns in QTest data tables.
Q_DECLARE_METATYPE(qsn::test::ZipEntry::Kind)
Q_DECLARE_METATYPE(qsn::test::ZipEntry)
Q_DECLARE_METATYPE(qsn::test::LocalHttpServer::Response)

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Parent folders are made first, so files can be placed in subfolders of hwk that do not exist
// yet.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Every file below folder, relative to it.
QStringList filesBelow(const QString& folder)
{
    // Hidden and system files and subfolders are included. The sorted result makes comparisons
    // independent of listing order.
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

class TstTemplateDownload : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StandInSite> m_site;

    // The trailing slash lets hwk() + "a.zip" name a file inside the folder.
    QString hwk() const { return m_home->file(u"Temp/hwk/"_s); }

    std::unique_ptr<TemplateDownload> service()
    {
        // Each test gets a fresh service bound to the site's address and the hwk folder. The
        // time-outs set here can be overridden by a test.
        auto s = std::make_unique<TemplateDownload>(m_site->address(), hwk());
        s->setTimeouts(2000, 20000);
        return s;
    }

    // The list step; false (with a failed check) when it did not end in time.
    static bool list(TemplateDownload& s, const QString& ids, bool* ok = nullptr, QString* message = nullptr)
    {
        QSignalSpy done(&s, &TemplateDownload::listFinished);
        // False when requestList refuses to start or listFinished does not come within 10 seconds.
        // The signal's arguments are the success flag and then the message.
        if (!s.requestList(ids) || !done.wait(10000))
            return false;
        if (ok)
            *ok = done.first().at(0).toBool();
        if (message)
            *message = done.first().at(1).toString();
        return true;
    }

    static bool downloadAll(TemplateDownload& s, int* downloaded = nullptr)
    {
        QSignalSpy done(&s, &TemplateDownload::downloadsFinished);
        // The signal's first argument is the number of archives downloaded.
        if (!s.startDownloads() || !done.wait(20000))
            return false;
        if (downloaded)
            *downloaded = done.first().at(0).toInt();
        return true;
    }

private Q_SLOTS:
    void init()
    {
        // Qt's own complaints about how a reply was handled (aborting a failed reply, …) are faults here. A cut-off
        // answer makes Qt itself complain now and then, whatever the program does.
        if (qstrcmp(QTest::currentDataTag(), "transfer cut off") != 0)
            QTest::failOnWarning(QRegularExpression(u"QNetworkReply"_s));
        m_home = std::make_unique<TestHome>();
        m_site = std::make_unique<StandInSite>();
        QVERIFY(m_site->start());
    }
    void cleanup()
    {
        // The site goes first, then the database closes, and the home is dropped last.
        m_site.reset();
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // ---------------------------------------------------------------- unpacking

    // A hostile entry is refused with a reason and nothing is written for it; the good entry beside it is unpacked.
    void hostileEntriesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ZipEntry::Kind>("kind");
        QTest::newRow("zip-slip") << u"../x.hwk"_s << ZipEntry::Kind::File;
        QTest::newRow("deep zip-slip") << u"a/../../x.hwk"_s << ZipEntry::Kind::File;
        QTest::newRow("absolute") << u"/tmp/qsn-abs-x.hwk"_s << ZipEntry::Kind::File;
        QTest::newRow("drive letter") << u"C:/x.hwk"_s << ZipEntry::Kind::File;
        QTest::newRow("backslash climb") << u"..\\x.hwk"_s << ZipEntry::Kind::File;
        QTest::newRow("symbolic link") << u"link.hwk"_s << ZipEntry::Kind::Symlink;
    }
    void hostileEntriesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(ZipEntry::Kind, kind);
        QTemporaryDir root;
        const QString folder = root.filePath(u"out"_s);
        const QString archive = root.filePath(u"a.zip"_s);
        // For a link, the data is the link target rather than file content.
        const QByteArray data = kind == ZipEntry::Kind::Symlink ? QByteArray("/etc/passwd") : QByteArray("evil");
        QVERIFY(writeFile(archive, makeZip({{u"good.hwk"_s, "good"}, {name, data, kind}})));

        const auto r = SafeUnzip::extract(archive, folder);
        QVERIFY2(r.ok(), qPrintable(r.error()));
        // Written files are reported under the canonical path of the target folder.
        QCOMPARE(r.value().files, QStringList{QFileInfo(folder).canonicalFilePath() + u"/good.hwk"_s});
        QCOMPARE(r.value().refused.size(), 1);
        // Each refusal is reported as text that starts with the entry's name.
        QVERIFY(r.value().refused.first().startsWith(name));
        QCOMPARE(filesBelow(root.path()), QStringList({u"a.zip"_s, u"out/good.hwk"_s}));
        // The absolute-path entry must not have been written outside the folder either.
        QVERIFY(!QFile::exists(u"/tmp/qsn-abs-x.hwk"_s));
    }

    // Passing a cap refuses the archive as a whole: nothing at all is written.
    void capsRefuseTheArchive_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<QString>("message");
        QList<ZipEntry> many;
        // Eleven entries are one more than the cap of 10 set below.
        for (int i = 0; i < 11; ++i)
            many << ZipEntry{u"f%1.txt"_s.arg(i), "x"};
        QTest::newRow("too many entries") << many << u"文件太多"_s;
        // Two MiB of zeros pack into a few KiB.
        QTest::newRow("zip bomb") << QList<ZipEntry>{{u"a.hwk"_s, "small"}, {u"bomb.hwk"_s, QByteArray(2 << 20, '\0')}}
                                  << u"太大"_s;
    }
    void capsRefuseTheArchive()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(QString, message);
        QTemporaryDir root;
        const QByteArray zip = makeZip(entries);
        // The archive itself is small, so it is the caps on its contents that refuse it, not the
        // size of the zip.
        QVERIFY(zip.size() < 64 * 1024);
        QVERIFY(writeFile(root.filePath(u"a.zip"_s), zip));
        SafeUnzip::Limits limits;
        limits.maxEntries = 10;
        // A 1 MiB total cap, while the bomb entry alone unpacks to 2 << 20 bytes, which is 2 MiB.
        limits.maxTotalBytes = 1 << 20;
        const auto r = SafeUnzip::extract(root.filePath(u"a.zip"_s), root.filePath(u"out"_s), limits);
        QVERIFY(!r.ok());
        QVERIFY2(r.error().contains(message), qPrintable(r.error()));
        // Only the zip is left: no file was written under out, not even the small good entry.
        QCOMPARE(filesBelow(root.path()), QStringList{u"a.zip"_s});
    }

    // ---------------------------------------------------------------- the list

    void listAnswers_data()
    {
        QTest::addColumn<LocalHttpServer::Response>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        const QList<StandInSite::Template> two{{u"12"_s, u"顺丰速运"_s, u"80K"_s, u"/down/a.zip"_s},
                                               {u"34"_s, u"圆通速递"_s, u"90K"_s, u"/down/b.zip"_s}};
        const QByteArray good = StandInSite::listXml(two);
        auto answer = [](const QByteArray& body, LocalHttpServer::Mode mode = LocalHttpServer::Mode::Normal) {
            LocalHttpServer::Response r;
            r.body = body;
            r.mode = mode;
            r.contentType = "text/xml; charset=utf-8";
            return r;
        };
        // Text before the XML document is skipped.
        QTest::newRow("good, text before the document") << answer("\r\n ok" + good) << true << QString();
        QTest::newRow("empty") << answer({}) << false << u"联网获取模版信息失败~"_s;
        QTest::newRow("not XML") << answer("<html><body>维护中</body></html>") << false << u"联网获取模版信息失败~"_s;
        // An error element fails the whole list even though templates are present.
        QTest::newRow("error element beside templates")
            << answer(good.left(good.indexOf("</qingsun>")) + "<error>no</error></qingsun>") << false
            << u"联网获取模版信息失败~"_s;
        // "</urlfile>" is 10 characters, so +14 keeps four bytes past the first closing tag, and
        // the document ends mid-way.
        QTest::newRow("cut off") << answer(good.left(good.indexOf("</urlfile>") + 14)) << false
                                 << u"提取模版列表失败！"_s;
        QTest::newRow("wrong root") << answer("<html><urlfile>/a.zip</urlfile></html>") << false
                                    << u"提取模版列表失败！"_s;
        QTest::newRow("two documents") << answer(good + good) << false << u"提取模版列表失败！"_s;
        // The 4096 blanks push the answer past the 2048-byte list cap set in listAnswers; the good
        // answer alone fits under it.
        QTest::newRow("oversized") << answer(good + QByteArray(4096, ' ')) << false << u"太大"_s;

        QTest::newRow("stall") << answer(good, LocalHttpServer::Mode::Hang) << false << u"超时"_s;
        LocalHttpServer::Response missing = answer("no such page");
        missing.status = 404;
        QTest::newRow("404") << missing << false << u"联网获取模版信息失败~"_s;
    }
    void listAnswers()
    {
        QFETCH(LocalHttpServer::Response, answer);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        m_site->setListAnswer(answer);
        auto s = service();
        s->setMaxListBytes(2048);
        s->setTimeouts(500, 5000);
        bool listed = false;
        QString text;
        QVERIFY(list(*s, u"12,34"_s, &listed, &text));
        QCOMPARE(listed, ok);
        QVERIFY2(text.contains(message), qPrintable(text));
        // Exactly one POST reaches the list path, carrying the product code and the ids as given.
        const auto requests = m_site->server().requestsFor(TemplateDownload::listPath.toUtf8());
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        QCOMPARE(requests.first().param("productcode", true), u"QSN_KDD"_s);
        QCOMPARE(m_site->lastRequestedIds(), u"12,34"_s);
        if (ok) {
            // On success the rows follow the list's order. On failure no row is kept.
            QCOMPARE(s->rows().size(), 2);
            QCOMPARE(s->rows().at(1).entry.checkType, u"圆通速递"_s);
            QCOMPARE(s->rows().at(1).entry.urlFile, u"/down/b.zip"_s);
            QCOMPARE(s->rows().at(1).entry.tid, u"34"_s);
        } else {
            QVERIFY(s->rows().isEmpty());
        }
    }

    // A list naming more templates than any page offers is refused as a whole.
    void aListOfTooManyTemplatesIsRefused()
    {
        QList<StandInSite::Template> many;
        // 501 templates is one more than is accepted.
        for (int i = 0; i < 501; ++i)
            many.append({QString::number(i), u"t"_s, u"1K"_s, u"/d/%1.zip"_s.arg(i)});
        LocalHttpServer::Response r;
        r.body = StandInSite::listXml(many);
        r.contentType = "text/xml; charset=utf-8";
        m_site->setListAnswer(r);
        auto s = service();
        s->setTimeouts(500, 5000);
        bool listed = true;
        QString text;
        QVERIFY(list(*s, u"1"_s, &listed, &text));
        QVERIFY(!listed);
        QVERIFY2(text.contains(u"太多"_s), qPrintable(text));
        QVERIFY(s->rows().isEmpty());
    }

    // Archives are fetched only from the site (or a trusted host), over http(s), under a usable file name.
    void archiveAddresses_data()
    {
        QTest::addColumn<QString>("urlFile");
        QTest::addColumn<QString>("expected"); // empty: refused
        // Blanks around the path are trimmed, and a path on the site is joined to the site's
        // address.
        QTest::newRow("path on the site") << u" /down/a.zip "_s << u"SITE/down/a.zip"_s;
        QTest::newRow("path without slash") << u"down/a.zip"_s << u"SITE/down/a.zip"_s;
        QTest::newRow("full address on the site") << u"SITE/x/b.zip"_s << u"SITE/x/b.zip"_s;
        // The same machine on another port counts as another host.
        QTest::newRow("another host") << u"http://localhost:1/a.zip"_s << QString();
        // A host named only in the query does not count; the address's own host decides.
        QTest::newRow("host hidden in the query") << u"http://evil.example/a.zip?h=127.0.0.1"_s << QString();
        QTest::newRow("protocol-relative") << u"//evil.example/a.zip"_s << QString();
        QTest::newRow("ftp") << u"ftp://127.0.0.1/a.zip"_s << QString();
        QTest::newRow("no file name") << u"/down/"_s << QString();
        QTest::newRow("dot file") << u"/down/..zip"_s << QString();
        // %0A decodes to a line break in the file name, which is refused.
        QTest::newRow("control character in the name") << u"/down/a%0Ab.zip"_s << QString();
        QTest::newRow("tab in the name") << u"/down/a%09.zip"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void archiveAddresses()
    {
        QFETCH(QString, urlFile);
        QFETCH(QString, expected);
        auto s = service();
        const auto url = s->archiveUrl({u"1"_s, u"t"_s, {}, urlFile.replace(u"SITE"_s, m_site->address())});
        if (expected.isEmpty()) {
            QVERIFY(!url.ok());
            QVERIFY2(url.error().startsWith(u"不可识别的地址！"_s), qPrintable(url.error()));
        } else {
            QVERIFY2(url.ok(), qPrintable(url.error()));
            QCOMPARE(url.value().toString(), expected.replace(u"SITE"_s, m_site->address()));
        }
    }

    // A row pointing elsewhere fails without any request; the good row beside it is downloaded.
    void foreignAddressIsNotRequested()
    {
        const QByteArray zip = noise(60000);
        m_site->addArchive("/down/a.zip", zip);
        // The archive is on the same server, but under the name localhost; the service refuses it.
        m_site->setTemplates({{u"1"_s, u"外站"_s, {}, u"http://localhost:%1/down/a.zip"_s.arg(m_site->server().port())},
                              {u"2"_s, u"本站"_s, {}, u"/down/a.zip"_s}});
        auto s = service();
        QVERIFY(list(*s, u"1,2"_s));
        int downloaded = -1;
        QVERIFY(downloadAll(*s, &downloaded));
        QCOMPARE(downloaded, 1);
        QCOMPARE(s->rows().at(0).state, TemplateDownload::RowState::Failed);
        QVERIFY(s->rows().at(0).message.startsWith(u"不可识别的地址！"_s));
        // Only the good row made a request for the archive.
        QCOMPARE(m_site->server().requestsFor("/down/a.zip").size(), 1);
        QCOMPARE(readFile(hwk() + u"a.zip"_s), zip);
    }

    // ---------------------------------------------------------------- downloads

    // 51200 bytes or less is no template archive; nothing of it is kept.
    void sizeEdge_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        // Exactly 51200 bytes is refused; one byte more is accepted.
        QTest::newRow("51200") << 51200 << false;
        QTest::newRow("51201") << 51201 << true;
    }
    void sizeEdge()
    {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        const QByteArray body = noise(size);
        m_site->addArchive("/down/a.zip", body);
        m_site->setTemplates({{u"1"_s, u"a"_s, {}, u"/down/a.zip"_s}});
        auto s = service();
        QVERIFY(list(*s, u"1"_s));
        int downloaded = -1;
        QVERIFY(downloadAll(*s, &downloaded));
        QCOMPARE(downloaded, accepted ? 1 : 0);
        const auto& row = s->rows().first();
        QCOMPARE(row.state, accepted ? TemplateDownload::RowState::Downloaded : TemplateDownload::RowState::Failed);
        if (accepted) {
            QCOMPARE(row.file, hwk() + u"a.zip"_s);
            QCOMPARE(row.bytes, qint64(size));
            QCOMPARE(readFile(row.file), body);
        } else {
            QVERIFY(row.file.isEmpty());
            // A refused archive leaves no file of any kind in the folder.
            QCOMPARE(filesBelow(hwk()), QStringList());
        }
    }

    // A part of 1000 bytes is continued from byte 999. Only a 206 answer with the matching range is appended; a
    // site that ignores the range (200) or answers another range starts the file over. Every way ends with the
    // right bytes.
    void resume_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("requests");
        QTest::newRow("206 appended") << u"honour"_s << 1;
        QTest::newRow("200 starts over") << u"ignore"_s << 1;
        QTest::newRow("206 of another range is asked again") << u"wrong range"_s << 2;
    }
    void resume()
    {
        QFETCH(QString, how);
        QFETCH(int, requests);
        const QByteArray body = noise(80000, 7);
        LocalHttpServer::Response shape;
        if (how == u"honour"_s) {
            shape.honourRange = true;
        }
        m_site->addArchive("/down/a.zip", body, shape);
        if (how == u"wrong range"_s) {
            // This route answers a range request with 206 for bytes 0-9 instead of from 999. The
            // service must drop that answer and ask again with no range.
            m_site->route("/down/a.zip", [body](const LocalHttpServer::Request& request) {
                LocalHttpServer::Response r;
                r.contentType = "application/zip";
                if (request.headers.contains("range")) {
                    r.status = 206;
                    r.extraHeaders = "Content-Range: bytes 0-9/80000\r\n";
                    r.body = body.left(10);
                } else {
                    r.body = body;
                }
                return r;
            });
        }
        m_site->setTemplates({{u"1"_s, u"a"_s, {}, u"/down/a.zip"_s}});
        // The part kept from before holds the right first 999 bytes and a wrong last byte, which the resume
        // writes again.
        QByteArray part = body.left(1000);
        // Byte 999 is flipped. Resuming from byte 999 (the 1000-byte part minus one) fetches that
        // byte again and overwrites it.
        part[999] = char(~body.at(999));
        // The part is kept under the archive's own name; with auto-resume the service is expected
        // to continue it.
        QVERIFY(writeFile(hwk() + u"a.zip"_s, part));

        auto s = service();
        s->setAutoResume(true);
        QVERIFY(list(*s, u"1"_s));
        int downloaded = -1;
        QVERIFY(downloadAll(*s, &downloaded));
        QCOMPARE(downloaded, 1);
        const auto asked = m_site->server().requestsFor("/down/a.zip");
        QCOMPARE(asked.size(), requests);
        // The first request always asks from byte 999, whatever the server then does with it.
        QCOMPARE(asked.first().headers.value("range"), QByteArray("bytes=999-"));
        if (requests > 1)
            QVERIFY(!asked.last().headers.contains("range"));
        QCOMPARE(readFile(hwk() + u"a.zip"_s), body);
        // No .part or other leftover remains beside the finished archive.
        QCOMPARE(filesBelow(hwk()), QStringList{u"a.zip"_s});
    }

    // Without resume an old part is not used: the whole file is asked for.
    void noResumeAsksForEverything()
    {
        const QByteArray body = noise(60000, 3);
        LocalHttpServer::Response shape;
        shape.honourRange = true;
        m_site->addArchive("/down/a.zip", body, shape);
        m_site->setTemplates({{u"1"_s, u"a"_s, {}, u"/down/a.zip"_s}});
        // A stale .part file must be ignored when auto-resume is off.
        QVERIFY(writeFile(hwk() + u"a.zip.part"_s, "stale"));
        auto s = service();
        QVERIFY(list(*s, u"1"_s));
        QVERIFY(downloadAll(*s));
        QVERIFY(!m_site->server().requestsFor("/down/a.zip").first().headers.contains("range"));
        QCOMPARE(readFile(hwk() + u"a.zip"_s), body);
    }

    // A transfer that stalls fails after the idle time-out and keeps its part; the next run with resume finishes
    // it from where it stopped.
    void stalledDownloadResumes()
    {
        const QByteArray body = noise(90000, 5);
        LocalHttpServer::Response stall;
        stall.mode = LocalHttpServer::Mode::Stall;
        m_site->addArchive("/down/a.zip", body, stall);
        m_site->setTemplates({{u"1"_s, u"a"_s, {}, u"/down/a.zip"_s}});
        auto s = service();
        s->setTimeouts(400, 10000);
        s->setAutoResume(true);
        QVERIFY(list(*s, u"1"_s));
        int downloaded = -1;
        QVERIFY(downloadAll(*s, &downloaded));
        QCOMPARE(downloaded, 0);
        QVERIFY2(s->rows().first().message.contains(u"超时"_s), qPrintable(s->rows().first().message));
        QVERIFY(!QFile::exists(hwk() + u"a.zip"_s));
        // Some but not all bytes were kept, so the second run has something to resume.
        const qint64 kept = QFileInfo(hwk() + u"a.zip.part"_s).size();
        QVERIFY(kept > 0 && kept < body.size());

        LocalHttpServer::Response honour;
        honour.honourRange = true;
        // Adding the archive again replaces the stalling route with one that honours ranges.
        m_site->addArchive("/down/a.zip", body, honour);
        QVERIFY(downloadAll(*s, &downloaded));
        QCOMPARE(downloaded, 1);
        // As in resume, the range starts one byte before the end of the kept part.
        QCOMPARE(m_site->server().requestsFor("/down/a.zip").last().headers.value("range"),
                 "bytes=" + QByteArray::number(kept - 1) + '-');
        QCOMPARE(readFile(hwk() + u"a.zip"_s), body);
    }

    // Broken and oversized transfers fail; nothing takes the archive's name.
    void brokenTransfers_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // An empty message matches any text, since a cut-off transfer may be reported in more than
        // one way.
        QTest::newRow("transfer cut off") << int(LocalHttpServer::Mode::Truncate) << 200 << QString();
        QTest::newRow("oversized") << int(LocalHttpServer::Mode::Normal) << 200 << u"太大"_s;
        QTest::newRow("not found") << int(LocalHttpServer::Mode::Normal) << 404 << u"404"_s;
    }
    void brokenTransfers()
    {
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(QString, message);
        LocalHttpServer::Response shape;
        shape.mode = LocalHttpServer::Mode(mode);
        shape.status = status;
        // 150000 bytes is over the 100000 cap set below. 70000 is under that cap and over the
        // 51200-byte floor.
        m_site->addArchive("/down/a.zip", noise(message == u"太大"_s ? 150000 : 70000), shape);
        m_site->setTemplates({{u"1"_s, u"a"_s, {}, u"/down/a.zip"_s}});
        auto s = service();
        s->setMaxArchiveBytes(100000);
        QVERIFY(list(*s, u"1"_s));
        int downloaded = -1;
        QVERIFY(downloadAll(*s, &downloaded));
        QCOMPARE(downloaded, 0);
        QVERIFY2(s->rows().first().message.contains(message), qPrintable(s->rows().first().message));
        QVERIFY(!QFile::exists(hwk() + u"a.zip"_s));
        // An oversized archive leaves nothing behind, not even a part.
        if (message == u"太大"_s)
            QCOMPARE(filesBelow(hwk()), QStringList());
    }

    // A redirect is followed on the site only: one that leads elsewhere is refused before anything is asked there.
    void redirectOffTheSiteIsRefused()
    {
        const QByteArray body = noise(60000);
        LocalHttpServer::Response away;
        away.status = 302;
        // A redirect to localhost counts as leaving the site, even though the server is the same.
        away.location = "http://localhost:" + QByteArray::number(m_site->server().port()) + "/down/real.zip";
        m_site->addArchive("/down/a.zip", {}, away);
        m_site->addArchive("/down/real.zip", body);
        LocalHttpServer::Response here = away;
        // This redirect stays on the site's own address, so it is followed.
        here.location = m_site->address().toUtf8() + "/down/real.zip";
        m_site->addArchive("/down/b.zip", {}, here);
        m_site->setTemplates({{u"1"_s, u"a"_s, {}, u"/down/a.zip"_s}, {u"2"_s, u"b"_s, {}, u"/down/b.zip"_s}});
        auto s = service();
        QVERIFY(list(*s, u"1,2"_s));
        int downloaded = -1;
        QVERIFY(downloadAll(*s, &downloaded));
        QCOMPARE(downloaded, 1);
        QVERIFY2(s->rows().at(0).message.startsWith(u"不可识别的地址！"_s), qPrintable(s->rows().at(0).message));
        QCOMPARE(s->rows().at(1).state, TemplateDownload::RowState::Downloaded);
        // real.zip was asked for once, by row b only.
        QCOMPARE(m_site->server().requestsFor("/down/real.zip").size(), 1);
        QCOMPARE(readFile(hwk() + u"b.zip"_s), body);
    }

    // Cancelling stops the running transfer at once and leaves the other rows alone.
    void cancelStopsTheTransfer()
    {
        LocalHttpServer::Response slow;
        slow.mode = LocalHttpServer::Mode::Slow;
        // 1000 bytes every 50 ms makes 200000 bytes take about 10 seconds, so the transfer is
        // still running when the cancel comes.
        slow.chunkBytes = 1000;
        slow.chunkIntervalMs = 50;
        m_site->addArchive("/down/a.zip", noise(200000), slow);
        m_site->setTemplates({{u"1"_s, u"a"_s, {}, u"/down/a.zip"_s}, {u"2"_s, u"b"_s, {}, u"/down/a.zip"_s}});
        auto s = service();
        QVERIFY(list(*s, u"1,2"_s));
        QSignalSpy progress(s.get(), &TemplateDownload::progress);
        QSignalSpy done(s.get(), &TemplateDownload::downloadsFinished);
        QVERIFY(s->startDownloads());
        // The first progress signal shows that the transfer has started.
        QVERIFY(progress.wait(5000));
        QVERIFY(s->isBusy());
        s->cancel();
        QVERIFY(done.wait(2000));
        // Nothing was downloaded, and the second argument is true.
        QCOMPARE(done.first().at(0).toInt(), 0);
        QCOMPARE(done.first().at(1).toBool(), true);
        QCOMPARE(s->rows().at(0).state, TemplateDownload::RowState::Failed);
        QCOMPARE(s->rows().at(1).state, TemplateDownload::RowState::NotDownloaded);
        // One request only: the second row was never started.
        QCOMPARE(m_site->server().requestsFor("/down/a.zip").size(), 1);
        QVERIFY(!s->isBusy());
    }

    // ---------------------------------------------------------------- unpack and import

    // Two packages in one archive are both imported and each counted; an archive without packages gives none.
    void packagesOfAnArchiveAreImported()
    {
        QVERIFY(Database::openMain().ok());
        const QString a = u"快递单（通用标准快递单）"_s;
        const QStringList all = BillType::listTypeNames(Database::mainConnection);
        QVERIFY(all.contains(a));
        QString b;
        // b is any type name other than a, so two different packages are exported.
        for (const QString& n : all)
            if (n != a)
                b = n;
        QVERIFY(!b.isEmpty());
        const int oldA = BillType::findByTypeName(a)->checkTypeID();
        const int oldB = BillType::findByTypeName(b)->checkTypeID();
        const QByteArray pa = exportPackage({a}, m_home->path());
        const QByteArray pb = exportPackage({b}, m_home->path());
        QVERIFY(!pa.isEmpty() && !pb.isEmpty());
        // The second package sits in a subfolder with an upper-case extension; packageFiles must
        // still find it.
        m_site->addArchive("/down/two.zip", templateArchive({{u"one.hwk"_s, pa}, {u"sub/two.HWK"_s, pb}}));
        m_site->addArchive("/down/none.zip", templateArchive({{u"readme.txt"_s, "no package here"}}));
        m_site->setTemplates(
            {{u"1"_s, u"two"_s, {}, u"/down/two.zip"_s}, {u"2"_s, u"none"_s, {}, u"/down/none.zip"_s}});
        auto s = service();
        QVERIFY(list(*s, u"1,2"_s));
        int downloaded = -1;
        QVERIFY(downloadAll(*s, &downloaded));
        QCOMPARE(downloaded, 2);

        // An archive with no package unpacks fine but yields no package files.
        const auto none = s->unpack(s->rows().at(1).file);
        QVERIFY(none.ok());
        QCOMPARE(TemplateDownload::packageFiles(none.value()), QStringList());

        const auto two = s->unpack(s->rows().at(0).file);
        QVERIFY2(two.ok(), qPrintable(two.ok() ? QString() : two.error()));
        const QStringList packages = TemplateDownload::packageFiles(two.value());
        QCOMPARE(packages.size(), 2);
        QStringList imported;
        for (const QString& p : packages) {
            // Every package path lies under the canonical hwk folder.
            QVERIFY(p.startsWith(QFileInfo(hwk()).canonicalFilePath()));
            const auto r = TemplateDownload::importPackageFile(p, Database::mainConnection, m_home->path());
            QVERIFY2(r.ok(), qPrintable(r.error));
            imported << r.imported;
        }
        // Imports follow the order packageFiles gives, here a and then b.
        QCOMPARE(imported, QStringList({a, b}));
        // Imported anew: the types carry new identifiers.
        QVERIFY(BillType::findByTypeName(a)->checkTypeID() != oldA);
        QVERIFY(BillType::findByTypeName(b)->checkTypeID() != oldB);
    }

    // A file that is not a package fails its import with a reason and changes nothing.
    void brokenPackageFails()
    {
        QVERIFY(Database::openMain().ok());
        const QStringList before = BillType::listTypeNames(Database::mainConnection);
        // A file with a package extension but no package content.
        QVERIFY(writeFile(hwk() + u"x/bad.hwk"_s, "not a database"));
        const auto r =
            TemplateDownload::importPackageFile(hwk() + u"x/bad.hwk"_s, Database::mainConnection, m_home->path());
        QVERIFY(!r.ok());
        QVERIFY(!r.error.isEmpty());
        QVERIFY(r.imported.isEmpty());
        // A failed import leaves the list of type names exactly as before.
        QCOMPARE(BillType::listTypeNames(Database::mainConnection), before);
    }
};

QTEST_MAIN(TstTemplateDownload)
#include "tst_templatedownload.moc"
