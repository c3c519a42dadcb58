#include "app/dict/DictionaryManager.h"

#include "core/common/Prompter.h"
#include "core/model/BillTypeService.h"
#include "core/model/BillType.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace qsn {

namespace {

enum Column { ColId = 0, ColName = 1, ColValue = 2, ColType = 3 };

void say(const QString& text, const QString& caption)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Prompter::instance().message(shown, caption, Prompter::Icon::Information);
}

QFrame* bevel(QWidget* parent, const QString& name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

int screenHeight(const QWidget* w)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 768;
}

} // namespace

DictionaryManager::DictionaryManager(QWidget* parent, const QString& connectionName)
    : QDialog(parent), m_store(connectionName), m_connection(connectionName)
{
    setObjectName(QStringLiteral("Tfm_DMConfig"));
    buildUi();
    fillCheckTypes();
    m_coCheckType->setMaxVisibleItems(screenHeight(this) > 1000 ? 25 : 20);
}

DictionaryManager::~DictionaryManager() = default;

QString DictionaryManager::allTypesEntry()
{
    return tr("<适用所有单据>");
}

int DictionaryManager::typeIdFromText(const QString& typeId)
{
    const QString t = typeId.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return 0;
    return t.toInt();
}

void DictionaryManager::gotoDictManage(QWidget* parent, const QString& typeId, const QString& name)
{
    DictionaryManager dlg(parent);
    dlg.setCurrentCheckTypeId(typeIdFromText(typeId));
    dlg.setPreselectName(name);
    dlg.exec();
}

