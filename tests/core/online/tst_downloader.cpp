/*
 * Drives Downloader against a LocalHttpServer on this machine. It covers parameter storage and
 * encoding, multipart body building, Post, Get, GetText and DownloadToFile, including time-outs,
 * redirects, size caps and cancelling through the BusyIndicator. Each network test starts its own
 * server and routes paths to canned Responses whose mode answers normally, hangs or cuts the body
 * off. It then inspects both the return value and the requests the server logged. Errors are
 * matched by a fragment of lastError() or of the error text, never by the whole message.
 */
#include "core/online/Downloader.h"

#include "core/common/BusyIndicator.h"

#include "support/LocalHttpServer.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using qsn::Downloader;
using qsn::TParam;
using qsn::test::LocalHttpServer;

namespace {

// The "<missing>" marker makes an absent file differ from any expected content, including an empty
// one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

class TstDownloader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addParamReplacesAndKeepsOrder()
    {
        Downloader d;
        // The same name given again replaces the value in place. So "a" keeps its first position,
        // and a later field even replaces the file parameter of that name, leaving two entries.
        d.AddParam(u"a"_s, u"1"_s);
        d.AddParam(u"b"_s, u"x"_s);
        d.AddFileParam(u"a"_s, u"upload.bin"_s);
        d.AddParam(u"a"_s, u"2"_s);
        QCOMPARE(d.params().size(), 2);
        QCOMPARE(d.params().at(0).name, u"a"_s);
        QCOMPARE(d.params().at(0).value, u"2"_s);
        QCOMPARE(d.params().at(0).kind, int(TParam::Field));
        QCOMPARE(d.GetParamLines(), QStringList({u"a=2"_s, u"b=x"_s}));
        // Digits are percent-encoded while letters are not, so the value 2 goes out as %32.
        QCOMPARE(d.GetQueryString(), u"a=%32&b=x"_s);
    }

