/*
 * A dialog, built entirely in code, that lists saved waybills and returns the chosen one's id and
 * bill type. search asks WaybillStore for up to 500 recent entries matching the key. It keeps them
 * in m_rows and writes one grid row per entry in the same order, so a grid row index is also an
 * index into m_rows. choose reads the current grid row, stores that entry's id and type text, and
 * accepts the dialog. The constructor runs search once, so the list is filled before the dialog is
 * shown.
 */
#include "waybill/TfrmOpenCheck.h"

#include "common/Prompter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qsn {

TfrmOpenCheck::TfrmOpenCheck(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmOpenCheck"));
    setWindowTitle(tr("打开已保存的快递单"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("收件人/单号/地址："), this));
    m_key = new QLineEdit(this);
    m_key->setObjectName(QStringLiteral("edtKey"));
    top->addWidget(m_key, 1);
    auto* btSearch = new QPushButton(tr("查找"), this);
    btSearch->setObjectName(QStringLiteral("btSearch"));
    top->addWidget(btSearch);
    layout->addLayout(top);
    m_grid = new QTableWidget(0, 7, this);
    m_grid->setObjectName(QStringLiteral("gridList"));
    m_grid->setHorizontalHeaderLabels({tr("流水号"), tr("寄件日期"), tr("快递单"), tr("快递单号"), tr("收件单位"),
                                       tr("收件联系人"), tr("收件地址")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* btOpen = new QPushButton(tr("打开"), this);
    btOpen->setObjectName(QStringLiteral("btOpen"));
    auto* btCancel = new QPushButton(tr("取消"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btOpen);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    // Enter in the key box and the search button both run search. Double-clicking a cell and the
    // open button both run choose.
    connect(btSearch, &QPushButton::clicked, this, &TfrmOpenCheck::search);
    connect(m_key, &QLineEdit::returnPressed, this, &TfrmOpenCheck::search);
    connect(btOpen, &QPushButton::clicked, this, &TfrmOpenCheck::choose);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TfrmOpenCheck::choose);
    resize(900, 520);
    search();
}

void TfrmOpenCheck::search()
{
    auto rows = WaybillStore().recent(500, m_key->text());
    // On a read error the message is shown and m_rows and the grid keep their previous contents.
    if (!rows) {
        Prompter::instance().message(tr("读取历史快递单失败：") + rows.error(), tr("错误"), Prompter::Icon::Error);
        return;
    }
    m_rows = rows.value();
    // setRowCount drops rows left over from a longer earlier result. Each kept row gets all seven
    // cells replaced by setItem below.
    m_grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const WaybillSummary& w = m_rows.at(r);
        // Only the date part of the sent time is shown, formatted as year-month-day.
        const QStringList cells = {QString::number(w.id), w.sent.date().toString(QStringLiteral("yyyy-MM-dd")),
                                   w.typeDescribe, w.number, w.receiver, w.contact, w.address};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    // The first row is selected whenever there is a result. An empty result leaves nothing
    // selected.
    if (!m_rows.isEmpty())
        m_grid->selectRow(0);
}

int TfrmOpenCheck::rowCount() const
{
    return m_grid->rowCount();
}

void TfrmOpenCheck::selectRow(int row)
{
    m_grid->selectRow(row);
}

void TfrmOpenCheck::choose()
{
    const int row = m_grid->currentRow();
    // This guards against no current row (-1) and against an index beyond m_rows.
    if (row < 0 || row >= m_rows.size()) {
        Prompter::instance().message(tr("请先选择一张快递单！"), tr("提示"));
        return;
    }
    // m_chosenId stays 0 until a row is chosen here.
    m_chosenId = m_rows.at(row).id;
    m_chosenType = m_rows.at(row).typeDescribe;
    accept();
}

} // namespace qsn
