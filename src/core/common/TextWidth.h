#pragma once

#include <QString>
#include <QStringView>

namespace qsn {

// Width of a text as the program measures it everywhere (line breaking, check marks, the address splitter and the
// recognizer): a character below U+0080 counts 1, any other character counts 2. A character outside the Basic
// Multilingual Plane (a surrogate pair) is one character of width 2.
int charWidth(char32_t c);
int textWidth(QStringView text);

// Number of characters (code points, a surrogate pair counting once).
int charCount(QStringView text);

} // namespace qsn