void DictionaryManager::buildUi()
{
    setWindowTitle(tr("青隼软件-字典管理"));
    auto* root = new QVBoxLayout(this);

    auto* label1 = new QLabel(tr("下拉列表字典管理"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    root->addWidget(label1);
    root->addWidget(bevel(this, QStringLiteral("Bevel1")));

    auto* columns = new QHBoxLayout;
    root->addLayout(columns, 1);

    // Left: bill type and dictionary names.
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 2);
    m_lbCheckType = new QLabel(tr("1、选择适用单据类型："), this);
    m_lbCheckType->setObjectName(QStringLiteral("lbCheckType"));
    left->addWidget(m_lbCheckType);
    m_coCheckType = new QComboBox(this);
    m_coCheckType->setObjectName(QStringLiteral("Co_CheckType"));
    left->addWidget(m_coCheckType);
    auto* label8 = new QLabel(tr("(若用于所有单据，请选择[适用所有单据])"), this);
    label8->setObjectName(QStringLiteral("Label8"));
    left->addWidget(label8);
    auto* lbDiction = new QLabel(tr("2、选择字典名称："), this);
    lbDiction->setObjectName(QStringLiteral("lbDiction"));
    left->addWidget(lbDiction);
    m_listBoxNames = new QListWidget(this);
    m_listBoxNames->setObjectName(QStringLiteral("listBoxNames"));
    left->addWidget(m_listBoxNames, 1);
    auto* addRow = new QHBoxLayout;
    m_edtNewName = new QComboBox(this);
    m_edtNewName->setObjectName(QStringLiteral("edtNewName"));
    m_edtNewName->setEditable(true);
    m_edtNewName->setInsertPolicy(QComboBox::NoInsert);
    m_edtNewName->addItems({tr("始发站"), tr("发件人签名"), tr("国家"), tr("备注"), tr("分组"), tr("物品内容"),
                            tr("附注内容"), tr("勾选打印符"), tr("自定义1"), tr("自定义2")});
    m_edtNewName->setCurrentIndex(-1);
    addRow->addWidget(m_edtNewName, 1);
    m_btAdd = new QPushButton(tr("2.1增加"), this);
    m_btAdd->setObjectName(QStringLiteral("btAdd"));
    addRow->addWidget(m_btAdd);
    left->addLayout(addRow);
    m_btLoadValues = new QPushButton(tr("读取字典内容"), this);
    m_btLoadValues->setObjectName(QStringLiteral("btLoadValues"));
    left->addWidget(m_btLoadValues);

    auto* middle = new QVBoxLayout;
    auto* label2 = new QLabel(QStringLiteral("=>"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    auto* label4 = new QLabel(QStringLiteral("=>"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    middle->addStretch();
    middle->addWidget(label2);
    middle->addWidget(label4);
    middle->addStretch();
    columns->addLayout(middle);

    // Right: the values.
    auto* right = new QVBoxLayout;
    columns->addLayout(right, 3);
    m_lbValueHave = new QLabel(tr("3、[???]已有字典内容："), this);
    m_lbValueHave->setObjectName(QStringLiteral("lbValueHave"));
    right->addWidget(m_lbValueHave);
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setObjectName(QStringLiteral("adoQurList"));
    m_model->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("DMName"), tr("字典内容"), tr("单据号")});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setColumnHidden(ColId, true);
    m_grid->setColumnHidden(ColName, true);
    m_grid->setColumnWidth(ColValue, 290);
    m_grid->setColumnWidth(ColType, 50);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->hide();
    right->addWidget(m_grid, 1);
    m_ckCommon = new QCheckBox(tr("显示公共字典内容"), this);
    m_ckCommon->setObjectName(QStringLiteral("ckCommon"));
    right->addWidget(m_ckCommon);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    auto* btNewContent = button(QStringLiteral("btNewContent"), tr("+添加"));
    auto* button2 = button(QStringLiteral("Button2"), tr("E 修改"));
    auto* button3 = button(QStringLiteral("Button3"), tr("- 删除"));
    auto* button4 = button(QStringLiteral("Button4"), tr("刷新"));
    right->addLayout(buttons);

    root->addWidget(bevel(this, QStringLiteral("Bevel2")));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* btClose = new QPushButton(tr("5、关  闭 (&X)"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setAutoDefault(false);
    bottom->addWidget(btClose);
    root->addLayout(bottom);
    m_btAdd->setAutoDefault(false);
    m_btLoadValues->setAutoDefault(false);
    resize(760, 520);

    connect(m_coCheckType, &QComboBox::currentIndexChanged, this, &DictionaryManager::billTypeChosen);
    connect(m_listBoxNames, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            loadValues();
    });
    connect(m_btAdd, &QPushButton::clicked, this, &DictionaryManager::btAddClick);
    connect(m_btLoadValues, &QPushButton::clicked, this, &DictionaryManager::loadValues);
    connect(m_ckCommon, &QCheckBox::toggled, this, &DictionaryManager::loadValues);
    connect(btNewContent, &QPushButton::clicked, this, &DictionaryManager::btNewContentClick);
    connect(button2, &QPushButton::clicked, this, &DictionaryManager::editCurrentValue);
    connect(button3, &QPushButton::clicked, this, &DictionaryManager::deleteCurrentValue);
    connect(button4, &QPushButton::clicked, this, [this] {
        commitPendingEdit();
        loadValues();
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!m_filling && item->column() == ColValue)
            storeItem(item->row());
    });
}

void DictionaryManager::fillCheckTypes()
{
    m_filling = true;
    m_coCheckType->clear();
    m_coCheckType->addItem(allTypesEntry());
    m_coCheckType->addItems(BillType::listTypeNames(m_connection));
    m_filling = false;
}

void DictionaryManager::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + 100);
    }
    const int h = screenHeight(this);
    m_coCheckType->setMaxVisibleItems(h < 800 ? 23 : h >= 900 ? 35 : 30);

    // The bill type of the current identifier; "all" when it is 0 or unknown.
    int index = 0;
    if (m_checkTypeId != 0) {
        const QString name = BillTypeService(m_connection).loadCheckTypeNameByID(QString::number(m_checkTypeId));
        const int found = name.isEmpty() ? -1 : m_coCheckType->findText(name);
        index = found > 0 ? found : 0;
    }
    m_filling = true;
    m_coCheckType->setCurrentIndex(index);
    m_filling = false;

    const QString preselect = m_preselect.trimmed();
    m_preselect.clear();
    loadNames();
    if (!preselect.isEmpty()) {
        const auto items = m_listBoxNames->findItems(preselect, Qt::MatchFixedString);
        if (!items.isEmpty()) {
            m_filling = true;
            m_listBoxNames->setCurrentItem(items.first());
            m_filling = false;
        } else {
            addName(preselect);
        }
    }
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
    if (focus && m_grid->isAncestorOf(focus) && focus != m_grid && focus != m_grid->viewport())
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget*, focus));
}

