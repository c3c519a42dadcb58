/*
 * Edits one address-book entry in a dialog. The constructor maps each Person column name to its
 * line edit or combo box, and setPerson, person() and btClearClick all move values through that
 * one map. btSaveClick trims and checks the fields, stores them through PersonStore and emits
 * personSaved with the stored ID. m_id is the state that decides whether the next save updates an
 * entry, and btClearClick and btMultiAccountClick set it back to 0. An event filter on every field
 * turns Enter into a move to the next field, and copies the town into the address when the town
 * box loses focus.
 */
#include "app/records/PersonEditorDialog.h"

#include "ui_PersonEditorDialog.h"

#include "core/address/RegionStore.h"
#include "core/common/Prompter.h"
#include "core/records/PersonStore.h"
#include "app/shell/MainWindow.h"
#include "core/storage/DictionaryStore.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace qsn {

namespace {

// Used both to list the groups and to open the dictionary manager on them, so both point at the
// same dictionary.
const QString kGroupDictionary = QStringLiteral("客户分组");

// Reads a field whatever its widget kind; a widget that is neither a line edit nor a combo box
// reads as an empty string.
QString fieldText(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    return {};
}

// On a non-editable combo box, a text that is not in the list selects the first item (index 0)
// instead of keeping the old choice.
void setFieldText(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) {
            c->setEditText(text);
        } else {
            const int i = c->findText(text);
            c->setCurrentIndex(i >= 0 ? i : 0);
        }
    }
}

// Keeps the typed text while the list of an editable box is refilled.
void refill(QComboBox* box, const QStringList& items)
{
    // Read before clear(), which would empty the edit text.
    const QString text = box->currentText();
    // Blocked so that clearing and refilling does not emit currentTextChanged, which would start
    // the province-to-city and city-to-town refills partway through.
    box->blockSignals(true);
    box->clear();
    box->addItems(items);
    box->setEditText(text);
    box->blockSignals(false);
}

} // namespace

PersonEditorDialog::PersonEditorDialog(MainWindow* mainWindow, QWidget* parent, QString connectionName)
    : QDialog(parent), ui(std::make_unique<Ui::PersonEditorDialog>()), m_main(mainWindow),
      m_connection(std::move(connectionName))
{
    ui->setupUi(this);
    // Keys are the column names that Person::value and Person::setValue understand.
    m_fields = {
        {QStringLiteral("全称"), ui->edtName},    {QStringLiteral("联系人"), ui->edtContact},
        {QStringLiteral("电话"), ui->edtPhone},   {QStringLiteral("手机"), ui->edtMobile},
        {QStringLiteral("国家"), ui->cbCountry},  {QStringLiteral("省"), ui->cbProvince},
        {QStringLiteral("市"), ui->cbCity},       {QStringLiteral("镇区"), ui->cbTown},
        {QStringLiteral("地址"), ui->edtAddress}, {QStringLiteral("邮编"), ui->edtPostcode},
        {QStringLiteral("助记码"), ui->edtCode},  {QStringLiteral("单位类型"), ui->cbUnitType},
        {QStringLiteral("分组"), ui->cbGroup},    {QStringLiteral("扩展信息"), ui->edtExtra},
    };
    // The filter is what lets Enter move focus and lets the town box report its focus-out.
    for (QWidget* w : std::as_const(m_fields))
        w->installEventFilter(this);

    connect(ui->btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    // Save and close closes the dialog only when the save stored the entry; a failed check or
    // store leaves it open after its message.
    connect(ui->btSaveClose, &QPushButton::clicked, this, [this] {
        if (btSaveClick())
            accept();
    });
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btClear, &QPushButton::clicked, this, &PersonEditorDialog::btClearClick);
    connect(ui->btMutiAcount, &QPushButton::clicked, this, &PersonEditorDialog::btMultiAccountClick);
    // The group list is refilled right after the manager call, so groups added there are offered.
    // Without a main window only the refill runs.
    connect(ui->btGroupMng, &QPushButton::clicked, this, [this] {
        if (m_main)
            m_main->gotoDictManage(kGroupDictionary, QStringLiteral("0"));
        fillGroups();
    });
    // Changing the province refills only the cities; the towns follow when the city text changes.
    connect(ui->cbProvince, &QComboBox::currentTextChanged, this, [this] { fillCities(); });
    connect(ui->cbCity, &QComboBox::currentTextChanged, this, [this] { fillTowns(); });

    // Cities and towns are not filled here, because they depend on a chosen province and city.
    fillCountries();
    fillProvinces();
    fillGroups();
    // The country and group lists are filled, but both boxes start blank and the unit type starts
    // at its second item (index 1).
    ui->cbCountry->setEditText(QString());
    ui->cbGroup->setEditText(QString());
    ui->cbUnitType->setCurrentIndex(1);
}

PersonEditorDialog::~PersonEditorDialog() = default;

void PersonEditorDialog::fillProvinces()
{
    refill(ui->cbProvince, RegionStore(m_connection).loadProvinces());
}

void PersonEditorDialog::fillCities()
{
    refill(ui->cbCity, RegionStore(m_connection).loadCitysByProvince(ui->cbProvince->currentText().trimmed()));
}

void PersonEditorDialog::fillTowns()
{
    QStringList towns =
        RegionStore(m_connection)
            .loadTownsByProvAndCity(ui->cbProvince->currentText().trimmed(), ui->cbCity->currentText().trimmed());
    // The prompt is the last town item; person() and townLeft treat this text as no town.
    towns << tr("请输入..");
    refill(ui->cbTown, towns);
}

