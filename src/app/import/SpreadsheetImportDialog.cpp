/*
 * A modal import dialog that reads one sheet of a spreadsheet file into a preview, binds its
 * columns to import fields and runs SheetImport for the receiver list or the address book.
 * openFile lists the sheets, and chooseSheet reads one, fills m_columns and runs the automatic
 * match into m_auto. fillColumnCombos offers those columns in every field combo. btStartClick
 * combines m_auto with the user's combo choices through btReadyMatchClick and the check boxes
 * through currentOptions, then runs the import synchronously while a progress handler repaints and
 * reports stop requests. m_running makes Start and reject behave differently during a run.
 */
#include "app/import/SpreadsheetImportDialog.h"

#include "ui_SpreadsheetImportDialog.h"

#include "app/address/MatchResultDialog.h"
#include "app/import/ImportRulesDialog.h"
#include "core/common/Prompter.h"
#include "core/common/UrlOpener.h"
#include "app/dict/Commands.h"
#include "core/storage/ConfigStore.h"
#include "core/storage/DictionaryStore.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QUrl>

namespace qsn {

namespace {

// The last entry of cbHead; choosing it opens the dictionary manager on kHeadDict instead of
// setting a prefix.
const QString kEditHead = QStringLiteral("修改-[物品前缀]");
const QString kHeadDict = QStringLiteral("物品前缀");

// The fields whose combo lists the columns the same way (the group and unit-type combos have more to them).
bool plainColumnCombo(ImportField f)
{
    // Group and AccType have combos but are filled by fillGroupCombo and typeToggled, so they
    // return false here; a field with an empty comboName has no combo at all.
    return !importFieldInfo(f).comboName.isEmpty() && f != ImportField::Group && f != ImportField::AccType;
}

} // namespace

SpreadsheetImportDialog::SpreadsheetImportDialog(ImportTarget target, QWidget* parent, QString connectionName)
    : QDialog(parent), ui(std::make_unique<Ui::SpreadsheetImportDialog>()), m_target(target), m_connection(std::move(connectionName))
{
    ui->setupUi(this);
    const bool receivers = target == ImportTarget::Receivers;
    // Receiver imports show the batch-print group and hide the address-book group; other targets
    // do the reverse.
    ui->grpMutiPrint->setVisible(receivers);
    ui->grpAddr->setVisible(!receivers);
    m_preview = new QStandardItemModel(this);
    ui->DBGridExcel->setModel(m_preview);

    const QSqlDatabase db = Database::connection(m_connection);
    if (Status s = MatchRules::ensureRules(db); !s)
        Prompter::instance().message(s.error(), tr("提示"), Prompter::Icon::Warning);

    // The open mode no longer applies (files are read directly); the stored choice is still shown.
    ConfigStore config(m_connection, m_connection);
    // The stored value picks one of three radio buttons; any value other than the two tested
    // checks cfgMSExcel.
    const QString mode = config.getConfigByname(QStringLiteral("MS EXCEL FIRST"));
    (mode == QLatin1String("GRAY") ? ui->cfgQuikQSN
     : mode == QLatin1String("NO") ? ui->cfgWPSFirst
                                   : ui->cfgMSExcel)
        ->setChecked(true);

    const ImportOptions defaults = ImportOptions::defaults(target, config);
    ui->ckJudgeRepeated->setChecked(defaults.judgeRepeated);
    ui->ckName->setChecked(defaults.byName);
    ui->ckContactor->setChecked(defaults.byContactor);
    ui->ckPhone->setChecked(defaults.byPhone);
    ui->ckAlert->setChecked(defaults.askPerDuplicate);
    ui->ckOrderIDOn->setChecked(defaults.orderIdOn);
    ui->ckMemeberIDOn->setChecked(defaults.memberIdOn);
    (defaults.bigAreaMode == BigAreaMode::Merge    ? ui->cfgMergeSSQ
     : defaults.bigAreaMode == BigAreaMode::Import ? ui->cfgImportOnly
                                                   : ui->cfgMatchFromAddr)
        ->setChecked(true);
    // Run once by hand because the radio buttons were set before their toggled signals are
    // connected below.
    def3Changed();
    fillHeadCombo();
    ui->cbHead->setEditText(defaults.goodsPrefix);
    fillGroupCombo();
    ui->cbGroup->setEditText(QString());
    // m_columns is still empty here, so the column combos hold only the blank entry until a sheet
    // is read.
    fillColumnCombos();

    connect(ui->btBrowse, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, tr("选择表格文件"), QFileInfo(ui->ed_file->text()).absolutePath(),
                                         tr("表格文件 (*.xlsx *.xls *.csv *.txt *.ods *.et);;所有文件 (*)"));
        if (!path.isEmpty())
            openFile(path);
    });
    connect(ui->cboWorkSheets, &QComboBox::activated, this, &SpreadsheetImportDialog::chooseSheet);
    connect(ui->btAutoMarch, &QPushButton::clicked, this, &SpreadsheetImportDialog::btAutoMatchClick);
    connect(ui->btReadyMatch, &QPushButton::clicked, this, [this] { (void)btReadyMatchClick(); });
    connect(ui->btStart, &QPushButton::clicked, this, &SpreadsheetImportDialog::btStartClick);
    // The flag is read and cleared by the progress handler during a run.
    connect(ui->btStopIt, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
    connect(ui->btHidden, &QPushButton::clicked, this, &SpreadsheetImportDialog::reject);
    connect(ui->btLog, &QPushButton::clicked, this, &SpreadsheetImportDialog::openLog);
    connect(ui->btShowOrHide, &QPushButton::clicked, this, &SpreadsheetImportDialog::showOrHidePanel);
    connect(ui->btMatchConfig, &QPushButton::clicked, this, &SpreadsheetImportDialog::openRuleEditor);
    connect(ui->btSaveRule, &QPushButton::clicked, this, &SpreadsheetImportDialog::saveRule);
    connect(ui->ckJudgeRepeated, &QCheckBox::clicked, this, &SpreadsheetImportDialog::judgeRepeatedClicked);
    for (QCheckBox* c : {ui->ckName, ui->ckContactor, ui->ckPhone})
        connect(c, &QCheckBox::clicked, this, &SpreadsheetImportDialog::criterionClicked);
    connect(ui->ckType, &QCheckBox::toggled, this, &SpreadsheetImportDialog::typeToggled);
    for (QRadioButton* r : {ui->cfgMatchFromAddr, ui->cfgMergeSSQ, ui->cfgImportOnly})
        connect(r, &QRadioButton::toggled, this, &SpreadsheetImportDialog::def3Changed);
    connect(ui->cbHead, &QComboBox::activated, this, &SpreadsheetImportDialog::headChosen);
    // The two ID switches are stored as "1" or "0" as soon as they are clicked, not only when an
    // import starts.
    const auto storeSwitch = [this](const QString& key, bool on) {
        ConfigStore(m_connection, m_connection).setConfigByname(key, on ? QStringLiteral("1") : QStringLiteral("0"));
    };
    connect(ui->ckOrderIDOn, &QCheckBox::clicked, this,
            [storeSwitch](bool on) { storeSwitch(QStringLiteral("ckOrderIDOn"), on); });
    connect(ui->ckMemeberIDOn, &QCheckBox::clicked, this,
            [storeSwitch](bool on) { storeSwitch(QStringLiteral("ckMemeberIDOn"), on); });
}

