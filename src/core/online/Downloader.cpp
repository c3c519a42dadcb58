/*
 * Implements a blocking HTTP client. Every request goes through runReply, which drives the reply
 * in a local event loop under an idle timer, an overall timer, a byte cap, a redirect check and a
 * cancel button. It then reduces the outcome to a body, a status and one error text. Post and Get
 * use the object's own network manager, URL and ordered parameter list. DownloadToFile and GetText
 * are static and create a manager for each call. decodeText turns answer bytes into text, and
 * parameters are escaped by encodeValue (GB18030, for query strings) or formEncode (UTF-8, for
 * Post bodies).
 */
#include "core/online/Downloader.h"

#include "core/common/BusyIndicator.h"
#include "core/common/ServiceSite.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace qsn {

namespace {

// The outcome of one reply. body stays empty when an onData sink took the pieces, and status is 0
// when no HTTP status arrived.
struct Transfer
{
    QByteArray body;
    QByteArray contentType;
    int status = 0;
    QString error; // empty when the whole body arrived with a 2xx status
};

// Runs a started reply to its end inside a local event loop. onData, when given, takes the body in pieces instead of
// collecting it (a download writes them to its file); it returns false to give up.
Transfer runReply(QNetworkReply* reply, int transferTimeoutMs, int totalTimeoutMs, qint64 maxBytes,
                  const std::function<bool(const QByteArray&)>& onData = {})
{
    Transfer t;
    QEventLoop loop;
    QTimer idle;
    QTimer total;
    idle.setSingleShot(true);
    total.setSingleShot(true);
    QString timeoutText;
    bool sinkFailed = false;

    // Only the first reason is kept. If the user cancels and the idle timer fires afterwards, the
    // error still reads as cancelled. Aborting makes the reply emit finished, and that quits the
    // loop.
    auto abortWith = [&](const QString& why) {
        if (timeoutText.isEmpty())
            timeoutText = why;
        reply->abort();
    };
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        abortWith(QStringLiteral("连接超时，%1秒内没有收到数据").arg(transferTimeoutMs / 1000.0));
    });
    QObject::connect(&total, &QTimer::timeout, &loop,
                     [&] { abortWith(QStringLiteral("传输超时，超过%1秒").arg(totalTimeoutMs / 1000.0)); });
    // Progress in either direction restarts the idle timer. A transfer timeout of 0 or less
    // disables the idle limit, and the same applies to the total limit below.
    auto progressed = [&] {
        if (transferTimeoutMs > 0)
            idle.start(transferTimeoutMs);
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, progressed);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, progressed);
    // A redirect is followed only on the same host, to the service site or to a trusted host.
    const QUrl origin = reply->request().url();
    // Because makeRequest sets the user-verified policy, each redirect waits until redirectAllowed
    // is emitted. Hosts are compared case-insensitively, and the comparison is always with the
    // first request's host, never with the previous hop.
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& to) {
        const bool sameHost = to.host().compare(origin.host(), Qt::CaseInsensitive) == 0;
        if (sameHost || ServiceSite::isTrustedUrl(to, ServiceSite::host(), ServiceSite::trustedHosts()))
            Q_EMIT reply->redirectAllowed();
        else
            abortWith(QStringLiteral("服务器把请求转向了服务网站之外（%1），已拒绝").arg(to.toString()));
    });
    qint64 received = 0;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray piece = reply->readAll();
        received += piece.size();
        // Every received byte is counted, including bytes that are dropped. With the default 4 MiB
        // cap, the message reads "4096 KB", and the piece that crossed the cap is dropped.
        if (maxBytes > 0 && received > maxBytes) {
            abortWith(QStringLiteral("服务器的应答超过了 %1 KB 的上限，已中止").arg(maxBytes / 1024));
            return;
        }
        if (!onData) {
            t.body += piece;
        } else if (!sinkFailed && !onData(piece)) {
            sinkFailed = true;
            abortWith(QStringLiteral("写入文件失败"));
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // A reply that has already finished skips the loop, the timers and the busy box.
    if (!reply->isFinished()) {
        progressed();
        if (totalTimeoutMs > 0)
            total.start(totalTimeoutMs);
        // The busy box takes the user's clicks and keys meanwhile (they are dropped, never replayed afterwards) and
        // offers 取消.
        const BusyIndicator::Scope busy(QStringLiteral("正在连接网络，请稍候……"),
                                        [&] { abortWith(QStringLiteral("网络操作已取消")); });
        loop.exec();
    }
    idle.stop();
    total.stop();

    // Leftover bytes are read only when no abort reason was recorded. The cap is checked again
    // over them, and if they push the total past it, they are dropped.
    const QByteArray rest = reply->isOpen() && timeoutText.isEmpty() ? reply->readAll() : QByteArray();
    received += rest.size();
    if (maxBytes > 0 && received > maxBytes && timeoutText.isEmpty())
        timeoutText = QStringLiteral("服务器的应答超过了 %1 KB 的上限，已中止").arg(maxBytes / 1024);
    else if (!onData)
        t.body += rest;
    else if (!rest.isEmpty() && !sinkFailed && !onData(rest))
        sinkFailed = true;

    t.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    t.contentType = reply->rawHeader("Content-Type");
    // The error reason is chosen in this order: abort reason, sink failure, non-2xx status,
    // network error, missing status. For example, a 404 yields "服务器应答 HTTP 404" rather than the
    // network error string, and a status of 0 without a network error yields "服务器没有应答".
    if (!timeoutText.isEmpty())
        t.error = timeoutText;
    else if (sinkFailed)
        t.error = QStringLiteral("写入文件失败");
    else if (t.status != 0 && (t.status < 200 || t.status > 299))
        t.error = QStringLiteral("服务器应答 HTTP %1").arg(t.status);
    else if (reply->error() != QNetworkReply::NoError)
        t.error = reply->errorString();
    else if (t.status == 0)
        t.error = QStringLiteral("服务器没有应答");
    // The reply is freed later, from the event loop. Callers receive only the Transfer, never the
    // reply.
    reply->deleteLater();
    return t;
}

