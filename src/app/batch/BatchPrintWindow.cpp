/*
 * A window that lists the batch receivers held by a ReceiverListStore and lets the user add, edit,
 * group, fill, code and delete them, then print chosen rows on the waybill form's bill type.
 * loadList rebuilds the grid's QStandardItemModel from the store after most changes. Column 0
 * holds the row ID, is read-only, and is how listedIds and selectedIds map grid rows back to store
 * rows. m_loading is raised while the code itself writes cells, so only user edits reach
 * cellEdited. Printing runs printRows, then confirmOverflow, then PrintService::printDocument,
 * then BatchPrinter, with a BatchJournal recording runs so an interrupted run can continue from
 * its unprinted rows. Closing only hides the window, which stays a child of its form.
 */
#include "app/batch/BatchPrintWindow.h"

#include "app/batch/NumberRangeDialog.h"
#include "core/storage/WaybillNumberStore.h"

#include "ui_BatchPrintWindow.h"

#include "app/address/AddressCommands.h"
#include "core/address/ContactList.h"
#include "core/address/RegionStore.h"
#include "app/address/MatchResultDialog.h"
#include "core/batch/BatchJournal.h"
#include "core/batch/BatchPrinter.h"
#include "app/batch/ContactReviewDialog.h"
#include "app/import/ImportDialogs.h"
#include "core/batch/ReceiverRows.h"
#include "app/common/GridServices.h"
#include "core/common/Prompter.h"
#include "core/print/BillPrintRepository.h"
#include "app/print/PrintService.h"
#include "app/records/RecordsCommands.h"
#include "core/records/Person.h"
#include "app/shell/MainWindow.h"
#include "core/storage/DictionaryStore.h"
#include "app/common/WaybillDocument.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QApplication>
#include <QClipboard>
#include <QShortcut>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>

namespace qsn {

namespace {

// Key under which the grid's column widths, order and visibility are saved and loaded, and also
// the window's object name.
const QString kSection = QStringLiteral("TfrmMutiPrint");
// configtable: whether a batch run saves its waybills to the history (on unless "NO").
const QString kSaveToHistoryKey = QStringLiteral("批量打印保存历史单");

// Shorthand for an information message through the shared Prompter, used for the window's plain
// notices.
void say(const QString& text, const QString& caption = QObject::tr("提示"))
{
    Prompter::instance().message(text, caption);
}

} // namespace

// Either pointer may be null. m_form is checked before each use. Without mainWindow, no column
// layout or history setting is read or written, and save-to-history starts checked.
BatchPrintWindow::BatchPrintWindow(WaybillDocument* waybillForm, MainWindow* mainWindow, PrintService& printing,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::BatchPrintWindow>()), m_form(waybillForm), m_main(mainWindow),
      m_printService(printing)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("TfrmMutiPrint"));
    m_model = new QStandardItemModel(this);
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    // Editing starts only on double-click or the edit key, so single clicks and Ctrl-clicks stay
    // free for selecting rows.
    ui->DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The viewport filter lets eventFilter take over the mouse wheel for this grid.
    ui->DBGrid1->viewport()->installEventFilter(this);
    // Ctrl+V on the list (not in a cell being edited) adds the pasted contacts.
    auto* paste = new QShortcut(QKeySequence::Paste, ui->DBGrid1, nullptr, nullptr, Qt::WidgetShortcut);
    paste->setObjectName(QStringLiteral("pasteContactsShortcut"));
    connect(paste, &QShortcut::activated, this, [this] { pasteContacts(QGuiApplication::clipboard()->text()); });
    // Selection changes drive the selected count, the print button caption and which menu actions
    // are enabled.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateStates(); });

    // Status panels: 1 selected, 3 listed, 5 all rows, 7 progress texts.
    const QStringList captions = {tr("选中:"), QString(), tr("列出:"), QString(), tr("总数:"), QString(), tr("状态:"),
                                  QString()};
    // Only the last panel, the status text, gets a stretch factor, so it takes the spare width of
    // the status bar.
    for (int i = 0; i < 8; ++i) {
        m_panels[i] = new QLabel(captions.at(i), this);
        m_panels[i]->setObjectName(QStringLiteral("panel%1").arg(i));
        ui->StatusBar1->addWidget(m_panels[i], i == 7 ? 1 : 0);
    }
    m_panels[7]->setAlignment(Qt::AlignCenter);
    m_panels[7]->setStyleSheet(QStringLiteral("color: red; background: white;"));

    // The menus must exist before the first loadList below, because updateStates and
    // rebuildGroupMenu use m_popup, m_groupMenu and the other menus without checking for null.
    buildMenus();

    connect(ui->btQuery, &QPushButton::clicked, this, [this] { loadList(currentGroup()); });
    connect(ui->keyEdit->lineEdit(), &QLineEdit::returnPressed, this, [this] { loadList(currentGroup()); });
    // Shows every group: the keyword is cleared and the group box shows the all-groups entry,
    // which currentGroup turns into an empty group.
    connect(ui->btAll, &QPushButton::clicked, this, [this] {
        ui->keyEdit->setEditText(QString());
        ui->cb_ListName->setEditText(kAllPrintGroups);
        loadList(kAllPrintGroups);
    });
    connect(ui->btRefreash, &QPushButton::clicked, this, [this] { loadList(currentGroup()); });
    // Picking a group clears the keyword, so the new group is listed unfiltered.
    connect(ui->cb_ListName, &QComboBox::activated, this, [this](int) {
        ui->keyEdit->setEditText(QString());
        loadList(currentGroup());
    });
    connect(ui->cbFilterFields, &QComboBox::currentIndexChanged, this, [this](int) { keywordFieldChanged(); });
    connect(ui->btFromAddr, &QPushButton::clicked, this, &BatchPrintWindow::btFromAddrClick);
    connect(ui->btFromStr, &QPushButton::clicked, this, &BatchPrintWindow::btFromStrClick);
    connect(ui->btFromWrite, &QPushButton::clicked, this, &BatchPrintWindow::btFromWriteClick);
    connect(ui->btFillColumn, &QPushButton::clicked, this, &BatchPrintWindow::btFillColumnClick);
    connect(ui->btModifyField, &QPushButton::clicked, this, &BatchPrintWindow::btModifyFieldClick);
    connect(ui->btFinished, &QPushButton::clicked, this, [this] { ui->panelModify->hide(); });
    connect(ui->cbField, &QComboBox::currentIndexChanged, this, [this](int) { fieldTargetChanged(); });
    // While clearing is on, the three value parts are blanked and locked. btModifyFieldClick then
    // sends only empty parts, which empties the target column after a confirmation.
    connect(ui->ckClear, &QCheckBox::toggled, this, [this](bool on) {
        for (QComboBox* b : {ui->cbField1, ui->cbField2, ui->cbField3}) {
            if (on)
                b->setEditText(QString());
            b->setEnabled(!on);
        }
    });
    // Turning this on selects clearing and the @大头笔 target when that target is offered. Turning it
    // off changes nothing.
    connect(ui->ckBigArea, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        ui->ckClear->setChecked(true);
        const int i = ui->cbField->findText(QStringLiteral("@大头笔"));
        if (i >= 0)
            ui->cbField->setCurrentIndex(i);
    });
    // Printed waybills go to the history unless the user turns that off; the choice is remembered.
    ui->ckSaveToHistory->setChecked(!m_main || m_main->services().getConfigByname(kSaveToHistoryKey).trimmed() != QLatin1String("NO"));
    // Stored as YES or NO. The reading above treats anything but NO as on, so a missing setting
    // means saving to the history.
    connect(ui->ckSaveToHistory, &QCheckBox::toggled, this, [this](bool on) {
        if (m_main)
            m_main->services().setConfigByname(kSaveToHistoryKey, on ? QStringLiteral("YES") : QStringLiteral("NO"));
    });
    // Waybill numbers out of a range: the stored ranges with numbers left, and a new one entered by the user.
    reloadNumberRanges();
    // A range created in the dialog is listed, chosen and switched on at once. A cancelled dialog
    // leaves everything as it was.
    connect(ui->btNewNumberRange, &QPushButton::clicked, this, [this] {
        NumberRangeDialog dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        reloadNumberRanges(dialog.rangeId());
        ui->ckNumberRange->setChecked(true);
    });
    connect(ui->ckNumberRange, &QCheckBox::toggled, this, [this] { updateStates(); });
    connect(ui->btToExcel, &QPushButton::clicked, this, &BatchPrintWindow::exportList);
    connect(ui->btFirst, &QPushButton::clicked, this, [this] {
        if (m_model->rowCount() > 0)
            ui->DBGrid1->setCurrentIndex(m_model->index(0, 0));
    });
    connect(ui->btLast, &QPushButton::clicked, this, [this] {
        if (m_model->rowCount() > 0)
            ui->DBGrid1->setCurrentIndex(m_model->index(m_model->rowCount() - 1, 0));
    });
    connect(ui->_btSelectAction, &QPushButton::clicked, this, &BatchPrintWindow::selectAction);
    connect(ui->_btRefreash, &QPushButton::clicked, this, [this] { loadList(currentGroup()); });
    connect(ui->btPaperHint, &QPushButton::clicked, this, [] {
        say(tr("1.如果是从打印机后面链条自动走纸，打印前要添加和快递单一样大小的纸张规格，否则走纸会跳页。\r  "
               "添加纸张规格说明请参见手册或软件右侧在线服务中心【纸张设置】的网页链接；\r\r2."
               "如果是从打印机前方平推进纸，请撕下快递单一张张放，打印一张退一张。"));
    });
    // close() goes through closeEvent, which only hides the window.
    connect(ui->btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->btStartPrintAll, &QPushButton::clicked, this, &BatchPrintWindow::btStartPrintAllClick);
    connect(ui->btPrintSelected, &QPushButton::clicked, this, &BatchPrintWindow::btPrintSelectedClick);
    connect(ui->btContinuePrint, &QPushButton::clicked, this, &BatchPrintWindow::btContinuePrintClick);
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, &BatchPrintWindow::showPopup);
    // m_loading is raised while loadList and the code fill cells, so only edits typed by the user
    // are written back to the store.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!m_loading)
            cellEdited(item->row(), item->column());
    });
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { updateStates(); });

    connect(ui->btFromExcel, &QPushButton::clicked, this, &BatchPrintWindow::btFromExcelClick);
    ui->btStartPrintAll->setToolTip(QString());

    // The first listing shows all groups. It also fills the group, filter-field and sort boxes for
    // the first time.
    loadList(kAllPrintGroups);
}