SpreadsheetImportDialog::~SpreadsheetImportDialog() = default;

void SpreadsheetImportDialog::setPresetGroup(const QString& group)
{
    ui->cbGroup->setEditText(group);
}

void SpreadsheetImportDialog::setJudgeRepeated(bool on)
{
    ui->ckJudgeRepeated->setChecked(on);
    judgeRepeatedClicked(on);
}

QComboBox* SpreadsheetImportDialog::comboOf(ImportField field) const
{
    const QString name = importFieldInfo(field).comboName;
    // Combos are found by object name among the dialog's children; an empty comboName gives null.
    return name.isEmpty() ? nullptr : findChild<QComboBox*>(name);
}

void SpreadsheetImportDialog::clearSheet()
{
    ui->cboWorkSheets->clear();
    // Everything tied to the previous sheet is reset and Start is disabled, so a failed read
    // cannot import stale data.
    m_sheet = Sheet();
    m_columns.clear();
    m_auto = ColumnBinding();
    m_preview->clear();
    fillColumnCombos();
    ui->btStart->setEnabled(false);
}

bool SpreadsheetImportDialog::openFile(const QString& path)
{
    ui->ed_file->setText(path);
    auto names = SheetReader::sheetNames(path);
    if (!names) {
        clearSheet();
        Prompter::instance().message(tr("EXCEL导入错误,") + names.error(), tr("提示"), Prompter::Icon::Error);
        return false;
    }
    ui->cboWorkSheets->clear();
    ui->cboWorkSheets->addItems(names.value());
    ui->panelColumns->setVisible(true);
    chooseSheet(0);
    // True only when the first sheet yielded recognisable columns.
    return !m_columns.isEmpty();
}

