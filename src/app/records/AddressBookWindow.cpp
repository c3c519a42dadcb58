/*
 * Lists address-book entries from PersonStore on one connection, narrowed by the
 * sender/receiver/all tab, a group and a keyword, and offers adding, editing, setting the default
 * sender, changing unit type and three levels of deletion. Every listing goes through runQuery,
 * which keeps the filter in m_lastFilter so edits, deletes and sorting re-run the same list, and
 * which fills m_rows in grid row order for the row-based methods. In pick mode a chosen row is
 * written by control name into m_target.form and a button there is clicked; otherwise rows are
 * handed over through AddressBookEvents. Changes are announced through AddressBookEvents signals.
 */
#include "app/records/AddressBookWindow.h"

#include "ui_AddressBookWindow.h"

#include "app/import/ImportDialogs.h"
#include "app/common/AddressBookEvents.h"
#include "app/common/GridServices.h"
#include "core/common/Prompter.h"
#include "app/dict/Commands.h"
#include "app/records/PersonEditorDialog.h"
#include "app/shell/MainWindow.h"
#include "core/storage/DatabaseMaintenance.h"
#include "core/storage/DictionaryStore.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTextEdit>
#include <QWheelEvent>

namespace qsn {

namespace {

// The dictionary name is used both to add extra groups to the group combo box in reloadGroups and
// to open dictionary management from btGroup.
const QString kGroupDictionary = QStringLiteral("客户分组");
// The word the user types to confirm clearing the whole address book.
const QString kClearWord = QStringLiteral("ipvm");

// Every message, question and text input of the window goes through the single Prompter instance.
Prompter& prompter()
{
    return Prompter::instance();
}

void info(const QString& text, const QString& caption)
{
    prompter().message(text, caption, Prompter::Icon::Information);
}

void warn(const QString& text, const QString& caption)
{
    prompter().message(text, caption, Prompter::Icon::Warning);
}

} // namespace

// Without a parent the dialog is parented to mainWindow. mainWindow may be null; then the
// grid-services actions stay disabled and the export button is not connected.
AddressBookWindow::AddressBookWindow(MainWindow* mainWindow, QWidget* parent, QString connectionName)
    : QDialog(parent ? parent : mainWindow), ui(std::make_unique<Ui::AddressBookWindow>()), m_main(mainWindow),
      m_connection(std::move(connectionName))
{
    ui->setupUi(this);
    // The hidden field carries the unit-type filter (Person::sender, Person::receiver or empty for
    // all). tabChanged writes it; queries, the editor's defaults and deleteAll read it.
    ui->edtZHType->hide();

    // tab() turns currentIndex back into a Tab through static_cast, so the order of these tabs
    // must match the Tab values.
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tabUnitType"));
    m_tabs->addTab(tr("发件单位"));
    m_tabs->addTab(tr("收件单位"));
    m_tabs->addTab(tr("全部"));
    // The all tab is made current before currentChanged is connected, so construction runs no
    // query; the first listing happens in showEvent.
    m_tabs->setCurrentIndex(AllTab);
    ui->tabLayout->addWidget(m_tabs);
    ui->tabLayout->addStretch();
    connect(m_tabs, &QTabBar::currentChanged, this, &AddressBookWindow::tabChanged);

    m_model = new QStandardItemModel(this);
    // runQuery fills cells by the same PersonStore::columns() list, which keeps header and cells
    // aligned.
    m_model->setHorizontalHeaderLabels(PersonStore::columns());
    QTableView* grid = ui->gridPerson;
    grid->setModel(m_model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    // The viewport filter lets eventFilter turn wheel turns into row moves.
    grid->viewport()->installEventFilter(this);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &AddressBookWindow::sortBy);
    connect(grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { rowDoubleClicked(index.row()); });
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateCaption(); });
    // updateCounts also asks the store for the total, so each selection change costs one count
    // query.
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateCounts(); });

    connect(ui->btQur, &QPushButton::clicked, this, &AddressBookWindow::btQurClick);
    connect(ui->keyEdit, &QLineEdit::returnPressed, this, &AddressBookWindow::btQurClick);
    connect(ui->btQurAll, &QPushButton::clicked, this, &AddressBookWindow::btQurAllClick);
    // activated fires only on a user choice; the rebuild in reloadGroups blocks signals anyway.
    connect(ui->cb_Group, &QComboBox::activated, this, [this] { btQurClick(); });
    connect(ui->btInsert, &QPushButton::clicked, this, &AddressBookWindow::btInsertClick);
    connect(ui->btEdit, &QPushButton::clicked, this, &AddressBookWindow::btEditClick);
    connect(ui->btSetDefault, &QPushButton::clicked, this, &AddressBookWindow::btSetDefaultClick);
    // The dialog closes only when pickRow wrote every control and clicked through; on failure it
    // stays open.
    connect(ui->btSelect, &QPushButton::clicked, this, [this] {
        const int row = ui->gridPerson->currentIndex().row();
        if (pickRow(row))
            accept();
    });
    connect(ui->btAddSelectedToBatch, &QPushButton::clicked, this, &AddressBookWindow::addSelectedToBatch);
    connect(ui->btAddAllToBatch, &QPushButton::clicked, this, &AddressBookWindow::addAllToBatch);
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btImprt, &QPushButton::clicked, this, [this] {
        // Only an import that added entries announces the change and relists everything.
        if (openImportDialog(this, ImportTarget::AddressBook, QString(), m_connection) > 0) {
            Q_EMIT AddressBookEvents::instance().entriesChanged();
            btQurAllClick();
        }
    });
    connect(ui->btFirst, &QPushButton::clicked, this, [this] {
        if (!m_rows.isEmpty())
            ui->gridPerson->selectRow(0);
    });
    connect(ui->btLast, &QPushButton::clicked, this, [this] {
        if (!m_rows.isEmpty())
            ui->gridPerson->selectRow(int(m_rows.size()) - 1);
    });
    // With a main window its gotoDictManage takes the dictionary name first; the free function
    // takes the arguments in the other order. Groups are reloaded once the call returns.
    connect(ui->btGroup, &QPushButton::clicked, this, [this] {
        if (m_main)
            m_main->gotoDictManage(kGroupDictionary, QStringLiteral("0"));
        else
            gotoDictManage(this, QStringLiteral("0"), kGroupDictionary);
        reloadGroups();
    });

    // The actions start without text; updateDeleteMenu names them with counts, and it reaches them
    // by position 0, 1, 2, so this order must stay.
    m_deleteMenu = new QMenu(this);
    m_deleteMenu->setObjectName(QStringLiteral("menuDelete"));
    m_deleteMenu->addAction(QString(), this, &AddressBookWindow::deleteSelected)
        ->setObjectName(QStringLiteral("actDeleteSelected"));
    m_deleteMenu->addAction(QString(), this, &AddressBookWindow::deleteListed)
        ->setObjectName(QStringLiteral("actDeleteListed"));
    m_deleteMenu->addAction(QString(), this, &AddressBookWindow::deleteAll)
        ->setObjectName(QStringLiteral("actDeleteAll"));
    connect(m_deleteMenu, &QMenu::aboutToShow, this, &AddressBookWindow::updateDeleteMenu);
    // Filled once here so the texts are set before the first aboutToShow.
    updateDeleteMenu();
    ui->btDelete->setMenu(m_deleteMenu);

    m_rowMenu = new QMenu(this);
    m_rowMenu->setObjectName(QStringLiteral("menuRow"));
    m_rowMenu
        ->addAction(tr("选择该单位"), this,
                    [this] {
                        // Outside pick mode the row goes to an open waybill form through
                        // AddressBookEvents; in pick mode it is written into the target form and
                        // the dialog closes on success.
                        const int row = ui->gridPerson->currentIndex().row();
                        if (!m_pickMode) {
                            handToWaybillForm(row);
                        } else if (pickRow(row)) {
                            accept();
                        }
                    })
        ->setObjectName(QStringLiteral("actSelectPerson"));
    m_rowMenu->addAction(tr("设为默认寄件人"), this, &AddressBookWindow::btSetDefaultClick)
        ->setObjectName(QStringLiteral("actSetDefault"));
    m_rowMenu->addAction(tr("设为收件单位"), this, [this] { setUnitTypeOfSelected(Person::receiver); })
        ->setObjectName(QStringLiteral("actSetReceiver"));
    m_rowMenu->addAction(tr("设为发件单位"), this, [this] { setUnitTypeOfSelected(Person::sender); })
        ->setObjectName(QStringLiteral("actSetSender"));
    m_rowMenu->addSeparator();
    // The grid's remembered widths and columns, and the export, are the main window's grid services.
    m_rowMenu->addAction(tr("记住表格列宽"), this, [this] {
        if (m_main)
            saveGridColumns(m_main->services(), ui->gridPerson, objectName());
    })->setObjectName(QStringLiteral("nRemeberWidth"));
    m_rowMenu->addAction(tr("显示隐藏数据列"), this, [this] {
        if (m_main && configureGridColumns(m_main->services(), ui->gridPerson, objectName(), {}))
            runQuery(m_lastFilter);
    })->setObjectName(QStringLiteral("nHideShowColumn"));
    if (!m_main) {
        // The lookups depend on the object names set just above; a renamed action would make
        // findChild return null here.
        for (const char* name : {"nRemeberWidth", "nHideShowColumn"}) {
            QAction* a = m_rowMenu->findChild<QAction*>(QLatin1String(name));
            a->setEnabled(false);
            a->setToolTip(tr("尚未提供"));
        }
    }
    if (m_main) {
        ui->btExport->setEnabled(true);
        ui->btExport->setToolTip(QString());
        connect(ui->btExport, &QPushButton::clicked, this,
                [this] { exportGrid(m_main->services(), ui->gridPerson, tr("收发件人地址本资料")); });
        // Column settings are saved whenever the dialog finishes, accepted or rejected.
        connect(this, &QDialog::finished, this, [this] { saveGridColumns(m_main->services(), ui->gridPerson, objectName()); });
    }
    // Enabled states depend on the current row and tab, so they are computed each time the menu
    // opens.
    connect(m_rowMenu, &QMenu::aboutToShow, this, &AddressBookWindow::updateUnitTypeActions);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_rowMenu->popup(ui->gridPerson->viewport()->mapToGlobal(p)); });

    // Must follow the row menu's creation, because setPickMode looks up the select action in it.
    setPickMode(false);
    reloadGroups();
    updateCounts();
}

