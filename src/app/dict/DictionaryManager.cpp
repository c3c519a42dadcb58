/*
 * A modal dialog that lists the dictionary names of a bill type and the values of the chosen name,
 * and writes every change through DictionaryStore at once. The bill-type combo sets m_checkTypeId,
 * which drives loadNames and then loadValues; the names list in turn drives loadValues. m_filling
 * is raised around each programmatic change to the combo, the list and the model, so their signal
 * handlers neither reload nor store during a fill. showEvent applies the identifier and
 * preselected name set before exec. done and most buttons first commit an editor still open in the
 * grid, so its value is stored before the grid is rebuilt.
 */
#include "app/dict/DictionaryManager.h"

#include "ui_DictionaryManager.h"

#include "core/common/Prompter.h"
#include "core/model/BillTypeService.h"
#include "core/model/BillType.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QStandardItemModel>

namespace qsn {

namespace {

enum Column { ColId = 0, ColName = 1, ColValue = 2, ColType = 3 };

void say(const QString& text, const QString& caption)
{
    QString shown = text;
    // Carriage returns become line feeds because error texts in this file are joined with "\r".
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Prompter::instance().message(shown, caption, Prompter::Icon::Information);
}

int screenHeight(const QWidget* w)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // 768 is used only when neither the widget's screen nor a primary screen is available.
    return screen ? screen->geometry().height() : 768;
}

} // namespace

DictionaryManager::DictionaryManager(QWidget* parent, const QString& connectionName)
    : QDialog(parent), ui(std::make_unique<Ui::DictionaryManager>()), m_store(connectionName),
      m_connection(connectionName)
{
    ui->setupUi(this);
    // The values of the chosen dictionary; their identifier and dictionary name stay hidden.
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setObjectName(QStringLiteral("adoQurList"));
    m_model->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("DMName"), tr("字典内容"), tr("单据号")});
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->setColumnHidden(ColId, true);
    ui->DBGrid1->setColumnHidden(ColName, true);
    ui->DBGrid1->setColumnWidth(ColValue, 290);
    ui->DBGrid1->setColumnWidth(ColType, 50);

    connect(ui->Co_CheckType, &QComboBox::currentIndexChanged, this, &DictionaryManager::billTypeChosen);
    connect(ui->listBoxNames, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            loadValues();
    });
    connect(ui->btAdd, &QPushButton::clicked, this, &DictionaryManager::btAddClick);
    connect(ui->btLoadValues, &QPushButton::clicked, this, &DictionaryManager::loadValues);
    connect(ui->ckCommon, &QCheckBox::toggled, this, &DictionaryManager::loadValues);
    connect(ui->btNewContent, &QPushButton::clicked, this, &DictionaryManager::btNewContentClick);
    // Button2, Button3 and Button4: edit, delete and refresh the values.
    connect(ui->Button2, &QPushButton::clicked, this, &DictionaryManager::editCurrentValue);
    connect(ui->Button3, &QPushButton::clicked, this, &DictionaryManager::deleteCurrentValue);
    connect(ui->Button4, &QPushButton::clicked, this, [this] {
        commitPendingEdit();
        loadValues();
    });
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::accept);
    // Edits in the value column are written straight to the database; changes made while m_filling
    // is set (loading rows, normalising a value) are ignored.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!m_filling && item->column() == ColValue)
            storeItem(item->row());
    });

    fillCheckTypes();
    // Initial list height only; showEvent sets it again from the screen the dialog opens on.
    ui->Co_CheckType->setMaxVisibleItems(screenHeight(this) > 1000 ? 25 : 20);
}

DictionaryManager::~DictionaryManager() = default;

QString DictionaryManager::allTypesEntry()
{
    return tr("<适用所有单据>");
}

