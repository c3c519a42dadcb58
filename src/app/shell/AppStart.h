#pragma once

#include <QString>

namespace qsn {

class MainWindow;

// Program entry steps shared by the desktop program and the start-up benchmark.
namespace AppStart {
// Locale, fonts, prompter, URL opener: everything before the main window.
void prepareApplication();
// Records a start-up error as the registry value "StartError" (QSettings of the user).
void recordStartError(const QString& message);
} // namespace AppStart

} // namespace qsn