AddressBookWindow::~AddressBookWindow() = default;

// ---------------------------------------------------------------- mode

void AddressBookWindow::setPickMode(bool pick)
{
    m_pickMode = pick;
    m_caption = pick ? tr("收发件人选取") : tr("收发件人管理");
    setWindowTitle(m_caption);
    ui->gridPerson->setToolTip(pick ? tr("鼠标双击选择指定的单位！") : QString());
    ui->btSelect->setVisible(pick);
    // Batch buttons need pick mode, a batch target and a form to write into.
    const bool batch = pick && m_target.batch && m_target.form;
    ui->btAddSelectedToBatch->setVisible(batch);
    ui->btAddAllToBatch->setVisible(batch);
    if (auto* a = m_rowMenu->findChild<QAction*>(QStringLiteral("actSelectPerson")))
        a->setVisible(pick);
}

void AddressBookWindow::clearPickTarget()
{
    // Re-applying the mode hides the batch buttons that depended on the old target.
    m_target = {};
    setPickMode(m_pickMode);
}

void AddressBookWindow::setPickTarget(const PersonPickTarget& target)
{
    m_target = target;
    // setPickMode overwrites the title with its default caption, so the current one is kept and
    // restored.
    const QString title = windowTitle();
    setPickMode(m_pickMode);
    setWindowTitle(title); // a caption the caller set stays
}