    void encodeValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        // Letters stay as they are, a blank becomes +, and each digit is percent-encoded (1 gives
        // %31).
        QTest::newRow("letters, blank, minus, digit, full stop") << u"A b-1.c"_s << u"A+b-%31.c"_s;
        QTest::newRow("kept punctuation") << u"*-._@"_s << u"*-._@"_s;
        QTest::newRow("slash and digits") << u"a/09"_s << u"a%2F%30%39"_s;
        QTest::newRow("tilde and percent are encoded") << u"~%"_s << u"%7E%25"_s;
        // Non-ASCII text is encoded as its GBK bytes: 中 is D6 D0 and 国 is B9 FA.
        QTest::newRow("Chinese in GBK bytes") << u"中国"_s << u"%D6%D0%B9%FA"_s;
        QTest::newRow("full-width colon in GBK") << u"："_s << u"%A3%BA"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void encodeValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(Downloader::encodeValue(value), encoded);
    }

    void buildFormData()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.bin"_s);
        QVERIFY(writeFile(path, QByteArray("\x01\x02payload", 9)));
        Downloader d;
        d.AddParam(u"name"_s, u"青隼"_s);
        d.AddFileParam(u"upload"_s, path);
        QByteArray body;
        QVERIFY(d.BuildFormData(body));
        QVERIFY(!d.boundary().isEmpty());
        // Three matches: one opener for each of the two parts, plus the closing marker, which also
        // starts with --boundary.
        QCOMPARE(body.count(QString(u"--"_s + d.boundary()).toLatin1()), 3);
        const QByteArray field =
            QByteArray("name=\"name\"\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n") + u"青隼"_s.toUtf8();
        QVERIFY(body.contains(QByteArray(field + "\r\n")));
        QVERIFY(body.contains(QByteArrayView("filename=\"a.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n"
                                             "\x01\x02payload\r\n")));
        QVERIFY(body.endsWith(QString(u"--"_s + d.boundary() + u"--\r\n"_s).toLatin1()));

        // The same name replaces the earlier upload with a missing file. BuildFormData must then
        // fail and leave the caller's buffer as it was.
        d.AddFileParam(u"upload"_s, dir.filePath(u"missing.bin"_s));
        QByteArray unchanged = "before";
        QVERIFY(!d.BuildFormData(unchanged));
        QCOMPARE(unchanged, QByteArray("before"));
    }

    // Post sends the parameters as a form body and hands back the answer; failures give an empty text.
    void post()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        server.route("/feedback", 200, u"<response><result>1</result></response>"_s.toUtf8());
        Downloader d;
        d.SetURL(server.url(u"/feedback"_s));
        d.AddParam(u"type"_s, u"地址识别"_s);
        d.AddParam(u"content"_s, u"张三 13812345678 a&b=c+d"_s);
        // Each Post is expected to emit exactly one start signal and one complete signal, and the
        // complete signal carries the answer text.
        QSignalSpy started(&d, &Downloader::OnInvokeStart);
        QSignalSpy completed(&d, &Downloader::OnInvokeComplete);
        const QString answer = d.Post();
        QCOMPARE(answer, u"<response><result>1</result></response>"_s);
        QCOMPARE(started.size(), 1);
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed.at(0).at(0).toString(), answer);
        QCOMPARE(server.requests.size(), 1);
        const auto& r = server.requests.at(0);
        QCOMPARE(r.method, QByteArray("POST"));
        QVERIFY(r.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
        QCOMPARE(r.param("type", true), u"地址识别"_s);
        // The &, = and + in the value come back intact, so they were encoded in the form body.
        QCOMPARE(r.param("content", true), u"张三 13812345678 a&b=c+d"_s);
    }

    void postFailures_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("server error") << QByteArray("/p") << 500 << int(LocalHttpServer::Mode::Normal) << u"500"_s;
        // /p is left unrouted here, so the request to /p gets a 404.
        QTest::newRow("not found") << QByteArray("/other") << 200 << int(LocalHttpServer::Mode::Normal) << u"404"_s;
        // The server never answers, so only the short time-outs set below end the wait.
        QTest::newRow("no answer") << QByteArray("/p") << 200 << int(LocalHttpServer::Mode::Hang) << u"超时"_s;
    }
    void postFailures()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(int, mode);
        QFETCH(QString, errorPart);
        LocalHttpServer server;
        QVERIFY(server.start());
        LocalHttpServer::Response r;
        r.status = status;
        r.body = "answer";
        r.mode = LocalHttpServer::Mode(mode);
        server.route(path, r);
        Downloader d;
        d.setTimeouts(300, 2000);
        d.SetURL(server.url(u"/p"_s));
        d.AddParam(u"a"_s, u"1"_s);
        QSignalSpy completed(&d, &Downloader::OnInvokeComplete);
        QCOMPARE(d.Post(), QString());
        // A failed Post emits no completion signal; the reason is left in lastError().
        QCOMPARE(completed.size(), 0);
        QVERIFY(!d.lastError().isEmpty());
        QVERIFY2(d.lastError().contains(errorPart), qPrintable(d.lastError()));
    }

    void postDecodesTheDeclaredCharset_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        const QString text = u"感谢反馈！广东省东莞市"_s;
        QStringEncoder gbk("GBK");
        const QByteArray gbkBytes = gbk.encode(text);
        QTest::newRow("gbk") << QByteArray("text/html; charset=GBK") << gbkBytes;
        QTest::newRow("gb2312 quoted") << QByteArray("text/plain;charset=\"gb2312\"") << gbkBytes;
        QTest::newRow("utf-8") << QByteArray("text/plain; charset=utf-8") << text.toUtf8();
        // With no declared charset, both UTF-8 and GBK bodies must decode to the same text, so the
        // decoding has to tell the two apart.
        QTest::newRow("none declared, utf-8") << QByteArray("text/plain") << text.toUtf8();
        QTest::newRow("none declared, gbk bytes") << QByteArray("text/plain") << gbkBytes;
        // An unknown charset name must not spoil the decoding; this UTF-8 body still comes out
        // right.
        QTest::newRow("unknown charset") << QByteArray("text/plain; charset=x-nonsense") << text.toUtf8();
    }
    void postDecodesTheDeclaredCharset()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        LocalHttpServer server;
        QVERIFY(server.start());
        LocalHttpServer::Response r;
        r.body = body;
        r.contentType = contentType;
        server.route("/fb", r);
        Downloader d;
        d.SetURL(server.url(u"/fb"_s));
        d.AddParam(u"a"_s, u"1"_s);
        QCOMPARE(d.Post(), u"感谢反馈！广东省东莞市"_s);
        QString text;
        int code = 0;
        // GetText is expected to decode the same body the same way as Post.
        QVERIFY(Downloader::GetText(server.url(u"/fb"_s), text, code));
        QCOMPARE(text, u"感谢反馈！广东省东莞市"_s);
    }

    // While the answer is awaited the busy indicator is shown; its 取消 ends the wait at once as a failure.
    void cancelFromTheBusyIndicator()
    {
        // begin schedules the cancel 50 ms later. The server hangs and the time-outs are 20 and 60
        // seconds, so only that cancel can end the wait.
        struct CancellingIndicator final : qsn::BusyIndicator {
            int begun = 0, ended = 0;
            void begin(const QString& text, std::function<void()> cancel) override
            {
                ++begun;
                QVERIFY(!text.isEmpty());
                QTimer::singleShot(50, cancel);
            }
            void end() override { ++ended; }
        } indicator;
        qsn::BusyIndicator::install(&indicator);
        LocalHttpServer server;
        QVERIFY(server.start());
        LocalHttpServer::Response r;
        r.mode = LocalHttpServer::Mode::Hang;
        server.route("/slow", r);
        Downloader d;
        d.setTimeouts(20000, 60000);
        d.SetURL(server.url(u"/slow"_s));
        d.AddParam(u"a"_s, u"1"_s);
        QCOMPARE(d.Post(), QString());
        QVERIFY2(d.lastError().contains(u"取消"_s), qPrintable(d.lastError()));
        // The indicator is shown once and hidden once, even though the wait ended by cancelling.
        QCOMPARE(indicator.begun, 1);
        QCOMPARE(indicator.ended, 1);
        // Uninstalling keeps later code from reaching this indicator, which lives on the stack.
        qsn::BusyIndicator::install(nullptr);
    }

    void postWithoutUrlSendsNothing()
    {
        Downloader d;
        d.AddParam(u"a"_s, u"1"_s);
        // Without a URL, Post gives an empty answer and sets an error.
        QCOMPARE(d.Post(), QString());
        QVERIFY(!d.lastError().isEmpty());
    }

    // Get appends the GBK query string; the server decodes the same values.
    void getSendsGbkQuery()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        server.route("/q", 200, "body bytes");
        Downloader d;
        // The URL ends in ?, and the encoded parameters follow it.
        d.SetURL(server.url(u"/q?"_s));
        d.AddParam(u"city"_s, u"长沙市 岳麓区"_s);
        d.AddParam(u"n"_s, u"1/2"_s);
        QSignalSpy failed(&d, &Downloader::OnInvokeError);
        QCOMPARE(d.Get(), QByteArray("body bytes"));
        QCOMPARE(failed.size(), 0);
        QCOMPARE(d.lastStatus(), 200);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.at(0).method, QByteArray("GET"));
        QCOMPARE(server.requests.at(0).param("city", false, true), u"长沙市 岳麓区"_s);
        QCOMPARE(server.requests.at(0).param("n", false, true), u"1/2"_s);
        QVERIFY(server.requests.at(0).headers.value("content-type").startsWith("multipart/form-data; boundary="));
    }

    void getFailureSignalsAndReturnsBody()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        server.route("/gone", 404, "gone away");
        Downloader d;
        d.SetURL(server.url(u"/gone"_s));
        QSignalSpy failed(&d, &Downloader::OnInvokeError);
        // A 404 still hands back the body, and OnInvokeError fires once with 3 as its first
        // argument.
        QCOMPARE(d.Get(), QByteArray("gone away"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toInt(), 3);
        QCOMPARE(d.lastStatus(), 404);
    }

    void getFollowsRedirect()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        LocalHttpServer::Response moved;
        moved.status = 302;
        moved.location = server.url(u"/new"_s).toLatin1();
        server.route("/old", moved);
        server.route("/new", 200, "here");
        Downloader d;
        d.SetURL(server.url(u"/old"_s));
        QCOMPARE(d.Get(), QByteArray("here"));
        // Two requests: the old path, then the path it redirected to on the same server.
        QCOMPARE(server.requests.size(), 2);
    }

    // A redirect off the site's host is refused; nothing from the other host is read.
    void getRefusesARedirectOffTheSite()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        LocalHttpServer::Response away;
        away.status = 302;
        away.location = "http://elsewhere.invalid/x";
        server.route("/old", away);
        Downloader d;
        d.SetURL(server.url(u"/old"_s));
        QCOMPARE(d.Get(), QByteArray());
        QVERIFY2(d.lastError().contains(u"服务网站之外"_s), qPrintable(d.lastError()));
        // Only the first request reached the server; the other host was never asked.
        QCOMPARE(server.requests.size(), 1);
        QString error;
        QTemporaryDir dir;
        // DownloadToFile refuses the same off-site redirect, with the same kind of message.
        QVERIFY(!Downloader::DownloadToFile(server.url(u"/old"_s), dir.filePath(u"f.xml"_s), error));
        QVERIFY(error.contains(u"服务网站之外"_s));
    }

    // Answers and downloads larger than their cap are refused, and nothing of them is kept.
    void answersOverTheirCapAreRefused()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        // A 300 KiB body is served, three times the 100 KiB cap set below.
        server.route("/big", 200, QByteArray(300 * 1024, 'x'));
        Downloader d;
        d.setMaxAnswerBytes(100 * 1024);
        d.SetURL(server.url(u"/big"_s));
        QVERIFY(d.Get().size() <= 100 * 1024);
        QVERIFY2(d.lastError().contains(u"上限"_s), qPrintable(d.lastError()));

        QTemporaryDir dir;
        const QString file = dir.filePath(u"big.xml"_s);
        QString error;
        QVERIFY(!Downloader::DownloadToFile(server.url(u"/big"_s), file, error, Downloader::DefaultTransferTimeoutMs,
                                          Downloader::DefaultTotalTimeoutMs, 100 * 1024));
        QVERIFY2(error.contains(u"上限"_s), qPrintable(error));
        // A refused download leaves no file at the target, not even a partial one.
        QVERIFY(!QFileInfo::exists(file));
        // With the default cap the same 300 KiB download succeeds, so that default is above 300
        // KiB.
        QVERIFY(Downloader::DownloadToFile(server.url(u"/big"_s), file, error));
        QCOMPARE(QFileInfo(file).size(), 300 * 1024);
    }

    void getWithoutUrlSendsNothing()
    {
        Downloader d;
        QSignalSpy failed(&d, &Downloader::OnInvokeError);
        QCOMPARE(d.Get(), QByteArray());
        // Unlike a 404, a missing URL sends nothing and emits no error signal.
        QCOMPARE(failed.size(), 0);
    }

    // The target is replaced only by a complete, non-empty 2xx body; otherwise the old file stays as it was.
    void downloadToFile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ok");
        QTest::newRow("complete answer replaces the file") << 200 << QByteArray("<earth/>") << 0 << true;
        QTest::newRow("not found keeps the file") << 404 << QByteArray("<html>missing</html>") << 0 << false;
        QTest::newRow("server error keeps the file") << 500 << QByteArray("oops") << 0 << false;
        QTest::newRow("empty body keeps the file") << 200 << QByteArray() << 0 << false;
        QTest::newRow("cut-off transfer keeps the file")
            << 200 << QByteArray("<earth><country>") << int(LocalHttpServer::Mode::Truncate) << false;
        QTest::newRow("silent server keeps the file")
            << 200 << QByteArray("x") << int(LocalHttpServer::Mode::Hang) << false;
    }
    void downloadToFile()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, mode);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"base-areas.xml"_s);
        QVERIFY(writeFile(target, "old content"));
        LocalHttpServer server;
        QVERIFY(server.start());
        LocalHttpServer::Response r;
        r.status = status;
        r.body = body;
        r.mode = LocalHttpServer::Mode(mode);
        server.route("/sitedata/base-areas.xml", r);
        QString error;
        const bool result =
            Downloader::DownloadToFile(server.url(u"/sitedata/base-areas.xml"_s), target, error, 300, 3000);
        QCOMPARE(result, ok);
        QCOMPARE(readFile(target), ok ? body : QByteArray("old content"));
        QCOMPARE(error.isEmpty(), ok);
        if (!ok) {
            // Failure messages start with a fixed prefix and include the 请确保： hint.
            QVERIFY(error.startsWith(u"同步下载,"_s));
            QVERIFY(error.contains(u"请确保："_s));
        }
        // Exactly one file is left either way, so no temporary file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"base-areas.xml"_s});
    }

    void downloadToNewFile()
    {
        QTemporaryDir dir;
        LocalHttpServer server;
        QVERIFY(server.start());
        server.route("/f", 200, "data");
        QString error;
        QVERIFY(Downloader::DownloadToFile(server.url(u"/f"_s), dir.filePath(u"new.xml"_s), error));
        QCOMPARE(readFile(dir.filePath(u"new.xml"_s)), QByteArray("data"));
    }

    void downloadWithoutFilePathSendsNothing()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        server.route("/f", 200, "data");
        QString error;
        // An empty file path stops the download before any request is made.
        QVERIFY(!Downloader::DownloadToFile(server.url(u"/f"_s), QString(), error));
        QVERIFY(server.requests.isEmpty());
    }

    void getText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ok");
        QTest::newRow("page") << 200 << 0 << true;
        QTest::newRow("server error") << 500 << 0 << false;
        QTest::newRow("silent server") << 200 << int(LocalHttpServer::Mode::Hang) << false;
    }
    void getText()
    {
        QFETCH(int, status);
        QFETCH(int, mode);
        QFETCH(bool, ok);
        LocalHttpServer server;
        QVERIFY(server.start());
        LocalHttpServer::Response r;
        r.status = status;
        r.body = u"site=服务.example"_s.toUtf8();
        r.mode = LocalHttpServer::Mode(mode);
        server.route("/webapp.css", r);
        QString text;
        int code = -1;
        QCOMPARE(Downloader::GetText(server.url(u"/webapp.css"_s), text, code, 300), ok);
        if (ok) {
            QCOMPARE(text, u"site=服务.example"_s);
            QCOMPARE(code, 200);
        } else {
            // On failure the text carries a message instead of the page.
            QVERIFY(!text.isEmpty());
            QVERIFY(!text.contains(u"site="_s));
            // The code is the HTTP status when an answer came, and 0 when the server never
            // answered.
            QCOMPARE(code, mode == 0 ? status : 0);
        }
    }
};

QTEST_GUILESS_MAIN(TstDownloader)
#include "tst_downloader.moc"