BatchPrintWindow::~BatchPrintWindow() = default;

// Builds the drop-down menus of the three buttons and the grid's context menu. Each action gets an
// object name, which updateStates uses to find the actions that need a selection.
void BatchPrintWindow::buildMenus()
{
    // Adds an action to a menu, names it, and connects it to the given lambda with this window as
    // the connection context.
    auto action = [this](QMenu* menu, const QString& name, const QString& text, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_matchMenu = new QMenu(this);
    m_matchMenu->setObjectName(QStringLiteral("ppMenuMatch"));
    action(m_matchMenu, QStringLiteral("nMatchSelected"), tr("识别选中的条目"), [this] { matchArea(MatchScope::Selected); });
    action(m_matchMenu, QStringLiteral("nMatchListed"), tr("识别列出的条目"), [this] { matchArea(MatchScope::Listed); });
    action(m_matchMenu, QStringLiteral("nMatchAll"), tr("识别系统所有"), [this] { matchArea(MatchScope::All); });
    action(m_matchMenu, QStringLiteral("nMatchEmpty"), tr("识别大头笔为空的"), [this] { matchArea(MatchScope::Empty); });
    ui->btMatchArea->setMenu(m_matchMenu);

    m_numberMenu = new QMenu(this);
    m_numberMenu->setObjectName(QStringLiteral("ppMenuFillNO"));
    action(m_numberMenu, QStringLiteral("mFillNOSelect"), tr("选中的条目连录单号"), [this] { fillNumbers(false); });
    action(m_numberMenu, QStringLiteral("mFillNOAll"), tr("列出的条目连录单号"), [this] { fillNumbers(true); });
    ui->btFillKDDNO->setMenu(m_numberMenu);

    m_deleteMenu = new QMenu(this);
    m_deleteMenu->setObjectName(QStringLiteral("ppMenuDelete"));
    action(m_deleteMenu, QStringLiteral("mDeleteSelected"), tr("删除选中的条目"), [this] { deleteSelected(); });
    action(m_deleteMenu, QStringLiteral("mDeleteListed"), tr("删除列出的条目"), [this] { deleteListed(); });
    action(m_deleteMenu, QStringLiteral("mDeleteAll"), tr("清空系统所有列表"), [this] { clearAll(); });
    ui->btDelete->setMenu(m_deleteMenu);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    action(m_popup, QStringLiteral("nPrintSel"), tr("【批量打印选中】条目-未选中"), [this] { btPrintSelectedClick(); });
    action(m_popup, QStringLiteral("nPrintAllListed"), tr("批量打印列出的条目"), [this] { btStartPrintAllClick(); });
    action(m_popup, QStringLiteral("nPreview"), tr("预览选中的条目"), [this] { previewSelected(); });
    action(m_popup, QStringLiteral("nMarkNotPrinted"), tr("卡纸了：从选中条目起重新标为未打印"),
           [this] { markNotPrintedFromSelected(); });
    m_popup->addSeparator();
    action(m_popup, QStringLiteral("nDeleteSel"), tr("【删除】选中条目-未选中"), [this] { deleteSelected(); });
    action(m_popup, QStringLiteral("nDeleteSearch"), tr("【删除】列出的条目"), [this] { deleteListed(); });
    action(m_popup, QStringLiteral("nClearAll"), tr("清空系统所有列表"), [this] { clearAll(); });
    m_popup->addSeparator();
    QMenu* grow = m_popup->addMenu(tr("连录单号"));
    grow->menuAction()->setObjectName(QStringLiteral("nGrow"));
    action(grow, QStringLiteral("nGrowSelect"), tr("选中的条目"), [this] { fillNumbers(false); });
    action(grow, QStringLiteral("nGrowAllList"), tr("列出的条目"), [this] { fillNumbers(true); });
    m_groupMenu = m_popup->addMenu(tr("分组到"));
    m_groupMenu->menuAction()->setObjectName(QStringLiteral("nGroupTo"));
    QMenu* match = m_popup->addMenu(tr("识别大头笔"));
    // The match submenu reuses the QAction objects of m_matchMenu, so enabling them in
    // updateStates covers both menus.
    for (QAction* a : m_matchMenu->actions())
        match->addAction(a);
    m_popup->addSeparator();
    action(m_popup, QStringLiteral("nPasteContacts"), tr("粘贴多个收件人(Ctrl+V)"),
           [this] { pasteContacts(QGuiApplication::clipboard()->text()); });
    action(m_popup, QStringLiteral("nRefresh"), tr("刷新"), [this] { loadList(currentGroup()); });
    action(m_popup, QStringLiteral("nRemmberColConfig"), tr("记住列宽"), [this] {
        if (m_main)
            saveGridColumns(m_main->services(), ui->DBGrid1, kSection);
    });
    // The list is reloaded only when the column dialog reports a change, so rows are fetched again
    // with the new column set.
    action(m_popup, QStringLiteral("nColumnConfig"), tr("显示列设置"), [this] {
        if (m_main && configureGridColumns(m_main->services(), ui->DBGrid1, kSection, ReceiverListStore::columns()))
            loadList(currentGroup());
    });
}

// ------------------------------------------------------------------ listing

QString BatchPrintWindow::currentGroup() const
{
    // The all-groups entry maps to an empty string, which the rest of this window treats as having
    // no group.
    const QString g = ui->cb_ListName->currentText().trimmed();
    return ReceiverListStore::isAllGroups(g) ? QString() : g;
}

QStringList BatchPrintWindow::storedColumns() const
{
    if (!m_main)
        return {};
    // Returns the saved column order as names. An empty setting or "*" counts as no stored choice,
    // and loadList then gives the store an empty column list.
    const QString order = loadGridColumns(m_main->services(), ui->DBGrid1, kSection, false).trimmed();
    if (order.isEmpty() || order == QLatin1String("*"))
        return {};
    return order.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool BatchPrintWindow::loadList(const QString& group)
{
    // The all-groups entry is stored as an empty m_group. Other group names are trimmed first.
    m_group = ReceiverListStore::isAllGroups(group) ? QString() : group.trimmed();
    ReceiverFilter f;
    f.group = m_group;
    f.fields = ui->cbFilterFields->currentText();
    // Only the exact text 等于 selects an exact match. Any other choice in the box passes false.
    f.equal = ui->cbEqualType->currentText() == QStringLiteral("等于");
    f.keyword = ui->keyEdit->currentText();
    // An empty sort box sorts by ID.
    f.sortColumn = ui->edtOrder->currentText().trimmed().isEmpty() ? QStringLiteral("ID") : ui->edtOrder->currentText();
    f.descending = ui->ckOrderTypeDesc->isChecked();
    f.columns = storedColumns();
    auto rows = m_store.list(f);
    // On a store failure the grid, m_rows and the panels stay as they were, and the caller gets
    // false after the message.
    if (!rows) {
        qWarning("TfrmMutiPrintError: %s", qPrintable(rows.error()));
        Prompter::instance().message(tr("数据加载失败！") + rows.error(), tr("错误"), Prompter::Icon::Error);
        return false;
    }
    m_rows = rows.value();

    m_loading = true;
    // With rows, header names come from the first record, so they follow the record's field order.
    // With no rows, the usable subset of the stored columns is shown, or the full column list when
    // none of them is usable.
    const QStringList cols = m_rows.isEmpty()
                                 ? (ReceiverListStore::usableColumns(f.columns).isEmpty()
                                        ? ReceiverListStore::columns()
                                        : ReceiverListStore::usableColumns(f.columns))
                                 : [&] {
                                       QStringList names;
                                       for (int i = 0; i < m_rows.first().count(); ++i)
                                           names << m_rows.first().fieldName(i);
                                       return names;
                                   }();
    m_model->clear();
    m_model->setColumnCount(int(cols.size()));
    m_model->setHorizontalHeaderLabels(cols);
    m_model->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        for (int c = 0; c < cols.size(); ++c) {
            // Cells are filled by position, so each record's values must follow the order of cols.
            // That holds when cols came from the first record.
            auto* item = new QStandardItem(m_rows.at(r).value(c).toString());
            // Column 0 is the ID. It stays read-only because its text is how rows are matched to
            // the store.
            if (c == 0)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_model->setItem(r, c, item);
        }
    }
    m_loading = false;
    // Saved widths and hidden columns are applied after the model is rebuilt. Column 0 is then
    // forced visible so the ID always shows.
    if (m_main)
        loadGridColumns(m_main->services(), ui->DBGrid1, kSection, true);
    ui->DBGrid1->setColumnHidden(0, false);

    m_panels[3]->setText(QString::number(m_rows.size()));
    // Once rebuilt, the filter box holds at least three entries, so it is filled from the visible
    // columns only on the first successful load.
    if (ui->cbFilterFields->count() <= 2)
        rebuildFilterFields();
    // The sort box is filled with all columns once. The sort column typed so far is kept, and it
    // defaults to ID.
    if (ui->edtOrder->count() <= 1) {
        const QString keep = ui->edtOrder->currentText();
        ui->edtOrder->clear();
        ui->edtOrder->addItems(ReceiverListStore::columns());
        ui->edtOrder->setCurrentText(keep.isEmpty() ? QStringLiteral("ID") : keep);
    }
    // reloadGroups also refreshes the total count in panel 5.
    reloadGroups();
    updateStates();
    return true;
}

void BatchPrintWindow::rebuildFilterFields()
{
    // Signals are blocked so the refill does not run keywordFieldChanged. Three combined searches
    // come first, then each visible column except ID in on-screen order.
    const QSignalBlocker block(ui->cbFilterFields);
    ui->cbFilterFields->clear();
    ui->cbFilterFields->addItems({QStringLiteral("联系人|全称|电话|手机"), QStringLiteral("电话|手机"),
                                  QStringLiteral("省|市|镇区")});
    const QStringList visible = visibleFieldNames();
    for (const QString& name : visible)
        if (name != QLatin1String("ID"))
            ui->cbFilterFields->addItem(name);
    ui->cbFilterFields->setCurrentIndex(0);
}

void BatchPrintWindow::keywordFieldChanged()
{
    const QString field = ui->cbFilterFields->currentText();
    const QString keep = ui->keyEdit->currentText();
    ui->keyEdit->clear();
    // When the chosen field concerns provinces or addresses, the keyword box offers the province
    // list. Otherwise its list stays empty. The typed keyword survives either way.
    if (field.contains(QStringLiteral("省")) || field.contains(QStringLiteral("地址"))) {
        ui->keyEdit->addItems(RegionStore().loadProvinces());
        ui->keyEdit->setMaxVisibleItems(33);
    }
    ui->keyEdit->setEditText(keep);
}

void BatchPrintWindow::reloadGroups()
{
    auto groups = m_store.groups();
    // A failed group query gives an empty cache without a message.
    m_groupCache = groups ? groups.value() : QStringList{};
    const QString keep = ui->cb_ListName->currentText();
    const QSignalBlocker block(ui->cb_ListName);
    ui->cb_ListName->clear();
    ui->cb_ListName->addItems(m_groupCache);
    // The all-groups entry is added when the store does not return it. The group text typed before
    // is put back, or the all-groups entry when there was none.
    if (ui->cb_ListName->findText(kAllPrintGroups) < 0)
        ui->cb_ListName->addItem(kAllPrintGroups);
    ui->cb_ListName->setEditText(keep.isEmpty() ? kAllPrintGroups : keep);
    rebuildGroupMenu();
    auto total = m_store.countAll();
    // A failed count shows "?" instead of a number.
    m_panels[5]->setText(total ? QString::number(total.value()) : QStringLiteral("?"));
}

void BatchPrintWindow::rebuildGroupMenu()
{
    m_groupMenu->clear();
    // Each lambda holds its own copy of the group name, so it stays valid when m_groupCache is
    // cleared or refilled.
    for (const QString& g : std::as_const(m_groupCache)) {
        QAction* a = m_groupMenu->addAction(g);
        connect(a, &QAction::triggered, this, [this, g] {
            // The selected rows move to the group. The status reports the count, which is 0 after
            // an error.
            const int n = moveToGroup(selectedIds(), g);
            setStatus(tr("%1 个条目分组到[").arg(n) + g + QStringLiteral("]!"));
        });
    }
    m_groupMenu->addSeparator();
    QAction* manage = m_groupMenu->addAction(tr("【管理批打分组】"));
    manage->setObjectName(QStringLiteral("nGroupMange"));
    connect(manage, &QAction::triggered, this, [this] {
        if (m_main)
            m_main->gotoDictManage(QStringLiteral("批打分组"), QStringLiteral("0"));
        // Once gotoDictManage returns, the cache is dropped and the groups are read again, so
        // added or renamed groups appear in the box and the menu.
        m_groupCache.clear();
        reloadGroups();
    });
}

QStringList BatchPrintWindow::visibleFieldNames() const
{
    QStringList names;
    const QHeaderView* header = ui->DBGrid1->horizontalHeader();
    // Walks the header in visual order, so names follow the columns as the user arranged them.
    // Hidden columns are skipped, and ID is included when shown.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!ui->DBGrid1->isColumnHidden(logical))
            names << m_model->headerData(logical, Qt::Horizontal).toString();
    }
    return names;
}