QString AddressBookWindow::baseCaption() const
{
    // updateCaption appends the current row's 全称 to this prefix.
    return m_pickMode ? tr("选择收发单位-当前选中:") : tr("收发单位管理-当前选中:");
}

void AddressBookWindow::setTab(Tab tab)
{
    // When the tab is already current, setCurrentIndex emits no currentChanged, so the listing is
    // started directly.
    if (m_tabs->currentIndex() == tab)
        tabChanged(tab);
    else
        m_tabs->setCurrentIndex(tab); // lists through currentChanged
}

AddressBookWindow::Tab AddressBookWindow::tab() const
{
    return static_cast<Tab>(m_tabs->currentIndex());
}

void AddressBookWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // qsnListed is set by runQuery; if a caller already listed something before showing, that
    // listing is kept instead of being replaced by the tab's default.
    if (!property("qsnListed").toBool())
        tabChanged(m_tabs->currentIndex());
}

// ---------------------------------------------------------------- queries

void AddressBookWindow::tabChanged(int index)
{
    // btQurAllClick switches to the all tab under this flag; without it currentChanged would call
    // back into btQurAllClick.
    if (m_tabSetting)
        return;
    // Index 0 is the all-groups item added by reloadGroups.
    ui->cb_Group->setCurrentIndex(0);
    if (index == AllTab) {
        btQurAllClick();
        return;
    }
    ui->edtZHType->setText(index == SenderTab ? Person::sender : Person::receiver);
    btQurClick();
}

