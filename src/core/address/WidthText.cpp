/*
 * Finds, cuts, replaces and splits text by width units rather than by UTF-16 code units. findFrom
 * and findLast locate a needle by code-unit index but reject a match that starts on the second
 * half of a surrogate pair. The public functions turn those indices into width positions through
 * textWidth, and prefixLength turns a width back into a code-unit length for cutting. No state is
 * shared.
 */
#include "core/address/WidthText.h"

#include "core/common/TextWidth.h"

namespace qsn::WidthText {

namespace {

// True when index i is the low half of a surrogate pair, i.e. not the start of a character.
bool insidePair(QStringView text, qsizetype i)
{
    return i > 0 && i < text.size() && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
}

qsizetype findFrom(QStringView text, QStringView needle, qsizetype from)
{
    if (needle.isEmpty())
        return -1;
    // Most needles do not occur; looking for their first character is much cheaper than a full search.
    if (from < text.size() && text.indexOf(needle.front(), from) < 0)
        return -1;
    // The bound stops once the needle no longer fits in the rest of the text; a match that starts
    // on a low surrogate is tried again one unit further on.
    while (from <= text.size() - needle.size()) {
        const qsizetype i = text.indexOf(needle, from);
        if (i < 0 || !insidePair(text, i))
            return i;
        from = i + 1;
    }
    return -1;
}

qsizetype findLast(QStringView text, QStringView needle)
{
    if (needle.isEmpty())
        return -1;
    qsizetype from = text.size() - needle.size();
    while (from >= 0) {
        const qsizetype i = text.lastIndexOf(needle, from);
        if (i < 0 || !insidePair(text, i))
            return i;
        // Moving one unit below the rejected match makes lastIndexOf consider only earlier starts.
        from = i - 1;
    }
    return -1;
}

// Length in UTF-16 code units of the longest prefix whose width does not exceed units.
qsizetype prefixLength(QStringView text, int units)
{
    int width = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate();
        // A unit below U+0080 counts 1 and any other 2; a surrogate pair is measured once, by its
        // high half, and skipped as a whole. Example: "ab中" with units 3 stops before 中 (the width
        // would reach 4) and returns 2.
        const int w = text[i].unicode() < 0x80 ? 1 : 2;
        if (width + w > units)
            break;
        width += w;
        i += pair ? 2 : 1;
    }
    return i;
}

} // namespace

int pos(QStringView text, QStringView needle)
{
    const qsizetype i = findFrom(text, needle, 0);
    // Example: needle "a" in "中a" is at index 1, the prefix 中 has width 2, so the position is 3.
    return i < 0 ? 0 : textWidth(text.left(i)) + 1;
}

int lastPos(QStringView text, QStringView needle)
{
    const qsizetype i = findLast(text, needle);
    return i < 0 ? 0 : textWidth(text.left(i)) + 1;
}

bool contains(QStringView text, QStringView needle)
{
    return findFrom(text, needle, 0) >= 0;
}

int count(QStringView text, QStringView needle)
{
    int n = 0;
    // The search goes on behind the whole match, so occurrences never overlap: "aa" in "aaa"
    // counts once.
    for (qsizetype i = findFrom(text, needle, 0); i >= 0; i = findFrom(text, needle, i + needle.size()))
        ++n;
    return n;
}

QString firstUnits(QStringView text, int units)
{
    return text.left(prefixLength(text, units)).toString();
}

QString fromPosition(QStringView text, int position)
{
    if (position <= 1)
        return text.toString();
    // Skipping the widest prefix of width position - 1 starts at the character that covers
    // position: for "中a", position 2 falls inside 中 and gives the whole text, while position 3
    // gives "a".
    return text.mid(prefixLength(text, position - 1)).toString();
}

QString replaceFirst(QStringView text, QStringView needle, QStringView replacement)
{
    const qsizetype i = findFrom(text, needle, 0);
    if (i < 0)
        return text.toString();
    QString out;
    out.reserve(text.size() - needle.size() + replacement.size());
    out.append(text.left(i)).append(replacement).append(text.mid(i + needle.size()));
    return out;
}

QString replaceAll(QStringView text, QStringView needle, QStringView replacement)
{
    qsizetype i = findFrom(text, needle, 0);
    if (i < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (i >= 0) {
        // done marks how much of the original has been copied; the search resumes in the original
        // behind the match, so inserted replacement text is never searched.
        out.append(text.mid(done, i - done)).append(replacement);
        done = i + needle.size();
        i = findFrom(text, needle, done);
    }
    out.append(text.mid(done));
    return out;
}

QString before(QStringView text, QStringView needle)
{
    const qsizetype i = findFrom(text, needle, 0);
    return (i < 0 ? text : text.left(i)).toString();
}

QString after(QStringView text, QStringView needle)
{
    const qsizetype i = findFrom(text, needle, 0);
    return i < 0 ? QString() : text.mid(i + needle.size()).toString();
}

QStringList split(QStringView text, QStringView separator)
{
    QStringList pieces;
    qsizetype done = 0;
    // An empty text gives one empty piece, and an empty separator is never found, which leaves the
    // whole text as the only piece.
    for (qsizetype i = findFrom(text, separator, 0); i >= 0; i = findFrom(text, separator, done)) {
        pieces << text.mid(done, i - done).toString();
        done = i + separator.size();
    }
    pieces << text.mid(done).toString();
    return pieces;
}

QString trim(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only code points up to U+0020 are stripped, so a full-width space (U+3000) stays, unlike
    // with QString::trimmed.
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin).toString();
}

} // namespace qsn::WidthText