void SpreadsheetImportDialog::chooseSheet(int index)
{
    // Sheets are read by position in the file, in the same order as the names added to
    // cboWorkSheets.
    auto sheet = SheetReader::read(ui->ed_file->text(), index);
    if (!sheet) {
        clearSheet();
        Prompter::instance().message(tr("EXCEL导入错误,") + sheet.error(), tr("提示"), Prompter::Icon::Error);
        return;
    }
    m_sheet = std::move(sheet).value();
    ui->cboWorkSheets->setCurrentIndex(index);
    m_preview->clear();
    m_preview->setHorizontalHeaderLabels(m_sheet.titles);
    for (const QStringList& row : std::as_const(m_sheet.rows)) {
        QList<QStandardItem*> items;
        for (const QString& cell : row)
            items << new QStandardItem(cell);
        m_preview->appendRow(items);
    }
    // Columns come only from the title row; a sheet with no usable titles gives no columns, and
    // Start stays disabled.
    m_columns = MatchRules::listColumns(m_sheet.titles);
    m_auto = ColumnBinding();
    fillColumnCombos();
    if (m_columns.isEmpty()) {
        ui->btStart->setEnabled(false);
        Prompter::instance().message(tr("Excel的[") + m_sheet.name +
                                         tr("]没有可识别的列(表格第一行必须为非空的列标题，比如：联系人,电话..)!"),
                                     tr("提示"), Prompter::Icon::Warning);
        return;
    }
    // A usable sheet is matched at once, so the combos show a binding without pressing the match
    // button.
    btAutoMatchClick();
    ui->btStart->setEnabled(true);
}

void SpreadsheetImportDialog::fillColumnCombos()
{
    // The blank first item stands for no column, and item i+1 is m_columns[i]; btAutoMatchClick's
    // itemIndex relies on this layout.
    QStringList items{QStringLiteral(" ")};
    for (const SheetColumn& c : std::as_const(m_columns))
        items << c.itemText();
    for (int i = 0; i < ImportFieldCount; ++i) {
        const auto f = ImportField(i);
        if (!plainColumnCombo(f))
            continue;
        if (QComboBox* box = comboOf(f)) {
            box->clear();
            box->addItems(items);
        }
    }
    fillGroupCombo();
    // typeToggled refills cbACCType from the new columns when the unit type is not fixed.
    typeToggled(ui->ckType->isChecked());
}

void SpreadsheetImportDialog::fillGroupCombo()
{
    // The typed or chosen text survives the refill, even when the new list does not contain it.
    const QString text = ui->cbGroup->currentText();
    ui->cbGroup->clear();
    // Group names from the database come first, then the sheet's columns, so the group can be a
    // fixed name or a column.
    ui->cbGroup->addItems(SheetImport::groupNames(Database::connection(m_connection), m_target));
    for (const SheetColumn& c : std::as_const(m_columns))
        ui->cbGroup->addItem(c.itemText());
    ui->cbGroup->setEditText(text);
}

