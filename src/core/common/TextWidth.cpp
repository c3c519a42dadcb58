/*
 * Measures text as the program lays it out: code units below 0x80 add 1 and anything else adds 2.
 * A valid surrogate pair counts once, both in width and in characters.
 */
#include "core/common/TextWidth.h"

namespace qsn {

int charWidth(char32_t c)
{
    return c < 0x80 ? 1 : 2;
}

int textWidth(QStringView text)
{
    int width = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            width += 1;
        } else {
            width += 2;
            // A lone surrogate counts as one character of width 2.
            if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
                ++i;
        }
    }
    return width;
}

int charCount(QStringView text)
{
    int count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

} // namespace qsn
