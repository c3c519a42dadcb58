/*
 * Screens, cleans and posts address texts that the recognizer got wrong, then turns the service
 * site's XML answer into a message for the user. check() judges the raw pasted text before
 * anything is sent. post() cleans the text again, refuses empty or over-long content, fills the
 * Downloader's parameters, posts them, and hands a non-empty answer to readAnswer(). The machine
 * id travels together with its digest from verification(). Every failure is returned as a Result
 * failure that carries the text to show.
 */
#include "core/online/AddressFeedback.h"

#include "core/common/TextWidth.h"
#include "core/online/Downloader.h"

#include <QCryptographicHash>
#include <QHostInfo>
#include <QSysInfo>
#include <QXmlStreamReader>

namespace qsn::AddressFeedback {

namespace {

// Each word is matched as a case-sensitive substring of the text, so "NND" is caught anywhere in
// it but "nnd" is not.
const char16_t* const RudeWords[] = {u"妈的", u"垃圾", u"NND", u"MD", u"逼", u"操", u"奶", u"畜", u"死"};

// The marker that frames the machine id before it is digested.
const QString VerificationMarker = QStringLiteral("#");

// Used both when the request itself fails and when an answer holds neither a result nor an error
// message.
QString failureText()
{
    return QStringLiteral("提交失败，可能是网络不通或服务网站暂时不能访问，请稍后再试，或联系青隼客服。");
}

} // namespace

Check check(const QString& memoText)
{
    // The width test runs before the word test. A text narrower than 15 is therefore reported as
    // nothing pasted, even if it holds a listed word.
    if (textWidth(memoText) < 15 || memoText.contains(QStringLiteral("没有复制")))
        return Check::NothingPasted;
    for (const char16_t* w : RudeWords) {
        if (memoText.contains(QStringView(w)))
            return Check::Abusive;
    }
    return Check::Ok;
}

QString cleaned(const QString& text)
{
    // post() measures this cleaned form against the 300 limit and sends it, so the limit applies
    // after trimming and removals.
    QString t = text.trimmed();
    t.remove(QLatin1Char('\''));
    t.remove(QLatin1Char('<'));
    t.remove(QLatin1Char('>'));
    t.replace(QLatin1Char(')'), QStringLiteral("）"));
    return t;
}

QString verification(const QString& machineId)
{
    // The id is wrapped in the marker on both sides before hashing. For example, id "abc" digests
    // the UTF-8 bytes of "#abc#". toHex() yields lowercase digits.
    const QByteArray framed = (VerificationMarker + machineId + VerificationMarker).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(framed, QCryptographicHash::Md5).toHex());
}

QString localMachineId()
{
    const QByteArray id = QSysInfo::machineUniqueId();
    // machineUniqueId() can be empty on some systems. In that case the host name serves as the id,
    // so verification() then digests the host name.
    return id.isEmpty() ? QHostInfo::localHostName() : QString::fromLatin1(id);
}

Result<QString> readAnswer(const QString& xml)
{
    QXmlStreamReader r(xml);
    QString result, message, errorMessage;
    // path is a stack of the lower-cased names of the currently open elements. Only the innermost
    // two count, so <Response><Result> matches just like <response><result>.
    QStringList path;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString().toLower();
        } else if (r.isEndElement()) {
            if (!path.isEmpty())
                path.removeLast();
        } else if (r.isCharacters() && path.size() >= 2) {
            // For example, text inside <response><message> gives "response/message". Text that
            // arrives in several pieces is appended to the same string.
            const QString where = path.at(path.size() - 2) + QLatin1Char('/') + path.last();
            if (where == QLatin1String("response/result"))
                result += r.text();
            else if (where == QLatin1String("response/message"))
                message += r.text();
            else if (where == QLatin1String("error/message"))
                errorMessage += r.text();
        }
    }
    // A non-blank result means success, even when an error message is also present. The trimmed
    // message is shown, followed by the fixed upgrade notice. Otherwise an error message becomes
    // the failure text; otherwise the generic text is used.
    if (!result.trimmed().isEmpty())
        return QString(message.trimmed() +
                       QStringLiteral("软件将不定期升级新版。您可以手动触发升级检测：【帮助】-【检测软件新版本】!"));
    if (!errorMessage.trimmed().isEmpty())
        return Result<QString>::failure(QStringLiteral("提交失败-") + errorMessage.trimmed());
    return Result<QString>::failure(failureText());
}

Result<QString> post(Downloader& http, const QString& siteUrl, const QString& text, const Sender& sender)
{
    // The refusals below return before http is touched, so nothing is sent for them and the
    // Downloader keeps its previous parameters.
    const QString content = cleaned(text);
    if (content.isEmpty())
        return Result<QString>::failure(QStringLiteral("请粘贴你要识别且识别失败的地址内容~"));
    if (textWidth(content) > 300)
        return Result<QString>::failure(QStringLiteral("提交失败,地址串超过300个字的长度了~"));
    // http may be shared with other requests. Clearing it first stops earlier parameters from
    // being posted along with the feedback.
    http.clearParams();
    http.AddParam(QStringLiteral("productcode"), QStringLiteral("QSN_KDD"));
    http.AddParam(QStringLiteral("version"), sender.version);
    http.AddParam(QStringLiteral("username"),
                  sender.userName.trimmed().isEmpty() ? QStringLiteral("guest") : sender.userName.trimmed());
    http.AddParam(QStringLiteral("machineid"), sender.machineId);
    http.AddParam(QStringLiteral("verify"), verification(sender.machineId));
    // These contact fields are always sent, with empty values.
    for (const char* empty : {"name", "qq", "wang", "phone", "email"})
        http.AddParam(QString::fromLatin1(empty), QString());
    http.AddParam(QStringLiteral("type"), QStringLiteral("地址识别"));
    http.AddParam(QStringLiteral("content"), content);
    http.SetURL(siteUrl);
    const QString answer = http.Post();
    // Post() returns empty text on any failure. The user sees the generic text, while the specific
    // reason remains in http.lastError().
    if (answer.isEmpty())
        return Result<QString>::failure(failureText());
    return readAnswer(answer);
}

} // namespace qsn::AddressFeedback
