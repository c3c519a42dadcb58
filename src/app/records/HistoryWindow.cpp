/*
 * Lists saved waybills from dataKDDTable in a grid, filtered by number, sender, receiver, a date
 * range and one keyword field. The user can reopen, annotate, set the delivery state of, export or
 * delete the listed waybills. The filter widgets feed currentFilter, and runQuery turns that
 * filter into rows through m_query, keeping both the statement text and the filter it listed.
 * showTotals then reads a summary for that listed filter to fill the status bar and enable the
 * commands. Every command that changes rows ends in refresh. Deleting the list and exporting it
 * use m_listedFilter, not whatever has been typed since.
 */
#include "app/records/HistoryWindow.h"

#include "core/address/RegionStore.h"
#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/common/ServiceSite.h"
#include "core/common/TextWidth.h"
#include "app/common/GridServices.h"
#include "app/records/RecordsCommands.h"
#include "core/records/Person.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"

#include "ui_HistoryWindow.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTimer>

#include <algorithm>

namespace qsn {

namespace {

const QString kIdColumn = QStringLiteral("流水号");
const QString kStateColumn = QStringLiteral("对方已签收");
const QStringList kStates = {QStringLiteral("已签收"), QStringLiteral("未签收"), QStringLiteral("问题件")};
const QStringList kPresets = {QStringLiteral("今天"),     QStringLiteral("最近三天"),   QStringLiteral("最近一周"),
                              QStringLiteral("最近一个月"), QStringLiteral("最近三个月"), QStringLiteral("最近一年"),
                              QStringLiteral("本月内"),   QStringLiteral("本年度内"),   QStringLiteral("其他日期")};

// The listed rows, coloured by their delivery state.
class HistoryModel final : public QSqlQueryModel
{
public:
    using QSqlQueryModel::QSqlQueryModel;
    // Only the two colour roles are changed, and the row's state column decides them. The column
    // is looked up by name on each call, since the listed columns follow the user's choice. 问题件
    // rows get a pink background and 未签收 rows a yellow one, both with black text. Any other state,
    // or no state column at all, leaves the view's default colours.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
            const int stateColumn = record().indexOf(kStateColumn);
            if (stateColumn < 0)
                return {};
            const QString state = QSqlQueryModel::data(this->index(index.row(), stateColumn)).toString().trimmed();
            if (role == Qt::ForegroundRole)
                return state == kStates.at(2) || state == kStates.at(1) ? QVariant(QColor(Qt::black)) : QVariant();
            if (state == kStates.at(2))
                return QColor(252, 198, 205);
            if (state == kStates.at(1))
                return QColor(251, 248, 174);
            return {};
        }
        return QSqlQueryModel::data(index, role);
    }
};

// Marks a filter widget that takes part in the query with a yellow background; an empty style
// sheet gives the widget back its default look.
void colour(QWidget* w, bool active)
{
    w->setStyleSheet(active ? QStringLiteral("background-color: #ffff80;") : QString());
}

} // namespace