QNetworkRequest makeRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    // Every redirect therefore passes through the host check in runReply, with at most 5 redirects
    // per request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/3.0 (compatible; QSN KDD)"));
    return request;
}

// Wraps the reason in the user-facing download failure text, using the fixed lines joined by
// "\r\r".
QString downloadErrorText(const QString& error)
{
    return QStringLiteral("同步下载,") + error + QStringLiteral(";") + QStringLiteral("\r\r") +
           QStringLiteral("请确保：") + QStringLiteral("\r\r") + QStringLiteral("  1.所在电脑能够连上互联网;") +
           QStringLiteral("\r\r") +
           QStringLiteral("  2.如果本机安装了网络防火墙(如:xx网盾,XX软件管家等)请暂时先行退出防火墙再试！") +
           QStringLiteral("\r\r") + QStringLiteral("  3.仍然不行的话，请把以上提示告诉青隼客服，我们帮你解决。") +
           QStringLiteral("\r\r");
}

// The charset named in a Content-Type header ("text/html; charset=gbk"), lower case; empty when none.
QByteArray declaredCharset(const QByteArray& contentType)
{
    for (QByteArray part : contentType.split(';')) {
        part = part.trimmed();
        if (part.toLower().startsWith("charset=")) {
            QByteArray name = part.mid(8).trimmed();
            // For example, "text/html; Charset=\"GBK\"": the part matches after lower-casing,
            // mid(8) gives "\"GBK\"", the quotes are stripped, and "gbk" is returned.
            if (name.size() >= 2 && (name.startsWith('"') || name.startsWith('\'')))
                name = name.mid(1, name.size() - 2);
            return name.toLower();
        }
    }
    return {};
}

// Unlike keptInForm, digits are not in this set and '@' is. For example, encodeValue("a1") gives
// "a%31", while formEncode("a1") gives "a1".
bool keptInQuery(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' || c == '-' || c == '.' || c == '_' || c == '@';
}

bool keptInForm(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

} // namespace

QString Downloader::decodeText(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray charset = declaredCharset(contentType);
    // The Chinese national sets are all read as their superset.
    if (charset == "gbk" || charset == "gb2312" || charset == "cp936" || charset == "x-gbk" || charset == "gb_2312-80")
        charset = "gb18030";
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // An unknown charset name, or bytes that fail to decode, fall through to the UTF-8 attempt
        // instead of returning garbled text.
        if (decoder.isValid()) {
            const QString text = decoder.decode(body);
            if (!decoder.hasError())
                return text;
        }
    }
    // Nothing (usable) declared: UTF-8, or the national set when the bytes are not UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("gb18030");
    // If the GB18030 decoder is unavailable, the UTF-8 result is returned, with replacement
    // characters where the bytes were invalid.
    return gb.isValid() ? gb.decode(body) : text;
}

