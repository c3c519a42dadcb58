/*
 * A dialog that lists recognised addresses with a rating and a destination the user can edit.
 * AddtoStringGrid shortens autonomous-area names, rates the result by its display width, adds the
 * row and colours it, and the tabs hide rows by rating. Clicking a destination cell places the
 * single combo box over it, filled with region candidates. commitDestination stores the chosen
 * text through RegionStore and reports the result in the status bar. m_editRow ties the open edit
 * to one row until it is committed by return, activation, focus loss or closing.
 */
#include "app/address/MatchResultDialog.h"

#include "ui_MatchResultDialog.h"

#include "core/address/MatchAddress.h"
#include "core/address/RegionStore.h"
#include "core/common/TextWidth.h"
#include "core/storage/DictionaryStore.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>

namespace qsn {

namespace {
enum Column { IdColumn, RatingColumn, DestinationColumn, AddressColumn };
} // namespace

MatchResultDialog::MatchResultDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::MatchResultDialog>())
{
    // The dialog deletes itself when closed, so a caller must not use the pointer after closing
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    ui->TabControl1->addTab(tr("所有地址"));
    ui->TabControl1->addTab(tr("非五星识别"));
    ui->TabControl1->addTab(tr("五星识别"));
    m_grid = ui->SG1;
    m_grid->installEventFilter(this);

    // One combo box, a child of the viewport, serves every row: it is moved over the edited cell
    // and hidden between edits.
    m_cbSelect = new QComboBox(m_grid->viewport());
    m_cbSelect->setObjectName(QStringLiteral("cbSelect"));
    m_cbSelect->setEditable(true);
    m_cbSelect->lineEdit()->setMaxLength(RegionStore::MaxBigAreaChars);
    m_cbSelect->setInsertPolicy(QComboBox::NoInsert);
    m_cbSelect->hide();
    m_cbSelect->installEventFilter(this);
    // Both the box and its line edit are filtered, because focus loss can arrive on either.
    m_cbSelect->lineEdit()->installEventFilter(this);

    m_panel0 = new QLabel(ui->StatusBar1);
    m_panel1 = new QLabel(ui->StatusBar1);
    ui->StatusBar1->addWidget(m_panel0, 1);
    ui->StatusBar1->addWidget(m_panel1, 1);

    connect(ui->TabControl1, &QTabBar::currentChanged, this, &MatchResultDialog::showTab);
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == DestinationColumn)
            editDestination(row);
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this,
            [this] { m_grid->setSelectionBehavior(QAbstractItemView::SelectItems); });
    connect(m_cbSelect->lineEdit(), &QLineEdit::returnPressed, this, &MatchResultDialog::commitDestination);
    connect(m_cbSelect, &QComboBox::activated, this, &MatchResultDialog::commitDestination);
    reset();
}

MatchResultDialog::~MatchResultDialog() = default;

void MatchResultDialog::reset()
{
    m_cbSelect->hide();
    // A value of -1 means no edit is open.
    m_editRow = -1;
    m_grid->clear();
    m_grid->setRowCount(0);
    m_grid->setColumnCount(4);
    m_grid->setHorizontalHeaderLabels({tr("流水ID"), tr("识别星级"), tr("待核对的大头笔"), tr("原地址")});
    const int widths[] = {50, 50, 180, 450};
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    updateCount();
}

// Width comes from textWidth. Empty text is unrecognised; widths 1–5 are too short; 6–22 get five
// stars; 23 gets five stars only with 黑龙江省 in it; anything wider is too long. For example, width
// 10 gives five stars.
QString MatchResultDialog::rating(const QString& destination)
{
    const int width = textWidth(destination);
    if (destination.isEmpty())
        return QStringLiteral("未识别");
    if (width <= 5)
        return QStringLiteral("***过短");
    if (width <= 22)
        return fiveStars();
    if (width == 23)
        return destination.contains(QStringLiteral("黑龙江省")) ? fiveStars() : QStringLiteral("***过长");
    return QStringLiteral("***过长");
}

void MatchResultDialog::AddtoStringGrid(const QString& id, const QString& destination, const QString& address)
{
    QString d = destination;
    // The name is shortened before rating, so the rating and the cell both use the shortened text.
    MatchAddress::ShortenAutonomousRegions(d);
    MatchAddress::ShortenAutonomousPrefectures(d);
    MatchAddress::ShortenAutonomousCounties(d);
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    const QString cells[] = {id, rating(d), d, address};
    for (int c = 0; c < 4; ++c)
        m_grid->setItem(row, c, new QTableWidgetItem(cells[c]));
    colourRow(row);
    updateCount();
}

