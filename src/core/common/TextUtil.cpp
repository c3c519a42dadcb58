/*
 * Text helpers for bills and files: Chinese capital numerals for money amounts, splitting and
 * searching text, line breaking by width, file listing and copying by mask, version text, and a
 * reversible DES-based encoding of stored text as hex. Money goes through roundMoney() to a whole
 * count of its smallest unit before any digit is turned into a capital through unitTable(). File
 * listing goes through maskExpression() and matchingEntries(). Stored text passes through
 * foldKey() and desContext() in both directions, and padToBlocks() zero-fills it to whole 8-byte
 * blocks, so decoding drops everything from the first zero byte on.
 */
#include "core/common/TextUtil.h"

#include "core/common/AppRoot.h"
#include "core/common/Rng.h"
#include "core/common/TextWidth.h"
#include "common/Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>

#include <nettle/des.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace qsn {

namespace {

// The capital digits 0-9, "-", then the place units from 万 (10^12 yuan) down to 分; the last digit of an amount in
// fen takes the last unit.
const QString& unitTable()
{
    static const QString table = QStringLiteral("零壹贰叁肆伍陆柒捌玖-万仟佰拾亿仟佰拾万仟佰拾元角分");
    return table;
}

QChar capitalOf(QChar digit)
{
    // Maps '0'..'9' to positions 0..9 of the table; callers only pass characters from
    // QString::number of non-negative integers.
    return unitTable().at(digit.unicode() - u'0');
}

// Amounts from 10^13 yuan on have no place unit left.
constexpr qint64 kYuanLimit = 10'000'000'000'000;

// Rounds a non-negative amount to the given number of decimals, half away from zero, as money is rounded. The
// amount is taken at the decimal value it was typed as: read back at 15 significant digits (what a double holds
// exactly), 1.005 rounds to 1.01 although its binary value lies a little below 1.005.
qint64 roundMoney(double amount, int decimals)
{
    // The number of digits before the point, e.g. 123.4 gives floor(2.09) + 1 = 3; amounts below 1
    // count as one digit.
    const int wholeDigits = amount >= 1 ? int(std::floor(std::log10(amount))) + 1 : 1;
    // Keeps about 15 significant digits, but always at least one digit past the wanted decimals to
    // round on. For 1.005 and two decimals: places 14, text "1.00500000000000", scaled "1" + "00"
    // = 100, and the next digit '5' makes it 101.
    const int places = std::max(decimals + 1, 15 - wholeDigits);
    const QString text = QString::number(amount, 'f', places);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    qint64 scaled = QString(text.left(dot) + text.mid(dot + 1, decimals)).toLongLong();
    // Only the single digit after the kept ones decides; since the amount is non-negative,
    // rounding up is half away from zero.
    if (text.at(dot + 1 + decimals) >= QLatin1Char('5'))
        ++scaled;
    return scaled;
}

// Reads one character (a surrogate pair counting as one) at pos and moves pos past it.
char32_t nextChar(QStringView text, qsizetype& pos)
{
    // A high surrogate is only combined when a low one follows; a lone one is returned on its own.
    const QChar c = text[pos++];
    if (c.isHighSurrogate() && pos < text.size() && text[pos].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[pos++]);
    return c.unicode();
}

// A file-name mask as the program has always written them: '*' any run, '?' any one character, nothing else special,
// compared without regard to case. "*.*" matches every name, with or without a dot.
QRegularExpression maskExpression(const QString& mask)
{
    const QString m = (mask.isEmpty() || mask == QLatin1String("*.*")) ? QStringLiteral("*") : mask;
    QString pattern;
    QString literal;
    // Runs of ordinary characters are collected and escaped whole, so '.', '+' or '(' in a mask
    // match themselves; "a*.txt" becomes "a", ".*", "\.txt", anchored so that the whole name must
    // match.
    for (const QChar c : m) {
        if (c == u'*' || c == u'?') {
            pattern += QRegularExpression::escape(literal);
            literal.clear();
            pattern += c == u'*' ? QLatin1String(".*") : QLatin1String(".");
        } else {
            literal += c;
        }
    }
    pattern += QRegularExpression::escape(literal);
    // DotMatchesEverything lets '*' and '?' match line breaks in a name too.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

QFileInfoList matchingEntries(const QString& folder, const QString& mask, QDir::Filters filters)
{
    // An empty folder gives nothing, rather than letting QDir fall back to the working directory.
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    if (!dir.exists())
        return {};
    const QRegularExpression re = maskExpression(mask);
    QFileInfoList result;
    // Entries come sorted by name without regard to case, so callers taking the first match get a
    // predictable one.
    const QFileInfoList entries = dir.entryInfoList(filters, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (re.match(entry.fileName()).hasMatch())
            result << entry;
    }
    return result;
}

using DesKey = std::array<uint8_t, DES_KEY_SIZE>;

// Key bytes are added into the 8 slots cyclically starting at slot 1: byte 0 into slot 1, byte 6
// into slot 7, byte 7 into slot 0, byte 8 into slot 1 again, with sums wrapping at 256.
DesKey foldKey(const QString& key)
{
    DesKey bytes{};
    const QByteArray raw = key.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i)
        bytes[(i + 1) % DES_KEY_SIZE] = static_cast<uint8_t>(bytes[(i + 1) % DES_KEY_SIZE] + uint8_t(raw[i]));
    // DES ignores the low bit of each key byte; setting it to odd parity keeps the key the same.
    des_fix_parity(bytes.size(), bytes.data(), bytes.data());
    return bytes;
}

des_ctx desContext(const QString& key)
{
    const DesKey bytes = foldKey(key);
    des_ctx ctx{};
    // A weak key is reported but still set up; this is obfuscation, not security, so it is used as it is.
    (void)des_set_key(&ctx, bytes.data());
    return ctx;
}

// Odd length or any non-hex character is refused up front, because QByteArray::fromHex would
// silently skip invalid characters.
std::optional<QByteArray> parseHex(const QString& hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return std::nullopt;
    }
    return QByteArray::fromHex(hex.toLatin1());
}

