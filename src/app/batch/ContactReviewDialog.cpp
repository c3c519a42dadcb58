/*
 * Shows the contacts recognised from a paste in an editable grid, one row each, holding the
 * receiver-list columns followed by a read-only copy of that contact's pasted text. The first cell
 * of every row carries a tick box that starts ticked. updateCount keeps the count label and the
 * save button in step with the ticks as items change. chosenRows reads the ticked rows back as
 * column-to-value hashes.
 */
#include "app/batch/ContactReviewDialog.h"

#include "ui_ContactReviewDialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidgetItem>

namespace qsn {

const QStringList& ContactReviewDialog::columns()
{
    // Built once, so every call returns the same list. Grid column c and hash key c share an
    // index, so changing this order changes both the grid and what chosenRows returns.
    static const QStringList c = {QStringLiteral("联系人"), QStringLiteral("全称"), QStringLiteral("电话"),
                                  QStringLiteral("手机"),   QStringLiteral("省"),   QStringLiteral("市"),
                                  QStringLiteral("镇区"),   QStringLiteral("地址"), QStringLiteral("邮编")};
    return c;
}

ContactReviewDialog::ContactReviewDialog(const QList<QHash<QString, QString>>& rows, const QStringList& texts,
                                         QWidget* parent)
    : QDialog(parent), ui(new Ui::ContactReviewDialog)
{
    ui->setupUi(this);
    QTableWidget* grid = ui->gridContacts;
    QStringList headers = columns();
    headers << tr("粘贴的原文");
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns().size(); ++c) {
            auto* item = new QTableWidgetItem(rows.at(r).value(columns().at(c)));
            if (c == 0) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Checked);
            }
            grid->setItem(r, c, item);
        }
        // Line breaks in the pasted text become spaces so it fits one grid line. A row with no
        // matching text gets an empty cell.
        auto* original = new QTableWidgetItem(r < texts.size() ? QString(texts.at(r)).replace(QLatin1Char('\n'), QLatin1Char(' ')) : QString());
        // The pasted-text column sits at index columns().size(). chosenRows only reads below that
        // index, so this column never reaches the list.
        original->setFlags(original->flags() & ~Qt::ItemIsEditable);
        grid->setItem(r, int(columns().size()), original);
    }
    grid->resizeColumnsToContents();
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnWidth(c, std::min(grid->columnWidth(c), 260));
    // Connected after the grid is filled, so filling does not recount for each cell. Ticking or
    // unticking a box also emits itemChanged, so the count follows the ticks.
    connect(grid, &QTableWidget::itemChanged, this, &ContactReviewDialog::updateCount);
    connect(ui->btSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    updateCount();
}

ContactReviewDialog::~ContactReviewDialog()
{
    delete ui;
}

QList<QHash<QString, QString>> ContactReviewDialog::chosenRows() const
{
    QList<QHash<QString, QString>> out;
    const QTableWidget* grid = ui->gridContacts;
    for (int r = 0; r < grid->rowCount(); ++r) {
        // Unticked rows are left out; edits in the cells of ticked rows are kept.
        if (grid->item(r, 0)->checkState() != Qt::Checked)
            continue;
        QHash<QString, QString> row;
        for (int c = 0; c < columns().size(); ++c) {
            const QString v = grid->item(r, c)->text().trimmed();
            // A cell that is empty after trimming leaves its key out rather than storing an empty
            // value.
            if (!v.isEmpty())
                row.insert(columns().at(c), v);
        }
        out << row;
    }
    return out;
}

void ContactReviewDialog::updateCount()
{
    int ticked = 0;
    for (int r = 0; r < ui->gridContacts->rowCount(); ++r)
        ticked += ui->gridContacts->item(r, 0) && ui->gridContacts->item(r, 0)->checkState() == Qt::Checked;
    ui->lbCount->setText(tr("共 %1 个收件人，勾选 %2 个").arg(ui->gridContacts->rowCount()).arg(ticked));
    // With nothing ticked the save button is off, so it cannot accept an empty choice.
    ui->btSave->setEnabled(ticked > 0);
}

} // namespace qsn
