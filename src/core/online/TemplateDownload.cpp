/*
 * Fetches the service site's template list with a form POST, turns the XML answer into rows, and
 * then downloads each row's archive in turn into a ".part" file, resuming with a byte range when
 * part of it already exists. It also unpacks archives through SafeUnzip and imports packages
 * through BillType. One reply at a time lives in m_reply, and m_step tells the list and download
 * handlers which step it belongs to. Two single-shot timers, idle and total, abort it through
 * abortReply, which keeps the first reason in m_abortReason. startDownloads needs the rows filled
 * by a successful requestList; nextRow, onRowFinished and failRow then chain the rows until
 * downloadsFinished.
 */
#include "core/online/TemplateDownload.h"

#include "core/common/AppRoot.h"
#include "core/common/ServiceSite.h"
#include "core/model/BillType.h"
#include "core/model/TemplatePackageReader.h"
#include "core/online/Downloader.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace qsn {

namespace {

// A list answer names a few dozen templates; one naming more than this is no list to act on.
constexpr int kMaxListedTemplates = 500;

const QString kListFailed = QStringLiteral("联网获取模版信息失败~");
const QString kParseFailed = QStringLiteral("提取模版列表失败！");
const QString kBadAddress = QStringLiteral("不可识别的地址！");

// The slash lets m_folder be joined directly with a file name.
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// "bytes first-last/total" of a 206 answer; false when the header is not in that form.
bool parseContentRange(const QByteArray& header, qint64& first, qint64& last, qint64& total)
{
    // Example: "bytes 999-4999/5000" gives first 999, last 4999 and total 5000, and is accepted
    // because 999 <= 4999 < 5000. The expression is static, so it is compiled once.
    static const QRegularExpression re(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(header));
    if (!m.hasMatch())
        return false;
    bool a = false, b = false, c = false;
    first = m.captured(1).toLongLong(&a);
    last = m.captured(2).toLongLong(&b);
    total = m.captured(3).toLongLong(&c);
    // toLongLong fails on a digit run too long for qint64, so the three flags also turn away
    // overflowing numbers.
    return a && b && c && first <= last && last < total;
}

} // namespace

TemplateDownload::TemplateDownload(QString siteAddress, QString downloadFolder, QObject* parent)
    : QObject(parent), m_site(std::move(siteAddress)), m_folder(withSlash(std::move(downloadFolder))),
      m_manager(new QNetworkAccessManager(this))
{
    // Trailing slashes are chopped so that joining m_site with listPath or with "/" plus a path
    // never doubles the slash.
    while (m_site.endsWith(QLatin1Char('/')))
        m_site.chop(1);
    m_idle.setSingleShot(true);
    m_total.setSingleShot(true);
    // Each timer aborts the current reply with its interval shown in seconds, for example 5000 ms
    // becomes 5.
    connect(&m_idle, &QTimer::timeout, this,
            [this] { abortReply(QStringLiteral("连接超时：%1 秒内没有收到数据").arg(m_idleMs / 1000.0)); });
    connect(&m_total, &QTimer::timeout, this,
            [this] { abortReply(QStringLiteral("连接超时：%1 秒内没有完成").arg(m_totalMs / 1000.0)); });
}

TemplateDownload::TemplateDownload(QObject* parent)
    : TemplateDownload(ServiceSite::address(), AppRoot::tempFolder() + QStringLiteral("hwk/"), parent)
{
    // Only this constructor fills m_trustedHosts; the other one leaves it empty.
    m_trustedHosts = ServiceSite::trustedHosts();
}

