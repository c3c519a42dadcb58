#pragma once

#include "core/sheets/MatchRules.h"
#include "core/storage/Database.h"

#include <QDialog>

#include <memory>

class QStandardItemModel;

namespace Ui {
class ImportRulesDialog;
}

namespace qsn {

// The rule editor of the spreadsheet import: for each import field, the column titles that bind to it.
// Rule names are fixed by the program; only their accepted titles are edited, or all rules reset to the defaults.
class ImportRulesDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit ImportRulesDialog(QWidget* parent = nullptr, QString connectionName = Database::mainConnection);
    ~ImportRulesDialog() override;

    // Lists the rules again, keeping the current row.
    void reload();
    int currentRow() const;
    void setCurrentRow(int row);
    // Stores the tidied accepted titles of the current rule (btSubmit).
    void btSubmitClick();
    // Replaces all rules by the defaults and closes (btResetAll).
    void btResetAllClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRule(int row);

    std::unique_ptr<Ui::ImportRulesDialog> ui;
    QString m_connection;
    QStandardItemModel* m_model = nullptr;
    QList<MatchRules::StoredRule> m_rules;
};

} // namespace qsn
