#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace qsn {

// The site's answer to the new-version query.
struct VersionAnswer
{
    int result = -1;  // -1 no answer or an error, 0 no newer version, 1 a newer version
    QString text;     // the error text, or the newer version
    QUrl downloadPage; // where the newer version is offered (the site's page when the answer names none)
};

// Asks the service site whether a newer program version exists. The request runs in the background.
class VersionCheck final : public QObject
{
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 15000;
    static constexpr qint64 MaxAnswerBytes = 64 * 1024;
    static inline const QString queryPath = QStringLiteral("/service/update/findnewversion.asp");

    explicit VersionCheck(QObject* parent = nullptr);
    ~VersionCheck() override;

    // Posts the query for this program version to the site (address without trailing '/').
    void start(const QString& siteAddress, const QString& programVersion);
    bool isRunning() const { return m_reply != nullptr; }

    // The text between <name> and </name> of the first such element, or empty.
    static QString elementText(const QString& text, const QString& name);
    // Reads an answer: "<error>" (or nothing) gives -1 with the error text, no "<hasnewer>" 0, else 1 with the
    // version. A download page the answer names is kept only when it is on the site's host or a trusted one.
    static VersionAnswer parse(const QString& answer, const QString& siteAddress);

Q_SIGNALS:
    void finished(const qsn::VersionAnswer& answer);

private:
    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
};

} // namespace qsn