QSet<QString> BatchPrintWindow::columnSwitches() const
{
    QSet<QString> shown;
    const QHeaderView* header = ui->DBGrid1->horizontalHeader();
    // Starts at visual position 1, so the column shown first (normally the ID) is left out. The
    // set of shown names goes to printing and to ReceiverToWaybill as the columns in use.
    for (int visual = 1; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!ui->DBGrid1->isColumnHidden(logical))
            shown.insert(m_model->headerData(logical, Qt::Horizontal).toString());
    }
    return shown;
}

QList<qint64> BatchPrintWindow::listedIds() const
{
    QList<qint64> ids;
    // IDs of all grid rows from top to bottom. A new row whose ID cell is still empty is skipped.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QString id = m_model->item(r, 0) ? m_model->item(r, 0)->text() : QString();
        if (!id.isEmpty())
            ids << id.toLongLong();
    }
    return ids;
}

QList<qint64> BatchPrintWindow::selectedIds() const
{
    QList<int> rows;
    // selectedRows only returns rows whose every column is selected. The rows are sorted, so IDs
    // come in list order whatever order they were clicked in.
    if (ui->DBGrid1->selectionModel())
        for (const QModelIndex& index : ui->DBGrid1->selectionModel()->selectedRows())
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    QList<qint64> ids;
    for (int r : rows) {
        const QString id = m_model->item(r, 0) ? m_model->item(r, 0)->text() : QString();
        if (!id.isEmpty())
            ids << id.toLongLong();
    }
    return ids;
}

