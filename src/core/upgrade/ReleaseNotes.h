#pragma once

#include <QString>
#include <QStringList>

namespace qsn::ReleaseNotes {

// Number of sections, newest first (1 = the newest).
inline constexpr int sectionCount = 5;

// The lines of one section (1 … sectionCount): each header line followed by its note lines "   n.text", n counting
// from 1 under every header.
QStringList section(int number);

// The lines of the given sections, separated by a line holding one space.
QStringList lines(const QList<int>& sections);
// Every section.
QStringList all();

// What the upgrade window shows for a database at this version: section 3 for "9.3.5", section 4 for any other
// version containing "9.3", else every section.
QStringList forUpgradeFrom(const QString& version);

} // namespace qsn::ReleaseNotes
