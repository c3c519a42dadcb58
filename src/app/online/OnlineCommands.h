#pragma once

namespace qsn {

class MainWindow;

// The online services of the main window: the service probe that brings the site's page into the online panel,
// and the version check from the menu and on closing.
void installOnlineCommands(MainWindow& mainWindow);

// The version check; fromMenu shows every outcome, else only a newer version is reported.
void checkForNewVersion(MainWindow* mainWindow, bool fromMenu);

} // namespace qsn