void MatchResultDialog::colourRow(int row)
{
    const QString r = m_grid->item(row, RatingColumn)->text();
    // This is the colour for any other rating, including an unrecognised one.
    QColor background(255, 244, 244);
    if (r == QStringLiteral("***过长") || r == QStringLiteral("***过短"))
        background = QColor(243, 250, 160);
    else if (r == fiveStars())
        background = QColor(232, 253, 232);
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        if (QTableWidgetItem* item = m_grid->item(row, c))
            item->setBackground(background);
    }
}

void MatchResultDialog::updateCount()
{
    m_panel1->setText(tr("共列出 %1 条地址信息").arg(m_grid->rowCount()));
}

void MatchResultDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The origin is the first entry of that dictionary list, trimmed. An empty list gives an empty
    // origin, which turns off the origin fallback in editDestination.
    m_origin = DictionaryStore().loadDMListByName(QStringLiteral("始发站"), QStringLiteral("0")).value(0).trimmed();
    updateCount();
}

void MatchResultDialog::closeEvent(QCloseEvent* event)
{
    // A pending edit is saved before the dialog closes, so a typed value is not lost.
    if (m_cbSelect->isVisible())
        commitDestination();
    QDialog::closeEvent(event);
}

bool MatchResultDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the box commits only while its popup list is closed, because opening the list also
    // moves focus away from the box.
    if ((watched == m_cbSelect || watched == m_cbSelect->lineEdit()) && event->type() == QEvent::FocusOut &&
        m_cbSelect->isVisible() && !m_cbSelect->view()->isVisible())
        commitDestination();
    if (watched == m_grid && event->type() == QEvent::FocusOut && !m_cbSelect->isVisible())
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return QDialog::eventFilter(watched, event);
}

void MatchResultDialog::showTab(int tab)
{
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const bool five = m_grid->item(row, RatingColumn)->text() == fiveStars();
        // Tab 0 shows every row, tab 1 hides five-star rows and tab 2 hides the rest.
        m_grid->setRowHidden(row, (tab == 1 && five) || (tab == 2 && !five));
    }
}

void MatchResultDialog::editDestination(int row)
{
    if (row < 0 || row >= m_grid->rowCount())
        return;
    // The single combo box can serve only one row, so an edit still open elsewhere is committed
    // first.
    if (m_cbSelect->isVisible())
        commitDestination();
    m_editRow = row;
    const QString current = m_grid->item(row, DestinationColumn)->text();
    const QString address = m_grid->item(row, AddressColumn)->text();
    QStringList items = MatchAddress::ListRegionCandidates(address);
    // The origin is offered only when there are no candidates, the cell is empty and the address
    // contains the origin.
    if (items.isEmpty() && current.isEmpty() && !m_origin.isEmpty() && address.contains(m_origin))
        items << m_origin;
    if (!current.isEmpty() && !items.contains(current))
        items.prepend(current);
    // The trailing empty entry lets the user choose an empty destination.
    items << QString();
    const QSignalBlocker block(m_cbSelect);
    m_cbSelect->clear();
    m_cbSelect->addItems(items);
    m_cbSelect->setEditText(current);
    m_cbSelect->setGeometry(m_grid->visualItemRect(m_grid->item(row, DestinationColumn)));
    m_cbSelect->show();
    m_cbSelect->setFocus();
}

void MatchResultDialog::commitDestination()
{
    const int row = m_editRow;
    if (row < 0 || row >= m_grid->rowCount() || !m_cbSelect->isVisible())
        return;
    // The edit is closed before saving. The focus-out caused by hiding the box then re-enters
    // here, finds the box hidden and returns, so the row is not stored twice.
    m_editRow = -1;
    m_cbSelect->hide();
    const QString text = m_cbSelect->currentText().trimmed();
    QTableWidgetItem* cell = m_grid->item(row, DestinationColumn);
    // Unchanged text writes nothing to the store.
    if (text == cell->text())
        return;
    const Status s = RegionStore().setBigArea(m_grid->item(row, IdColumn)->text(), text);
    // The cell shows what is stored: a text the column refuses leaves the old one in place.
    if (s)
        cell->setText(text);
    // The status panel shows either the saved text or the store's error message.
    m_panel0->setText(s ? tr("已保存大头笔-") + text : s.error());
}

} // namespace qsn
