/*
 * Checks whether the service site answers by fetching its "/webapp.css" and looking for "site="
 * followed by the host, reporting the result once through finished(). Only one request runs at a
 * time: m_reply holds it, and a further start() is ignored while it is set. The reply is capped by
 * size through downloadProgress and by time through the transfer timeout.
 */
#include "core/online/ServiceProbe.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace qsn {

ServiceProbe::ServiceProbe(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

ServiceProbe::~ServiceProbe()
{
    // m_reply is a QPointer, so it is null once the reply has been deleted.
    if (m_reply)
        m_reply->abort();
}

bool ServiceProbe::answerNamesSite(const QByteArray& answer, const QString& host)
{
    if (host.isEmpty())
        return false;
    // The match ignores case and may sit anywhere in the text; an empty host never matches.
    return QString::fromUtf8(answer).contains(QStringLiteral("site=") + host, Qt::CaseInsensitive);
}

void ServiceProbe::start(const QString& siteAddress)
{
    if (m_reply)
        return;
    const QUrl site(siteAddress);
    if (siteAddress.isEmpty() || !site.isValid() || site.host().isEmpty()) {
        // Queued, so finished(false) arrives after start() has returned, just as a real answer
        // would.
        QMetaObject::invokeMethod(this, [this] { emit finished(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(QUrl(siteAddress + QStringLiteral("/webapp.css")));
    request.setTransferTimeout(TimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_manager->get(request);
    const QString host = site.host();
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // An abort makes the reply end with an error, so the finished handler reports false.
        if (received > MaxAnswerBytes && m_reply)
            m_reply->abort(); // a style sheet is small: anything larger is not the site's
    });
    connect(m_reply, &QNetworkReply::finished, this, [this, host] {
        QNetworkReply* reply = m_reply;
        const bool ok = reply->error() == QNetworkReply::NoError &&
                        answerNamesSite(reply->read(MaxAnswerBytes), host);
        reply->deleteLater();
        // Clearing m_reply lets a later start() run again.
        m_reply = nullptr;
        done(ok);
    });
}

void ServiceProbe::done(bool online)
{
    emit finished(online);
}

} // namespace qsn