HistoryWindow::HistoryWindow(MainWindow* mainWindow, QWidget* parent)
    : QDialog(parent), ui(new Ui::HistoryWindow), m_main(mainWindow)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("TfmSearch_KDD"));
    m_model = new HistoryModel(this);
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
    // Four status panels: setStatus uses 0 for the listed count, 1 for the total count, 2 (the
    // stretching one) for hints, and 3 for the last bulk edit.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(ui->StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        ui->StatusBar1->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    setStatus(2, tr("技巧: 1.右击列表修改单号、备注; 2.按住ctrl/shift可多选; 3.右击调整列宽、显隐数据列。"));
    buildPresetsAndLists();
    buildMenu();

    // 选: a contact picked from the address book becomes the filter.
    auto pick = [this](QLineEdit* filter, const QString& unitType, const QString& caption) {
        // Only the 联系人 value of the picked entry is routed, into the filter box given here, which
        // is named by its object name on this form.
        PersonPickTarget target;
        target.form = this;
        target.controls.insert(QStringLiteral("联系人"), filter->objectName());
        fetchOnePerson(m_main, unitType, caption, target);
    };
    connect(ui->Button2, &QPushButton::clicked, this,
            [this, pick] { pick(ui->filterSKR, Person::receiver, tr("选择收件人")); });
    connect(ui->Button3, &QPushButton::clicked, this,
            [this, pick] { pick(ui->filterOutComp, Person::sender, tr("选择发件人")); });
    connect(ui->btQur, &QPushButton::clicked, this, &HistoryWindow::btQurClick);
    connect(ui->btAll, &QPushButton::clicked, this, [this] { btAllClick(true); });
    connect(ui->btOpenView, &QPushButton::clicked, this, &HistoryWindow::openCurrent);
    connect(ui->btExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btExport, &QPushButton::clicked, this, &HistoryWindow::exportListed);
    connect(ui->btDel, &QPushButton::clicked, this, &HistoryWindow::deleteSelected);
    connect(ui->btDeleteList, &QPushButton::clicked, this, &HistoryWindow::deleteListed);
    connect(ui->btDelAll, &QPushButton::clicked, this, &HistoryWindow::deleteAll);
    connect(ui->btClearSKRen, &QPushButton::clicked, ui->filterSKR, &QLineEdit::clear);
    connect(ui->btClearOutComp, &QPushButton::clicked, ui->filterOutComp, &QLineEdit::clear);
    // Enter takes a shortcut code typed into a party filter for the full name it stands for, then queries.
    for (QLineEdit* filter : {ui->filterSKR, ui->filterOutComp}) {
        connect(filter, &QLineEdit::returnPressed, this, [this, filter] {
            const QString code = filter->text().trimmed();
            filter->setText(code);
            if (!code.isEmpty()) {
                // A code with no matching person stays as typed, so it is then searched as plain
                // text.
                if (const auto person = Person::findByMnemonic(code))
                    filter->setText(person->name());
            }
            btQurClick();
        });
    }
    // The list follows what is typed, once the typing pauses; Enter still queries at once.
    m_typingPause = new QTimer(this);
    m_typingPause->setObjectName(QStringLiteral("typingPause"));
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(400);
    connect(m_typingPause, &QTimer::timeout, this, &HistoryWindow::btQurClick);
    for (QLineEdit* filter : {ui->filterSKR, ui->filterOutComp})
        connect(filter, &QLineEdit::textEdited, m_typingPause, qOverload<>(&QTimer::start));
    for (QComboBox* box : {ui->keyEdit, ui->cb_PJBH}) {
        // editTextChanged also fires when code sets or clears the text, as btAllClick and
        // fieldChosen do; only changes made while the box has focus count as typing.
        connect(box, &QComboBox::editTextChanged, this, [this, box] {
            if (box->hasFocus())
                m_typingPause->start();
        });
    }
    connect(ui->keyEdit, &QComboBox::activated, this, &HistoryWindow::btQurClick);
    // Picking an end date by hand means the user wants a date range, so the "any date" box is
    // unticked.
    connect(ui->Date2, &QDateEdit::userDateChanged, this, [this] { ui->ckNomatterRQ->setChecked(false); });
    // Only the button that turns on reacts, so one switch between exact and fuzzy gives one query,
    // not two.
    connect(ui->rbExact, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            btQurClick();
    });
    connect(ui->rbFuzzy, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            btQurClick();
    });
    connect(ui->cbFilterFields, &QComboBox::currentIndexChanged, this, &HistoryWindow::fieldChosen);
    connect(ui->ATreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { applyDatePreset(item->text(0)); });
    // Sorts by the clicked column's field name. The list is read again either way: a changed
    // statement is queried, and an unchanged one goes through refresh.
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QString field = m_model->record().fieldName(section);
        if (field.isEmpty())
            return;
        m_sortColumn = field;
        runQuery(false);
    });
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, [this] {
        if (ui->ckDBLClick->isChecked())
            openCurrent();
    });
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->popup(ui->DBGrid1->viewport()->mapToGlobal(p)); });

    // An unset option counts as on, so double-click opens a waybill by default. Each toggle writes
    // the choice back as 1 or 0.
    const QString dbl = m_main ? m_main->services().getINIConfigByname(QStringLiteral("KDDView_DBLOPEN")).trimmed() : QString();
    ui->ckDBLClick->setChecked(dbl.isEmpty() || dbl == QLatin1String("1"));
    connect(ui->ckDBLClick, &QCheckBox::toggled, this, [this](bool on) {
        if (m_main)
            m_main->services().setINIConfigByname(QStringLiteral("KDDView_DBLOPEN"), on ? QStringLiteral("1") : QStringLiteral("0"));
    });


    // Both dates start at today but "any date" is ticked, so the first list is not limited by
    // date.
    const QDate today = Clock::instance().now().date();
    ui->Date1->setDate(today);
    ui->Date2->setDate(today);
    ui->ckNomatterRQ->setChecked(true);
    runQuery(true);
}

