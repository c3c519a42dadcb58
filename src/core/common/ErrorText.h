#pragma once

#include <QString>

namespace qsn {

// A message from a library or driver ("Unable to fetch row", "database is locked", "unterminated object") as the
// user reads it: a Chinese sentence saying what went wrong and what to do, then the original text as the detail.
// A text this function does not know is given back unchanged; a text that is already Chinese too.
QString explainError(const QString& detail);

// The detail appended to a sentence: "（详细信息：…）", empty for an empty detail.
QString withDetail(const QString& sentence, const QString& detail);

} // namespace qsn
