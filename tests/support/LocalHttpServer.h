#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace qsn::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests of the online functions. It serves fixed answers by path, records
// every request, and can misbehave on purpose (never answer, or close before the whole body was sent). It runs on the
// thread that created it: the blocking calls of the program run a local event loop, which serves it.
class LocalHttpServer final : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Normal,   // status line, headers, the whole body, then the connection is closed
        Hang,     // reads the request and never answers
        Truncate, // announces twice the body's length, sends the body and closes the connection
        Stall,    // sends the head and the first half of the body, then nothing more (the connection stays open)
        Slow,     // sends the body in pieces of chunkBytes every chunkIntervalMs, then closes
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain; charset=utf-8";
        QByteArray location; // sent as Location when not empty (redirects)
        Mode mode = Mode::Normal;
        // A request "Range: bytes=N-" is answered with 206, Content-Range and the body from byte N on; otherwise the
        // Range header is ignored and the whole body sent.
        bool honourRange = false;
        QByteArray extraHeaders; // further header lines, each ending in "\r\n"
        int chunkBytes = 4096;
        int chunkIntervalMs = 20;
    };
    struct Request
    {
        QByteArray method;
        QByteArray path;                       // without the query
        QByteArray query;                      // raw, without "?"
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        // The decoded value of a query or form parameter ('+' as a space, %XX as bytes); the bytes are taken as
        // GBK when decodeGbk is set, as UTF-8 otherwise.
        QString param(const QByteArray& name, bool fromBody = false, bool decodeGbk = false) const;
    };

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Listens on 127.0.0.1 at a free port.
    bool start();
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString& path = {}) const;

    void route(const QByteArray& path, const Response& response) { m_routes.insert(path, response); }
    // An answer made for each request.
    using Handler = std::function<Response(const Request&)>;
    void route(const QByteArray& path, Handler handler) { m_handlers.insert(path, std::move(handler)); }
    void route(const QByteArray& path, int status, const QByteArray& body)
    {
        Response r;
        r.status = status;
        r.body = body;
        route(path, r);
    }

    QList<Request> requests;
    // The requests made for path.
    QList<Request> requestsFor(const QByteArray& path) const;

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);

    QTcpServer m_server;
    void sendSlowly(QTcpSocket* socket, const QByteArray& rest, int chunk, int intervalMs);

    QHash<QByteArray, Response> m_routes;
    QHash<QByteArray, Handler> m_handlers;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace qsn::test