void padToBlocks(QByteArray& bytes)
{
    // At least one block, so empty input becomes 8 zero bytes; 9 bytes become 2 blocks with 7
    // zeros added.
    const qsizetype blocks = std::max<qsizetype>(1, (bytes.size() + DES_BLOCK_SIZE - 1) / DES_BLOCK_SIZE);
    bytes.append(blocks * DES_BLOCK_SIZE - bytes.size(), '\0');
}

} // namespace

// Keeps ASCII digits, turns full-width digits into ASCII ones, and turns the ASCII, full-width and
// ideographic full stops into '.'. Everything else, signs included, is dropped, so "-１２。5" gives
// "12.5".
QString digitsOnly(const QString& text)
{
    QString result;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            result += c;
        else if (u >= u'\uFF10' && u <= u'\uFF19')
            result += QChar(u'0' + (u - u'\uFF10'));
        else if (u == u'.' || u == u'\uFF0E' || u == u'\u3002')
            result += u'.';
    }
    return result;
}

QString capitalDigits(double amount, int width, const QString& pattern)
{
    // Zero has its own text; negative amounts, NaN (which fails amount > 0) and amounts of 10^13
    // yuan or more give empty text.
    if (amount == 0)
        return QStringLiteral("零");
    if (!(amount > 0) || amount >= double(kYuanLimit))
        return {};
    // The pattern picks the decimals: "0" none, ".0" or "0.0" one, anything else two.
    int decimals = 2;
    if (pattern == QLatin1String("0"))
        decimals = 0;
    else if (pattern == QLatin1String(".0") || pattern == QLatin1String("0.0"))
        decimals = 1;
    const qint64 scale = decimals == 0 ? 1 : decimals == 1 ? 10 : 100;
    const qint64 scaled = roundMoney(amount, decimals);
    // Rounding can carry an amount just under the limit up to it, so the limit is checked again
    // after rounding.
    if (scaled >= kYuanLimit * scale)
        return {};

    QString whole = QString::number(scaled / scale);
    // width counts whole-yuan digits. Example: 1234.5, width 6, two decimals: scaled 123450, whole
    // "1234" padded to "001234", fraction "50". Each of "00123450" becomes a capital, and the
    // padding zeros become 零.
    if (whole.size() > width)
        return QStringLiteral("超出位数限制");
    whole = whole.rightJustified(width, u'0');
    const QString fraction = decimals ? QString::number(scaled % scale).rightJustified(decimals, u'0') : QString();

    const QString digits = whole + fraction;
    QString result;
    for (const QChar d : digits)
        result += capitalOf(d);
    return result;
}

