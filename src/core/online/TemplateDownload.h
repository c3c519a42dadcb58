#pragma once

#include "core/common/Result.h"
#include "core/online/SafeUnzip.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QNetworkAccessManager;

namespace qsn {

// One template of the site's list answer.
struct TemplateListEntry
{
    QString tid;
    QString checkType; // the template's name
    QString fsize;     // size text as the site gives it
    QString urlFile;   // path of the zip archive on the site
};

// Downloading templates from the service site: the list of the chosen templates, one zip archive per template,
// unpacking them into Temp/hwk/ under the program folder and importing every bill type of the packages found.
//
// The network steps run on the event loop and report through signals; they never block. Only one step runs at a
// time: starting another while one runs is refused. The unpacking and import are local work and run at once.
class TemplateDownload final : public QObject
{
    Q_OBJECT
public:
    static inline const QString listPath = QStringLiteral("/service/template/findtemplatebyids.asp");
    static constexpr qint64 MinArchiveBytes =
        51201; // an archive of 51200 bytes or less is an error page, not a template
    static constexpr qint64 DefaultMaxListBytes = 1024 * 1024;
    static constexpr qint64 DefaultMaxArchiveBytes = 32LL * 1024 * 1024;
    static constexpr int DefaultIdleTimeoutMs = 30'000;
    static constexpr int DefaultTotalTimeoutMs = 600'000;

    enum class RowState { NotDownloaded, Downloaded, Failed };
    struct Row
    {
        TemplateListEntry entry;
        RowState state = RowState::NotDownloaded;
        QString file;     // the downloaded archive; empty until downloaded
        qint64 bytes = 0; // its size
        QString message;  // why the row failed
    };

    // What the import of one package file did.
    struct PackageResult
    {
        QString file;
        QStringList imported; // full names of the bill types imported from it
        QString error;        // empty when every type of the package was imported
        bool ok() const { return error.isEmpty() && !imported.isEmpty(); }
    };

    // siteAddress: the service site ("http://host[:port]", no trailing '/'); downloadFolder gets a trailing '/'.
    TemplateDownload(QString siteAddress, QString downloadFolder, QObject* parent = nullptr);
    // The configured site and the program folder's Temp/hwk/.
    explicit TemplateDownload(QObject* parent = nullptr);
    ~TemplateDownload() override;

    QString siteAddress() const { return m_site; }
    QString siteHost() const;
    QString downloadFolder() const { return m_folder; }
    void setTrustedHosts(const QStringList& hosts) { m_trustedHosts = hosts; }

    // A transfer that receives nothing for idleMs, or runs longer than totalMs, fails.
    void setTimeouts(int idleMs, int totalMs);
    void setMaxListBytes(qint64 bytes) { m_maxListBytes = bytes; }
    void setMaxArchiveBytes(qint64 bytes) { m_maxArchiveBytes = bytes; }
    void setUnzipLimits(const SafeUnzip::Limits& limits) { m_unzipLimits = limits; }
    // Continue a partly downloaded archive where it stopped (asks the site for the rest; only an answer that sends
    // exactly that rest is appended, anything else starts the file over).
    void setAutoResume(bool on) { m_autoResume = on; }
    bool autoResume() const { return m_autoResume; }

    bool isBusy() const { return m_reply != nullptr; }
    const QList<Row>& rows() const { return m_rows; }

    // ---- list step: posts productcode and tids; listFinished tells the outcome (rows() holds the templates).
    bool requestList(const QString& templateIds);
    // Reads the site's answer. Used only when it is not empty, holds "</urlfile>" and no "</error>"; otherwise an
    // empty list. A document that is not the list (wrong root, cut off, malformed) is an error.
    static Result<QList<TemplateListEntry>> parseList(const QString& answer);

    // ---- download step: every row in order; downloadsFinished gives the number downloaded.
    bool startDownloads();
    // Stops the running transfer (and the rest of the step). The step then ends with its signal.
    void cancel();

    // The address a row is downloaded from, or an error text when it may not be used (not on the site or a
    // trusted host, not http(s), or without a usable file name).
    Result<QUrl> archiveUrl(const TemplateListEntry& entry) const;

    // ---- unpack and import (local, run at once)
    // Unpacks an archive into the download folder; the package files (.hwk, .qsn) it held, and refused entries.
    Result<SafeUnzip::Outcome> unpack(const QString& archive) const;
    static QStringList packageFiles(const SafeUnzip::Outcome& outcome);
    // Imports every bill type of a package, one at a time, into connectionName; a type of the same name is replaced.
    static PackageResult importPackageFile(const QString& file, const QString& connectionName,
                                           const QString& programFolder);

Q_SIGNALS:
    void listFinished(bool ok, const QString& message);
    void rowStarted(int row);
    // received and total count the whole file (a resumed part included); total is 0 when the size is not announced.
    void progress(int row, qint64 received, qint64 total);
    void rowFinished(int row);
    void downloadsFinished(int downloaded, bool cancelled);
    // HTTP status lines and other notes for the log.
    void note(const QString& text);

private:
    enum class Step { None, List, Download };
    QNetworkReply* send(const QUrl& url, const QByteArray& body, qint64 rangeFrom);
    void startRow(int row, bool allowResume);
    void onListFinished();
    void onRowData();
    void onRowFinished();
    void failRow(const QString& message, bool keepPart);
    void nextRow();
    void abortReply(const QString& reason);
    void refuseAnswer(const QString& reason, int status);
    void armTimers();
    void stopTimers();
    QString partFile(int row) const;

    QString m_site;
    QString m_folder;
    QStringList m_trustedHosts;
    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    Step m_step = Step::None;
    QTimer m_idle;
    QTimer m_total;
    int m_idleMs = DefaultIdleTimeoutMs;
    int m_totalMs = DefaultTotalTimeoutMs;
    QString m_abortReason;
    qint64 m_maxListBytes = DefaultMaxListBytes;
    qint64 m_maxArchiveBytes = DefaultMaxArchiveBytes;
    SafeUnzip::Limits m_unzipLimits;
    bool m_autoResume = false;
    bool m_cancelled = false;

    QByteArray m_listBody;
    QList<Row> m_rows;

    // the running row
    int m_row = -1;
    bool m_headerChecked = false;
    bool m_resumeRequested = false;
    bool m_retriedWithoutRange = false;
    qint64 m_offset = 0;    // bytes kept from before (a resumed part)
    qint64 m_expected = -1; // the whole file's size when announced
    QFile m_out;
};

} // namespace qsn