// The manager is parented to this object and is deleted with it.
Downloader::Downloader(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

Downloader::~Downloader() = default;

void Downloader::AddParam(const QString& name, const QString& value)
{
    // Names are matched exactly, and a replaced entry keeps its position. For example, adding a=1,
    // then b=2, then a=3 sends a=3&b=2. A File entry replaced here becomes a Field entry.
    for (TParam& p : m_params) {
        if (p.name == name) {
            p.value = value;
            p.kind = TParam::Field;
            return;
        }
    }
    m_params.append({name, value, TParam::Field});
}

void Downloader::AddFileParam(const QString& name, const QString& filePath)
{
    // The mirror of AddParam: a Field entry of the same name becomes a File entry in place.
    for (TParam& p : m_params) {
        if (p.name == name) {
            p.value = filePath;
            p.kind = TParam::File;
            return;
        }
    }
    m_params.append({name, filePath, TParam::File});
}

QString Downloader::encodeValue(const QString& value)
{
    QStringEncoder gbk("GB18030");
    // The value is encoded as GB18030 bytes, or as UTF-8 bytes when no GB18030 codec is available.
    const QByteArray bytes = gbk.isValid() ? QByteArray(gbk.encode(value)) : value.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    // Each byte is handled on its own. For example, "中 a" becomes the %XX groups of the two
    // GB18030 bytes of 中, then "+", then "a".
    for (const char c : bytes) {
        if (c == ' ') {
            out += QLatin1Char('+');
        } else if (keptInQuery(c)) {
            out += QLatin1Char(c);
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0x0F]);
        }
    }
    return out;
}