void BatchPrintWindow::reloadNumberRanges(int current)
{
    // Without a given id, the range chosen now stays chosen after the refill.
    if (current <= 0)
        current = ui->cbNumberRange->currentData().toInt();
    ui->cbNumberRange->clear();
    const auto ranges = WaybillNumberStore().ranges();
    // A failed read lists no ranges.
    for (const WaybillNumberRange& r : ranges.valueOr({})) {
        // Used-up ranges are hidden unless they are the chosen one, so a range the last run used
        // up still shows its state.
        if (r.remaining() <= 0 && r.id != current)
            continue;
        // The caption shows the next number. qMin keeps the index within the range once it is used
        // up: for example, total 100 and used 100 give numberAt(99).
        ui->cbNumberRange->addItem(tr("下一个 %1，剩余 %2/%3").arg(r.numberAt(qMin(r.used, r.total - 1))).arg(r.remaining()).arg(r.total),
                                   r.id);
    }
    const int i = ui->cbNumberRange->findData(current);
    if (i >= 0)
        ui->cbNumberRange->setCurrentIndex(i);
}

void BatchPrintWindow::updateStates()
{
    // Recomputes counts, captions and enabled states from the selection and the row count. It runs
    // after each listing and each selection change.
    const int selected = int(selectedIds().size());
    const bool listed = m_model->rowCount() > 0;
    m_panels[1]->setText(QString::number(selected));
    if (selected == 0) {
        ui->btPrintSelected->setText(tr("开始批量打印选中"));
        ui->btPrintSelected->setEnabled(false);
    } else {
        ui->btPrintSelected->setText(tr("批量打印选中的") + QString::number(selected) + tr("条"));
        ui->btPrintSelected->setEnabled(true);
    }
    ui->btStartPrintAll->setEnabled(listed);
    ui->btFillColumn->setEnabled(listed);
    ui->btFillKDDNO->setEnabled(listed);
    ui->cbNumberRange->setEnabled(ui->ckNumberRange->isChecked());
    auto find = [this](const QString& name) { return m_popup->findChild<QAction*>(name); };
    // Actions that act on a selection are found by object name in all four menus and enabled only
    // when at least one row is selected.
    for (QMenu* menu : {m_popup, m_deleteMenu, m_numberMenu, m_matchMenu})
        for (QAction* a : menu->actions()) {
            const QString n = a->objectName();
            if (n == QLatin1String("nDeleteSel") || n == QLatin1String("mDeleteSelected") ||
                n == QLatin1String("nPreview") || n == QLatin1String("nMatchSelected") ||
                n == QLatin1String("nPrintSel") || n == QLatin1String("nMarkNotPrinted") ||
                n == QLatin1String("mFillNOSelect"))
                a->setEnabled(selected > 0);
        }
    if (QAction* print = find(QStringLiteral("nPrintSel")))
        print->setText(selected ? tr("【批量打印选中】条目(%1条)").arg(selected) : tr("【批量打印选中】条目-未选中"));
    if (QAction* all = find(QStringLiteral("nPrintAllListed")))
        all->setEnabled(listed);
    if (QAction* del = find(QStringLiteral("nDeleteSel")))
        del->setText(selected ? tr("【删除】选中条目(%1条)").arg(selected) : tr("【删除】选中条目-未选中"));
    m_groupMenu->setEnabled(selected > 0);
    // During a print run both print buttons stay disabled whatever the selection, so no second run
    // can start from them.
    if (m_printing) {
        ui->btStartPrintAll->setEnabled(false);
        ui->btPrintSelected->setEnabled(false);
    }
    updateContinueButton();
}

void BatchPrintWindow::setStatus(const QString& text)
{
    m_panels[7]->setText(text);
}

QString BatchPrintWindow::statusText() const
{
    return m_panels[7]->text();
}

// ------------------------------------------------------------------ groups and rows

int BatchPrintWindow::moveToGroup(const QList<qint64>& ids, const QString& group)
{
    // Returns the number of rows moved, or 0 after an error message. The list is reloaded only on
    // success.
    auto changed = m_store.moveToGroup(ids, group);
    if (!changed) {
        Prompter::instance().message(changed.error(), tr("错误"), Prompter::Icon::Error);
        return 0;
    }
    loadList(currentGroup());
    return changed.value();
}

void BatchPrintWindow::selectAction()
{
    auto text = [](QLineEdit* e) { return e->text().trimmed(); };
    // Without a destination code typed in, one is built from province, city and town. Either way
    // only the first 50 characters are stored.
    QString code = text(ui->edtBigArea);
    if (code.isEmpty())
        code = ReceiverListStore::joinedRegion(text(ui->edtProvince), text(ui->edtCity), text(ui->edtTown));
    const QHash<QString, QString> values = {
        {QStringLiteral("全称"), text(ui->edtName)},       {QStringLiteral("省"), text(ui->edtProvince)},
        {QStringLiteral("市"), text(ui->edtCity)},         {QStringLiteral("地址"), text(ui->edtAddress)},
        {QStringLiteral("镇区"), text(ui->edtTown)},       {QStringLiteral("电话"), text(ui->edtPhone)},
        {QStringLiteral("联系人"), text(ui->edtContactor)}, {QStringLiteral("邮编"), text(ui->edtZipcode)},
        {QStringLiteral("手机"), text(ui->edtHandset)},    {QStringLiteral("国家"), text(ui->edtCountry)},
        {QStringLiteral("内件说明"), text(ui->edtWPNR)},   {QStringLiteral("备注"), text(ui->edtRemark)},
        {QStringLiteral("件数"), text(ui->edtAmount)},     {QStringLiteral("重量"), text(ui->edtWeight)},
        {QStringLiteral("费用"), text(ui->edtMoney)},      {QStringLiteral("目的站"), text(ui->edtDestSite)},
        {QStringLiteral("大头笔"), code.left(50)},          {QStringLiteral("批打分组"), currentGroup()},
    };
    // Inserts the edit panel's fields as one new receiver in the current group.
    auto id = m_store.insert(values);
    // The buffer is emptied for the next entry, so that no value of this one reaches it.
    for (QLineEdit* e : ui->panelEdit->findChildren<QLineEdit*>())
        e->clear();
    // The panel has already been emptied, so a failed insert loses the entered values after its
    // message.
    if (!id) {
        Prompter::instance().message(tr("添加失败！") + QStringLiteral("\r") + id.error(), tr("提示"),
                                     Prompter::Icon::Error);
        return;
    }
    // Several entries arrive one after the other: the list is shown once they are all in.
    if (!m_reloadPending) {
        m_reloadPending = true;
        QTimer::singleShot(0, this, [this] {
            m_reloadPending = false;
            loadList(currentGroup());
        });
    }
}

void BatchPrintWindow::btFromAddrClick()
{
    PersonPickTarget target;
    target.form = this;
    // Each address-book field is paired with the object name of the line edit in this window that
    // is meant to receive it.
    target.controls = {{QStringLiteral("全称"), QStringLiteral("edtName")},
                       {QStringLiteral("联系人"), QStringLiteral("edtContactor")},
                       {QStringLiteral("电话"), QStringLiteral("edtPhone")},
                       {QStringLiteral("手机"), QStringLiteral("edtHandset")},
                       {QStringLiteral("省"), QStringLiteral("edtProvince")},
                       {QStringLiteral("市"), QStringLiteral("edtCity")},
                       {QStringLiteral("镇区"), QStringLiteral("edtTown")},
                       {QStringLiteral("地址"), QStringLiteral("edtAddress")},
                       {QStringLiteral("邮编"), QStringLiteral("edtZipcode")},
                       {QStringLiteral("国家"), QStringLiteral("edtCountry")}};
    target.batch = true;
    fetchOnePerson(m_main, Person::receiver, tr("选择收件人"), target);
}