TemplateDownload::~TemplateDownload()
{
    if (m_reply) {
        // Disconnecting first keeps the reply's handlers from running on this object while it is
        // being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QString TemplateDownload::siteHost() const
{
    return QUrl(m_site).host();
}

void TemplateDownload::setTimeouts(int idleMs, int totalMs)
{
    // The new values are read the next time a timer is started, that is, on the next request or
    // the next block of data.
    m_idleMs = idleMs;
    m_totalMs = totalMs;
}

// ---------------------------------------------------------------------------------------------- list step

Result<QList<TemplateListEntry>> TemplateDownload::parseList(const QString& answer)
{
    using R = Result<QList<TemplateListEntry>>;
    // A rough screen runs before any XML parsing: an "</error>" anywhere refuses the answer even
    // if a list is present too.
    if (answer.trimmed().isEmpty())
        return R::failure(kListFailed + QStringLiteral("\r服务网站的应答为空。"));
    if (answer.contains(QLatin1String("</error>")))
        return R::failure(kListFailed + QStringLiteral("\r服务网站返回了错误。"));
    if (!answer.contains(QLatin1String("</urlfile>")))
        return R::failure(kListFailed + QStringLiteral("\r服务网站的应答不是模版列表。"));
    // Whatever comes before the first '<' is dropped. A '<' is sure to exist because "</urlfile>"
    // was found.
    const QString xml = answer.mid(answer.indexOf(QLatin1Char('<'))).trimmed();

    QXmlStreamReader reader(xml);
    QList<TemplateListEntry> list;
    if (!reader.readNextStartElement())
        return R::failure(kParseFailed + reader.errorString());
    if (reader.name() != QLatin1String("qingsun"))
        return R::failure(kParseFailed + QStringLiteral("应答的根元素不是 qingsun。"));
    // The expected nesting is qingsun, then response, then template, then the fields. Unknown
    // elements are skipped at every level, and several response elements are all read.
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("response")) {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            if (reader.name() != QLatin1String("template")) {
                reader.skipCurrentElement();
                continue;
            }
            TemplateListEntry e;
            // A missing field stays empty, and a field given twice keeps its last value.
            while (reader.readNextStartElement()) {
                const auto name = reader.name();
                if (name == QLatin1String("tid"))
                    e.tid = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                else if (name == QLatin1String("checktype"))
                    e.checkType = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                else if (name == QLatin1String("fsize"))
                    e.fsize = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                else if (name == QLatin1String("urlfile"))
                    e.urlFile = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                else
                    reader.skipCurrentElement();
            }
            list << e;
            // The cap is checked after appending, so the 501st entry fails the whole list.
            if (list.size() > kMaxListedTemplates)
                return R::failure(kListFailed +
                                  QStringLiteral("\r服务网站列出的模版太多（超过 %1 个），没有下载。").arg(kMaxListedTemplates));
        }
    }
    // Reading on to the end finds what comes after the root (a cut-off or doubled document).
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError())
        return R::failure(kParseFailed + reader.errorString());
    if (list.isEmpty())
        return R::failure(kListFailed + QStringLiteral("\r服务网站的应答中没有模版。"));
    return list;
}

bool TemplateDownload::requestList(const QString& templateIds)
{
    // Returns false only when busy. Otherwise it returns true, even when the failure is reported
    // at once through listFinished.
    if (isBusy())
        return false;
    m_rows.clear();
    m_listBody.clear();
    m_abortReason.clear();
    m_cancelled = false;
    if (m_site.isEmpty()) {
        emit listFinished(false, ServiceSite::notConfiguredMessage());
        return true;
    }
    m_step = Step::List;
    // The form carries a fixed product code and the caller's template ids, each form-encoded.
    const QByteArray body =
        "productcode=" + Downloader::formEncode(QStringLiteral("QSN_KDD")) + "&tids=" + Downloader::formEncode(templateIds);
    // A rangeFrom of -1 means no Range header is sent.
    QNetworkReply* reply = send(QUrl(m_site + listPath), body, -1);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // A reply that is no longer current is ignored. Each block restarts the idle timer and
        // counts toward m_maxListBytes.
        if (reply != m_reply)
            return;
        m_idle.start(m_idleMs);
        m_listBody += reply->readAll();
        if (m_listBody.size() > m_maxListBytes)
            abortReply(QStringLiteral("服务网站的应答太大（超过 %1 字节）。").arg(m_maxListBytes));
    });
    // Queued, so the handler runs from the event loop and not inside the call that ended the
    // reply, such as an abort.
    connect(reply, &QNetworkReply::finished, this, &TemplateDownload::onListFinished, Qt::QueuedConnection);
    return true;
}

