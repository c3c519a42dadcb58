#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qsn {

// The start-up upgrade: when the database's version differs from the program's, the database file is copied to
// data/backup/ and the upgrade window runs (modal). Runs on a connection of its own before the main window opens
// the database, so that a refused version leaves the file exactly as it was and everything after it sees the
// upgraded tables. Nothing happens when the versions match or the file cannot be opened (the main window reports
// that). Returns the reason to end the program with when the database is still not at the program's version
// afterwards; nothing when start-up goes on. regionSyncOpener is called when the town lists need synchronising.
std::optional<QString> runUpdateFunctions(QWidget* parent, const std::function<void()>& regionSyncOpener = {});

} // namespace qsn
