#pragma once

#include "core/sheets/MatchRules.h"
#include "core/sheets/SheetImport.h"
#include "core/sheets/SheetReader.h"
#include "core/storage/Database.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QStandardItemModel;

namespace Ui {
class SpreadsheetImportDialog;
}

namespace qsn {

// The spreadsheet import dialog: a file and sheet are chosen, each field is bound to a column (automatically by the
// title rules, then by hand), and the rows go into the batch receiver list or the address book.
class SpreadsheetImportDialog final : public QDialog
{
    Q_OBJECT
public:
    SpreadsheetImportDialog(ImportTarget target, QWidget* parent = nullptr, QString connectionName = Database::mainConnection);
    ~SpreadsheetImportDialog() override;

    // The batch list puts its current group here and turns the duplicate test off.
    void setPresetGroup(const QString& group);
    void setJudgeRepeated(bool on);

    // Opens a file (what the file choice does after its dialog); false when it cannot be read.
    bool openFile(const QString& path);
    void chooseSheet(int index);
    // Binds the columns by the title rules and shows the binding in the combos (btAutoMarch).
    void btAutoMatchClick();
    // The binding the combos show (btReadyMatch).
    ColumnBinding btReadyMatchClick() const;
    // Runs the import (btStart).
    void btStartClick();

    // Rows inserted by the last run.
    int importedCount() const { return m_imported; }
    const QList<SheetColumn>& columns() const { return m_columns; }

public Q_SLOTS:
    // While a run is going, closing asks it to stop instead.
    void reject() override;

private:
    QComboBox* comboOf(ImportField field) const;
    void fillColumnCombos();
    void fillGroupCombo();
    void fillHeadCombo();
    void headChosen(int index);
    void judgeRepeatedClicked(bool on);
    void criterionClicked();
    void typeToggled(bool fixed);
    void def3Changed();
    void saveRule();
    void openLog();
    void showOrHidePanel();
    void openRuleEditor();
    ImportOptions currentOptions() const;
    void clearSheet();

    std::unique_ptr<Ui::SpreadsheetImportDialog> ui;
    ImportTarget m_target;
    QString m_connection;
    QStandardItemModel* m_preview = nullptr;
    Sheet m_sheet;
    QList<SheetColumn> m_columns;
    ColumnBinding m_auto; // the last automatic binding (order and member id have no combo)
    bool m_running = false;
    bool m_stopRequested = false;
    int m_imported = 0;
};

} // namespace qsn
