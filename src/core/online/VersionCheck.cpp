/*
 * Asks the service site for a newer program version with one form POST, and reads the reply by
 * plain tag search rather than an XML parser. start sends the request and keeps it in m_reply,
 * which also serves as the busy flag. The reply's finished handler decodes the body, passes it to
 * parse and emits finished. parse is static and holds no network state, so it works on any saved
 * answer.
 */
#include "core/online/VersionCheck.h"

#include "core/common/ServiceSite.h"
#include "core/online/Downloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace qsn {

VersionCheck::VersionCheck(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

VersionCheck::~VersionCheck()
{
    if (m_reply)
        m_reply->abort();
}

QString VersionCheck::elementText(const QString& text, const QString& name)
{
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const QString close = QStringLiteral("</") + name + QLatin1Char('>');
    // Only the first opening tag counts, and the close tag is searched for after it. For
    // "<a><v>1.2</v></a>" and "v", from is 6, the close tag is at 9 and "1.2" is returned. A
    // missing close tag also gives empty.
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return {};
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(close, from);
    return end < 0 ? QString() : text.mid(from, end - from);
}

VersionAnswer VersionCheck::parse(const QString& answer, const QString& siteAddress)
{
    VersionAnswer a;
    // The product page is the download page in every outcome, replaced further down only by a
    // checked url from the answer.
    a.downloadPage = QUrl(siteAddress + QStringLiteral("/product/qsn_kdd/"));
    if (answer.trimmed().isEmpty() || answer.contains(QStringLiteral("<error>"))) {
        a.result = -1;
        // The error text is read only inside a <response> element, so an error outside one gives
        // result -1 with empty text.
        a.text = elementText(elementText(answer, QStringLiteral("response")), QStringLiteral("error")).trimmed();
        return a;
    }
    if (!answer.contains(QStringLiteral("<hasnewer>"))) {
        a.result = 0;
        return a;
    }
    const QString version = elementText(answer, QStringLiteral("version"));
    a.text = elementText(version, QStringLiteral("hasnewer")).trimmed();
    if (a.text.isEmpty() || a.text.size() > 40) {
        a.result = -1; // an answer without a readable version is no answer
        a.text.clear();
        return a;
    }
    a.result = 1;
    const QUrl page(elementText(version, QStringLiteral("url")).trimmed());
    if (page.isValid() && (page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https")) &&
        ServiceSite::isTrustedUrl(page, QUrl(siteAddress).host(), ServiceSite::trustedHosts()))
        a.downloadPage = page;
    return a;
}

void VersionCheck::start(const QString& siteAddress, const QString& programVersion)
{
    if (m_reply)
        return;
    if (siteAddress.isEmpty()) {
        // The call is queued, so even with no site the caller gets finished after start returns,
        // with a default answer whose result is -1.
        QMetaObject::invokeMethod(this, [this] { emit finished(VersionAnswer{}); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(QUrl(siteAddress + queryPath));
    request.setTransferTimeout(TimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const QByteArray body = "productcode=QSN_KDD&oldversion=" + Downloader::formEncode(programVersion) +
                            "&t=1&os=linux&qt=" + Downloader::formEncode(QString::fromLatin1(qVersion()));
    m_reply = m_manager->post(request, body);
    // Stops reading once the body passes MaxAnswerBytes. The aborted reply still reaches the
    // finished handler with an error, which gives result -1.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > MaxAnswerBytes && m_reply)
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, [this, siteAddress] {
        QNetworkReply* reply = m_reply;
        VersionAnswer a;
        if (reply->error() == QNetworkReply::NoError) {
            const QByteArray bytes = reply->read(MaxAnswerBytes);
            a = parse(Downloader::decodeText(bytes, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()),
                      siteAddress);
        }
        reply->deleteLater();
        // Cleared before the signal, so isRunning is false and a slot may call start again.
        m_reply = nullptr;
        emit finished(a);
    });
}

} // namespace qsn