void AddressBookWindow::btQurClick()
{
    // The type field can be empty while a sender or receiver tab is current; it is refilled from
    // the tab before querying.
    if (ui->edtZHType->text().isEmpty() && tab() != AllTab)
        ui->edtZHType->setText(tab() == SenderTab ? Person::sender : Person::receiver);
    const QString key = ui->keyEdit->text().trimmed();
    const QString group = ui->cb_Group->currentText().trimmed();
    const QString type = ui->edtZHType->text();
    // No keyword, no real group and no type means an unfiltered query, which btQurAllClick runs
    // after clearing the fields and switching to the all tab.
    if (key.isEmpty() && (group.isEmpty() || group == kAllGroups) && type.isEmpty()) {
        btQurAllClick();
        return;
    }
    PersonFilter f;
    f.keyword = key;
    f.fields = ui->cbFields->currentText();
    // Only the second match option asks for equal values; every other index leaves equal false.
    f.equal = ui->cbEqualType->currentIndex() == 1;
    f.group = group;
    f.unitType = type;
    runQuery(f);
}

void AddressBookWindow::btQurAllClick()
{
    ui->edtZHType->clear();
    ui->keyEdit->clear();
    reloadGroups();
    ui->cb_Group->setCurrentIndex(0);
    // The list holds every entry: the all tab shows it.
    m_tabSetting = true;
    m_tabs->setCurrentIndex(AllTab);
    m_tabSetting = false;
    runQuery(PersonFilter{});
}

void AddressBookWindow::runQuery(const PersonFilter& filter)
{
    // Marks that a listing has run, so showEvent does not list again.
    setProperty("qsnListed", true);
    PersonFilter f = filter;
    // The current sort is laid over every filter, so m_lastFilter carries it into later re-runs.
    f.sortColumn = m_sortColumn;
    f.descending = m_descending;
    m_lastFilter = f;
    auto rows = PersonStore(m_connection).list(f);
    // The grid and m_rows are emptied before the result is checked, so a failed query leaves an
    // empty list and a listed count of 0.
    m_model->removeRows(0, m_model->rowCount());
    m_rows.clear();
    if (!rows) {
        updateCounts();
        warn(tr("查询异常:") + rows.error(), tr("错误"));
        return;
    }
    m_rows = rows.value();
    const QStringList& columns = PersonStore::columns();
    m_model->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const QSqlRecord& rec = m_rows.at(r);
        for (int c = 0; c < columns.size(); ++c)
            m_model->setItem(r, c, new QStandardItem(rec.value(columns.at(c)).toString()));
    }
    // indexOf gives -1 when the sort column is empty or not a grid column; Qt then shows no sort
    // indicator.
    const int sortSection = int(columns.indexOf(m_sortColumn));
    ui->gridPerson->horizontalHeader()->setSortIndicator(sortSection,
                                                         m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Making the first row current gives updateCaption and currentId a row to read.
    if (!m_rows.isEmpty())
        ui->gridPerson->setCurrentIndex(m_model->index(0, 0));
    // Saved column widths are loaded once per window, on the first listing, tracked by the
    // qsnWidthsApplied property.
    if (m_main && property("qsnWidthsApplied").isNull()) {
        setProperty("qsnWidthsApplied", true);
        loadGridColumns(m_main->services(), ui->gridPerson, objectName(), true);
    }
    updateCounts();
    updateCaption();
}

void AddressBookWindow::sortBy(int section)
{
    // value() gives an empty string for a section outside the column list, and such clicks are
    // ignored.
    const QString column = PersonStore::columns().value(section);
    if (column.isEmpty())
        return;
    m_sortColumn = column;
    // Each click flips the direction whichever column was clicked, so a new column does not start
    // from ascending.
    m_descending = !m_descending;
    runQuery(m_lastFilter);
}