void TemplateDownload::onListFinished()
{
    QNetworkReply* reply = m_reply;
    // m_step is checked so that a finished list reply cannot be mistaken for a download.
    if (!reply || m_step != Step::List)
        return;
    stopTimers();
    m_reply = nullptr;
    m_step = Step::None;
    reply->deleteLater();
    // After an abort or an error the rest of the body is not read.
    if (m_abortReason.isEmpty() && reply->error() == QNetworkReply::NoError)
        m_listBody += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status > 0)
        emit note(QStringLiteral("HTTP %1 %2")
                      .arg(status)
                      .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    QString why;
    // The reasons take precedence in this order: cancellation, then the first abort reason, then
    // the network error.
    if (m_cancelled)
        why = QStringLiteral("已取消。");
    else if (!m_abortReason.isEmpty())
        why = m_abortReason;
    else if (reply->error() != QNetworkReply::NoError)
        why = reply->errorString();
    if (!why.isEmpty()) {
        m_listBody.clear();
        emit listFinished(false, kListFailed + QStringLiteral("\r") + why);
        return;
    }
    const QString text =
        Downloader::decodeText(m_listBody, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    m_listBody.clear();
    auto list = parseList(text);
    if (!list) {
        emit listFinished(false, list.error());
        return;
    }
    for (const TemplateListEntry& e : list.value()) {
        // Each list entry becomes a row whose state and file are filled in later by startDownloads
        // and startRow.
        Row row;
        row.entry = e;
        m_rows << row;
    }
    emit listFinished(true, {});
}

// ---------------------------------------------------------------------------------------------- download step

Result<QUrl> TemplateDownload::archiveUrl(const TemplateListEntry& entry) const
{
    using R = Result<QUrl>;
    // Three forms are handled. A path with a scheme is taken whole, a path starting with "//" or
    // holding a backslash is refused, and any other path is joined to the site: both "tpl/a.zip"
    // and "/tpl/a.zip" become the site plus "/tpl/a.zip".
    const QString path = entry.urlFile.trimmed();
    if (path.isEmpty())
        return R::failure(kBadAddress + QStringLiteral("（模版没有下载地址）"));
    QString text;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(path).hasMatch()) {
        text = path; // a full address: it must still be on the site
    } else if (path.startsWith(QLatin1String("//")) || path.contains(QLatin1Char('\\'))) {
        return R::failure(kBadAddress + QStringLiteral("（%1）").arg(path));
    } else {
        text = m_site + (path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + path;
    }
    const QUrl url(text, QUrl::StrictMode);
    // Full addresses also go through isTrustedUrl, so a listed address cannot point off the site.
    if (!url.isValid() || !ServiceSite::isTrustedUrl(url, siteHost(), m_trustedHosts))
        return R::failure(kBadAddress + QStringLiteral("（模版地址不在服务网站上：%1）").arg(path));
    const QString name = url.fileName();
    const bool control = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    // The file name must be non-empty, free of control characters, not start with '.', hold no ':'
    // and be at most 200 characters. A name such as "x.zip.part" is refused because it would be
    // the same path as the partial file of "x.zip".
    if (name.isEmpty() || control || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char(':')) || name.size() > 200 ||
        name.endsWith(QLatin1String(".part"), Qt::CaseInsensitive))
        return R::failure(kBadAddress + QStringLiteral("（地址中没有可用的文件名：%1）").arg(path));
    return url;
}

QString TemplateDownload::partFile(int row) const
{
    // Needs the row's file set, which startRow does before calling it.
    return m_rows.at(row).file + QStringLiteral(".part");
}

bool TemplateDownload::startDownloads()
{
    // Returns false when busy or when there is no list yet. Every row is reset, so a second run
    // starts all rows again.
    if (isBusy() || m_rows.isEmpty())
        return false;
    m_cancelled = false;
    m_step = Step::Download;
    for (Row& r : m_rows) {
        r.state = RowState::NotDownloaded;
        r.file.clear();
        r.bytes = 0;
        r.message.clear();
    }
    if (!QDir().mkpath(m_folder)) {
        // When the folder cannot be made, every row fails at once and downloadsFinished reports 0
        // before this call returns.
        for (int i = 0; i < m_rows.size(); ++i) {
            m_rows[i].state = RowState::Failed;
            m_rows[i].message = QStringLiteral("无法建立下载目录：") + QDir::toNativeSeparators(m_folder);
            emit rowFinished(i);
        }
        m_step = Step::None;
        emit downloadsFinished(0, false);
        return true;
    }
    // Starting at -1 lets nextRow's increment begin at row 0.
    m_row = -1;
    nextRow();
    return true;
}