HistoryWindow::~HistoryWindow()
{
    delete ui;
}

// The keyword field starts with nothing chosen, so currentFilter sends no keyword until a field is
// picked.
void HistoryWindow::buildPresetsAndLists()
{
    for (const QString& p : kPresets)
        ui->ATreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList{p}));
    ui->cbFilterFields->addItems(HistoryQuery::keywordFields());
    ui->cbFilterFields->setCurrentIndex(-1);
    ui->cbEqualType->addItems({tr("包含"), tr("等于")});
}

void HistoryWindow::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->setToolTipsVisible(true);
    // Each action gets an object name because showTotals finds the row commands again by name to
    // enable or disable them.
    auto add = [this](const QString& name, const QString& caption, auto slot) {
        QAction* a = m_menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("N5"), tr("打开查看"), [this] { openCurrent(); });
    // Opens the service site's lookup page with the row's 票据标题 and 快递单号, percent-encoded, plus the
    // product info parameter. It does nothing without a current cell or main window.
    QAction* online = add(QStringLiteral("N1"), tr("网上查单"), [this] {
        const QModelIndex cur = ui->DBGrid1->currentIndex();
        if (!cur.isValid() || !m_main)
            return;
        m_main->services().openUrl(ServiceSite::page(QStringLiteral("/help/kddsearch.asp")).toString(),
                          QStringLiteral("typekey=") + QString::fromUtf8(QUrl::toPercentEncoding(valueOfRow(cur.row(), QStringLiteral("票据标题")))) +
                              QStringLiteral("&kddno=") + QString::fromUtf8(QUrl::toPercentEncoding(valueOfRow(cur.row(), QStringLiteral("快递单号")))) +
                              QLatin1Char('&') + m_main->services().productInfoUrlParam());
    });
    // Without a configured service site the action stays visible but disabled, and its tooltip
    // gives the reason.
    if (!ServiceSite::isConfigured()) {
        online->setEnabled(false);
        online->setToolTip(tr("没有设置服务网站"));
    }
    m_menu->addSeparator();
    add(QStringLiteral("nInputDH"), tr("补录入单号"), [this] { inputNumbers(); });
    add(QStringLiteral("nInputRemark"), tr("补录备注"), [this] { inputColumn(QStringLiteral("备注")); });
    add(QStringLiteral("nWriteFeeSum"), tr("补录总费用"), [this] { inputColumn(QStringLiteral("总费用")); });
    // One action per delivery state, named in the same order as kStates; each one sets the
    // selected rows to that state.
    QMenu* states = m_menu->addMenu(tr("设置状态"));
    states->setObjectName(QStringLiteral("N9"));
    const QStringList names = {QStringLiteral("nStateSigned"), QStringLiteral("nStateNoSign"), QStringLiteral("nStateProblem")};
    for (int i = 0; i < kStates.size(); ++i) {
        QAction* a = states->addAction(kStates.at(i));
        a->setObjectName(names.at(i));
        const QString state = kStates.at(i);
        connect(a, &QAction::triggered, this, [this, state] { setState(state); });
    }
    m_menu->addSeparator();
    add(QStringLiteral("nRefresh"), tr("刷新"), [this] { refresh(); });
    add(QStringLiteral("nRemeberWidth"), tr("【记住表格列宽】"), [this] {
        if (m_main)
            saveGridColumns(m_main->services(), ui->DBGrid1, objectName());
    });
    add(QStringLiteral("nHideShowColumn"), tr("【显示/隐藏数据列】"), [this] {
        if (m_main && configureGridColumns(m_main->services(), ui->DBGrid1, objectName(), HistoryQuery::columnNames()))
            refresh();
    });
}

