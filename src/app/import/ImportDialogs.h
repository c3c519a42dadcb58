#pragma once

#include "core/sheets/MatchRules.h"
#include "core/storage/Database.h"

#include <QString>

class QWidget;

namespace qsn {

// Shows the spreadsheet import dialog modally and returns the number of rows it imported.
// For the batch receiver list, presetGroup (the list's current group) is the group of the imported rows and the
// duplicate test starts off; after an import whose destinations were found in the addresses, the result check
// dialog is shown. For the address book the duplicate test starts on (全称, 联系人, 电话).
// A file given (one opened from the file manager) is read at once, as if chosen with 浏览.
int openImportDialog(QWidget* parent, ImportTarget target, const QString& presetGroup,
                     const QString& connectionName = Database::mainConnection, const QString& presetFile = {});

// Shows the rule editor of the import modally.
void openImportRuleEditor(QWidget* parent, const QString& connectionName = Database::mainConnection);

} // namespace qsn