void TemplateDownload::nextRow()
{
    ++m_row;
    // After a cancel, the rows not yet reached keep the NotDownloaded state.
    if (m_cancelled) {
        // The rest of the rows stay as they are.
        m_row = m_rows.size();
    }
    if (m_row >= m_rows.size()) {
        m_step = Step::None;
        int n = 0;
        // Only rows in the Downloaded state are counted for the signal.
        for (const Row& r : std::as_const(m_rows))
            n += r.state == RowState::Downloaded ? 1 : 0;
        emit downloadsFinished(n, m_cancelled);
        return;
    }
    emit rowStarted(m_row);
    startRow(m_row, true);
}

void TemplateDownload::startRow(int row, bool allowResume)
{
    Row& r = m_rows[row];
    m_abortReason.clear();
    m_headerChecked = false;
    // A call without resume marks the row as already retried, so a range mismatch restarts a row
    // at most once.
    m_retriedWithoutRange = !allowResume;
    m_offset = 0;
    m_expected = -1;
    // A row whose address is refused fails without opening any file, and the next row follows.
    const auto url = archiveUrl(r.entry);
    if (!url) {
        r.file.clear();
        failRow(url.error(), false);
        return;
    }
    // The file is filled under a ".part" name and takes its own name only when complete.
    r.file = m_folder + url.value().fileName();
    const QString part = partFile(row);
    qint64 rangeFrom = -1;
    if (allowResume && m_autoResume) {
        // A finished file from an earlier run is renamed back to ".part" and then resumed from its
        // last byte. Example: 1000 bytes on disk gives rangeFrom 999 and the header "bytes=999-".
        if (!QFileInfo::exists(part) && QFileInfo::exists(r.file))
            QFile::rename(r.file, part);
        const qint64 have = QFileInfo(part).size();
        if (have > 0) {
            // The last byte kept is asked for again, so that the site's answer is seen to join on.
            rangeFrom = have - 1;
            m_offset = rangeFrom;
        }
    }
    m_resumeRequested = rangeFrom >= 0;
    m_out.setFileName(part);
    // The file is opened without truncation so that resumed data stays; it is emptied only when no
    // range is asked for.
    if (!m_out.open(QIODevice::ReadWrite) || (!m_resumeRequested && !m_out.resize(0))) {
        const QString error = m_out.errorString();
        m_out.close();
        failRow(QStringLiteral("无法写入文件：%1（%2）").arg(QDir::toNativeSeparators(part), error), false);
        return;
    }
    QNetworkReply* reply = send(url.value(), {}, rangeFrom);
    connect(reply, &QNetworkReply::readyRead, this, &TemplateDownload::onRowData);
    connect(reply, &QNetworkReply::finished, this, &TemplateDownload::onRowFinished, Qt::QueuedConnection);
}

QNetworkReply* TemplateDownload::send(const QUrl& url, const QByteArray& body, qint64 rangeFrom)
{
    QNetworkRequest request(url);
    // A redirect is followed only to the site or a trusted host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(0); // our own timers decide
    if (rangeFrom >= 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(rangeFrom) + '-');
    QNetworkReply* reply = nullptr;
    // m_step must be set before this call because it picks POST or GET. The new reply replaces
    // m_reply, and both timers start.
    if (m_step == Step::List) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = m_manager->post(request, body);
    } else {
        reply = m_manager->get(request);
    }
    m_reply = reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& to) {
        if (reply != m_reply)
            return;
        if (ServiceSite::isTrustedUrl(to, siteHost(), m_trustedHosts))
            emit reply->redirectAllowed();
        else
            abortReply(kBadAddress + QStringLiteral("（转向了服务网站之外：%1）").arg(to.toString()));
    });
    armTimers();
    return reply;
}

void TemplateDownload::armTimers()
{
    m_idle.start(m_idleMs);
    m_total.start(m_totalMs);
}

void TemplateDownload::stopTimers()
{
    m_idle.stop();
    m_total.stop();
}

void TemplateDownload::abortReply(const QString& reason)
{
    // Only the first reason is kept. Without a current reply nothing is recorded.
    if (!m_reply)
        return;
    if (m_abortReason.isEmpty())
        m_abortReason = reason;
    stopTimers();
    if (!m_reply->isFinished())
        m_reply->abort();
}