void HistoryWindow::setStatus(int panel, const QString& text)
{
    m_panels[panel]->setText(text);
}

// The dates stay unset while "any date" is ticked. The keyword counts only when a field is chosen.
// cbEqualType index 1 is 等于 (equal) and index 0 is 包含 (contains).
HistoryFilter HistoryWindow::currentFilter() const
{
    HistoryFilter f;
    f.number = ui->cb_PJBH->currentText().trimmed();
    f.sender = ui->filterOutComp->text().trimmed();
    f.receiver = ui->filterSKR->text().trimmed();
    f.exact = ui->rbExact->isChecked();
    if (!ui->ckNomatterRQ->isChecked()) {
        f.from = ui->Date1->date();
        f.to = ui->Date2->date();
    }
    f.field = ui->cbFilterFields->currentText();
    f.keyword = ui->cbFilterFields->currentIndex() >= 0 ? ui->keyEdit->currentText().trimmed() : QString();
    f.keywordEqual = ui->cbEqualType->currentIndex() == 1;
    f.sortColumn = m_sortColumn;
    return f;
}

// The keyword, its match type and its field are lit together because the keyword only applies
// through the other two. Each date box is lit on its own.
void HistoryWindow::colourFilters(const HistoryFilter& f)
{
    colour(ui->cb_PJBH, !f.number.isEmpty());
    colour(ui->filterOutComp, !f.sender.isEmpty());
    colour(ui->filterSKR, !f.receiver.isEmpty());
    colour(ui->Date1, f.from.has_value());
    colour(ui->Date2, f.to.has_value());
    for (QWidget* w : {static_cast<QWidget*>(ui->keyEdit), static_cast<QWidget*>(ui->cbEqualType),
                       static_cast<QWidget*>(ui->cbFilterFields)})
        colour(w, !f.keyword.isEmpty());
}

void HistoryWindow::btQurClick()
{
    runQuery(false);
}

// force reads again even when the statement equals the last one listed; without force, an
// unchanged statement goes through refresh instead. On any failure the grid, m_lastStatement and
// m_listedFilter stay as they were.
void HistoryWindow::runQuery(bool force)
{
    HistoryFilter f = currentFilter();
    if (f.from && f.to && *f.to < *f.from) {
        // A reversed range is a typing slip: say so and list nothing new until it is put right.
        Prompter::instance().message(HistoryQuery::check(f), tr("日期输入"));
        return;
    }
    colourFilters(f);
    const QString statement = m_query.statementText(f);
    // For example, pressing 查询 twice with the same filters builds the same statement, so the
    // second press becomes refresh and reads the rows anew.
    if (!force && statement == m_lastStatement && !statement.isEmpty()) {
        refresh();
        return;
    }
    auto rows = m_query.rows(f, listColumns());
    if (!rows) {
        // The grid keeps what it listed.
        Prompter::instance().message(tr("数据库操作错误！") + QLatin1Char('\n') + rows.error(), tr("查询"),
                                     Prompter::Icon::Error);
        return;
    }
    // The statement, the listed filter and the model change together, and only after the rows were
    // read, so m_listedFilter describes exactly what the grid shows.
    m_lastStatement = statement;
    m_listedFilter = f;
    ui->edtSQLQur->setText(statement);
    m_model->setQuery(std::move(rows.value()));
    if (m_main)
        loadGridColumns(m_main->services(), ui->DBGrid1, objectName(), true);
    showTotals();
}