void SpreadsheetImportDialog::fillHeadCombo()
{
    const QString text = ui->cbHead->currentText();
    ui->cbHead->clear();
    ui->cbHead->addItems(DictionaryStore(m_connection).loadDMListByName(kHeadDict, QStringLiteral("0")));
    ui->cbHead->addItem(QStringLiteral(" "));
    ui->cbHead->addItem(kEditHead);
    ui->cbHead->setEditText(text);
}

void SpreadsheetImportDialog::headChosen(int index)
{
    if (ui->cbHead->itemText(index) != kEditHead)
        return;
    // The manager runs modally; afterwards the edit entry's text is cleared from the field and the
    // list is refilled with the edited prefixes.
    gotoDictManage(this, QStringLiteral("all"), kHeadDict);
    ui->cbHead->setEditText(QString());
    fillHeadCombo();
}

void SpreadsheetImportDialog::btAutoMatchClick()
{
    const QStringList accepted = MatchRules::LoadAllConstColumnPair(Database::connection(m_connection));
    m_auto = MatchRules::autoNewMatchProperty(m_columns, accepted, m_target,
                                              ui->cbGroup->currentText().contains(QLatin1Char(':')));
    // Converts a sheet column index to a combo position: its place in m_columns plus 1, or 0 (the
    // blank item) when no column has that index. Example: if m_columns holds columns 2, 5 and 7,
    // column 5 gives 2 and column 3 gives 0.
    const auto itemIndex = [this](int column) {
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].index == column)
                return i + 1;
        }
        return 0;
    };
    for (int i = 0; i < ImportFieldCount; ++i) {
        const auto f = ImportField(i);
        if (plainColumnCombo(f))
            comboOf(f)->setCurrentIndex(itemIndex(m_auto[f]));
    }
    // The group column is written as its item text, because cbGroup is editable and its text can
    // also be a fixed group name.
    if (m_auto[ImportField::Group] > 0)
        ui->cbGroup->setEditText(m_columns.value(itemIndex(m_auto[ImportField::Group]) - 1).itemText());
    // With a fixed unit type cbACCType lists the fixed choices instead of columns, so it is left
    // alone.
    if (!ui->ckType->isChecked())
        ui->cbACCType->setCurrentIndex(itemIndex(m_auto[ImportField::AccType]));
}

ColumnBinding SpreadsheetImportDialog::btReadyMatchClick() const
{
    ColumnBinding b = m_auto; // the order number, member id and waybill number keep their automatic columns
    for (int i = 0; i < ImportFieldCount; ++i) {
        const auto f = ImportField(i);
        if (plainColumnCombo(f))
            b[f] = MatchRules::columnOfItem(comboOf(f)->currentText());
    }
    b[ImportField::Group] = MatchRules::groupColumn(ui->cbGroup->currentText(), m_columns);
    // -1 marks the unit type as taken from the fixed choice rather than from a column.
    b[ImportField::AccType] = ui->ckType->isChecked() ? -1 : MatchRules::columnOfItem(ui->cbACCType->currentText());
    if (m_target != ImportTarget::Receivers) {
        // Address-book imports never read the order number, member id or waybill number.
        for (ImportField f : {ImportField::OrderId, ImportField::MemberId, ImportField::WaybillNo})
            b[f] = -1;
    }
    return b;
}