int DictionaryManager::typeIdFromText(const QString& typeId)
{
    const QString t = typeId.trimmed();
    // Example: "all", "ALL" and "  " give 0, "5" gives 5, and "x" gives 0 because toInt fails.
    if (t.isEmpty() || t.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return 0;
    return t.toInt();
}

void DictionaryManager::gotoDictManage(QWidget* parent, const QString& typeId, const QString& name)
{
    // Stack-allocated and run with exec, so this returns only after the manager is closed.
    DictionaryManager dlg(parent);
    dlg.setCurrentCheckTypeId(typeIdFromText(typeId));
    dlg.setPreselectName(name);
    dlg.exec();
}

void DictionaryManager::fillCheckTypes()
{
    // Raised so that clearing and refilling the combo does not run billTypeChosen on a half-filled
    // list.
    m_filling = true;
    ui->Co_CheckType->clear();
    // Index 0 is always the all-types entry, which billTypeChosen maps to identifier 0.
    ui->Co_CheckType->addItem(allTypesEntry());
    ui->Co_CheckType->addItems(BillType::listTypeNames(m_connection));
    m_filling = false;
}

void DictionaryManager::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is
    // restored; only the show started by the program repositions and reloads.
    if (event->spontaneous())
        return;
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred horizontally, 100 pixels below the top of the usable screen area.
        move(area.left() + (area.width() - width()) / 2, area.top() + 100);
    }
    const int h = screenHeight(this);
    // Example: a screen height of 768 gives 23 visible rows, 850 gives 30 and 1080 gives 35.
    ui->Co_CheckType->setMaxVisibleItems(h < 800 ? 23 : h >= 900 ? 35 : 30);

    // The bill type of the current identifier; "all" when it is 0 or unknown.
    int index = 0;
    if (m_checkTypeId != 0) {
        const QString name = BillTypeService(m_connection).loadCheckTypeNameByID(QString::number(m_checkTypeId));
        const int found = name.isEmpty() ? -1 : ui->Co_CheckType->findText(name);
        // Only a match past index 0 is taken; index 0 is the all-types entry, which is the
        // fallback anyway.
        index = found > 0 ? found : 0;
    }
    // Selected without running billTypeChosen, so the window title is not set on this path.
    m_filling = true;
    ui->Co_CheckType->setCurrentIndex(index);
    m_filling = false;

    const QString preselect = m_preselect.trimmed();
    // Cleared so that a later show neither preselects nor adds the name again.
    m_preselect.clear();
    loadNames();
    if (!preselect.isEmpty()) {
        // MatchFixedString compares the whole text without regard to case.
        const auto items = ui->listBoxNames->findItems(preselect, Qt::MatchFixedString);
        if (!items.isEmpty()) {
            m_filling = true;
            ui->listBoxNames->setCurrentItem(items.first());
            m_filling = false;
        } else {
            // A name the bill type lacks is added; addName reloads the names with it selected.
            addName(preselect);
        }
    }
    // Values are loaded once here, because the list changes above happened while m_filling was
    // set.
    loadValues();
}

void DictionaryManager::done(int result)
{
    commitPendingEdit();
    QDialog::done(result);
}

void DictionaryManager::commitPendingEdit()
{
    QWidget* focus = QApplication::focusWidget();
    // Only a widget inside the grid that is neither the grid nor its viewport can be an open cell
    // editor. commitData is a protected slot of QAbstractItemView, so it is invoked by name; it
    // pushes the editor's text into the model, which raises itemChanged and so storeItem.
    if (focus && ui->DBGrid1->isAncestorOf(focus) && focus != ui->DBGrid1 && focus != ui->DBGrid1->viewport())
        QMetaObject::invokeMethod(ui->DBGrid1, "commitData", Q_ARG(QWidget*, focus));
}