// Totals come from a separate summary query over m_listedFilter. Once everything was cleared in
// this window, 清空 stays disabled for the window's life, even if rows appear again.
void HistoryWindow::showTotals()
{
    auto s = m_query.summary(m_listedFilter);
    if (!s) {
        Prompter::instance().message(tr("数据库操作错误！"), tr("查询"), Prompter::Icon::Error);
        Prompter::instance().message(m_lastStatement, tr("错误"), Prompter::Icon::Error);
        return;
    }
    m_summary = s.value();
    ui->lbSumMoney->setText(tr("列出费用汇总:￥") + m_summary.sumText());
    ui->lbSumMoney->show();
    setStatus(0, tr("当前列出[%1]条").arg(m_summary.listed));
    setStatus(1, tr("系统共有[%1]条").arg(m_summary.total));
    const bool any = m_summary.listed > 0;
    ui->btDel->setEnabled(any);
    ui->btExport->setEnabled(any);
    ui->btDeleteList->setEnabled(any);
    ui->btDelAll->setEnabled(!m_deletedAll && m_summary.total > 0);
    // These names are the ones given in buildMenu; the row commands need at least one listed row.
    for (const char* name : {"nInputDH", "nInputRemark", "nWriteFeeSum", "N5"})
        m_menu->findChild<QAction*>(QLatin1String(name))->setEnabled(any);
}

// Reads the current filter again even if it is unchanged. Every edit or delete ends here so that
// the grid and the totals match the database.
void HistoryWindow::refresh()
{
    m_lastStatement.clear();
    runQuery(true);
}

// Clears every filter. With query false, a caller such as applyDatePreset can set dates first, so
// only one query runs.
void HistoryWindow::btAllClick(bool query)
{
    ui->cb_PJBH->setCurrentText(QString());
    ui->ckNomatterRQ->setChecked(true);
    ui->filterOutComp->clear();
    ui->filterSKR->clear();
    ui->keyEdit->setCurrentText(QString());
    ui->cbFilterFields->setCurrentIndex(-1);
    if (query)
        runQuery(false);
}

// The presets count today in. For example, 最近三天 starts two days back, so on the 10th it lists from
// the 8th. 本月内 starts on the 1st of this month. Any other text, including 其他日期, leaves from
// invalid: the range is then prefilled from 548 days back to today and nothing is queried.
void HistoryWindow::applyDatePreset(const QString& preset)
{
    btAllClick(false);
    const QDate today = Clock::instance().now().date();
    QDate from;
    if (preset == kPresets.at(0))
        from = today;
    else if (preset == kPresets.at(1))
        from = today.addDays(-2);
    else if (preset == kPresets.at(2))
        from = today.addDays(-6);
    else if (preset == kPresets.at(3))
        from = today.addDays(-30);
    else if (preset == kPresets.at(4))
        from = today.addDays(-90);
    else if (preset == kPresets.at(5))
        from = today.addDays(-365);
    else if (preset == kPresets.at(6))
        from = QDate(today.year(), today.month(), 1);
    else if (preset == kPresets.at(7))
        from = QDate(today.year(), 1, 1);
    if (!from.isValid()) {
        Prompter::instance().message(tr("请选择右侧限定的起始年月日~再点击【查询】按钮"), tr("提示"));
        ui->Date2->setDate(today);
        ui->Date1->setDate(today.addDays(-548));
        ui->ckNomatterRQ->setChecked(false);
        ui->Date1->setFocus();
        return;
    }
    ui->Date1->setDate(from);
    ui->Date2->setDate(today);
    ui->ckNomatterRQ->setChecked(false);
    runQuery(false);
}