QString capitalAmount(double amount)
{
    if (amount == 0)
        return QStringLiteral("零元整");
    if (!(amount > 0) || amount >= double(kYuanLimit))
        return {};
    // An amount below half a fen, such as 0.004, rounds to 0 fen and reads "零元整".
    const qint64 fen = roundMoney(amount, 2);
    if (fen >= kYuanLimit * 100)
        return {};
    if (fen == 0)
        return QStringLiteral("零元整");

    // Digit i of n takes table position i - n + 26, so the last digit takes 分 at position 25. With
    // fen below 10^15, n is at most 15, so the first digit takes 万 at position 11 at most.
    const QString digits = QString::number(fen);
    const qsizetype n = digits.size();
    QString words;
    for (qsizetype i = 0; i < n; ++i) {
        words += capitalOf(digits.at(i));
        words += unitTable().at(i - n + 26);
    }

    // The order matters: runs of 零 collapse before the units absorb them, and 亿万 only appears after that.
    static const std::array<std::pair<const char16_t*, const char16_t*>, 12> cleanUp{{
        {u"零仟", u"零"},
        {u"零佰", u"零"},
        {u"零拾", u"零"},
        {u"零零零", u"零"},
        {u"零零", u"零"},
        {u"零亿", u"亿"},
        {u"零万", u"万"},
        {u"零元", u"元"},
        {u"亿万", u"亿"},
        {u"零角", u"零"},
        {u"零分", u"整"},
        {u"零整", u"整"},
    }};
    // Example: 1203.5 is 120350 fen and first reads 壹仟贰佰零拾叁元伍角零分. 零拾 becomes 零, then 零分 becomes 整,
    // giving 壹仟贰佰零叁元伍角整.
    for (const auto& [from, to] : cleanUp)
        words.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    return words;
}

QStringList splitText(const QString& text, const QString& separator)
{
    // An empty separator keeps the whole text as one item rather than splitting it at every
    // character.
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts);
}

QString textBefore(const QString& separator, const QString& text)
{
    // When the separator is empty or not found, textBefore() gives the whole text and textAfter()
    // gives empty text.
    const qsizetype pos = separator.isEmpty() ? -1 : text.indexOf(separator);
    return pos < 0 ? text : text.left(pos);
}

QString textAfter(const QString& separator, const QString& text)
{
    const qsizetype pos = separator.isEmpty() ? -1 : text.indexOf(separator);
    return pos < 0 ? QString() : text.mid(pos + separator.size());
}

int lastPos(const QString& part, const QString& text)
{
    if (part.isEmpty())
        return 0;
    const qsizetype pos = text.lastIndexOf(part);
    // The 1-based position of the last match, measured by textWidth() of the text before it rather
    // than in characters; 0 when there is no match.
    return pos < 0 ? 0 : textWidth(QStringView(text).left(pos)) + 1;
}

int countOccurrences(const QString& part, const QString& text)
{
    if (part.isEmpty())
        return 0;
    int count = 0;
    // The search resumes after each match, so overlaps are not counted: "aa" occurs once in "aaa".
    for (qsizetype pos = text.indexOf(part); pos >= 0; pos = text.indexOf(part, pos + part.size()))
        ++count;
    return count;
}

