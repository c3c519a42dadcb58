#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Text primitives of the address splitter, measured in width units (qsn::textWidth: a character below U+0080 is 1
// unit, any other character 2, a surrogate pair one character of width 2).
//
// A position is the width of the text in front of an occurrence plus 1; 0 means "not found". An empty needle is
// never found, so it is never counted, replaced or split on. Occurrences never start inside a surrogate pair.
namespace qsn::WidthText {

// Position of the first occurrence of needle in text, 0 when absent.
int pos(QStringView text, QStringView needle);
// Position of the last occurrence of needle in text, 0 when absent.
int lastPos(QStringView text, QStringView needle);
bool contains(QStringView text, QStringView needle);
// Number of non-overlapping occurrences, scanning left to right.
int count(QStringView text, QStringView needle);

// The longest prefix whose width does not exceed units (never splits a character).
QString firstUnits(QStringView text, int units);
// The rest of the text from the character that covers the given position on; firstUnits(t, n - 1) followed by
// fromPosition(t, n) is always t again. A position of 1 or less gives the whole text.
QString fromPosition(QStringView text, int position);

// Replaces the leftmost occurrence only.
QString replaceFirst(QStringView text, QStringView needle, QStringView replacement);
// One left-to-right pass over non-overlapping occurrences; replaced text is not scanned again.
QString replaceAll(QStringView text, QStringView needle, QStringView replacement);

// The part in front of the first occurrence (the whole text when needle does not occur).
QString before(QStringView text, QStringView needle);
// The part behind the first occurrence (empty when needle does not occur).
QString after(QStringView text, QStringView needle);
// The pieces between occurrences, empty pieces kept: k occurrences give k + 1 pieces.
QStringList split(QStringView text, QStringView separator);

// Removes every character up to U+0020 (blanks and control characters) at both ends.
QString trim(QStringView text);

} // namespace qsn::WidthText