// Rebuilds the keyword box for the chosen field. 票据标题 offers only titles already saved and cannot
// be typed into. The state column offers the three states, and 收件省 offers provinces. Any other
// field is free text. A failed title query leaves the list empty.
void HistoryWindow::fieldChosen()
{
    const QString field = ui->cbFilterFields->currentText();
    ui->keyEdit->clear();
    ui->keyEdit->setEditable(true);
    if (field == QStringLiteral("票据标题")) {
        auto titles = textColumn(Database::connection(),
                                 QStringLiteral("SELECT DISTINCT 票据标题 FROM dataKDDTable WHERE 票据标题 <> '' ORDER BY 票据标题"));
        ui->keyEdit->setEditable(false);
        ui->keyEdit->addItems(titles.valueOr({}));
        ui->keyEdit->setMaxVisibleItems(25);
    } else if (field == kStateColumn) {
        ui->keyEdit->addItems(kStates);
    } else if (field == QStringLiteral("收件省")) {
        // Every province, a long name without its first 省 and then its first 市 (黑龙江省 → 黑龙江).
        for (QString p : RegionStore().loadProvinces()) {
            // Only names wider than 4 by textWidth are shortened, and at most one 省 and one 市 are
            // removed from each.
            if (textWidth(p) > 4) {
                if (const qsizetype at = p.indexOf(QChar(u'省')); at >= 0)
                    p.remove(at, 1);
                if (const qsizetype at = p.indexOf(QChar(u'市')); at >= 0)
                    p.remove(at, 1);
            }
            ui->keyEdit->addItem(p);
        }
        ui->keyEdit->setMaxVisibleItems(33);
    }
    ui->keyEdit->setCurrentText(QString());
}

QStringList HistoryWindow::listColumns() const
{
    const QString order = m_main ? loadGridColumns(m_main->services(), ui->DBGrid1, objectName(), false) : QStringLiteral("*");
    // A saved order of "*", which is also what a window without a main window gets, is treated as
    // no saved order.
    if (order == QLatin1String("*")) {
        // Until the user orders the columns: who the parcel went to first, then the waybill, then the rest.
        static const QStringList first = {
            QStringLiteral("流水号"),   QStringLiteral("收件联系人"), QStringLiteral("收件单位"), QStringLiteral("收件电话"),
            QStringLiteral("收方手机"), QStringLiteral("收件省"),     QStringLiteral("收件市县"), QStringLiteral("收件地址"),
            QStringLiteral("快递单号"), QStringLiteral("票据标题"),   QStringLiteral("寄件日期"), QStringLiteral("物品内容"),
            QStringLiteral("总费用"),   QStringLiteral("对方已签收"), QStringLiteral("备注")};
        QStringList columns = first;
        for (const QString& c : HistoryQuery::columnNames()) {
            if (!columns.contains(c))
                columns << c;
        }
        return columns;
    }
    QStringList columns;
    // A saved order keeps only known column names, trimmed and without duplicates. For example, "
    // 备注,快递单号,备注" gives 备注 and 快递单号, and then 流水号 is put in front.
    for (const QString& c : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (HistoryQuery::columnNames().contains(c.trimmed()) && !columns.contains(c.trimmed()))
            columns << c.trimmed();
    }
    // Rows are found by their record id, whatever the user chose to show.
    if (!columns.contains(kIdColumn))
        columns.prepend(kIdColumn);
    return columns;
}

// Returns 0 when the id column is not listed or the cell is not an integer; callers treat 0 as no
// row.
int HistoryWindow::idOfRow(int row) const
{
    const int c = m_model->record().indexOf(kIdColumn);
    if (c < 0)
        return 0;
    bool ok = false;
    const int id = m_model->data(m_model->index(row, c)).toInt(&ok);
    return ok ? id : 0;
}

QString HistoryWindow::valueOfRow(int row, const QString& column) const
{
    const int c = m_model->record().indexOf(column);
    return c < 0 ? QString() : m_model->data(m_model->index(row, c)).toString();
}

// With currentWhenNone, the current row stands in when no whole row is selected. Rows whose id
// reads as 0 are dropped, so the result may be shorter than the selection.
QList<int> HistoryWindow::selectedIds(bool currentWhenNone) const
{
    QList<int> rows;
    for (const QModelIndex& i : ui->DBGrid1->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty() && currentWhenNone && ui->DBGrid1->currentIndex().isValid())
        rows << ui->DBGrid1->currentIndex().row();
    std::sort(rows.begin(), rows.end()); // in the order of the list, whatever order they were clicked in
    QList<int> ids;
    for (int r : rows) {
        if (const int id = idOfRow(r); id > 0)
            ids << id;
    }
    return ids;
}

