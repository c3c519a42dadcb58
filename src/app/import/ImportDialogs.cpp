#include "import/ImportDialogs.h"

#include "import/SpreadsheetImportDialog.h"
#include "import/ImportRulesDialog.h"

namespace qsn {

int openImportDialog(QWidget* parent, ImportTarget target, const QString& presetGroup, const QString& connectionName)
{
    SpreadsheetImportDialog dialog(target, parent, connectionName);
    if (target == ImportTarget::Receivers) {
        dialog.setPresetGroup(presetGroup);
        dialog.setJudgeRepeated(false);
    } else if (!presetGroup.isEmpty()) {
        dialog.setPresetGroup(presetGroup);
    }
    dialog.exec();
    return dialog.importedCount();
}

void openImportRuleEditor(QWidget* parent, const QString& connectionName)
{
    ImportRulesDialog editor(parent, connectionName);
    editor.exec();
}

} // namespace qsn
