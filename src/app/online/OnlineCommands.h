#pragma once

namespace qsn {

class Tfm_Main;

// The online services of the main window: the service probe that brings the site's page into the online panel,
// and the version check from the menu and on closing.
void installOnlineCommands(Tfm_Main& mainWindow);

// The version check; fromMenu shows every outcome, else only a newer version is reported.
void checkForNewVersion(Tfm_Main* mainWindow, bool fromMenu);

} // namespace qsn