// With no current cell it opens the first row. The dialog closes only when the opener reports that
// the waybill was shown.
void HistoryWindow::openCurrent()
{
    if (m_summary.listed <= 0 || !m_openWaybill)
        return;
    const QModelIndex cur = ui->DBGrid1->currentIndex();
    const int row = cur.isValid() ? cur.row() : 0;
    const int id = idOfRow(row);
    if (id <= 0)
        return;
    if (m_openWaybill(valueOfRow(row, QStringLiteral("票据标题")), id))
        accept();
}

// Works on the selection, or else the current row. The current row's number is offered as the
// suggestion, and the grid reloads only when at least one number was assigned.
void HistoryWindow::inputNumbers()
{
    const QList<int> ids = selectedIds(true);
    if (ids.isEmpty() || !m_main)
        return;
    const QModelIndex cur = ui->DBGrid1->currentIndex();
    const QString suggested = cur.isValid() ? valueOfRow(cur.row(), QStringLiteral("快递单号")) : QString();
    if (m_main->services().assignWaybillNumbers(ids, suggested, QStringLiteral("dataKDDTable")) > 0)
        refresh();
}

// Needs whole rows selected; the current row alone is not enough. A cancelled or blank entry
// changes nothing. For the fee, FLOAT is passed as the kind of input.
void HistoryWindow::inputColumn(const QString& column)
{
    const bool fee = column == QStringLiteral("总费用");
    const QList<int> ids = selectedIds(false);
    if (ids.isEmpty()) {
        Prompter::instance().message(fee ? tr("没有选中设置总费用的条目！") : tr("没有选中设置备注的条目！"), tr("提示"));
        return;
    }
    const QString value = Prompter::instance()
                              .input(tr("补录"), fee ? tr("请输入总费用（数字）:") : tr("请输入备注:"),
                                     fee ? QStringLiteral("FLOAT") : QString(), QString())
                              .value_or(QString())
                              .trimmed();
    if (value.isEmpty())
        return;
    auto changed = m_query.setColumn(ids, column, value);
    if (!changed) {
        Prompter::instance().message((fee ? tr("设置总费用出现异常~中止！") : tr("设置备注出现异常~中止！")) +
                                         QLatin1Char('\n') + changed.error(),
                                     tr("错误"), Prompter::Icon::Error);
        return;
    }
    QStringList idTexts;
    for (int id : ids)
        idTexts << QString::number(id);
    setStatus(3, tr("设置%1,ID=%2").arg(column, idTexts.join(QLatin1Char(','))));
    // Zero changed rows is not an error: the ids may have been deleted since they were listed.
    if (changed.value() == 0)
        Prompter::instance().message(tr("没有修改任何条目，可能已被删除。"), tr("提示"));
    refresh();
}

// Reloads even when the update fails, so the grid shows the states as stored.
void HistoryWindow::setState(const QString& state)
{
    const QList<int> ids = selectedIds(false);
    if (ids.isEmpty()) {
        Prompter::instance().message(tr("未选中任何设置条目！"), tr("提示"));
        return;
    }
    auto changed = m_query.setColumn(ids, kStateColumn, state);
    if (!changed)
        Prompter::instance().message(tr("设置状态失败！") + QLatin1Char('\n') + changed.error(), tr("错误"),
                                     Prompter::Icon::Error);
    refresh();
}

// Deletes only selected rows, after the user confirms the count; the result is reported and the
// list is read again.
void HistoryWindow::deleteSelected()
{
    const QList<int> ids = selectedIds(false);
    if (ids.isEmpty()) {
        Prompter::instance().message(tr("请先选中要删除的条目！"), tr("提示"));
        return;
    }
    if (!Prompter::instance().ask(tr("确定要删除选中的 %1 条记录吗？").arg(ids.size()), tr("删除确认")))
        return;
    auto deleted = m_query.deleteRows(ids);
    if (!deleted)
        Prompter::instance().message(tr("删除失败！") + QLatin1Char('\n') + deleted.error(), tr("错误"), Prompter::Icon::Error);
    else
        Prompter::instance().message(tr("共删除%1条记录").arg(deleted.value()), tr("提示"));
    refresh();
}

