/*
 * Serves canned HTTP replies on the loopback interface. Each accepted socket gets a byte buffer.
 * readyRead appends to that buffer until the blank line after the headers and the announced
 * Content-Length body have both arrived; the parsed request is then appended to requests and
 * answered. answer looks first in the handlers, then in the fixed routes, and otherwise sends a
 * 404. The Response's mode decides whether the reply is withheld, cut short, stalled or dripped
 * out through sendSlowly's chain of timers. Sockets are children of the server and are deleted on
 * disconnect, and their buffer entry goes with them.
 */
#include "support/LocalHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>

namespace qsn::test {

namespace {

// The '+' is replaced before percent-decoding, so "a+b%2B" gives "a b+". Decoding first would turn
// the %2B into a '+' that would then become a space.
QByteArray percentDecode(QByteArray text)
{
    text.replace('+', ' ');
    return QByteArray::fromPercentEncoding(text);
}

// Only the listed codes get their usual phrase; any other code, such as 403, goes out as "403
// Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// Scans the pairs in order and returns the first one whose decoded key matches, so "a=1&a=2" gives
// "1". A key without '=' yields an empty value, and an absent key yields a null QString.
QString LocalHttpServer::Request::param(const QByteArray& name, bool fromBody, bool decodeGbk) const
{
    const QByteArray source = fromBody ? body : query;
    const auto pairs = source.split('&');
    for (const QByteArray& pair : pairs) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = percentDecode(eq < 0 ? pair : pair.left(eq));
        if (key != name)
            continue;
        const QByteArray value = eq < 0 ? QByteArray() : percentDecode(pair.mid(eq + 1));
        if (decodeGbk) {
            // GB18030 is a superset of GBK, so GBK bytes decode the same way.
            QStringDecoder gbk("GB18030");
            return gbk.decode(value);
        }
        return QString::fromUtf8(value);
    }
    return {};
}

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
}

LocalHttpServer::~LocalHttpServer()
{
    // Stops listening; sockets still open are children of this object and are destroyed with it.
    m_server.close();
}

bool LocalHttpServer::start()
{
    // Port 0 lets the system choose a free port, which port() reports once listen has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString LocalHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + path;
}

void LocalHttpServer::onConnection()
{
    // Drains every pending connection, because a single newConnection signal can stand for several
    // sockets.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::onReadable(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Nothing is parsed until the blank line ending the headers is in the buffer.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    // Splitting on '\n' and trimming each line also removes the '\r'. "GET /a?b=1 HTTP/1.1" gives
    // method GET, path "/a" and query "b=1".
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    const QByteArray target = first.value(1);
    const qsizetype q = target.indexOf('?');
    request.path = q < 0 ? target : target.left(q);
    request.query = q < 0 ? QByteArray() : target.mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // When a header name repeats, the later value replaces the earlier one.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // A missing Content-Length counts as 0, so a GET is answered as soon as its headers are
    // complete. With headerEnd 100 and length 10, the buffer needs at least 114 bytes.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    if (buffer.size() - headerEnd - 4 < length)
        return; // the rest of the body is still on its way
    request.body = buffer.mid(headerEnd + 4, length);
    // Each connection is answered once (the reply says Connection: close), so any bytes after the
    // body are dropped.
    buffer.clear();
    requests << request;
    answer(socket, request);
}

QList<LocalHttpServer::Request> LocalHttpServer::requestsFor(const QByteArray& path) const
{
    QList<Request> out;
    for (const Request& r : requests) {
        if (r.path == path)
            out << r;
    }
    return out;
}

void LocalHttpServer::sendSlowly(QTcpSocket* socket, const QByteArray& rest, int chunk, int intervalMs)
{
    // The socket may be deleted through deleteLater between timer steps; the guard turns that case
    // into a quiet stop.
    QPointer<QTcpSocket> guard(socket);
    if (!guard || guard->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(rest.left(chunk));
    socket->flush();
    // When the remainder fits in one chunk, that chunk is the last one and the connection is
    // closed after it.
    if (rest.size() <= chunk) {
        socket->disconnectFromHost();
        return;
    }
    const QByteArray left = rest.mid(chunk);
    // The timer is tied to this object, so pending steps are dropped if the server is destroyed.
    QTimer::singleShot(intervalMs, this, [this, guard, left, chunk, intervalMs] {
        if (guard)
            sendSlowly(guard, left, chunk, intervalMs);
    });
}

void LocalHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    Response r;
    // A handler takes priority over a fixed Response registered for the same path.
    if (auto h = m_handlers.constFind(request.path); h != m_handlers.constEnd()) {
        r = (*h)(request);
    } else if (auto it = m_routes.constFind(request.path); it != m_routes.constEnd()) {
        r = *it;
    } else {
        r.status = 404;
        r.body = "not found";
    }
    // In Hang mode nothing is written, and the connection stays open until the client gives up.
    if (r.mode == Mode::Hang)
        return;
    QByteArray body = r.body;
    QByteArray extra = r.extraHeaders;
    // Only a 200 can become a 206. For a 10-byte body and "bytes=4-", the reply is 206 with
    // "Content-Range: bytes 4-9/10" and 6 bytes. Other forms, or a start at or past the end, get
    // the whole body.
    if (r.honourRange && r.status == 200) {
        static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-$"));
        const auto m = range.match(QString::fromLatin1(request.headers.value("range")));
        const qsizetype from = m.hasMatch() ? m.captured(1).toLongLong() : -1;
        if (from >= 0 && from < body.size()) {
            r.status = 206;
            extra += "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(body.size() - 1) +
                     '/' + QByteArray::number(body.size()) + "\r\n";
            body = body.mid(from);
        }
    }
    // In Truncate mode a 10-byte body is announced as 30 bytes; 10 are sent and the connection is
    // closed.
    const qsizetype announced = r.mode == Mode::Truncate ? 2 * body.size() + 10 : body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    head += "Content-Type: " + r.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    if (!r.location.isEmpty())
        head += "Location: " + r.location + "\r\n";
    head += extra;
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // HEAD gets the head only, still announcing the body's length.
    if (request.method == "HEAD") {
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    switch (r.mode) {
    // Sends the rounded-down half, so 4 bytes of a 9-byte body, and leaves the socket connected.
    case Mode::Stall:
        socket->write(body.left(body.size() / 2));
        socket->flush();
        return;
    case Mode::Slow:
        // The chunk is at least 1, so every step makes progress.
        sendSlowly(socket, body, qMax(1, r.chunkBytes), r.chunkIntervalMs);
        return;
    default:
        socket->write(body);
        socket->flush();
        socket->disconnectFromHost();
    }
}

} // namespace qsn::test