void BatchPrintWindow::importSpreadsheet(const QString& file)
{
    const QString group = currentGroup();
    // Imports into the current group, or under the all-groups label when none is chosen, then
    // reloads the list.
    openImportDialog(this, ImportTarget::Receivers, group.isEmpty() ? kAllPrintGroups : group,
                     Database::mainConnection, file);
    loadList(currentGroup());
}

void BatchPrintWindow::btFromStrClick()
{
    // Each recognised contact fills the edit panel and is saved at once through selectAction.
    // Goods and remark text are copied only when the hand-over asks for them.
    openMatchAddrForBatch([this](const MatchHandOver& h) {
        const ContactFields& f = h.fields;
        ui->edtName->setText(f.company);
        ui->edtContactor->setText(f.name);
        ui->edtPhone->setText(f.phone);
        ui->edtHandset->setText(f.mobile);
        ui->edtProvince->setText(f.province);
        ui->edtCity->setText(f.city);
        ui->edtTown->setText(f.district);
        ui->edtAddress->setText(f.address);
        ui->edtZipcode->setText(f.zip);
        ui->edtCountry->setText(f.country);
        ui->edtBigArea->setText(f.destination);
        if (h.withGoods)
            ui->edtWPNR->setText(h.goods);
        if (h.withRemark)
            ui->edtRemark->setText(f.remark);
        selectAction();
    });
}

int BatchPrintWindow::pasteContacts(const QString& text)
{
    // Splits the pasted text into contacts, recognises each one's fields, lets the user review
    // them, and inserts the chosen rows into the current group. Returns how many rows were added.
    const QStringList contacts = ContactList::split(text);
    // Text made only of whitespace counts as nothing to paste, even if split returns pieces for
    // it.
    if (contacts.isEmpty() || text.trimmed().isEmpty()) {
        say(tr("剪贴板里没有可识别的收件人。"));
        return 0;
    }
    QList<TextRewrite> rewrites;
    // rewrites is filled through the pointer and then given to every recognizeText call.
    const ContactRecognizer recognizer = RegionStore().recognizer(&rewrites);
    QList<QHash<QString, QString>> rows;
    for (const QString& contact : contacts) {
        const ContactFields f = recognizer.recognizeText(contact, rewrites).fields;
        rows.append({{QStringLiteral("联系人"), f.name},     {QStringLiteral("全称"), f.company},
                     {QStringLiteral("电话"), f.phone},      {QStringLiteral("手机"), f.mobile},
                     {QStringLiteral("省"), f.province},     {QStringLiteral("市"), f.city},
                     {QStringLiteral("镇区"), f.district},   {QStringLiteral("地址"), f.address},
                     {QStringLiteral("邮编"), f.zip}});
    }
    ContactReviewDialog review(rows, contacts, this);
    review.setObjectName(QStringLiteral("ContactReviewDialog"));
    if (review.exec() != QDialog::Accepted)
        return 0;
    const QString group = currentGroup();
    int added = 0;
    // row is a copy, so adding the group does not change the dialog's own rows.
    for (QHash<QString, QString> row : review.chosenRows()) {
        if (!group.isEmpty())
            row.insert(QStringLiteral("批打分组"), group);
        auto id = m_store.insert(row);
        if (!id) {
            Prompter::instance().message(tr("添加失败！") + QStringLiteral("\r") + id.error(), tr("提示"),
                                         Prompter::Icon::Error);
            // The first failed insert stops the loop. Rows inserted before it stay, and the
            // returned count includes only them.
            break;
        }
        ++added;
    }
    loadList(currentGroup());
    setStatus(tr("已从粘贴的内容加入 %1 个收件人").arg(added));
    return added;
}

void BatchPrintWindow::btFromWriteClick()
{
    // A new row at the end; it reaches the list when its first cell is typed.
    m_loading = true;
    QList<QStandardItem*> items;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        auto* item = new QStandardItem;
        if (c == 0)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        items << item;
    }
    m_model->appendRow(items);
    m_loading = false;
    const int row = m_model->rowCount() - 1;
    // Editing starts in the second column because column 0, the ID, is read-only.
    const int column = m_model->columnCount() > 1 ? 1 : 0;
    ui->DBGrid1->setCurrentIndex(m_model->index(row, column));
    ui->DBGrid1->edit(m_model->index(row, column));
}

// Writes one user edit back to the store, one cell at a time by ID.
void BatchPrintWindow::cellEdited(int row, int column)
{
    QStandardItem* idItem = m_model->item(row, 0);
    const QString field = m_model->headerData(column, Qt::Horizontal).toString();
    const QString value = m_model->item(row, column)->text();
    if (!idItem)
        return;
    // An empty ID cell marks a new row. The edit inserts it with only this field, plus the current
    // group, and the ID cell then shows the new id.
    if (idItem->text().isEmpty()) {
        QHash<QString, QString> values{{field, value}};
        // The group is added unless the edited field is the group itself, so the value the user
        // typed wins.
        if (!currentGroup().isEmpty() && field != QLatin1String("批打分组"))
            values.insert(QStringLiteral("批打分组"), currentGroup());
        auto id = m_store.insert(values);
        if (!id) {
            Prompter::instance().message(tr("添加失败！") + QStringLiteral("\r") + id.error(), tr("提示"),
                                         Prompter::Icon::Error);
            return;
        }
        // m_loading stops the ID write from coming back into this method as another edit.
        m_loading = true;
        idItem->setText(QString::number(id.value()));
        m_loading = false;
        // The new record joins m_rows so it keeps one entry per grid row. A failed or empty read
        // appends an empty record.
        m_rows.append(m_store.row(id.value()).valueOr({}).value_or(QSqlRecord()));
        m_panels[3]->setText(QString::number(m_model->rowCount()));
        reloadGroups();
        return;
    }
    // A changed group refreshes the group box and the group menu.
    const Status s = m_store.updateCell(idItem->text().toLongLong(), field, value);
    if (!s)
        Prompter::instance().message(s.error(), tr("错误"), Prompter::Icon::Error);
    else if (field == QLatin1String("批打分组"))
        reloadGroups();
}

// ------------------------------------------------------------------ filling a column

void BatchPrintWindow::btFillColumnClick()
{
    if (m_model->rowCount() == 0) {
        say(tr("列表为空，没法儿修改，加点批打收件人资料再试吧 :)"));
        return;
    }
    // A second click on the fill button hides the panel again.
    if (ui->panelModify->isVisible()) {
        ui->panelModify->hide();
        return;
    }
    QStringList targets;
    // Targets are the visible columns other than ID, each prefixed with @. The part boxes offer
    // the same targets plus a few fixed words.
    for (const QString& name : visibleFieldNames())
        if (name != QLatin1String("ID"))
            targets << QLatin1Char('@') + name;
    // The blocker keeps the refill of cbField from running fieldTargetChanged. No target is chosen
    // afterwards.
    const QSignalBlocker block(ui->cbField);
    ui->cbField->clear();
    ui->cbField->addItems(targets);
    ui->cbField->setCurrentIndex(-1);
    ui->cbField1->clear();
    ui->cbField1->addItems(targets);
    ui->cbField1->addItems({tr("光盘数:"), tr("书刊数:")});
    ui->cbField1->setEditText(QString());
    ui->cbField2->clear();
    ui->cbField2->addItems(targets);
    ui->cbField2->setEditText(QString());
    ui->cbField3->clear();
    ui->cbField3->addItems(targets);
    ui->cbField3->addItems({tr("个"), tr("本")});
    ui->cbField3->setEditText(QString());
    ui->panelModify->show();
}

void BatchPrintWindow::fieldTargetChanged()
{
    const QString target = ui->cbField->currentText();
    QString dict;
    if (target == QStringLiteral("@备注"))
        dict = QStringLiteral("备注");
    else if (target == QStringLiteral("@内件说明") || target == QStringLiteral("@物品内容"))
        dict = QStringLiteral("物品内容");
    if (dict.isEmpty())
        return;
    // For remark or goods targets, the first part box is refilled with dictionary values looked up
    // with the form's bill type id, which is 0 without a form. The column targets follow. Any
    // other target leaves the boxes unchanged.
    const int typeId = m_form ? m_form->billTypeId() : 0;
    QStringList values = DictionaryStore().loadDMListByName(dict, QStringLiteral("%1,0").arg(typeId));
    // Duplicates and entries made of a single space are dropped.
    values.removeDuplicates();
    values.removeAll(QStringLiteral(" "));
    ui->cbField1->clear();
    ui->cbField1->addItems(values);
    for (int i = 0; i < ui->cbField->count(); ++i)
        ui->cbField1->addItem(ui->cbField->itemText(i));
    ui->cbField1->setEditText(QString());
}

