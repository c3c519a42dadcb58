#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace qsn {

// Asks the service site once whether it is there: its style sheet "/webapp.css" must name the site ("site=" and the
// host). The request runs in the background; finished() reports the answer, or false after the time-out.
class ServiceProbe final : public QObject
{
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 5000;
    static constexpr qint64 MaxAnswerBytes = 64 * 1024;

    explicit ServiceProbe(QObject* parent = nullptr);
    ~ServiceProbe() override;

    // Starts the probe of a site (address without trailing '/'); an empty address finishes at once with false.
    void start(const QString& siteAddress);
    bool isRunning() const { return m_reply != nullptr; }

    static bool answerNamesSite(const QByteArray& answer, const QString& host);

Q_SIGNALS:
    void finished(bool online);

private:
    void done(bool online);

    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
};

} // namespace qsn
