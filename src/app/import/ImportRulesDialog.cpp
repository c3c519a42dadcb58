/*
 * A dialog for editing the stored import match rules of the type chosen in cbMacthType. reload
 * reads the rules into m_rules and mirrors them into the grid model in the same order, so a grid
 * row indexes m_rules directly; showRule copies that entry into the edit fields. Submitting writes
 * the cleaned column titles of the current rule and reloads. Resetting recreates the rule table
 * and closes the dialog.
 */
#include "app/import/ImportRulesDialog.h"

#include "ui_ImportRulesDialog.h"

#include "core/common/Prompter.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QWheelEvent>

namespace qsn {

ImportRulesDialog::ImportRulesDialog(QWidget* parent, QString connectionName)
    : QDialog(parent), ui(std::make_unique<Ui::ImportRulesDialog>()), m_connection(std::move(connectionName))
{
    ui->setupUi(this);
    // The type combo holds the single entry MatchRules::matchType.
    ui->cbMacthType->addItem(MatchRules::matchType);
    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels({tr("项目"), tr("可匹配的列名"), tr("顺序")});
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->DBGrid1->viewport()->installEventFilter(this);

    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showRule(current.row()); });
    connect(ui->btSubmit, &QPushButton::clicked, this, &ImportRulesDialog::btSubmitClick);
    connect(ui->btResetAll, &QPushButton::clicked, this, &ImportRulesDialog::btResetAllClick);
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cbMacthType, &QComboBox::currentIndexChanged, this, &ImportRulesDialog::reload);

    // The rules are ensured before the first reload; a failure is shown as a warning and the
    // dialog still opens.
    if (Status s = MatchRules::ensureRules(Database::connection(m_connection)); !s)
        Prompter::instance().message(s.error(), tr("提示"), Prompter::Icon::Warning);
    reload();
    setCurrentRow(0);
}

ImportRulesDialog::~ImportRulesDialog() = default;

void ImportRulesDialog::reload()
{
    const int row = currentRow();
    auto rules = MatchRules::storedRules(Database::connection(m_connection), ui->cbMacthType->currentText());
    if (!rules)
        Prompter::instance().message(rules.error(), tr("提示"), Prompter::Icon::Warning);
    // On a read error the list becomes empty, so the grid and the fields are cleared.
    m_rules = rules.valueOr({});
    m_model->removeRows(0, m_model->rowCount());
    for (const MatchRules::StoredRule& r : std::as_const(m_rules))
        m_model->appendRow({new QStandardItem(r.itemName), new QStandardItem(r.sourceName),
                            new QStandardItem(QString::number(r.showOrd))});
    // The row from before the reload is kept: -1 (no current row) becomes 0, and setCurrentRow
    // clamps a row past the new end.
    setCurrentRow(row < 0 ? 0 : row);
}

int ImportRulesDialog::currentRow() const
{
    return ui->DBGrid1->currentIndex().row();
}

void ImportRulesDialog::setCurrentRow(int row)
{
    if (m_model->rowCount() == 0) {
        showRule(-1);
        return;
    }
    // Example: with 3 rules, row 5 becomes 2 and row -1 becomes 0.
    row = std::clamp(row, 0, m_model->rowCount() - 1);
    ui->DBGrid1->setCurrentIndex(m_model->index(row, 0));
    showRule(row);
}

void ImportRulesDialog::showRule(int row)
{
    // QList::value gives a default-constructed rule for an out-of-range row, so row -1 clears the
    // fields.
    const MatchRules::StoredRule r = m_rules.value(row);
    ui->dbItemName->setText(r.itemName);
    ui->dbColumns->setText(r.sourceName);
    ui->dbShowOrder->setText(row < 0 ? QString() : QString::number(r.showOrd));
    ui->btSubmit->setEnabled(row >= 0 && row < m_rules.size());
}

void ImportRulesDialog::btSubmitClick()
{
    const int row = currentRow();
    if (row < 0 || row >= m_rules.size())
        return;
    // Text that is empty once cleaned is refused, and focus returns to the field.
    const QString text = MatchRules::cleanSourceText(ui->dbColumns->text());
    if (text.isEmpty()) {
        Prompter::instance().message(tr("请输入有效的Excel/csv列名"), tr("提示"), Prompter::Icon::Warning);
        ui->dbColumns->setFocus();
        return;
    }
    // The rule is addressed by the stored id of m_rules[row], not by its grid position.
    if (Status s = MatchRules::setSourceName(Database::connection(m_connection), m_rules[row].id, text); !s) {
        Prompter::instance().message(s.error(), tr("提示"), Prompter::Icon::Error);
        return;
    }
    reload();
}

void ImportRulesDialog::btResetAllClick()
{
    if (Status s = MatchRules::createMatchColumnTable(Database::connection(m_connection)); !s) {
        Prompter::instance().message(s.error(), tr("提示"), Prompter::Icon::Error);
        return;
    }
    Prompter::instance().message(tr("重置成功！"), tr("提示"));
    // The dialog closes with accept only after a successful reset.
    accept();
}

bool ImportRulesDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the list moves the current rule.
    if (watched == ui->DBGrid1->viewport() && event->type() == QEvent::Wheel) {
        // Scrolling down (a negative delta) moves to the next rule and scrolling up to the
        // previous one; setCurrentRow clamps at both ends.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0)
            setCurrentRow(currentRow() + (delta < 0 ? 1 : -1));
        // The wheel event is consumed even when its delta is zero, so the grid never scrolls by
        // the wheel.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qsn