// The user must type the confirmation word shown in the prompt; anything else, including
// cancelling, aborts before anything is deleted.
void HistoryWindow::deleteListed()
{
    Prompter& p = Prompter::instance();
    p.message(tr("删除列出需谨慎，请确认是否要继续删除？如果继续，请输入该口令：nxmv"), tr("提示"));
    const QString word = p.input(tr("删除列出确认"), tr("为防止误操作，请输入口令确认，口令为：") + QStringLiteral("nxmv"),
                                 QString(), QString())
                             .value_or(QString());
    if (word != QLatin1String("nxmv")) {
        p.message(tr("删除列出操作取消，口令不正确！"), tr("提示"));
        return;
    }
    // Exactly the rows on the list, whatever was typed into the filters since.
    auto deleted = m_query.deleteListed(m_listedFilter);
    if (!deleted)
        p.message(tr("删除失败！") + QLatin1Char('\n') + deleted.error(), tr("错误"), Prompter::Icon::Error);
    else
        p.message(tr("共删除%1条记录").arg(deleted.value()), tr("提示"));
    refresh();
}

// Asks first and then needs the confirmation word. After a success, m_deletedAll keeps 清空 disabled
// through later refreshes.
void HistoryWindow::deleteAll()
{
    Prompter& p = Prompter::instance();
    if (!p.ask(tr("清空操作将删除所有保存的历史开票数据，确定要清空吗？"), tr("确认")))
        return;
    p.message(tr("清空需谨慎，请确认是否要继续清空？如果继续，请输入该口令：ipvm"), tr("提示"));
    const QString word =
        p.input(tr("清空确认"), tr("为防止误操作，请输入口令确认，口令为：") + QStringLiteral("ipvm"), QString(), QString())
            .value_or(QString());
    if (word != QLatin1String("ipvm")) {
        p.message(tr("清空操作取消，口令不正确！"), tr("提示"));
        return;
    }
    auto deleted = m_query.deleteAll();
    if (!deleted) {
        p.message(tr("清空失败！"), tr("确认"), Prompter::Icon::Error);
    } else {
        p.message(tr("清空成功！共删除") + QString::number(deleted.value()) + tr("条记录"), tr("提示"));
        m_deletedAll = true;
        ui->btDelAll->setEnabled(false);
    }
    refresh();
}

bool HistoryWindow::exportListed()
{
    if (!m_main)
        return false;
    // The listed rows are read again as a stream: the grid holds only what has been scrolled to, and the whole
    // list would take the memory of every row.
    ExportRows rows;
    // Only visible columns are exported, in model order and by field name; the same names choose
    // the columns the walk reads.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!ui->DBGrid1->isColumnHidden(c))
            rows.titles << m_model->record().fieldName(c);
    }
    // The filter is copied into the walker, so the export reads the rows of the list that was
    // shown when export began.
    const HistoryFilter filter = m_listedFilter;
    rows.count = m_query.summary(filter).valueOr({}).listed;
    rows.walk = [this, filter, columns = rows.titles](const std::function<bool(const QStringList&)>& row) {
        return m_query.walk(filter, columns, row);
    };
    ExportDialog dlg(m_main ? &m_main->services() : nullptr, ui->DBGrid1,
                        tr("快递单历史开票") + Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd")), this,
                        std::move(rows));
    dlg.setObjectName(QStringLiteral("TfrmExportExcel"));
    // When a file chooser is set, it replaces the dialog's own; it gets the suggested name and
    // ignores the second argument.
    if (m_chooseExportFile)
        dlg.setFileChooser([this](const QString& suggested, bool) { return m_chooseExportFile(suggested); });
    return dlg.exec() == QDialog::Accepted;
}

} // namespace qsn
