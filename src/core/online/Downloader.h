#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;

namespace qsn {

// One request parameter.
struct TParam
{
    enum Kind { Field = 1, File = 2 };
    QString name;
    QString value; // the field's text, or the path of the file sent
    int kind = Field;
};

// The program's one HTTP component: posts form data and reads the answer, fetches a page, downloads a file.
//
// Every call blocks the calling thread while a local event loop runs the transfer, so the window stays painted and
// a server on the same thread (tests) is served. A transfer that receives nothing for transferTimeout() ms, or takes
// longer than totalTimeout() ms in all, is aborted and fails.
class Downloader final : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTransferTimeoutMs = 30'000;
    static constexpr int DefaultTotalTimeoutMs = 300'000;
    static constexpr int TextReadTimeoutMs = 5'000;
    // The most an answer (a page, a list) and a download may hold; more is refused, never kept.
    static constexpr qint64 DefaultMaxAnswerBytes = 4 * 1024 * 1024;
    static constexpr qint64 DefaultMaxDownloadBytes = 64 * 1024 * 1024;

    explicit Downloader(QObject* parent = nullptr);
    ~Downloader() override;

    void SetURL(const QString& url) { m_url = url; }
    QString url() const { return m_url; }

    // Replaces the value of an existing parameter of that name (making it a plain field) or appends a new field;
    // parameters keep the order in which they were first added.
    void AddParam(const QString& name, const QString& value);
    // Adds or replaces a file parameter (sent as application/octet-stream by BuildFormData).
    void AddFileParam(const QString& name, const QString& filePath);
    const QList<TParam>& params() const { return m_params; }
    void clearParams() { m_params.clear(); }

    // name=value pairs joined by "&", each value GBK-encoded by encodeValue().
    QString GetQueryString() const;
    // One "name=value" line per parameter, not encoded.
    QStringList GetParamLines() const;
    // A multipart/form-data body with one part per parameter; remembers its boundary. False when a file parameter
    // cannot be read.
    bool BuildFormData(QByteArray& body);
    QString boundary() const { return m_boundary; }

    // Posts the parameters as an application/x-www-form-urlencoded body (UTF-8) to the URL and returns the answer
    // text, decoded in the charset the answer declares; any failure (no URL, form data that cannot be built, a network error, a non-2xx status) gives an empty
    // text. Emits OnInvokeStart first and OnInvokeComplete with the answer on success.
    QString Post();
    // Fetches URL + GetQueryString() and returns the body received. On failure emits OnInvokeError(3) and returns
    // what was received. An empty URL gives nothing and sends no request.
    QByteArray Get();

    // Status of the last Post or Get: the HTTP status code (0 when none was received) and an error text (empty on
    // success).
    int lastStatus() const { return m_lastStatus; }
    QString lastError() const { return m_lastError; }

    void setTimeouts(int transferMs, int totalMs)
    {
        m_transferTimeoutMs = transferMs;
        m_totalTimeoutMs = totalMs;
    }
    int transferTimeout() const { return m_transferTimeoutMs; }
    int totalTimeout() const { return m_totalTimeoutMs; }
    // The most an answer of Post or Get may hold.
    void setMaxAnswerBytes(qint64 bytes) { m_maxBytes = bytes; }

    // Downloads url into filePath. The body is written to a temporary file beside the target, which replaces the
    // target only when the whole body arrived with a 2xx status and is not empty; otherwise the target is left as it
    // was. An empty file path gives false without any request. On failure error holds the message for the user.
    // A redirect is followed only on the same host, to the service site or a trusted host; a body over maxBytes is
    // refused (this holds for Post, Get and GetText too, with their own caps).
    static bool DownloadToFile(const QString& url, const QString& filePath, QString& error,
                               int transferTimeoutMs = DefaultTransferTimeoutMs,
                               int totalTimeoutMs = DefaultTotalTimeoutMs, qint64 maxBytes = DefaultMaxDownloadBytes);
    // Fetches url as UTF-8 text with a read time-out of 5 s. On success text is the page; on failure text is the
    // error message. code is the HTTP status (0 when none was received).
    static bool GetText(const QString& url, QString& text, int& code, int readTimeoutMs = TextReadTimeoutMs);

    // The query-string encoding of a value, byte by byte over its GBK form: a space becomes "+", the characters
    // * - . _ @ A-Z a-z stay, every other byte becomes "%" and two upper-case hexadecimal digits.
    static QString encodeValue(const QString& value);
    // The text of an answer body in the charset its Content-Type declares (GBK and GB2312 read as GB18030); without
    // a usable declaration UTF-8, or GB18030 when the bytes are not valid UTF-8.
    static QString decodeText(const QByteArray& body, const QByteArray& contentType);
    // The form encoding of Post: UTF-8 bytes, unreserved characters kept, a space as "+", others as %XX.
    static QByteArray formEncode(const QString& value);

Q_SIGNALS:
    void OnInvokeStart();
    void OnInvokeComplete(const QString& response);
    void OnInvokeError(int errorCode);

private:
    QNetworkAccessManager* m_manager = nullptr;
    QString m_url;
    QList<TParam> m_params;
    QString m_boundary;
    int m_lastStatus = 0;
    QString m_lastError;
    int m_transferTimeoutMs = DefaultTransferTimeoutMs;
    int m_totalTimeoutMs = DefaultTotalTimeoutMs;
    qint64 m_maxBytes = DefaultMaxAnswerBytes;
};

} // namespace qsn