bool isNumberText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok && std::isfinite(value);
}

bool isDigitText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    // Blank text fails the first test; surrounding spaces fail the second, because every character
    // of the untrimmed text must be a digit.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The list is changed in place when trim or sort is set. The stable sort keeps equal items in
// their order, and empty items are skipped, so with trim on, whitespace-only items vanish.
QString joinList(QStringList& list, const QString& separator, bool sort, bool trim)
{
    if (trim) {
        for (QString& item : list)
            item = item.trimmed();
    }
    if (sort) {
        std::stable_sort(list.begin(), list.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    }
    QString result;
    bool first = true;
    for (const QString& item : std::as_const(list)) {
        if (item.isEmpty())
            continue;
        if (!first)
            result += separator;
        result += item;
        first = false;
    }
    return result;
}

QStringList splitByWidth(const QString& text, int width)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    // A width below 1 counts as 1, and limit is twice the width in charWidth() units. With width 3
    // (limit 6), three characters of width 2 fill a line, while six of width 1 are needed.
    const int perLine = std::max(width, 1);
    const int limit = 2 * perLine;
    const QStringView all(text);
    int remaining = textWidth(all);
    qsizetype start = 0;
    while (start < all.size()) {
        // Text whose remaining width fits within the limit goes out whole as the last line.
        if (remaining <= limit) {
            lines << all.mid(start).toString();
            break;
        }
        // At least perLine characters and at least limit bytes: limit bytes, or one more when a double-width
        // character straddles the limit.
        qsizetype end = start;
        int chars = 0;
        int bytes = 0;
        while (chars < perLine || bytes < limit) {
            bytes += charWidth(nextChar(all, end));
            ++chars;
        }
        lines << all.mid(start, end - start).toString();
        remaining -= bytes;
        start = end;
    }
    return lines;
}

// A given outer tag narrows the search to the content of its first element. Without that opening
// tag the whole text is searched, and an opening tag with no close gives empty text. The inner tag
// is taken at its first opening and the first closing after it.
QString getTagText(const QString& text, const QString& outerTag, const QString& innerTag)
{
    if (text.isEmpty() || innerTag.isEmpty())
        return {};
    QStringView scope(text);
    if (!outerTag.isEmpty()) {
        const QString open = u'<' + outerTag + u'>';
        const qsizetype openPos = scope.indexOf(open);
        if (openPos >= 0) {
            const qsizetype from = openPos + open.size();
            const qsizetype closePos = scope.indexOf(QString(u"</" + outerTag + u'>'), from);
            if (closePos < 0)
                return {};
            scope = scope.mid(from, closePos - from);
        }
    }
    const QString open = u'<' + innerTag + u'>';
    const qsizetype openPos = scope.indexOf(open);
    if (openPos < 0)
        return {};
    const qsizetype from = openPos + open.size();
    const qsizetype closePos = scope.indexOf(QString(u"</" + innerTag + u'>'), from);
    if (closePos < 0)
        return {};
    return scope.mid(from, closePos - from).toString();
}

QString getVersionText(int parts)
{
    // The count is clamped to 2..4, so 1 gives "major.minor" and 9 gives all four numbers.
    const int count = std::clamp(parts, 2, 4);
    const std::array<int, 4> numbers{version::major, version::minor, version::release, version::build};
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QString::number(numbers[i]);
    return texts.join(u'.');
}

void writeRegistryString(const QString& root, const QString& key, const QString& name, const QString& value)
{
    // root and key become QSettings' organisation and application names in the user scope; sync()
    // writes the value at once.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, root, key);
    settings.setValue(name, value);
    settings.sync();
}