ImportOptions SpreadsheetImportDialog::currentOptions() const
{
    ImportOptions o;
    o.target = m_target;
    o.group = ui->cbGroup->currentText();
    o.judgeRepeated = ui->ckJudgeRepeated->isChecked();
    o.byName = ui->ckName->isChecked();
    o.byContactor = ui->ckContactor->isChecked();
    o.byPhone = ui->ckPhone->isChecked();
    o.askPerDuplicate = ui->ckAlert->isChecked();
    // The edit entry never becomes the goods prefix.
    o.goodsPrefix = ui->cbHead->currentText() == kEditHead ? QString() : ui->cbHead->currentText();
    o.orderIdOn = ui->ckOrderIDOn->isChecked();
    o.memberIdOn = ui->ckMemeberIDOn->isChecked();
    o.bigAreaMode = ui->cfgMergeSSQ->isChecked()     ? BigAreaMode::Merge
                    : ui->cfgImportOnly->isChecked() ? BigAreaMode::Import
                                                     : BigAreaMode::Match;
    o.accTypeFixed = ui->ckType->isChecked();
    o.accType = ui->cbACCType->currentText();
    o.fileName = ui->ed_file->text();
    o.sheetName = m_sheet.name;
    return o;
}

void SpreadsheetImportDialog::btStartClick()
{
    // Guards against a second start, since processEvents in the progress handler can deliver
    // another click on Start.
    if (m_running || m_columns.isEmpty())
        return;
    const ColumnBinding binding = btReadyMatchClick();
    const ImportOptions options = currentOptions();
    const Sheet sheet = m_sheet; // shared, and kept whatever happens to the dialog's sheet during the run
    m_running = true;
    m_stopRequested = false;
    // These controls could change the sheet or the binding mid-run, so they are disabled, and Stop
    // is enabled instead.
    const QList<QWidget*> idle = {ui->btBrowse, ui->cboWorkSheets, ui->btAutoMarch, ui->btMatchConfig, ui->btStart};
    for (QWidget* w : idle)
        w->setEnabled(false);
    ui->btStopIt->setEnabled(true);
    ui->lblResult->setText(tr("正在验证数据文件有效性！"));

    SheetImport run(Database::connection(m_connection), Prompter::instance());
    // The run calls this handler synchronously and receives the stop flag as its answer.
    // processEvents keeps the dialog responsive so Stop and closing can set m_stopRequested, which
    // is cleared after each report so that a request is handed over once.
    run.setProgressHandler([this](const ImportProgress& p) {
        ui->ProgressBar1->setRange(0, p.total);
        ui->ProgressBar1->setValue(p.processed);
        ui->lblResult->setText(
            tr("本次任务总数为[%1]条,已经扫描导入[%2]条,跳过[%3]条。").arg(p.total).arg(p.processed).arg(p.skipped));
        QCoreApplication::processEvents();
        const bool stop = m_stopRequested;
        m_stopRequested = false;
        return stop;
    });
    auto result = run.run(sheet, binding, options);
    m_running = false;
    ui->btStopIt->setEnabled(false);
    for (QWidget* w : idle)
        w->setEnabled(true);
    // The log button is enabled only when the log file exists after the run.
    ui->btLog->setEnabled(QFileInfo::exists(SheetImport::defaultLogFile()));

    if (!result) {
        ui->lblResult->setText(result.error());
        Prompter::instance().message(result.error(), tr("提示"), Prompter::Icon::Warning);
        // When none of name, contactor and address is bound, focus moves to the name combo.
        if (binding[ImportField::Name] < 0 && binding[ImportField::Contactor] < 0 && binding[ImportField::Address] < 0)
            ui->cbName->setFocus();
        return;
    }
    const ImportResult& r = result.value();
    // In this case the whole report is skipped and m_imported keeps its previous value.
    if (r.cancelled && r.read == 0 && r.finishText.isEmpty()) {
        ui->lblResult->clear();
        return; // declined before the run
    }
    m_imported = r.imported;
    ui->lblResult->setText(r.finishText);
    if (ui->ckReadLog->isChecked())
        openLog();
    else
        Prompter::instance().message(r.finishText, tr("导入结束"));

    // The result check applies only to receivers whose big areas were matched from the addresses
    // and found some destinations.
    if (m_target == ImportTarget::Receivers && options.bigAreaMode == BigAreaMode::Match && !r.matched.isEmpty()) {
        // Parented to this dialog, so it is destroyed together with it.
        auto* check = new MatchResultDialog(this);
        check->reset();
        for (const MatchedDestination& m : r.matched)
            check->AddtoStringGrid(QString::number(m.id), m.bigArea, m.address);
        check->exec();
    }
    // The dialog closes after any run that returned a result, including one stopped partway.
    accept();
}

