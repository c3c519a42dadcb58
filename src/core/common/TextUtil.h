#pragma once

#include <QString>
#include <QStringList>

namespace qsn {

// Text, number and money helpers shared by the whole program. Widths and byte positions are GBK byte counts as
// measured by textWidth() (a character below U+0080 counts 1, any other 2).

// The typed number in ASCII: full-width digits and the full-width and ideographic full stops are turned into ASCII,
// then only '.' and 0-9 are kept, in order. A text without digits gives an empty text.
QString digitsOnly(const QString& text);

// One capital digit per amount box: the whole part is padded with 零 to width digits, followed by the decimals the
// pattern shows ("0": none, ".0"/"0.0": one, anything else: two; rounded half away from zero, as money is). 0 gives
// "零"; more whole digits than width give "超出位数限制"; negative amounts and amounts of 10^13 or more give an empty
// text.
QString capitalDigits(double amount, int width, const QString& pattern);

// The amount in traditional words (壹仟贰佰叁拾肆元伍角整). Fen are rounded half away from zero. 0 (or an amount that
// rounds to 0 fen) gives "零元整"; negative amounts and amounts of 10^13 yuan or more give an empty text.
QString capitalAmount(double amount);

// The pieces between separators; consecutive separators give empty pieces. An empty separator gives the whole text.
QStringList splitText(const QString& text, const QString& separator);

// The part before / after the first separator. When the separator does not occur (or is empty), textBefore gives the
// whole text and textAfter an empty text.
QString textBefore(const QString& separator, const QString& text);
QString textAfter(const QString& separator, const QString& text);

// 1-based byte position of the last occurrence of part in text; 0 when it does not occur or part is empty.
int lastPos(const QString& part, const QString& text);

// Number of non-overlapping occurrences of part in text, searched from the left; 0 for an empty part.
int countOccurrences(const QString& part, const QString& text);

// Yes when the text, without surrounding blanks, is a decimal floating-point number ("12", "-1.5", ".5", "2e3").
bool isNumberText(const QString& text);

// Yes when the text is not blank and every character of it is a digit 0-9.
bool isDigitText(const QString& text);

// Joins the non-empty items with separator. With trim, the items of list are replaced by their trimmed texts; with
// sort, list is sorted without regard to case. Both changes stay in the caller's list.
QString joinList(QStringList& list, const QString& separator, bool sort = false, bool trim = false);

// Printed lines of at most 2 x width bytes, where a line may run one byte over rather than break a double-width
// character; width is at least 1. An empty text gives no lines.
QStringList splitByWidth(const QString& text, int width);

// The text between <innerTag> and the next </innerTag>; empty when either is missing. When outerTag is not empty
// and <outerTag> occurs, only the part up to the next </outerTag> is searched (empty when that closing tag is
// missing). Tags are compared with case; attributes, nesting and entities are not handled.
QString getTagText(const QString& text, const QString& outerTag, const QString& innerTag);

// The program's version with 2, 3 or 4 parts (major.minor[.release[.build]]); other counts are clamped to 2..4.
QString getVersionText(int parts);

// Writes a string value to the per-user native settings store of organisation root and application key, creating
// them when needed. Failures are ignored.
void writeRegistryString(const QString& root, const QString& key, const QString& name, const QString& value);

// Deletes a folder with everything in it; symbolic links inside are removed, never followed. Refuses an empty path,
// a path that is not a real folder (a symbolic link to one included), the file-system root and the program folder.
// Yes when the folder is gone afterwards.
bool deleteFolder(const QString& path);

// Copies a file, replacing the target through an atomic save. No when the source is missing or is the target.
bool copyFileTo(const QString& source, const QString& target);

// Names of the regular files (no folders, symbolic links or hidden files) in folder that match mask, such as
// "*.doc", without regard to case; sorted by name. Empty when the folder does not exist or nothing matches.
QStringList listFiles(const QString& folder, const QString& mask);

// Size in bytes of the first file (hidden ones included, folders not) matching pattern, a path whose last part
// may hold wildcards ("Temp/*.zip"), matched without regard to case; -1 when nothing matches.
qint64 fileSizeOf(const QString& pattern);

// A fresh random whole number from low to high - 1 (low when the range is empty).
int randomInRange(int low, int high);

// Deciphers a fixed text stored as hexadecimal DES-ECB cipher text. The key's characters are folded into the 8 key
// bytes (character i added to byte (i + 1) mod 8). The plain text ends at the first zero byte and is UTF-8.
// An empty cipher text gives "Error Text!"; bad hexadecimal or plain bytes that are not UTF-8 give an empty text.
QString decipherStoredText(const QString& cipherText, const QString& key);

// The inverse of decipherStoredText: UTF-8 bytes padded with zero bytes to whole blocks (an empty text still makes
// one block), enciphered, written as upper-case hexadecimal.
QString encipherStoredText(const QString& plainText, const QString& key);

} // namespace qsn