void DictionaryManager::billTypeChosen(int index)
{
    if (m_filling || index < 0)
        return;
    commitPendingEdit();
    const QString entry = ui->Co_CheckType->itemText(index);
    // Index 0 maps to 0; other entries look up the identifier by type name, and a failed lookup
    // also gives 0 through toInt.
    m_checkTypeId = index == 0 ? 0 : BillTypeService(m_connection).loadCheckTypeIDByTypeName(entry).toInt();
    setWindowTitle(tr("字典设置-") + entry + tr("(单据号=") + QString::number(m_checkTypeId) + QLatin1Char(')'));
    loadNames();
    loadValues();
}

QString DictionaryManager::selectedName() const
{
    const QListWidgetItem* item = ui->listBoxNames->currentItem();
    return item ? item->text() : QString();
}

void DictionaryManager::loadNames(const QString& select)
{
    // The result carries either the names or an error text; on error the list stays empty and the
    // error is shown.
    auto names = m_store.namesOrCommon(m_checkTypeId);
    m_filling = true;
    ui->listBoxNames->clear();
    if (names) {
        ui->listBoxNames->addItems(names.value());
    } else {
        say(tr("读取字典名称失败：") + names.error(), tr("错误"));
    }
    // The first row is selected by default, the row of select when it is present, and no row when
    // the list is empty.
    int row = ui->listBoxNames->count() > 0 ? 0 : -1;
    if (!select.isEmpty()) {
        const auto items = ui->listBoxNames->findItems(select, Qt::MatchFixedString);
        if (!items.isEmpty())
            row = ui->listBoxNames->row(items.first());
    }
    // Done while m_filling is set, so currentRowChanged does not load values; each caller runs
    // loadValues itself.
    ui->listBoxNames->setCurrentRow(row);
    m_filling = false;
}

void DictionaryManager::loadValues()
{
    // A non-empty list with no current item gets its first row selected, so the values shown
    // always belong to a selected name.
    if (!ui->listBoxNames->currentItem() && ui->listBoxNames->count() > 0) {
        m_filling = true;
        ui->listBoxNames->setCurrentRow(0);
        m_filling = false;
    }
    const QString name = selectedName();
    ui->edtNewName->setEditText(name);
    ui->lbValueHave->setText(tr("3、[") + name + tr("]已有字典内容：(\"单据号=0\"表示公用内容)"));

    m_filling = true;
    // Rows are rebuilt while m_filling is set, so any itemChanged raised during the rebuild stores
    // nothing.
    m_model->removeRows(0, m_model->rowCount());
    // The state of ckCommon is passed to the store together with the name and the bill type.
    auto entries = m_store.entries(name, m_checkTypeId, ui->ckCommon->isChecked());
    if (entries) {
        for (const DictEntry& e : entries.value()) {
            QList<QStandardItem*> row;
            row << new QStandardItem(QString::number(e.id)) << new QStandardItem(e.name) << new QStandardItem(e.value)
                << new QStandardItem(QString::number(e.typeId));
            row[ColId]->setEditable(false);
            row[ColName]->setEditable(false);
            row[ColType]->setEditable(false);
            row[ColType]->setBackground(Qt::yellow);
            m_model->appendRow(row);
        }
    }
    m_filling = false;
    // The error is shown only after m_filling is cleared, leaving the grid empty.
    if (!entries)
        say(tr("错误,sql=") + entries.error(), tr("错误"));
}

bool DictionaryManager::addName(const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        say(tr("请输入字典名称"), tr("提示"));
        return false;
    }
    // The check itself can fail: an error stops the add, and a true value means the name is a
    // duplicate.
    auto exists = m_store.hasName(m_checkTypeId, name);
    if (!exists) {
        say(tr("增加字典名称失败：") + exists.error(), tr("错误"));
        return false;
    }
    if (exists.value()) {
        say(tr("字典项目【") + name + tr("】已经存在"), tr("提示"));
        return false;
    }
    const Status added = m_store.addName(m_checkTypeId, name);
    if (!added) {
        say(tr("增加字典名称失败：") + added.error(), tr("错误"));
        return false;
    }
    loadNames(name);
    return true;
}