void BatchPrintWindow::btModifyFieldClick()
{
    QString target = ui->cbField->currentText().trimmed();
    // The @ prefix is removed, so the store gets the plain column name together with the three
    // trimmed parts, for the current group only.
    if (target.startsWith(QLatin1Char('@')))
        target.remove(0, 1);
    const QStringList parts = {ui->cbField1->currentText().trimmed(), ui->cbField2->currentText().trimmed(),
                               ui->cbField3->currentText().trimmed()};
    if (target.isEmpty()) {
        say(tr("请选择要批量改写列~"));
        return;
    }
    // All parts empty means the column will be emptied, which needs a confirmation.
    if (parts.join(QString()).isEmpty() &&
        !Prompter::instance().ask(tr("你确信要置空所有的[") + target + tr("]列吗？"), tr("确认")))
        return;
    // The grid is disabled during the fill so no cell edit reaches the store halfway through. The
    // list is reloaded whether or not the fill worked.
    ui->DBGrid1->setEnabled(false);
    setStatus(tr("正在批填列..[%1]").arg(target));
    auto changed = m_store.fillColumn(target, parts, currentGroup());
    setStatus(tr("批填结束!"));
    ui->DBGrid1->setEnabled(true);
    loadList(currentGroup());
    // No changed rows and a failure get the same notice, with the error text only on failure. The
    // panel stays open so the user can try again.
    if (!changed || changed.value() == 0) {
        say(tr("没有修改任何记录或修改失败~") + (changed ? QString() : QStringLiteral("\r") + changed.error()));
        return;
    }
    say(QString::number(changed.value()) + tr("条收件人的【") + target + tr("】修改成功！"));
    ui->panelModify->hide();
}

// ------------------------------------------------------------------ destination codes

void BatchPrintWindow::matchArea(MatchScope scope)
{
    // Each scope asks the store for proposed destination codes over a different set of rows and
    // has its own notice for when nothing comes back.
    Result<QList<ProposedCode>> codes = QList<ProposedCode>{};
    QString empty;
    switch (scope) {
    case MatchScope::Selected:
        codes = m_store.proposeCodes(ReceiverListStore::CodeScope::Rows, selectedIds());
        empty = tr("未点中需要识别的条目~");
        break;
    case MatchScope::Listed:
        codes = m_store.proposeCodes(ReceiverListStore::CodeScope::Rows, listedIds());
        empty = tr("没有列出需要识别的条目~");
        break;
    case MatchScope::All:
        codes = m_store.proposeCodes(ReceiverListStore::CodeScope::All);
        empty = tr("系统没有导入可用的地址，请先导入收件人地址表格~");
        break;
    case MatchScope::Empty:
        codes = m_store.proposeCodes(ReceiverListStore::CodeScope::Empty);
        empty = tr("系统没有大头笔为空的条目，请点击【识别系统所有】核对~");
        break;
    }
    if (!codes) {
        Prompter::instance().message(codes.error(), tr("错误"), Prompter::Icon::Error);
        return;
    }
    if (codes.value().isEmpty()) {
        say(empty);
        return;
    }
    ui->DBGrid1->setEnabled(false);
    // Every derived code is stored (selected rows too, so that no proposal is lost unseen); the check dialog
    // shows them all for correction.
    auto written = m_store.writeCodes(codes.value());
    // A failed write is reported, but the check dialog is still shown with the proposals.
    if (!written)
        Prompter::instance().message(written.error(), tr("错误"), Prompter::Icon::Error);
    auto* check = new MatchResultDialog(this);
    check->reset();
    for (const ProposedCode& c : codes.value())
        check->AddtoStringGrid(QString::number(c.id), c.code, c.address);
    check->setWindowTitle(tr("识别调整选中条目(%1条)的大头笔").arg(codes.value().size()));
    setStatus(tr("载入数据完成!"));
    ui->DBGrid1->setEnabled(true);
    check->exec();
    // Reloaded after the check dialog closes, so changes made there appear in the list.
    loadList(currentGroup());
}

// ------------------------------------------------------------------ waybill numbers

void BatchPrintWindow::fillNumbers(bool allListed)
{
    // Fills consecutive waybill numbers into the chosen rows, starting from one number that the
    // user types or scans.
    QList<qint64> ids = allListed ? listedIds() : selectedIds();
    const QModelIndex current = ui->DBGrid1->currentIndex();
    // With nothing selected, only the current row is used, and only when it is a saved row.
    if (!allListed && ids.isEmpty() && current.isValid() && m_model->item(current.row(), 0) &&
        !m_model->item(current.row(), 0)->text().isEmpty())
        ids << m_model->item(current.row(), 0)->text().toLongLong();
    if (ids.isEmpty())
        return;
    int numberColumn = -1;
    // The number column is found by its header text. When several columns match, the last one is
    // used.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("快递单号"))
            numberColumn = c;
    if (numberColumn < 0) {
        say(tr("异常：数据表缺少快递单号列！"));
        return;
    }
    // The current row's number is offered as the first suggestion.
    QString suggested = current.isValid() && m_model->item(current.row(), numberColumn)
                            ? m_model->item(current.row(), numberColumn)->text()
                            : QString();
    // Letters are allowed only before and after at least one digit: for example, AB123456C matches
    // and 12A34 does not.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z]*[0-9]+[A-Za-z]*$"));
    QString first;
    // Asks until the input is valid or empty. Empty or cancelled input ends without changes, and a
    // rejected number becomes the next suggestion.
    for (;;) {
        const auto answer = ids.size() == 1
                                ? Prompter::instance().input(tr("单号"), tr("请输入或扫描快递面单的快递单号:"),
                                                             QString(), suggested)
                                : Prompter::instance().input(tr("第1个单号"),
                                                             tr("请输入或扫描第1个快递单号(首尾可含字母):"), QString(),
                                                             suggested);
        first = answer.value_or(QString()).trimmed();
        if (first.isEmpty())
            return;
        suggested = first;
        // A length of 25 or more is refused, so at most 24 characters are accepted.
        if (first.size() >= 25) {
            say(tr("快递单号不能超过24个字符（数字或字母，其中字母只能出现在单号的头和尾）"));
            continue;
        }
        if (!shape.match(first).hasMatch()) {
            say(tr("单号错误，快递单号只能是数字或英文字母组合（其中字母只能出现在单号的头和尾）。"));
            continue;
        }
        break;
    }
    ui->DBGrid1->setEnabled(false);
    // The store calls this for each number that already exists. The user's yes or no answer is
    // returned to it.
    const auto run = m_store.fillNumbers(ids, first, [this](const QString& number) {
        return Prompter::instance().ask(tr("单号[%1]已经存在，是否继续批填？").arg(number), tr("单号重复提示"));
    });
    ui->DBGrid1->setEnabled(true);
    // A stopped run reports how many numbers were written and where it stopped. A finished fill
    // gets a notice only when all listed rows were filled.
    if (run.stopped) {
        if (run.written == 0)
            say(tr("连录单号中断，未录入任何单号。") + (run.error.isEmpty() ? QString() : QStringLiteral("\r") + run.error));
        else
            say(tr("连录单号中断，已录入 %1 个单号.中断点单号为:%2").arg(run.written).arg(run.lastNumber));
        setStatus(tr("连录中断点单号:") + run.lastNumber);
    } else if (allListed && run.written > 0) {
        say(tr("%1 个单号连录结束，其中成功 %2 个，刷新后请核对首尾单号确认准确~").arg(ids.size()).arg(run.written));
    }
    loadList(currentGroup());
}

// ------------------------------------------------------------------ deleting