void TemplateDownload::refuseAnswer(const QString& reason, int status)
{
    // Only a 2xx answer is aborted here. For any other status the reason is recorded, and the row
    // fails when the reply ends.
    if (status >= 200 && status < 300) {
        abortReply(reason);
        return;
    }
    // Qt ends an answer with an error status by itself (aborting it as well upsets it); what still comes is
    // ignored, and the time-outs keep watching.
    if (m_abortReason.isEmpty())
        m_abortReason = reason;
}

void TemplateDownload::cancel()
{
    // The flag is set even with no reply running, and nextRow reads it to stop the chain.
    m_cancelled = true;
    abortReply(QStringLiteral("已取消。"));
}

void TemplateDownload::onRowData()
{
    QNetworkReply* reply = m_reply;
    // Data arriving after an abort reason is set is dropped unread.
    if (!reply || !m_abortReason.isEmpty())
        return;
    m_idle.start(m_idleMs);
    // The status and headers are checked once per reply, on the first block of data.
    if (!m_headerChecked) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        emit note(QStringLiteral("HTTP %1 %2")
                      .arg(status)
                      .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (m_resumeRequested) {
            qint64 first = 0, last = 0, total = 0;
            // A 206 must start at the byte asked for and reach the last byte. Example: m_offset
            // 999 and "bytes 999-4999/5000" give m_expected 5000, and writing goes on at 999.
            if (status == 206 && parseContentRange(reply->rawHeader("Content-Range"), first, last, total) &&
                first == m_offset && last == total - 1) {
                // The rest joins on: write from the byte asked for.
                m_expected = total;
                m_out.seek(m_offset);
                // Truncating at m_offset drops the repeated last byte, which the answer sends
                // again.
                m_out.resize(m_offset);
            } else if (status == 200) {
                // The whole file again: start over.
                emit note(QStringLiteral("服务网站没有按断点续传应答，从头下载。"));
                m_offset = 0;
                m_out.resize(0);
                m_out.seek(0);
                m_expected = length.isValid() ? length.toLongLong() : -1;
            } else {
                // This resume-mismatch reason is recognised by its prefix in onRowFinished, which
                // starts the row over without a range.
                refuseAnswer(QStringLiteral("断点续传的应答不符（HTTP %1），从头下载。").arg(status), status);
                return;
            }
        } else if (status == 200) {
            m_expected = length.isValid() ? length.toLongLong() : -1;
        } else {
            refuseAnswer(QStringLiteral("服务网站应答 HTTP %1。").arg(status), status);
            return;
        }
        // A declared size over the cap is refused before anything is written.
        if (m_expected > m_maxArchiveBytes) {
            abortReply(QStringLiteral("文件太大（%1 字节，最多 %2 字节）。").arg(m_expected).arg(m_maxArchiveBytes));
            return;
        }
        m_headerChecked = true;
    }
    const QByteArray data = reply->readAll();
    // The cap is checked again on every block because Content-Length may be missing or wrong.
    if (m_out.pos() + data.size() > m_maxArchiveBytes) {
        abortReply(QStringLiteral("文件太大（超过 %1 字节）。").arg(m_maxArchiveBytes));
        return;
    }
    if (m_out.write(data) != data.size()) {
        abortReply(QStringLiteral("无法写入文件：") + m_out.errorString());
        return;
    }
    // A total of 0 means the size is unknown.
    emit progress(m_row, m_out.pos(), m_expected > 0 ? m_expected : 0);
}