void DictionaryManager::btAddClick()
{
    commitPendingEdit();
    if (addName(ui->edtNewName->currentText()))
        loadValues();
}

void DictionaryManager::btNewContentClick()
{
    commitPendingEdit();
    const QString name = selectedName();
    if (name.isEmpty()) {
        say(tr("请输入字典名称"), tr("提示"));
        return;
    }
    // The new value is stored first with empty text, then mirrored into the model under the
    // identifier the store returned and opened for editing; committing the editor stores the typed
    // text through storeItem.
    auto id = m_store.addValue(name, m_checkTypeId, QString());
    if (!id) {
        say(tr("字典内容保存失败！") + QStringLiteral("\r") + id.error(), tr("错误"));
        return;
    }
    m_filling = true;
    QList<QStandardItem*> row;
    row << new QStandardItem(QString::number(id.value())) << new QStandardItem(name)
        << new QStandardItem(DictionaryStore::storedValue(QString()))
        << new QStandardItem(QString::number(m_checkTypeId));
    row[ColId]->setEditable(false);
    row[ColName]->setEditable(false);
    row[ColType]->setEditable(false);
    row[ColType]->setBackground(Qt::yellow);
    m_model->appendRow(row);
    m_filling = false;
    const QModelIndex index = m_model->index(m_model->rowCount() - 1, ColValue);
    ui->DBGrid1->setCurrentIndex(index);
    ui->DBGrid1->setFocus();
    ui->DBGrid1->edit(index);
}

void DictionaryManager::editCurrentValue()
{
    QModelIndex index = ui->DBGrid1->currentIndex();
    if (!index.isValid()) {
        if (m_model->rowCount() == 0)
            return;
        // With no current cell the first row is edited; a current cell in any column is redirected
        // to the value column of its row.
        index = m_model->index(0, ColValue);
    }
    index = m_model->index(index.row(), ColValue);
    ui->DBGrid1->setCurrentIndex(index);
    ui->DBGrid1->setFocus();
    ui->DBGrid1->edit(index);
}

void DictionaryManager::deleteCurrentValue()
{
    commitPendingEdit();
    if (m_model->rowCount() == 0) {
        say(tr("对不起，没有内容可删除！"), tr("提示"));
        return;
    }
    // With no current cell the first row is the one deleted.
    const int row = ui->DBGrid1->currentIndex().isValid() ? ui->DBGrid1->currentIndex().row() : 0;
    if (!Prompter::instance().ask(tr("确认删除字典项目吗？"), tr("确认")))
        return;
    // The row is identified by its hidden identifier column, not by its position.
    const qint64 id = m_model->item(row, ColId)->text().toLongLong();
    const Status removed = m_store.removeValue(id);
    if (!removed) {
        say(tr("删除字典内容失败：") + removed.error(), tr("错误"));
        loadValues();
        return;
    }
    // When this was the last value listed, the names are reloaded, with the current name selected
    // again if the store still lists it.
    if (m_model->rowCount() == 1)
        loadNames(selectedName());
    loadValues();
}

void DictionaryManager::storeItem(int row)
{
    QStandardItem* idItem = m_model->item(row, ColId);
    QStandardItem* valueItem = m_model->item(row, ColValue);
    if (!idItem || !valueItem)
        return;
    // The text is normalised first; when that changes it, the cell is rewritten while m_filling is
    // set, so the second itemChanged does not store again.
    const QString stored = DictionaryStore::storedValue(valueItem->text());
    if (stored != valueItem->text()) {
        m_filling = true;
        valueItem->setText(stored);
        m_filling = false;
    }
    // The update is keyed by the hidden identifier, so the name and bill-type columns are never
    // written here.
    const Status s = m_store.updateValue(idItem->text().toLongLong(), stored);
    if (!s)
        say(tr("字典内容保存失败！") + QStringLiteral("\r") + s.error(), tr("错误"));
}

} // namespace qsn
