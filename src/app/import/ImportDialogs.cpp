/*
 * Two entry points that run the spreadsheet import dialog and the import rule editor modally on
 * stack objects, so each returns only once its dialog has closed.
 */
#include "app/import/ImportDialogs.h"

#include "app/import/SpreadsheetImportDialog.h"
#include "app/import/ImportRulesDialog.h"

namespace qsn {

int openImportDialog(QWidget* parent, ImportTarget target, const QString& presetGroup, const QString& connectionName,
                     const QString& presetFile)
{
    SpreadsheetImportDialog dialog(target, parent, connectionName);
    if (target == ImportTarget::Receivers) {
        dialog.setPresetGroup(presetGroup);
        // For receivers the group is set even when empty, and the duplicate test is switched off
        // together with its three criteria.
        dialog.setJudgeRepeated(false);
    } else if (!presetGroup.isEmpty()) {
        dialog.setPresetGroup(presetGroup);
    }
    if (!presetFile.isEmpty())
        dialog.openFile(presetFile);
    dialog.exec();
    return dialog.importedCount();
}

void openImportRuleEditor(QWidget* parent, const QString& connectionName)
{
    ImportRulesDialog editor(parent, connectionName);
    editor.exec();
}

} // namespace qsn