void TemplateDownload::onRowFinished()
{
    QNetworkReply* reply = m_reply;
    // sender() is checked because the finished slot is queued, so a reply ended and replaced
    // meanwhile must not be handled.
    if (!reply || sender() != reply || m_step != Step::Download)
        return;
    stopTimers();
    m_reply = nullptr;
    reply->deleteLater();
    if (m_abortReason.isEmpty() && !m_headerChecked &&
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        // An answer without a body: look at its status the same way.
        m_reply = reply;
        onRowData();
        m_reply = nullptr;
    }
    emit note(QStringLiteral("结束下载."));
    // The row restarts only once: the resume was asked for, no header was accepted, it was not
    // cancelled, and the reason starts with the resume-mismatch prefix. startRow with allowResume
    // false then empties the ".part" file.
    const bool restart = m_resumeRequested && !m_headerChecked && !m_retriedWithoutRange && !m_cancelled &&
                         m_abortReason.startsWith(QStringLiteral("断点续传"));
    if (restart) {
        emit note(m_abortReason);
        m_out.close();
        startRow(m_row, false);
        return;
    }
    if (m_cancelled) {
        failRow(QStringLiteral("已取消。"), true);
        return;
    }
    if (!m_abortReason.isEmpty()) {
        // A file that passed the size cap is not kept to be resumed.
        failRow(m_abortReason, !m_abortReason.startsWith(QStringLiteral("文件太大")));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        failRow(QStringLiteral("下载失败：") + reply->errorString(), true);
        return;
    }
    const qint64 size = m_out.size();
    // An m_expected of -1 means the size was unknown and skips this check; when resuming it holds
    // the whole file's size.
    if (m_expected >= 0 && size != m_expected) {
        failRow(QStringLiteral("下载不完整（收到 %1 字节，应为 %2 字节）。").arg(size).arg(m_expected), true);
        return;
    }
    if (size < MinArchiveBytes) {
        // A file this small is deleted and not kept for a resume.
        failRow(QStringLiteral("文件太小（%1 字节），不是模版压缩包。").arg(size), false);
        return;
    }
    m_out.close();
    Row& r = m_rows[m_row];
    // The old file is removed first because QFile::rename does not overwrite.
    QFile::remove(r.file);
    if (!QFile::rename(partFile(m_row), r.file)) {
        failRow(QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(r.file), false);
        return;
    }
    r.state = RowState::Downloaded;
    r.bytes = size;
    emit rowFinished(m_row);
    nextRow();
}

void TemplateDownload::failRow(const QString& message, bool keepPart)
{
    Row& r = m_rows[m_row];
    if (m_out.isOpen()) {
        // An empty ".part" file is removed even when keepPart is true, since there is nothing to
        // resume from.
        const bool empty = m_out.size() == 0;
        m_out.close();
        if (!keepPart || empty)
            QFile::remove(m_out.fileName());
    }
    r.state = RowState::Failed;
    r.message = message;
    r.bytes = 0;
    r.file.clear();
    emit note(message);
    emit rowFinished(m_row);
    // Failing a row always moves on to the next one, so m_row must point at a valid row.
    nextRow();
}

// ---------------------------------------------------------------------------------------------- unpack, import

Result<SafeUnzip::Outcome> TemplateDownload::unpack(const QString& archive) const
{
    // Each archive gets a folder of its own, so that packages of the same name in two archives stay apart.
    const QString folder = m_folder + QFileInfo(archive).completeBaseName() + QStringLiteral("_files/");
    return SafeUnzip::extract(archive, folder, m_unzipLimits);
}

QStringList TemplateDownload::packageFiles(const SafeUnzip::Outcome& outcome)
{
    QStringList out;
    for (const QString& f : outcome.files) {
        // Only unpacked files with a package extension are kept, in the order of the outcome.
        if (TemplatePackageReader::hasPackageExtension(f))
            out << f;
    }
    return out;
}

TemplateDownload::PackageResult TemplateDownload::importPackageFile(const QString& file, const QString& connectionName,
                                                                    const QString& programFolder)
{
    PackageResult result;
    result.file = file;
    QStringList names;
    {
        // The reader lives in this block, so it is closed and gone before BillType opens the same
        // file.
        TemplatePackageReader package;
        package.setPackagePath(file);
        if (const Status s = package.openPackage(); !s) {
            result.error = s.error();
            return result;
        }
        auto inPackage = package.packageTypeNames();
        package.closePackage();
        // A failed lookup and an empty list both give the same message.
        if (!inPackage || inPackage.value().isEmpty()) {
            result.error = QStringLiteral("抱歉,青隼从包里找不到可用于导入的票据！");
            return result;
        }
        names = inPackage.value();
    }
    // Every type is checked before any is imported: a package whose second type is bad imports nothing.
    if (const Status s = BillType::checkPackageTypes(file, names, connectionName); !s) {
        result.error = s.error();
        return result;
    }
    QStringList failed;
    // Types are imported one by one. A failure is noted with its type name and does not stop the
    // rest; error stays empty when all succeed.
    for (const QString& name : std::as_const(names)) {
        auto r = BillType::importPackageType(file, name, programFolder, connectionName);
        if (r)
            result.imported << r.value().typeName;
        else
            failed << QStringLiteral("[%1] %2").arg(name, r.error());
    }
    result.error = failed.join(QLatin1Char('\n'));
    return result;
}

} // namespace qsn