void AddressBookWindow::reloadGroups()
{
    // Groups in use come first, then dictionary names not already present, trimmed and without
    // empties; a failed lookup of used groups starts from an empty list.
    QStringList groups = PersonStore(m_connection).usedGroups().valueOr({});
    for (const QString& g : DictionaryStore(m_connection).loadDMListByName(kGroupDictionary, QStringLiteral("0"))) {
        const QString name = g.trimmed();
        if (!name.isEmpty() && !groups.contains(name))
            groups << name;
    }
    const QString current = ui->cb_Group->currentText();
    ui->cb_Group->blockSignals(true);
    ui->cb_Group->clear();
    ui->cb_Group->addItem(kAllGroups);
    ui->cb_Group->addItems(groups);
    // The previous choice is found again by text; if it disappeared the all-groups item is chosen.
    const int i = ui->cb_Group->findText(current);
    ui->cb_Group->setCurrentIndex(i >= 0 ? i : 0);
    ui->cb_Group->blockSignals(false);
}

void AddressBookWindow::updateCounts()
{
    const auto total = PersonStore(m_connection).countAll();
    ui->lbSelected->setText(tr("选中:%1").arg(selectedIds().size()));
    ui->lbListed->setText(tr("列出:%1").arg(m_rows.size()));
    // A failed total count shows "?" instead of a number.
    ui->lbTotal->setText(tr("共:%1").arg(total ? QString::number(total.value()) : QStringLiteral("?")));
}

void AddressBookWindow::updateCaption()
{
    const int row = ui->gridPerson->currentIndex().row();
    if (row < 0 || row >= m_rows.size())
        return;
    // Rows outside m_rows leave the title unchanged.
    setWindowTitle(baseCaption() + m_rows.at(row).value(QStringLiteral("全称")).toString());
}

int AddressBookWindow::currentId() const
{
    const int row = ui->gridPerson->currentIndex().row();
    // 0 stands for no current row; callers treat any id <= 0 as nothing chosen.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).value(QStringLiteral("ID")).toInt() : 0;
}