void DictionaryManager::billTypeChosen(int index)
{
    if (m_filling || index < 0)
        return;
    commitPendingEdit();
    const QString entry = m_coCheckType->itemText(index);
    m_checkTypeId = index == 0 ? 0 : BillTypeService(m_connection).loadCheckTypeIDByTypeName(entry).toInt();
    setWindowTitle(tr("字典设置-") + entry + tr("(单据号=") + QString::number(m_checkTypeId) + QLatin1Char(')'));
    loadNames();
    loadValues();
}

QString DictionaryManager::selectedName() const
{
    const QListWidgetItem* item = m_listBoxNames->currentItem();
    return item ? item->text() : QString();
}

void DictionaryManager::loadNames(const QString& select)
{
    auto names = m_store.namesOrCommon(m_checkTypeId);
    m_filling = true;
    m_listBoxNames->clear();
    if (names) {
        m_listBoxNames->addItems(names.value());
    } else {
        say(tr("读取字典名称失败：") + names.error(), tr("错误"));
    }
    int row = m_listBoxNames->count() > 0 ? 0 : -1;
    if (!select.isEmpty()) {
        const auto items = m_listBoxNames->findItems(select, Qt::MatchFixedString);
        if (!items.isEmpty())
            row = m_listBoxNames->row(items.first());
    }
    m_listBoxNames->setCurrentRow(row);
    m_filling = false;
}

void DictionaryManager::loadValues()
{
    if (!m_listBoxNames->currentItem() && m_listBoxNames->count() > 0) {
        m_filling = true;
        m_listBoxNames->setCurrentRow(0);
        m_filling = false;
    }
    const QString name = selectedName();
    m_edtNewName->setEditText(name);
    m_lbValueHave->setText(tr("3、[") + name + tr("]已有字典内容：(\"单据号=0\"表示公用内容)"));

    m_filling = true;
    m_model->removeRows(0, m_model->rowCount());
    auto entries = m_store.entries(name, m_checkTypeId, m_ckCommon->isChecked());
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
    if (addName(m_edtNewName->currentText()))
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
    m_grid->setCurrentIndex(index);
    m_grid->setFocus();
    m_grid->edit(index);
}

void DictionaryManager::editCurrentValue()
{
    QModelIndex index = m_grid->currentIndex();
    if (!index.isValid()) {
        if (m_model->rowCount() == 0)
            return;
        index = m_model->index(0, ColValue);
    }
    index = m_model->index(index.row(), ColValue);
    m_grid->setCurrentIndex(index);
    m_grid->setFocus();
    m_grid->edit(index);
}

void DictionaryManager::deleteCurrentValue()
{
    commitPendingEdit();
    if (m_model->rowCount() == 0) {
        say(tr("对不起，没有内容可删除！"), tr("提示"));
        return;
    }
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    if (!Prompter::instance().ask(tr("确认删除字典项目吗？"), tr("确认")))
        return;
    const qint64 id = m_model->item(row, ColId)->text().toLongLong();
    const Status removed = m_store.removeValue(id);
    if (!removed) {
        say(tr("删除字典内容失败：") + removed.error(), tr("错误"));
        loadValues();
        return;
    }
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
    const QString stored = DictionaryStore::storedValue(valueItem->text());
    if (stored != valueItem->text()) {
        m_filling = true;
        valueItem->setText(stored);
        m_filling = false;
    }
    const Status s = m_store.updateValue(idItem->text().toLongLong(), stored);
    if (!s)
        say(tr("字典内容保存失败！") + QStringLiteral("\r") + s.error(), tr("错误"));
}

} // namespace qsn