QByteArray Downloader::formEncode(const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        if (c == ' ') {
            out += '+';
        } else if (keptInForm(c)) {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

QString Downloader::GetQueryString() const
{
    QStringList pairs;
    for (const TParam& p : m_params)
        pairs << p.name + QLatin1Char('=') + encodeValue(p.value);
    // Names are inserted without escaping. An empty parameter list gives an empty string.
    return pairs.join(QLatin1Char('&')).trimmed();
}

QStringList Downloader::GetParamLines() const
{
    QStringList lines;
    for (const TParam& p : m_params)
        lines << p.name + QLatin1Char('=') + p.value;
    // Values appear exactly as given, with no escaping.
    return lines;
}

bool Downloader::BuildFormData(QByteArray& body)
{
    // A fresh random 64-bit number, written as 16 zero-padded hexadecimal digits, makes the
    // boundary on every call.
    const QString boundary =
        QStringLiteral("--------QsnBoundary%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    QByteArray out;
    for (const TParam& p : m_params) {
        out += "--" + boundary.toLatin1() + "\r\n";
        QByteArray quotedName = p.name.toUtf8();
        // Double quotes are escaped as %22 so that they cannot end the quoted name in the header.
        quotedName.replace('"', "%22");
        if (p.kind == TParam::File) {
            QFile f(p.value);
            // When a file cannot be opened, the function returns early, leaving body and
            // m_boundary as they were.
            if (!f.open(QIODevice::ReadOnly))
                return false;
            QByteArray fileName = QFileInfo(p.value).fileName().toUtf8();
            fileName.replace('"', "%22");
            out += "Content-Disposition: form-data; name=\"" + quotedName + "\"; filename=\"" + fileName + "\"\r\n";
            out += "Content-Type: application/octet-stream\r\n\r\n";
            // The whole file is read into memory as part of the body.
            out += f.readAll();
        } else {
            out += "Content-Disposition: form-data; name=\"" + quotedName + "\"\r\n";
            out += "Content-Type: text/plain; charset=UTF-8\r\n\r\n";
            out += p.value.toUtf8();
        }
        out += "\r\n";
    }
    out += "--" + boundary.toLatin1() + "--\r\n";
    m_boundary = boundary;
    body = out;
    return true;
}

QString Downloader::Post()
{
    // OnInvokeStart is emitted even when Post fails later, and Post never emits OnInvokeError.
    // Callers must check for empty text and read lastError().
    Q_EMIT OnInvokeStart();
    m_lastStatus = 0;
    m_lastError.clear();
    QByteArray formData;
    // An unreadable file parameter makes Post fail here, before any request is made.
    if (!BuildFormData(formData)) {
        m_lastError = QStringLiteral("无法生成表单数据");
        return {};
    }
    const QUrl url(m_url.trimmed());
    if (m_url.trimmed().isEmpty() || !url.isValid()) {
        m_lastError = QStringLiteral("网址无效");
        return {};
    }
    QByteArrayList pairs;
    // Each pair is formEncode(name)=formEncode(value). For example, name "a b" with value "x/y"
    // becomes "a+b=x%2Fy".
    for (const TParam& p : std::as_const(m_params))
        pairs << formEncode(p.name) + '=' + formEncode(p.value);
    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    const Transfer t = runReply(m_manager->post(request, pairs.join('&')), m_transferTimeoutMs, m_totalTimeoutMs, m_maxBytes);
    m_lastStatus = t.status;
    m_lastError = t.error;
    if (!t.error.isEmpty())
        return {};
    const QString answer = decodeText(t.body, t.contentType);
    Q_EMIT OnInvokeComplete(answer);
    return answer;
}

QByteArray Downloader::Get()
{
    m_lastStatus = 0;
    m_lastError.clear();
    // An empty URL returns with no error text and no signal.
    if (m_url.trimmed().isEmpty())
        return {};
    // The query string is appended with no separator, so the URL set must already end where the
    // query begins.
    const QUrl url(m_url.trimmed() + GetQueryString());
    if (!url.isValid()) {
        m_lastError = QStringLiteral("网址无效");
        Q_EMIT OnInvokeError(3);
        return {};
    }
    QNetworkRequest request = makeRequest(url);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + m_boundary.toLatin1());
    const Transfer t = runReply(m_manager->get(request), m_transferTimeoutMs, m_totalTimeoutMs, m_maxBytes);
    m_lastStatus = t.status;
    m_lastError = t.error;
    if (!t.error.isEmpty())
        Q_EMIT OnInvokeError(3);
    // The body is returned even on failure and holds whatever was collected before the transfer
    // stopped.
    return t.body;
}

bool Downloader::DownloadToFile(const QString& url, const QString& filePath, QString& error, int transferTimeoutMs,
                              int totalTimeoutMs, qint64 maxBytes)
{
    error.clear();
    // An empty path returns false with error left empty.
    if (filePath.trimmed().isEmpty())
        return false;
    const QUrl target(url.trimmed());
    if (url.trimmed().isEmpty() || !target.isValid()) {
        error = downloadErrorText(QStringLiteral("网址无效"));
        return false;
    }
    // QSaveFile writes to a temporary file and touches the target only on commit().
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        error =
            downloadErrorText(QStringLiteral("无法写入文件") + filePath + QStringLiteral("：") + file.errorString());
        return false;
    }
    // A local manager is needed because this function is static and has no m_manager.
    QNetworkAccessManager manager;
    qint64 written = 0;
    const Transfer t =
        runReply(manager.get(makeRequest(target)), transferTimeoutMs, totalTimeoutMs, maxBytes, [&](const QByteArray& piece) {
            // A short write returns false, which makes runReply abort with "写入文件失败".
            if (file.write(piece) != piece.size())
                return false;
            written += piece.size();
            return true;
        });
    QString why = t.error;
    // A transfer that succeeded but wrote no bytes is still treated as a failure.
    if (why.isEmpty() && written <= 0)
        why = QStringLiteral("下载的内容为空");
    if (!why.isEmpty()) {
        // Discards the temporary file, so the target stays as it was.
        file.cancelWriting();
        error = downloadErrorText(why);
        return false;
    }
    // commit() can still fail, for example when the target cannot be replaced; that is reported as
    // a save error.
    if (!file.commit()) {
        error =
            downloadErrorText(QStringLiteral("无法保存文件") + filePath + QStringLiteral("：") + file.errorString());
        return false;
    }
    return true;
}

bool Downloader::GetText(const QString& url, QString& text, int& code, int readTimeoutMs)
{
    text.clear();
    code = 0;
    const QUrl target(url.trimmed());
    if (url.trimmed().isEmpty() || !target.isValid()) {
        text = QStringLiteral("网址无效");
        return false;
    }
    QNetworkAccessManager manager;
    // A read time-out bounds each wait for data; the whole fetch may take a few of them at most.
    const Transfer t = runReply(manager.get(makeRequest(target)), readTimeoutMs, 4 * readTimeoutMs, DefaultMaxAnswerBytes);
    code = t.status;
    if (!t.error.isEmpty()) {
        text = t.error;
        return false;
    }
    text = decodeText(t.body, t.contentType);
    return true;
}

} // namespace qsn