void BatchPrintWindow::deleteSelected()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty()) {
        say(tr("没有选中任何收件人记录.(鼠标点击,按住ctrl+点击可多选)"));
        return;
    }
    // Asks before deleting. A failed removal is reported, and the list is reloaded either way.
    if (!Prompter::instance().ask(tr("确认要删除选中的这些收件人吗？"), tr("删除收件人确认")))
        return;
    setStatus(tr("正在删除选中条目..."));
    auto removed = m_store.remove(ids);
    if (!removed)
        Prompter::instance().message(tr("删除出现异常！") + QStringLiteral("\r") + removed.error(), tr("错误"),
                                     Prompter::Icon::Error);
    setStatus(tr("删除完成!"));
    loadList(currentGroup());
}

void BatchPrintWindow::deleteListed()
{
    // Deletes exactly the rows on screen, which is the result of the current group and filter. An
    // empty list returns without a message.
    const QList<qint64> ids = listedIds();
    if (ids.isEmpty())
        return;
    if (!Prompter::instance().ask(tr("此操作将删除所有查询到的收件人条目，确定删除吗？"), tr("警告")))
        return;
    auto removed = m_store.remove(ids);
    if (!removed) {
        Prompter::instance().message(tr("删除出现异常！") + QStringLiteral("\r") + removed.error(), tr("错误"),
                                     Prompter::Icon::Error);
    } else {
        setStatus(tr("共 %1 条记录删除成功！").arg(removed.value()));
    }
    loadList(currentGroup());
}

void BatchPrintWindow::clearAll()
{
    if (!Prompter::instance().ask(tr("提示：确认要\"清空系统所有列表的所有收件人\"吗？无法恢复哦！"), tr("确认")))
        return;
    // Removes every receiver in every group, then lists all groups.
    auto removed = m_store.removeAll();
    if (!removed)
        Prompter::instance().message(tr("清空失败！") + QStringLiteral("\r") + removed.error(), tr("确认"),
                                     Prompter::Icon::Error);
    loadList(kAllPrintGroups);
}

void BatchPrintWindow::exportList()
{
    if (m_main)
        exportGrid(m_main->services(), ui->DBGrid1, tr("批量打印导出Excel"));
}

// ------------------------------------------------------------------ printing

WaybillShape BatchPrintWindow::formShape() const
{
    // Reads the form's layout options from its controls by object name. A missing control keeps
    // the WaybillShape default, and without a form the whole shape is the default.
    WaybillShape shape;
    if (!m_form)
        return shape;
    shape.shownFields = m_form->shownFieldNames();
    if (auto* b = m_form->findChild<QCheckBox*>(QStringLiteral("ckDestSiteIsCity")))
        shape.destSiteIsCity = b->isChecked();
    if (auto* b = m_form->findChild<QCheckBox*>(QStringLiteral("cfgBigAreaHaveProv")))
        shape.bigAreaWithProvince = b->isChecked();
    if (auto* c = m_form->findChild<QComboBox*>(QStringLiteral("cbJEDXFormat")))
        shape.amountFormat = c->currentText();
    return shape;
}

// Loads one receiver by id and maps it to waybill fields through the shown columns and the form
// shape, then fills the form. Returns false with a message for an invalid id, a load error or a
// record that no longer exists.
bool BatchPrintWindow::copyRowToForm(qint64 id)
{
    if (!m_form)
        return false;
    if (id <= 0) {
        say(tr("没有选中有效的记录~"));
        return false;
    }
    auto rows = ReceiverRows().load({int(id)});
    if (!rows) {
        Prompter::instance().message(tr("回填错误，") + rows.error(), tr("错误"), Prompter::Icon::Error);
        return false;
    }
    if (!rows.value().contains(int(id))) {
        say(tr("调用错误，找不到记录，编号=") + QString::number(id));
        return false;
    }
    const WaybillValues values = ReceiverToWaybill::map(rows.value().value(int(id)), columnSwitches(), formShape());
    QList<std::pair<QString, QString>> fields;
    for (const WaybillValues::Field& f : values.fields)
        fields.append({f.item, f.text});
    m_form->fillFields(fields);
    return true;
}

