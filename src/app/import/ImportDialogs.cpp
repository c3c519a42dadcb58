#include "import/ImportDialogs.h"

#include "import/TfrmImport.h"
#include "import/TfrmImportColumnCfg.h"

namespace qsn {

int openImportDialog(QWidget* parent, ImportTarget target, const QString& presetGroup, const QString& connectionName)
{
    TfrmImport dialog(target, parent, connectionName);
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
    TfrmImportColumnCfg editor(parent, connectionName);
    editor.exec();
}

} // namespace qsn
