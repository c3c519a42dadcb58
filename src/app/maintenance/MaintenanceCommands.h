#pragma once

#include <QString>

namespace qsn {

class MainWindow;

// The main window's row counter: the number of rows of one of the program's tables, 0 when there are none or the
// count fails (the failure is shown).
int CountTableAllRows(MainWindow& mainWindow, const QString& table);

// Menu 修复压缩数据库 and the silent repair of start-up and other callers: compacts the database with the main
// window's connections closed and opens them again. From the menu (fromMenu) the outcome is shown; silently only a
// failure to open the database again is shown, with its own text. Returns whether the compaction succeeded and
// the connections are open.
bool mRepairDBClick(MainWindow& mainWindow, bool fromMenu);

// Menu 清理缓存文件: after confirmation removes stale bill types, items and dictionary rows (one transaction),
// pictures no bill type uses and the downloaded template archives, and has every layout file rebuilt.
void mClearBuffersClick(MainWindow& mainWindow);

} // namespace qsn