bool deleteFolder(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    // Without a trailing '/', so that a symbolic link is seen as the link and not as its target.
    const QFileInfo info(QDir::cleanPath(path));
    if (info.isSymLink() || !info.isDir())
        return false;
    // The canonical path resolves links above the folder, so the checks compare real locations.
    // The filesystem root and any folder that is or contains the program's folder are refused.
    const QString folder = info.canonicalFilePath();
    if (folder.isEmpty() || QDir(folder).isRoot())
        return false;
    const QString program = QFileInfo(AppRoot::path()).canonicalFilePath();
    if (!program.isEmpty() && (program == folder || program.startsWith(folder + u'/')))
        return false;
    // Entries that are symbolic links are removed as links; their targets are left alone.
    QDir(folder).removeRecursively();
    // Success is judged by the folder being gone, since removeRecursively() can remove only part
    // of it.
    return !QFileInfo::exists(folder);
}

bool copyFileTo(const QString& source, const QString& target)
{
    const QFileInfo from(source);
    if (!from.isFile() || target.isEmpty())
        return false;
    const QFileInfo to(target);
    // The same file reached by another path is refused, since committing the save file would
    // replace the source it reads.
    if (to.exists() && to.canonicalFilePath() == from.canonicalFilePath())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile replaces the target only on commit(), so a failed copy leaves an existing target
    // as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    std::array<char, 64 * 1024> buffer;
    while (!in.atEnd()) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0 || out.write(buffer.data(), n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit())
        return false;
    // Permissions are copied after the commit, and a failure to set them is not reported.
    QFile::setPermissions(target, in.permissions());
    return true;
}

QStringList listFiles(const QString& folder, const QString& mask)
{
    QStringList names;
    // Symbolic links are left out, and so are hidden files, since QDir::Hidden is not asked for
    // here.
    const QFileInfoList entries = matchingEntries(folder, mask, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries)
        names << entry.fileName();
    return names;
}

qint64 fileSizeOf(const QString& pattern)
{
    // The last part of the pattern may be a mask, e.g. "/tmp/log*.txt"; the size of the first
    // matching file in name order is returned, and -1 when none matches or the pattern ends in
    // '/'.
    if (pattern.isEmpty() || pattern.endsWith(u'/'))
        return -1;
    const QFileInfo info(pattern);
    const QFileInfoList entries = matchingEntries(info.path(), info.fileName(), QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile())
            return entry.size();
    }
    return -1;
}

int randomInRange(int low, int high)
{
    return Rng::inRange(low, high);
}

QString decipherStoredText(const QString& cipherText, const QString& key)
{
    const QString hex = cipherText.trimmed();
    // Blank input gives the literal "Error Text!", while malformed hex or text that is not valid
    // UTF-8 gives empty text, so the two outcomes differ.
    if (hex.isEmpty())
        return QStringLiteral("Error Text!");
    std::optional<QByteArray> bytes = parseHex(hex);
    if (!bytes)
        return {};
    // Hex whose byte count is not a multiple of 8 is zero-padded first, as DES works on whole
    // 8-byte blocks.
    padToBlocks(*bytes);
    const des_ctx ctx = desContext(key);
    QByteArray plain(bytes->size(), '\0');
    des_decrypt(&ctx, bytes->size(), reinterpret_cast<uint8_t*>(plain.data()),
                reinterpret_cast<const uint8_t*>(bytes->constData()));
    // The text ends at the first zero byte, which drops the padding; a text holding a zero
    // character is cut there as well.
    const qsizetype end = plain.indexOf('\0');
    if (end >= 0)
        plain.truncate(end);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(plain);
    return utf8.hasError() ? QString() : text;
}

QString encipherStoredText(const QString& plainText, const QString& key)
{
    QByteArray plain = plainText.toUtf8();
    padToBlocks(plain);
    const des_ctx ctx = desContext(key);
    QByteArray cipher(plain.size(), '\0');
    des_encrypt(&ctx, plain.size(), reinterpret_cast<uint8_t*>(cipher.data()),
                reinterpret_cast<const uint8_t*>(plain.constData()));
    // Two upper-case hex digits per byte, so 5 bytes of UTF-8 text, padded to one block, give 16
    // hex digits.
    return QString::fromLatin1(cipher.toHex().toUpper());
}

} // namespace qsn