void SpreadsheetImportDialog::reject()
{
    // During a run, closing only requests a stop; the dialog closes afterwards through
    // btStartClick.
    if (m_running) {
        m_stopRequested = true;
        return;
    }
    QDialog::reject();
}

void SpreadsheetImportDialog::judgeRepeatedClicked(bool on)
{
    // Checking or unchecking the duplicate test sets all three criteria the same way.
    for (QCheckBox* c : {ui->ckName, ui->ckContactor, ui->ckPhone})
        c->setChecked(on);
}

void SpreadsheetImportDialog::criterionClicked()
{
    // The reverse link: the duplicate test stays on while any criterion is checked.
    ui->ckJudgeRepeated->setChecked(ui->ckName->isChecked() || ui->ckContactor->isChecked() ||
                                    ui->ckPhone->isChecked());
}

void SpreadsheetImportDialog::typeToggled(bool fixed)
{
    ui->cbACCType->clear();
    if (fixed) {
        // A fixed unit type offers the two fixed choices, with the first one selected.
        ui->cbACCType->addItems({QStringLiteral("收件单位"), QStringLiteral("发件单位")});
        ui->cbACCType->setCurrentIndex(0);
        return;
    }
    ui->cbACCType->addItem(QStringLiteral(" "));
    int chosen = 0;
    for (const SheetColumn& c : std::as_const(m_columns)) {
        ui->cbACCType->addItem(c.itemText());
        // The automatically matched column is selected when present; otherwise the blank item
        // stays selected.
        if (c.index == m_auto[ImportField::AccType])
            chosen = ui->cbACCType->count() - 1;
    }
    ui->cbACCType->setCurrentIndex(chosen);
}

void SpreadsheetImportDialog::def3Changed()
{
    // The big-area combo is enabled only when big areas are not matched from the addresses.
    ui->cbBigArea->setEnabled(!ui->cfgMatchFromAddr->isChecked());
}

void SpreadsheetImportDialog::saveRule()
{
    ConfigStore config(m_connection, m_connection);
    const BigAreaMode mode = currentOptions().bigAreaMode;
    // Stores the current big-area mode and the prefix text in the configuration.
    if (ImportOptions::saveRule(config, mode, ui->cbHead->currentText()))
        Prompter::instance().message(tr("大头笔和物品前缀保存成功!"), tr("提示"));
    else
        Prompter::instance().message(tr("保存失败"), tr("提示"), Prompter::Icon::Warning);
}

void SpreadsheetImportDialog::openLog()
{
    UrlOpener* opener = UrlOpener::instance();
    // A missing opener counts as a failure to open the log.
    if (!opener || !opener->open(QUrl::fromLocalFile(SheetImport::defaultLogFile())))
        Prompter::instance().message(tr("无法打开日志文件：") + SheetImport::defaultLogFile(), tr("提示"),
                                     Prompter::Icon::Warning);
}

void SpreadsheetImportDialog::showOrHidePanel()
{
    const bool show = !ui->panelColumns->isVisible();
    ui->panelColumns->setVisible(show);
    // The caption follows the panel's new state.
    ui->btShowOrHide->setText(show ? tr("隐藏匹配项") : tr("显示匹配项"));
}

void SpreadsheetImportDialog::openRuleEditor()
{
    ImportRulesDialog editor(this, m_connection);
    editor.exec();
    // The rules may have changed, so a loaded sheet is matched again; choices made by hand in the
    // combos are replaced.
    if (!m_columns.isEmpty())
        btAutoMatchClick();
}

} // namespace qsn