void PersonEditorDialog::fillCountries()
{
    QStringList countries = RegionStore(m_connection).loadCountrys();
    // With no stored countries, the list still offers one entry.
    if (countries.isEmpty())
        countries << tr("中国");
    refill(ui->cbCountry, countries);
}

void PersonEditorDialog::fillGroups()
{
    // Groups already used by entries come first, then dictionary groups not yet listed; a failed
    // read of the used groups counts as none.
    QStringList groups = PersonStore(m_connection).usedGroups().valueOr({});
    for (const QString& g : DictionaryStore(m_connection).loadDMListByName(kGroupDictionary, QStringLiteral("0"))) {
        const QString name = g.trimmed();
        // Blank dictionary names are skipped, and duplicates are found by exact, case-sensitive
        // text.
        if (!name.isEmpty() && !groups.contains(name))
            groups << name;
    }
    // The default sender is one entry, made so with 设为默认寄件人, not a group to put entries in.
    groups.removeAll(Person::defaultSenderGroup);
    refill(ui->cbGroup, groups);
}

void PersonEditorDialog::setPerson(const Person& person)
{
    // The ID is kept apart from the fields; 0 means no stored entry is tied to the editor.
    m_id = person.ID;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        setFieldText(it.value(), person.value(it.key()));
    // An entry without a unit type gets the second item, as a fresh dialog does.
    if (person.单位类型.isEmpty())
        ui->cbUnitType->setCurrentIndex(1);
}

Person PersonEditorDialog::person() const
{
    Person p;
    p.ID = m_id;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        p.setValue(it.key(), fieldText(it.value()));
    // The town prompt is stored as an empty town.
    if (p.镇区 == tr("请输入.."))
        p.镇区.clear();
    return p;
}

bool PersonEditorDialog::loadPerson(int id)
{
    auto p = PersonStore(m_connection).byId(id);
    if (!p) {
        Prompter::instance().message(tr("读取单位资料失败：") + p.error(), tr("错误"), Prompter::Icon::Warning);
        return false;
    }
    setPerson(p.value());
    return true;
}

bool PersonEditorDialog::btSaveClick()
{
    // Trimmed once, so the same values are both stored and written back into the fields.
    const Person p = person().trimmed();
    // At least one of the company name and the contact must be given.
    if (p.全称.isEmpty() && p.联系人.isEmpty()) {
        Prompter::instance().message(tr("单位和联系人不能同时为空！"), tr("提示"), Prompter::Icon::Information);
        ui->edtName->setFocus();
        return false;
    }
    auto saved = PersonStore(m_connection).save(p);
    if (!saved) {
        Prompter::instance().message(tr("保存失败：") + saved.error(), tr("错误"), Prompter::Icon::Warning);
        return false;
    }
    // The message tells how PersonStore stored the entry: by its kept ID, by matching an existing
    // entry, or as a new row.
    switch (saved.value().kind) {
    case PersonSaveResult::Kind::UpdatedById:
        Prompter::instance().message(tr("历史单位资料更新成功！"), tr("提示"), Prompter::Icon::Information);
        break;
    case PersonSaveResult::Kind::UpdatedByMatch:
        Prompter::instance().message(tr("历史客户资料更新成功！"), tr("提示"), Prompter::Icon::Information);
        break;
    case PersonSaveResult::Kind::Inserted:
        Prompter::instance().message(tr("新增单位记录成功了！"), tr("提示"), Prompter::Icon::Information);
        break;
    }
    Person stored = p;
    // Keeping the stored row's ID in m_id makes the next save update this entry.
    stored.ID = saved.value().id;
    m_id = stored.ID;
    setPerson(stored); // the trimmed texts
    Q_EMIT personSaved(stored);
    // Continue-add clears the form through btClearClick, which also sets m_id to 0, and then puts
    // back the unit type just used.
    if (ui->ckContinueAdd->isChecked()) {
        const QString type = ui->cbUnitType->currentText();
        btClearClick();
        setFieldText(ui->cbUnitType, type);
    }
    return true;
}

void PersonEditorDialog::btClearClick()
{
    // With ID 0 the next save adds or matches an entry instead of updating one.
    m_id = 0;
    for (QWidget* w : std::as_const(m_fields)) {
        if (w != ui->cbUnitType)
            setFieldText(w, QString());
    }
    ui->edtName->setFocus();
}

void PersonEditorDialog::btMultiAccountClick()
{
    // The next save adds another entry of the same company.
    m_id = 0;
    ui->edtContact->setFocus();
    ui->edtContact->selectAll();
}

void PersonEditorDialog::townLeft()
{
    const QString town = ui->cbTown->currentText().trimmed();
    // An empty town or the prompt text gives nothing to copy.
    if (town.isEmpty() || town == tr("请输入.."))
        return;
    const QString address = ui->edtAddress->text();
    // The town is put in front only once; an address that already contains it anywhere is left as
    // it is. For example, town 城关镇 with address 解放路8号 gives 城关镇解放路8号.
    if (!address.contains(town))
        ui->edtAddress->setText(town + address);
}

bool PersonEditorDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true swallows Enter, so neither the field nor the dialog's default button acts
        // on it; focus moves to the next field instead.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == ui->cbTown) {
        townLeft();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qsn