QList<int> AddressBookWindow::selectedIds() const
{
    QList<int> ids;
    if (!ui->gridPerson->selectionModel())
        return ids;
    // Rows beyond m_rows are skipped, and the IDs are returned sorted ascending.
    const QModelIndexList rows = ui->gridPerson->selectionModel()->selectedRows();
    for (const QModelIndex& index : rows) {
        if (index.row() < m_rows.size())
            ids << m_rows.at(index.row()).value(QStringLiteral("ID")).toInt();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// ---------------------------------------------------------------- editing

void AddressBookWindow::openEditor(int id)
{
    // The editor is modal and lives on the stack; a failing load of an existing entry returns
    // without a message here.
    PersonEditorDialog editor(m_main, this, m_connection);
    if (id > 0) {
        if (!editor.loadPerson(id))
            return;
    } else {
        Person p;
        // New entries are senders only while the sender type is set; the receiver tab and the all
        // tab both give a receiver.
        p.单位类型 = ui->edtZHType->text() == Person::sender ? Person::sender : Person::receiver;
        const QString group = ui->cb_Group->currentText();
        // The current group is prefilled unless it is the all-groups item or the default sender
        // group.
        if (group != kAllGroups && group != Person::defaultSenderGroup)
            p.分组 = group;
        editor.setPerson(p);
    }
    connect(&editor, &PersonEditorDialog::personSaved, this, [this] {
        reloadGroups();
        runQuery(m_lastFilter);
        // The saved entry may be (or have been) the default sender.
        Q_EMIT AddressBookEvents::instance().entriesChanged();
        Q_EMIT AddressBookEvents::instance().defaultSenderChanged();
    });
    editor.exec();
}

void AddressBookWindow::btInsertClick()
{
    openEditor(0);
}

void AddressBookWindow::btEditClick()
{
    const int id = currentId();
    if (id <= 0) {
        info(tr("没有单位可修改，请先选中一个要修改的收发单位！"), tr("提示"));
        return;
    }
    openEditor(id);
}

void AddressBookWindow::btSetDefaultClick()
{
    const int id = currentId();
    if (id <= 0) {
        info(tr("没有单位资料可设置，请先选中一个要设置的单位资料！"), tr("提示"));
        return;
    }
    // On success the view switches to the sender tab, which relists through setTab.
    const Status s = PersonStore(m_connection).setDefaultSender(id);
    if (!s) {
        warn(tr("默认寄件人设置失败：") + s.error(), tr("错误"));
        return;
    }
    Q_EMIT AddressBookEvents::instance().entriesChanged();
    Q_EMIT AddressBookEvents::instance().defaultSenderChanged();
    info(tr("默认寄件人设置成功！"), tr("提示"));
    setTab(SenderTab);
}

void AddressBookWindow::updateUnitTypeActions()
{
    const bool any = currentId() > 0;
    m_rowMenu->findChild<QAction*>(QStringLiteral("actSelectPerson"))->setEnabled(any);
    m_rowMenu->findChild<QAction*>(QStringLiteral("actSetDefault"))->setEnabled(any);
    // Setting the type the current tab already shows is disabled; on the all tab both directions
    // stay enabled.
    m_rowMenu->findChild<QAction*>(QStringLiteral("actSetReceiver"))->setEnabled(any && tab() != ReceiverTab);
    m_rowMenu->findChild<QAction*>(QStringLiteral("actSetSender"))->setEnabled(any && tab() != SenderTab);
}

void AddressBookWindow::setUnitTypeOfSelected(const QString& unitType)
{
    // Works on every selected row, not just the current one, and relists whether or not the change
    // succeeded.
    const QList<int> ids = selectedIds();
    if (ids.isEmpty())
        return;
    if (!prompter().ask(tr("真的要设置选中的条目为[") + unitType + tr("]吗?"), tr("设置确认")))
        return;
    auto changed = PersonStore(m_connection).setUnitType(ids, unitType);
    if (!changed)
        warn(tr("设置单位类型失败：") + changed.error(), tr("错误"));
    else
        Q_EMIT AddressBookEvents::instance().entriesChanged();
    runQuery(m_lastFilter);
}

// ---------------------------------------------------------------- deleting

void AddressBookWindow::updateDeleteMenu()
{
    // Counts are recomputed each time the menu opens; a failed total shows "?".
    const auto total = PersonStore(m_connection).countAll();
    const QString all = total ? QString::number(total.value()) : QStringLiteral("?");
    const auto actions = m_deleteMenu->actions();
    actions.at(0)->setText(tr("删除选中(%1条)").arg(selectedIds().size()));
    actions.at(1)->setText(tr("删除列出条目(%1条)").arg(m_rows.size()));
    actions.at(2)->setText(tr("删除系统所有(共%1条)-谨慎使用不可恢复!").arg(all));
}

void AddressBookWindow::deleteSelected()
{
    const QList<int> ids = selectedIds();
    if (ids.isEmpty()) {
        info(tr("没有选中要删除的收发件人！"), tr("提示"));
        return;
    }
    if (!prompter().ask(tr("真的要删除选中的收发件人信息吗?"), tr("删除确认")))
        return;
    removeRows(ids);
}

void AddressBookWindow::removeRows(const QList<int>& ids)
{
    // Shared by both partial deletes; defaultSenderChanged is sent as well because the removed IDs
    // may include the default sender.
    auto deleted = PersonStore(m_connection).remove(ids);
    if (deleted) {
        Q_EMIT AddressBookEvents::instance().entriesChanged();
        Q_EMIT AddressBookEvents::instance().defaultSenderChanged();
        info(QString::number(deleted.value()) + tr("条记录删除成功！"), tr("提示"));
    } else
        warn(tr("删除出现异常！") + QLatin1Char('\n') + deleted.error(), tr("错误"));
    runQuery(m_lastFilter);
}

void AddressBookWindow::deleteListed()
{
    QList<int> ids;
    // Only the rows currently listed are collected, not every stored entry; the user must confirm
    // twice.
    for (const QSqlRecord& r : std::as_const(m_rows))
        ids << r.value(QStringLiteral("ID")).toInt();
    if (ids.isEmpty()) {
        info(tr("没有列出的收发件人可删除！"), tr("提示"));
        return;
    }
    const QString question = tr("此操作将删除所有查询到的记录，确定删除吗？");
    if (!prompter().ask(question, tr("警告")) || !prompter().ask(question, tr("再次提醒")))
        return;
    removeRows(ids);
}

void AddressBookWindow::deleteAll()
{
    // An empty type, as on the all tab, makes removeAll clear every entry.
    const QString type = ui->edtZHType->text();
    if (!prompter().ask(tr("警告:此操作将删除所有") + type +
                            tr("的收发件人资料,且不可恢复,建议此操作在导出备份后进行!是否继续清空？"),
                        tr("警告")))
        return;
    info(tr("清空需谨慎，请确认是否要继续清空？如果继续，请输入该清空口令：") + kClearWord, tr("确认清空"));
    // Cancelling the input yields an empty string, which never equals the word, so cancelling
    // aborts.
    const QString typed =
        prompter()
            .input(tr("确认清空"), tr("为防止误操作，请输入口令确认，口令为：") + kClearWord, QString(), QString())
            .value_or(QString());
    if (typed != kClearWord) {
        info(tr("清空操作取消，口令不正确！"), tr("确认"));
        return;
    }
    auto deleted = PersonStore(m_connection).removeAll(type);
    if (deleted) {
        Q_EMIT AddressBookEvents::instance().entriesChanged();
        Q_EMIT AddressBookEvents::instance().defaultSenderChanged();
    }
    if (!deleted) {
        warn(tr("清空重置失败！") + QLatin1Char('\n') + deleted.error(), tr("确认"));
        runQuery(m_lastFilter);
        return;
    }
    if (!type.isEmpty()) {
        info(tr("删除所有[") + type + tr("]记录成功！"), tr("确认"));
    } else {
        info(tr("清空收发件人记录成功！"), tr("确认"));
        // The emptied file is compacted; the list holds no open statement meanwhile.
        m_rows.clear();
        m_model->removeRows(0, m_model->rowCount());
        // Compaction runs only on the main connection; its result reports compaction and reopen
        // errors together.
        if (m_connection == Database::mainConnection) {
            const RepairResult repaired = DatabaseMaintenance::repairAccess();
            if (!repaired.ok())
                warn(tr("清空重置失败！") + QLatin1Char('\n') + repaired.compaction.error() + repaired.reopen.error(),
                     tr("确认"));
        }
    }
    // Relists in every branch that reaches here, including after a partial type-only delete.
    runQuery(m_lastFilter);
}

// ---------------------------------------------------------------- picking

void AddressBookWindow::rowDoubleClicked(int row)
{
    // In pick mode a double click picks the row and closes; otherwise it opens the editor on that
    // row's ID.
    if (row < 0 || row >= m_rows.size())
        return;
    if (m_pickMode) {
        if (pickRow(row))
            accept();
        return;
    }
    openEditor(m_rows.at(row).value(QStringLiteral("ID")).toInt());
}

bool AddressBookWindow::writeControl(const QString& controlName, const QString& value)
{
    // An empty control name or a missing form counts as success, so unmapped fields are skipped.
    if (controlName.isEmpty() || !m_target.form)
        return true;
    QWidget* control = nullptr;
    const auto children = m_target.form->findChildren<QWidget*>();
    for (QWidget* w : children) {
        // The first descendant whose object name matches ignoring letter case is used; none found
        // is also success.
        if (w->objectName().compare(controlName, Qt::CaseInsensitive) == 0) {
            control = w;
            break;
        }
    }
    if (!control)
        return true;
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->setText(value);
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        if (c->isEditable()) {
            c->setEditText(value);
        } else {
            // A non-editable combo box changes only when the value is one of its items; otherwise
            // it keeps its selection.
            const int i = c->findText(value);
            if (i >= 0)
                c->setCurrentIndex(i);
        }
    } else if (auto* l = qobject_cast<QLabel*>(control)) {
        l->setText(value);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(control)) {
        m->clear();
        m->setPlainText(value);
    } else if (auto* t = qobject_cast<QTextEdit*>(control)) {
        t->clear();
        t->setPlainText(value);
    } else {
        warn(tr("不支持的控件(非TEdit，TComboBox，TLabel，TMemo之一的)") +
                 QString::fromLatin1(control->metaObject()->className()),
             tr("错误"));
        // An unsupported control type stops pickRow, leaving earlier fields already written.
        return false;
    }
    return true;
}

void AddressBookWindow::clickTarget(const QString& buttonName)
{
    if (!m_target.form)
        return;
    // Unlike writeControl, the button is found by exact object name; a missing button is ignored.
    if (auto* b = m_target.form->findChild<QAbstractButton*>(buttonName))
        b->click();
}

bool AddressBookWindow::handToWaybillForm(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    // Refuses when AddressBookEvents reports no waybill form, so entryHanded is only sent while
    // one exists.
    if (!AddressBookEvents::instance().hasWaybillForm()) {
        info(tr("没有打开的单据！"), tr("提示"));
        return false;
    }
    Q_EMIT AddressBookEvents::instance().entryHanded(Person::fromRecord(m_rows.at(row)));
    return true;
}

bool AddressBookWindow::pickRow(int row)
{
    if (row < 0 || row >= m_rows.size() || !m_pickMode)
        return false;
    if (!m_target.form) {
        info(tr("没有打开的单据！"), tr("提示"));
        return false;
    }
    const Person p = Person::fromRecord(m_rows.at(row));
    // A column without a mapped control gives an empty name, which writeControl skips.
    auto control = [this](const QString& column) { return m_target.controls.value(column); };
    // The address is written with its region prefix only when the target asks for it; the
    // destination goes to its own control, built with or without the province.
    const QList<std::pair<QString, QString>> values = {
        {control(QStringLiteral("全称")), p.全称},
        {control(QStringLiteral("联系人")), p.联系人},
        {control(QStringLiteral("省")), p.省},
        {control(QStringLiteral("市")), p.市},
        {control(QStringLiteral("镇区")), p.镇区},
        {control(QStringLiteral("地址")), m_target.addressWithRegion ? p.addressWithRegion() : p.地址},
        {control(QStringLiteral("电话")), p.电话},
        {control(QStringLiteral("手机")), p.手机},
        {control(QStringLiteral("邮编")), p.邮编},
        {control(QStringLiteral("国家")), p.国家},
        {m_target.destinationControl, p.destinationText(m_target.destinationWithProvince)},
        {control(QStringLiteral("扩展信息")), p.扩展信息},
    };
    for (const auto& [name, value] : values) {
        if (!writeControl(name, value))
            return false;
    }
    // After all fields are written the form's _btSelectAction button is clicked.
    clickTarget(QStringLiteral("_btSelectAction"));
    return true;
}

int AddressBookWindow::addToBatch(const QList<int>& rows)
{
    int added = 0;
    // Rows are picked one after another into the same form; the first failure stops the loop and
    // the rest are not added.
    for (int row : rows) {
        if (!pickRow(row))
            break;
        ++added;
        // Events are processed every 50 rows, e.g. after rows 50 and 100 of 120, so the window
        // keeps repainting.
        if (added % 50 == 0)
            QCoreApplication::processEvents();
    }
    // _btRefreash is clicked once at the end, even when the loop stopped early.
    clickTarget(QStringLiteral("_btRefreash"));
    return added;
}

void AddressBookWindow::addSelectedToBatch()
{
    QList<int> rows;
    for (const QModelIndex& index : ui->gridPerson->selectionModel()->selectedRows())
        rows << index.row();
    // Sorted so entries reach the form in grid order rather than selection order.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        return;
    const int added = addToBatch(rows);
    // Fewer added than requested means a pick failed midway; the warning gives the count that got
    // through.
    if (added < rows.size())
        warn(tr("添加出现异常中断,已经成功添加") + QString::number(added) + tr("个收件人！"), tr("提示"));
    else
        info(tr("添加成功,本次共添加") + QString::number(added) + tr("个收件人！"), tr("提示"));
}

void AddressBookWindow::addAllToBatch()
{
    if (m_rows.isEmpty()) {
        info(tr("没有记录可添加,请重新设定条件查询或增加收件人!"), tr("提示"));
        return;
    }
    // The selection only shows the user the range; the rows added are all indexes 0 to size-1 of
    // m_rows.
    ui->gridPerson->selectAll();
    QList<int> rows;
    for (int r = 0; r < m_rows.size(); ++r)
        rows << r;
    const int added = addToBatch(rows);
    if (added < rows.size())
        warn(tr("添加出现异常中断,已经成功添加") + QString::number(added) + tr("个收件人！"), tr("提示"));
    else
        info(tr("添加成功,本次共添加") + QString::number(added) + tr("个收件人！"), tr("提示"));
}

// ---------------------------------------------------------------- the grid

bool AddressBookWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the grid moves the current row.
    if (watched == ui->gridPerson->viewport() && event->type() == QEvent::Wheel && !m_rows.isEmpty()) {
        // Turning the wheel up moves one row up, down moves one row down.
        const int step = static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? -1 : 1;
        // Clamped to the list, e.g. wheel up on row 0 stays at 0; with no current row (-1), down
        // gives 0 and up gives -2, clamped to 0.
        const int row = qBound(0, ui->gridPerson->currentIndex().row() + step, int(m_rows.size()) - 1);
        ui->gridPerson->selectRow(row);
        // Consuming the event keeps the view from scrolling as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qsn
