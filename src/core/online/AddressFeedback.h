#pragma once

#include "core/common/Result.h"

#include <QString>

namespace qsn {

class Downloader;

// The feedback of an address the recognizer got wrong: the text is sent to the service site so that the rules can
// be improved.
namespace AddressFeedback {

// What to do with a pasted text before anything is asked or sent.
enum class Check {
    Ok,
    NothingPasted, // narrower than 15 or the clipboard notice: "请粘贴识别失败的地址，再提交！"
    Abusive,       // holds a rude word: nothing is sent
};
Check check(const QString& memoText);

// The text as it is sent: trimmed, without ' < >, and ")" as "）".
QString cleaned(const QString& text);

// Who sends: the installation's name at the service site ("guest" when there is none) and the computer.
struct Sender
{
    QString version;  // the four-part program version
    QString userName; // empty: guest
    QString machineId;
};
// The verification value: the MD5 digest (32 hexadecimal digits) of the machine id framed by a fixed marker.
QString verification(const QString& machineId);
// An identifier of this computer (the system's machine id, or the host name when there is none).
QString localMachineId();

// The page the feedback is posted to.
inline const QString pagePath = QStringLiteral("/service/feedback/appfeedback.asp");

// Posts the cleaned text through http (its URL is set here) and returns the message to show. Refused texts (empty,
// wider than 300) and failed requests are errors with the message to show; nothing is sent for a refused text.
Result<QString> post(Downloader& http, const QString& siteUrl, const QString& text, const Sender& sender);

// Reads the site's answer: response/result with response/message is a success; error/message a refusal.
Result<QString> readAnswer(const QString& xml);

} // namespace AddressFeedback

} // namespace qsn