// Checks whether any row's text would run past its print box on this bill type. The user can print
// anyway or go back to the list. Returns true to go on printing.
bool BatchPrintWindow::confirmOverflow(const QList<qint64>& ids, const WaybillShape& shape)
{
    auto bill = BillPrintRepository().load(m_form->billTypeId());
    if (!bill)
        return true; // printing reports what is wrong with the bill type
    // Measured at the resolution the PDF output uses; printers differ from it by a fraction of a character.
    const std::unique_ptr<PrintSurface> measure = m_printService.openMeasuringDevice();
    QList<int> rowIds;
    for (qint64 id : ids)
        rowIds << int(id);
    // A failed check counts as no overflow, so it never blocks printing.
    auto issues = OverflowCheck(bill.value(), measure->metrics()).checkRows(rowIds, columnSwitches(), shape);
    if (!issues || issues.value().isEmpty())
        return true;
    QStringList lines;
    QSet<int> rows;
    for (const OverflowIssue& i : issues.value()) {
        rows.insert(i.rowId);
        // At most 15 issue lines are listed, and a total line follows when there are more: for
        // example, 20 issues give 15 lines plus a line with the total of 20.
        if (lines.size() < 15)
            lines << tr("编号%1 %2：%3").arg(i.rowId).arg(i.caption.isEmpty() ? i.item : i.caption, i.reason);
    }
    if (issues.value().size() > lines.size())
        lines << tr("……共 %1 处").arg(issues.value().size());
    const bool go = Prompter::instance().ask(
        tr("有 %1 条收件人的内容超出快递单上的打印框，打印出来可能压线或看不全：").arg(rows.size()) +
            QStringLiteral("\r\r") + lines.join(QStringLiteral("\r")) + QStringLiteral("\r\r") +
            tr("点击[是]照样打印，点击[否]返回列表修改（超出的条目已选中）。"),
        tr("打印内容检查"));
    if (!go) {
        // The rows to fix are selected in the list, in one change of the selection (row by row, each change would
        // update the window again).
        QItemSelection selection;
        const int lastColumn = qMax(0, m_model->columnCount() - 1);
        int first = -1;
        // The loop runs one step past the last row so a flagged block that reaches the end is
        // closed. Consecutive flagged rows become one range: for example, flagged rows 2, 3 and 5
        // give ranges 2–3 and 5–5.
        for (int r = 0; r <= m_model->rowCount(); ++r) {
            QStandardItem* item = r < m_model->rowCount() ? m_model->item(r, 0) : nullptr;
            // Rows are matched by the ID text in column 0 against the row ids of the issues.
            const bool flagged = item && rows.contains(item->text().toInt());
            if (flagged && first < 0)
                first = r;
            if (!flagged && first >= 0) {
                selection.select(m_model->index(first, 0), m_model->index(r - 1, lastColumn));
                first = -1;
            }
        }
        ui->DBGrid1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    return go;
}

// Runs one batch print of the given ids, with continueRunId tying it to an earlier journal run
// when it is given. Returns true only when the run had no error and printed at least one page.
bool BatchPrintWindow::printRows(const QList<qint64>& ids, const QString& title, int continueRunId)
{
    if (!m_form) {
        say(tr("请先打开快递单！"));
        return false;
    }
    // m_printing blocks a second entry while a run is going, since processEvents in the progress
    // callback can deliver clicks.
    if (ids.isEmpty() || m_printing)
        return false;
    const WaybillShape shape = formShape();
    // The overflow check comes before any state changes, so declining it leaves the window as it
    // was.
    if (!confirmOverflow(ids, shape))
        return false;

    // Numbers out of a range: the chosen one, given to the rows without a number as the run starts.
    const int numberRange = ui->ckNumberRange->isChecked() ? ui->cbNumberRange->currentData().toInt() : 0;
    // Range numbering is on but the chosen entry has no valid range id.
    if (ui->ckNumberRange->isChecked() && numberRange <= 0) {
        say(tr("请先选择或新建一个号段"));
        return false;
    }

    m_printing = true;
    ui->DBGrid1->setEnabled(false);
    updateStates();
    setStatus(tr("正在提交批量打印.."));

    // The progress shows once the printer is chosen: the printer dialog comes first, in front of this window.
    std::unique_ptr<QProgressDialog> progress;
    // The progress dialog is made only inside the print callback, so it appears after the printer
    // dialog. With m_progressHook set, no dialog is made and the hook receives the progress.
    auto showProgress = [&] {
        if (m_progressHook)
            return;
        progress = std::make_unique<QProgressDialog>(tr("正在打印..."), tr("取消"), 0, int(ids.size()), this);
        progress->setObjectName(QStringLiteral("batchProgress"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setValue(0);
    };
    BatchOptions options;
    options.shownColumns = columnSwitches();
    options.shape = shape;
    options.selectorText = m_form->billTypeLabel();
    options.runTitle = title;
    options.continueRunId = continueRunId;
    options.saveToHistory = ui->ckSaveToHistory->isChecked();
    options.numberRangeId = numberRange;
    QList<int> rowIds;
    for (qint64 id : ids)
        rowIds << int(id);

    BatchOutcome outcome;
    const BatchJournal journal;
    PrintService::Job job;
    job.typeId = m_form->billTypeId();
    job.typeLabel = m_form->billTypeLabel();
    job.parent = this;
    // The form's printed values are read once and given to BatchPrinter as the base for the whole
    // run.
    const FieldSource base = m_form->printedValues();
    const bool prepared = m_printService.printDocument(job,
        [&](PrintEngine& engine) {
            showProgress();
            // The progress callback returns false to cancel. That is the hook's answer, or whether
            // the dialog's cancel button was pressed.
            outcome = BatchPrinter(engine, &journal).run(rowIds, base, options, [&](int done, int total) {
                setStatus(tr("已提交 %1/%2 张").arg(done).arg(total));
                if (m_progressHook)
                    return m_progressHook(done, total);
                progress->setValue(done);
                // processEvents keeps the progress dialog and its cancel button responsive during
                // the run.
                QCoreApplication::processEvents();
                return !progress->wasCanceled();
            });
            return outcome.ok() && outcome.pages > 0;
        });
    // The dialog is destroyed before the window is enabled again.
    progress.reset();
    m_printing = false;
    ui->DBGrid1->setEnabled(true);

    // Nothing printed, no error and no missing rows: the run ends quietly with only a status text.
    if (!prepared && outcome.pages == 0 && outcome.error.isEmpty() && outcome.missingIds.isEmpty()) {
        setStatus(tr("没有打印"));
        updateStates();
        return false;
    }
    QStringList report;
    if (!outcome.error.isEmpty())
        report << tr("批量打印所有任务提交过程出错导致中止,错误提示:") + outcome.error;
    if (!outcome.missingIds.isEmpty()) {
        QStringList missing;
        for (int id : outcome.missingIds)
            missing << QString::number(id);
        report << tr("调用错误，找不到记录，编号=") + missing.join(QLatin1Char(',')) + tr("（这些条目已被删除，没有打印）");
    }
    if (outcome.cancelled)
        report << tr("已打印 %1 张后取消，其余 %2 条没有打印；可点击【从未打印处继续】接着打印。")
                      .arg(outcome.printedIds.size())
                      .arg(ids.size() - outcome.printedIds.size() - outcome.missingIds.size());
    report << outcome.notes;
    // Notes from the run are added to the report. The error icon is used only when the run ended
    // with an error.
    if (!report.isEmpty())
        Prompter::instance().message(report.join(QStringLiteral("\r")), tr("批量打印"),
                                     outcome.error.isEmpty() ? Prompter::Icon::Information : Prompter::Icon::Error);
    setStatus(tr("批量打印结束，共打印 %1 张").arg(outcome.pages));
    // The list shows the rows just marked printed and the numbers they were given; the waybill form stays as the
    // user left it.
    if (!outcome.printedIds.isEmpty() || outcome.numbersAssigned > 0)
        loadList(currentGroup());
    // The range box is refreshed to show how many numbers are left after the run.
    if (options.numberRangeId > 0)
        reloadNumberRanges(options.numberRangeId);
    updateStates();
    return outcome.ok() && outcome.pages > 0;
}

void BatchPrintWindow::btStartPrintAllClick()
{
    // The button's caption is swapped while the run lasts and put back afterwards, whatever the
    // outcome.
    const QString caption = ui->btStartPrintAll->text();
    ui->btStartPrintAll->setText(tr("正在提交批量打印.."));
    printRows(listedIds(), tr("批量打印所有列出的"));
    ui->btStartPrintAll->setText(caption);
    updateStates();
}

void BatchPrintWindow::btPrintSelectedClick()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty()) {
        // The button can still be reached with no selection, so it is disabled again here.
        ui->btPrintSelected->setEnabled(false);
        say(tr("请点击列表选中需要打印的条目(按住ctrl+鼠标点击 可选中多个)"));
        return;
    }
    printRows(ids, tr("批量打印选中的"));
}

void BatchPrintWindow::btContinuePrintClick()
{
    // Reprints the rows that the journal's last run left unprinted, under that run's id. Without a
    // last run nothing happens.
    const BatchJournal journal;
    auto run = journal.lastRunId();
    if (!run || run.value() == 0)
        return;
    auto rest = journal.notPrinted(run.value());
    // When the last run has nothing left to print, the continue button is refreshed so it shows
    // that.
    if (!rest || rest.value().isEmpty()) {
        say(tr("上次批量打印的条目都已打印。"));
        updateContinueButton();
        return;
    }
    QList<qint64> ids;
    for (int id : rest.value())
        ids << id;
    printRows(ids, tr("从未打印处继续"), run.value());
}

void BatchPrintWindow::markNotPrintedFromSelected()
{
    const QList<qint64> ids = selectedIds();
    const BatchJournal journal;
    auto run = journal.lastRunId();
    if (ids.isEmpty() || !run || run.value() == 0)
        return;
    // Marks rows of the last run as not printed, starting at the first selected id in list order,
    // as used after a paper jam.
    const Status s = journal.markNotPrintedFrom(run.value(), int(ids.first()));
    if (!s)
        Prompter::instance().message(s.error(), tr("错误"), Prompter::Icon::Error);
    updateContinueButton();
}

void BatchPrintWindow::updateContinueButton()
{
    // The button is enabled only when the last run has unprinted rows, no run is going and there
    // is a form to print on. The count appears in the caption.
    const BatchJournal journal;
    auto run = journal.lastRunId();
    int rest = 0;
    if (run && run.value() > 0) {
        auto ids = journal.notPrinted(run.value());
        rest = ids ? int(ids.value().size()) : 0;
    }
    ui->btContinuePrint->setEnabled(rest > 0 && !m_printing && m_form);
    ui->btContinuePrint->setText(rest > 0 ? tr("从未打印处继续(%1条)").arg(rest) : tr("从未打印处继续"));
}

void BatchPrintWindow::previewSelected()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty() || !m_form)
        return;
    // Copies the first selected row onto the waybill form, then hides this window and brings the
    // form forward.
    if (copyRowToForm(ids.first())) {
        hide();
        m_form->activateWindow();
    }
}

// ------------------------------------------------------------------ window

void BatchPrintWindow::showPopup(const QPoint& pos)
{
    // States are refreshed first so the menu's captions and enabled actions match the current
    // selection.
    updateStates();
    m_popup->popup(ui->DBGrid1->viewport()->mapToGlobal(pos));
}

bool BatchPrintWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->DBGrid1->viewport() && event->type() == QEvent::Wheel) {
        // The wheel moves the current row.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int rows = m_model->rowCount();
        if (rows > 0) {
            const QModelIndex cur = ui->DBGrid1->currentIndex();
            int row = cur.isValid() ? cur.row() : 0;
            // Wheel up moves one row up and wheel down one row down, kept within the list: for
            // example, wheel up at row 0 stays at row 0.
            row = std::clamp(row + (wheel->angleDelta().y() > 0 ? -1 : 1), 0, rows - 1);
            // The selection stays as it was clicked.
            const QModelIndex to = m_model->index(row, cur.isValid() ? cur.column() : 0);
            ui->DBGrid1->selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
            ui->DBGrid1->scrollTo(to);
        }
        // The wheel event is consumed even on an empty list, so the grid never scrolls by the
        // wheel itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BatchPrintWindow::closeEvent(QCloseEvent* event)
{
    // The column layout is saved on each close. The event is ignored and the window only hidden,
    // so it and its list stay for the next batch command.
    if (m_main)
        saveGridColumns(m_main->services(), ui->DBGrid1, kSection);
    hide();
    event->ignore();
}

} // namespace qsn
