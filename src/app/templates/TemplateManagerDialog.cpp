/*
 * Manages the installed templates in two lists, all templates and the common ones, through
 * m_manager, and also hosts an online template centre tab. Every menu action works on the list the
 * menu was last aimed at (m_menuList, set by setMenuList). It writes through m_manager, marks the
 * dialog changed, and then refresh fills both lists again from the database and repaints them.
 * Drag and drop between the lists is caught in eventFilter on their viewports and turned into
 * manager calls; the lists never move entries themselves. On close, if anything changed and a
 * document window is open, the main window's documents are closed so the waybill forms reload, and
 * the web page is created only the first time its tab is shown.
 */
#include "app/templates/TemplateManagerDialog.h"

#include "ui_TemplateManagerDialog.h"

#include "core/common/Prompter.h"
#include "core/common/ServiceSite.h"
#include "core/common/TextUtil.h"
#include "app/shell/WebView.h"
#include "app/online/TemplateDownloadDialog.h"
#include "core/model/BillType.h"
#include "app/shell/MainWindow.h"
#include "core/templates/TemplatePackage.h"
#include "app/templates/TemplateImportDialog.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace qsn {

namespace {

void say(const QString& text, const QString& caption = QObject::tr("提示"))
{
    Prompter::instance().message(text, caption);
}

// Shows a template's picture; a click closes it.
class PictureDialog final : public QDialog
{
public:
    PictureDialog(const QImage& image, const QString& caption, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("TfrmImageShow"));
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("Image1"));
        // Images wider than 1200 pixels are scaled down to that width; narrower ones are shown at
        // their own size.
        picture->setPixmap(QPixmap::fromImage(image.width() > 1200 ? image.scaledToWidth(1200, Qt::SmoothTransformation)
                                                                   : image));
        layout->addWidget(picture);
    }

protected:
    // Any mouse press accepts the dialog, so a single click closes the picture.
    void mousePressEvent(QMouseEvent*) override { accept(); }
};

} // namespace

TemplateManagerDialog::TemplateManagerDialog(MainWindow* mainWindow, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TemplateManagerDialog>()), m_main(mainWindow)
{
    ui->setupUi(this);
    // Panel 0 holds the fixed connection hint with no stretch; panel 1, with stretch 1, shows load
    // progress and download prompts.
    for (int i = 0; i < 2; ++i) {
        m_webPanels[i] = new QLabel(ui->StatusBar2);
        m_webPanels[i]->setObjectName(QStringLiteral("StatusBar2Panel%1").arg(i));
        ui->StatusBar2->addWidget(m_webPanels[i], i);
    }
    // Switching to the web tab creates and loads the page on its first showing; any other tab
    // reloads the lists from the database.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (ui->PageControl1->widget(index) == ui->tsWebTemplates)
            showOnlinePage();
        else
            refresh();
    });
    connect(ui->btRefresh, &QPushButton::clicked, this, [this] {
        // Refresh stays disabled until the page's load-finished watcher enables it again; with no
        // page yet, showOnlinePage creates one.
        ui->btRefresh->setEnabled(false);
        if (m_web)
            m_web->reload();
        else
            showOnlinePage();
        raise();
    });
    connect(ui->btUpdateHwk, &QPushButton::clicked, this, [this] {
        if (!m_web) {
            showOnlinePage();
            return;
        }
        // The button stays disabled until the page returns the element's value asynchronously; the
        // trimmed id list then goes to downloadTicked.
        ui->btUpdateHwk->setEnabled(false);
        // The page keeps the ids of the ticked templates in its element "selects".
        m_web->readElementValue(QStringLiteral("selects"), [this](const QString& value) {
            ui->btUpdateHwk->setEnabled(true);
            downloadTicked(value.trimmed());
        });
    });
    // The choosers are members so they can be replaced; an empty path means cancelled and the
    // action does nothing.
    m_choosePicture = [this] {
        return QFileDialog::getOpenFileName(this, tr("选择模板图片"), QString(),
                                            tr("图片 (*.jpg *.jpeg *.png *.bmp *.gif)"));
    };

    m_choosePackage = [this] {
        return QFileDialog::getSaveFileName(this, tr("导出模板包"), QStringLiteral("我的模板.qsn"),
                                            tr("模板包 (*.qsn *.hwk)"));
    };
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("ppMenuTemplates"));
    // Each action gets an object name so that updateMenu can find it with findChild.
    auto add = [this](const QString& name, const QString& text, auto slot) {
        QAction* a = m_menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("nSetCommon"), tr("设为常用模板"), [this] { setCommon(); });
    add(QStringLiteral("nSetNoCommon"), tr("移出常用模板"), [this] { setNoCommon(); });
    add(QStringLiteral("nSetDefault"), tr("设为默认模板"), [this] { setDefault(); });
    m_menu->addSeparator();
    add(QStringLiteral("nRename"), tr("重命名模板"), [this] { rename(); });
    add(QStringLiteral("nCloneTemplate"), tr("克隆模板"), [this] { cloneTemplate(); });
    add(QStringLiteral("nShowPicture"), tr("查看模板图片"), [this] { showPicture(); });
    add(QStringLiteral("nReplacePicture"), tr("更换模板图片..."), [this] { replacePicture(); });
    // The template's type id is handed to the main window's actMoveXY command through the action's
    // data; nothing happens when that command is missing or disabled, or when the name is not
    // found.
    add(QStringLiteral("nProperty"), tr("模板属性（整体偏移）"), [this] {
        if (!m_main)
            return;
        const QString name = firstSelected();
        if (auto t = BillType::findByTypeName(name)) {
            if (QAction* a = m_main->action(QStringLiteral("actMoveXY")); a && a->isEnabled()) {
                a->setData(t->checkTypeID());
                a->trigger();
            }
        }
    });
    m_menu->addSeparator();
    add(QStringLiteral("nDelSelTemplates"), tr("删除选中的模板"), [this] { deleteSelected(); });
    add(QStringLiteral("nImportLocalHwks"), tr("导入模板包..."), [this] {
        // The callback marks the lists changed only when the import form imported something; the
        // lists are refreshed either way.
        openTemplateImport(this, [this] { changed(); });
        refresh();
    });
    add(QStringLiteral("nExportTemplates"), tr("导出选中的模板为模板包..."), [this] { exportSelected(); });
    add(QStringLiteral("nRefresh"), tr("刷新"), [this] { refresh(); });

    // The filter on both viewports sends drag and drop to eventFilter; a right-click aims the
    // shared menu at the list that was clicked.
    for (QListWidget* list : {ui->lstBoxAll, ui->lstBoxCommon}) {
        list->viewport()->installEventFilter(this);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            setMenuList(list);
            m_menu->popup(list->viewport()->mapToGlobal(pos));
        });
    }
    // Both settings buttons open the same menu, aimed at their own list and placed below the
    // button.
    connect(ui->btCfgAll, &QPushButton::clicked, this, [this] {
        setMenuList(ui->lstBoxAll);
        m_menu->popup(ui->btCfgAll->mapToGlobal(ui->btCfgAll->rect().bottomLeft()));
    });
    connect(ui->btCfgCommon, &QPushButton::clicked, this, [this] {
        setMenuList(ui->lstBoxCommon);
        m_menu->popup(ui->btCfgCommon->mapToGlobal(ui->btCfgCommon->rect().bottomLeft()));
    });
    // Only the all list reacts to a double-click, showing that template's picture.
    connect(ui->lstBoxAll, &QListWidget::itemDoubleClicked, this, [this] {
        setMenuList(ui->lstBoxAll);
        showPicture();
    });
    connect(ui->btQur, &QPushButton::clicked, this, &TemplateManagerDialog::query);
    connect(ui->cbFilterKey->lineEdit(), &QLineEdit::returnPressed, this, &TemplateManagerDialog::query);
    connect(ui->cbFilterKey, &QComboBox::activated, this, [this](int) { query(); });
    connect(ui->btShowAll, &QPushButton::clicked, this, [this] {
        ui->cbFilterKey->setEditText(QString());
        query();
    });
    connect(ui->btRfAll, &QPushButton::clicked, this, &TemplateManagerDialog::refresh);
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->Button1, &QPushButton::clicked, this, [] {
        say(tr("操作技巧提示:\r\r   1.鼠标右击相应列表可弹出管理菜单；\r\r   2.点击下方的【设置】按钮可管理列表；\r\r   "
               "3.鼠标可拖动模板到常用列表，也可上下拖动常用模板调整顺序;\r\r   4.按住键盘上的Ctrl键可多选。"));
    });
    // The presets only fill the editable box, and the box starts empty, so query sees no key until
    // one is typed or picked.
    ui->cbFilterKey->addItems({tr("圆通"), tr("申通"), tr("汇通"), tr("中通"), tr("国通"), tr("顺丰"), tr("快捷"),
                               tr("韵达"), tr("优速"), tr("速尔"), tr("龙邦"), tr("能达"), tr("宅急送"), tr("增益"),
                               QStringLiteral("EMS"), tr("邮政"), tr("汇强"), tr("德邦"), tr("全峰"), tr("国际"),
                               tr("全部")});
    ui->cbFilterKey->setEditText(QString());
    // The menu is aimed at the all list from the start, so updateMenu and the actions have a
    // target before any click.
    setMenuList(ui->lstBoxAll);
    refresh();
}

TemplateManagerDialog::~TemplateManagerDialog() = default;

void TemplateManagerDialog::refresh()
{
    auto l = m_manager.lists();
    // On failure both lists keep their previous entries and an error message is shown.
    if (!l) {
        Prompter::instance().message(l.error(), tr("错误"), Prompter::Icon::Error);
        return;
    }
    m_default = l.value().defaultName;
    ui->lstBoxAll->clear();
    ui->lstBoxAll->addItems(l.value().all);
    ui->lbSumAll->setText(tr("系统模板共 %1 个").arg(l.value().all.size()));
    ui->lstBoxCommon->clear();
    ui->lstBoxCommon->addItems(l.value().common);
    ui->lbSumCommon->setText(tr("常用模板 %1 个").arg(l.value().common.size()));
    // The lists are repainted after filling because their colours depend on m_default, which is
    // read just above.
    paintList(ui->lstBoxAll, false);
    paintList(ui->lstBoxCommon, true);
    updateMenu();
}

void TemplateManagerDialog::query()
{
    auto names = m_manager.filter(ui->cbFilterKey->currentText());
    if (!names) {
        Prompter::instance().message(names.error(), tr("错误"), Prompter::Icon::Error);
        return;
    }
    ui->lstBoxAll->clear();
    ui->lstBoxAll->addItems(names.value());
    paintList(ui->lstBoxAll, false);
}

void TemplateManagerDialog::paintList(QListWidget* list, bool commonList)
{
    for (int r = 0; r < list->count(); ++r) {
        QListWidgetItem* item = list->item(r);
        if (item->text() == m_default) {
            item->setForeground(Qt::white);
            item->setBackground(Qt::red);
        } else {
            // The default template is white on red in either list, and the others alternate with
            // opposite phases in the two lists: row 0 of the all list gets (239,252,243), while
            // row 0 of the common list gets (230,235,255).
            const bool first = (r % 2 == 1) != commonList;
            item->setForeground(Qt::black);
            item->setBackground(first ? QColor(230, 235, 255) : QColor(239, 252, 243));
        }
    }
}

void TemplateManagerDialog::setMenuList(QListWidget* list)
{
    m_menuList = list;
    updateMenu();
}

void TemplateManagerDialog::updateMenu()
{
    // Actions that belong to one list are hidden on the other, and everything that needs a
    // selection is disabled without one.
    const bool all = m_menuList == ui->lstBoxAll;
    const bool selected = m_menuList && !m_menuList->selectedItems().isEmpty();
    auto a = [this](const char* name) { return m_menu->findChild<QAction*>(QLatin1String(name)); };
    a("nSetCommon")->setVisible(all);
    a("nDelSelTemplates")->setVisible(all);
    a("nSetNoCommon")->setVisible(!all);
    for (const char* n : {"nSetCommon", "nSetNoCommon", "nSetDefault", "nDelSelTemplates", "nCloneTemplate", "nRename",
                          "nShowPicture", "nReplacePicture", "nExportTemplates"})
        a(n)->setEnabled(selected);
    // The offset action also needs the main window to have built actMoveXY; otherwise its tooltip
    // says it is not yet provided.
    const bool offsets = m_main && m_main->isCommandBuilt(QStringLiteral("actMoveXY"));
    a("nProperty")->setEnabled(selected && offsets);
    a("nProperty")->setToolTip(offsets ? QString() : tr("尚未提供"));
}

QStringList TemplateManagerDialog::selectedNames(QListWidget* list) const
{
    QList<int> rows;
    for (QListWidgetItem* item : list->selectedItems())
        rows << list->row(item);
    // Names come back in row order rather than selection order, so batch actions and drops keep
    // the list's order.
    std::sort(rows.begin(), rows.end());
    QStringList names;
    for (int r : rows)
        names << list->item(r)->text();
    return names;
}

QString TemplateManagerDialog::firstSelected() const
{
    if (!m_menuList)
        return {};
    // The current item wins when it is selected; otherwise the topmost selected one is used, and
    // the result is empty when nothing is selected or no list is targeted.
    if (QListWidgetItem* current = m_menuList->currentItem(); current && current->isSelected())
        return current->text();
    const QStringList names = selectedNames(m_menuList);
    return names.value(0);
}

void TemplateManagerDialog::changed()
{
    // Only done reads this flag, and nothing clears it while the dialog is open.
    m_changed = true;
}

void TemplateManagerDialog::setCommon()
{
    // This always uses the all list's selection; the menu hides the action when it is aimed at the
    // common list.
    auto n = m_manager.setCommon(selectedNames(ui->lstBoxAll), true);
    if (!n) {
        say(tr("模板设置失败,中止！~") + QStringLiteral("\r") + n.error());
        return;
    }
    changed();
    say(tr("共添加 ") + QString::number(n.value()) + tr(" 个模板为常用模板！") + QStringLiteral("\n\r\n\r") +
        tr("新设置常用快递后，请重开快递单填开界面生效~"));
    refresh();
}

void TemplateManagerDialog::setNoCommon()
{
    const QStringList names = selectedNames(ui->lstBoxCommon);
    QString kept;
    // kept receives the default template's name when it is among the names, because the default
    // cannot leave the common list; its message comes before any failure message.
    auto n = m_manager.setCommon(names, false, &kept);
    if (!kept.isEmpty())
        say(kept + tr("为默认模板，不能移出常用模板列表~"));
    if (!n) {
        say(tr("模板设置失败,中止！~") + QStringLiteral("\r") + n.error());
        return;
    }
    // The removal message appears only when something was actually removed, while any non-empty
    // selection marks the lists changed.
    if (n.value() > 0)
        say(tr("共从常用模板移出") + QString::number(n.value()) + tr("个模板！") + QStringLiteral("\n\r\n\r") +
            tr("请重开快递单填开界面，以便生效~"));
    if (!names.isEmpty())
        changed();
    refresh();
}

void TemplateManagerDialog::setDefault()
{
    const QString name = firstSelected();
    if (name.isEmpty())
        return;
    const Status s = m_manager.setDefault(name);
    if (!s) {
        say(tr("设置默认模板失败！") + QStringLiteral("\r") + s.error());
        return;
    }
    m_default = name;
    changed();
    say(tr("设置[") + name + tr("]为默认模板成功了!请重开面单填写界面查看~"));
    refresh();
}

void TemplateManagerDialog::deleteSelected()
{
    QStringList names = selectedNames(ui->lstBoxAll);
    // The default is dropped from the names with a message, and the rest are still offered;
    // selecting the default plus 2 others asks about 2, and selecting only the default asks
    // nothing and reports 0 deleted.
    if (!m_default.isEmpty() && names.contains(m_default)) {
        say(tr("【") + m_default + tr("】默认模板不允许删除！"));
        names.removeAll(m_default);
    }
    int removed = 0;
    if (!names.isEmpty()) {
        // Declining returns before anything is marked changed.
        if (!Prompter::instance().ask(tr("确认要删除选中的") + QString::number(names.size()) + tr("个模版吗?删除不可恢复~"),
                                      tr("删除确认")))
            return;
        auto n = m_manager.remove(names);
        if (!n) {
            say(tr("删除模板失败,中止！~") + QStringLiteral("\r") + n.error());
            // After a failure the lists are reloaded so they show what is still in the database.
            refresh();
            return;
        }
        removed = n.value();
    }
    changed();
    say(tr("共删除 ") + QString::number(removed) + tr(" 个模板,如再次需要请正版用户到青隼模板中心下载."));
    refresh();
}

void TemplateManagerDialog::rename()
{
    const QString name = firstSelected();
    if (name.isEmpty()) {
        say(tr("请先选中要重命名的模板~"));
        return;
    }
    auto type = BillType::findByTypeName(name);
    // A name that cannot be found ends silently here, whereas cloneTemplate reports it.
    if (!type)
        return;
    const QString typed = Prompter::instance()
                              .input(tr("模板名字"), tr("输入新模板名(15个汉字以内)："), QString(), type->typeDescribe())
                              .value_or(QString());
    // A cancelled prompt, an empty entry or the current description leaves the template as it is;
    // the prompt starts from the description, not from the list name.
    if (typed.isEmpty() || typed == type->typeDescribe())
        return;
    const Status s = m_manager.rename(name, typed);
    if (!s) {
        say(s.error());
        return;
    }
    changed();
    say(tr("重命名模板成功~"), tr("提示"));
    refresh();
}

void TemplateManagerDialog::cloneTemplate()
{
    const QString name = firstSelected();
    if (name.isEmpty()) {
        say(tr("请先选中要克隆的模板~"));
        return;
    }
    auto type = BillType::findByTypeName(name);
    if (!type) {
        say(tr("找不到源模板，ID=") + name);
        return;
    }
    const QString typed = Prompter::instance()
                              .input(tr("用户输入"), tr("输入新模板名(15个汉字以内)："), QString(), type->typeDescribe())
                              .value_or(QString());
    // The same rule applies as for renaming: no clone unless a new, non-empty description was
    // typed.
    if (typed.isEmpty() || typed == type->typeDescribe())
        return;
    auto id = m_manager.clone(name, typed);
    if (!id) {
        say(tr("修改失败，错误=") + id.error());
        return;
    }
    changed();
    say(tr("克隆模板成功，已新增一个同类模板~"), tr("提示"));
    refresh();
}

void TemplateManagerDialog::showPicture()
{
    const QString name = firstSelected();
    if (name.isEmpty())
        return;
    // An empty path means there is no usable picture; read errors are shown with the reader's own
    // message.
    const QString file = m_manager.pictureFile(name);
    if (file.isEmpty()) {
        say(tr("没有有效的图片文件~"));
        return;
    }
    auto image = TemplateManager::readPicture(file);
    if (!image) {
        say(image.error());
        return;
    }
    PictureDialog viewer(image.value(),
                         tr("青隼软件-模板图片查看【") + name + tr("】-") + QFileInfo(file).fileName(), this);
    viewer.exec();
}

void TemplateManagerDialog::replacePicture()
{
    const QString name = firstSelected();
    if (name.isEmpty())
        return;
    // With no chooser set, nothing happens.
    const QString file = m_choosePicture ? m_choosePicture() : QString();
    if (file.isEmpty())
        return;
    const Status s = m_manager.replacePicture(name, file);
    if (!s) {
        say(s.error(), tr("更换图片"));
        return;
    }
    // No refresh is needed because a new picture changes no names in the lists.
    changed();
    say(tr("模板图片已更换，重开快递单填开界面生效~"));
}

void TemplateManagerDialog::exportSelected()
{
    // Exports from whichever list the menu was last aimed at, in row order.
    const QStringList names = m_menuList ? selectedNames(m_menuList) : QStringList{};
    if (names.isEmpty())
        return;
    QString file = m_choosePackage ? m_choosePackage() : QString();
    if (file.isEmpty())
        return;
    // A name without either package extension gets .qsn appended, so "backup" becomes
    // "backup.qsn"; the case is ignored, so a name ending in .HWK is kept as it is.
    if (!file.endsWith(QLatin1String(".qsn"), Qt::CaseInsensitive) &&
        !file.endsWith(QLatin1String(".hwk"), Qt::CaseInsensitive))
        file += QStringLiteral(".qsn");
    auto written = TemplatePackage::exportTypes(names, file);
    if (!written) {
        say(tr("导出模板包失败：") + written.error(), tr("导出模板包"));
        return;
    }
    // The count is the number of types exportTypes reports as written, which can differ from the
    // number selected.
    say(tr("已导出 %1 个模板到模板包：").arg(written.value().typeNames.size()) + file, tr("导出模板包"));
}

void TemplateManagerDialog::dropOnCommon(const QStringList& names, int row, bool fromCommon)
{
    QStringList order;
    // The whole common order is rebuilt from the list as shown, changed in memory and then saved
    // in one piece.
    for (int r = 0; r < ui->lstBoxCommon->count(); ++r)
        order << ui->lstBoxCommon->item(r)->text();
    // A row of -1, from a drop below the last entry, means append.
    const int at = row < 0 ? int(order.size()) : row;
    QStringList moving;
    for (const QString& n : names) {
        // Names dragged from the all list that are already common are reported and left in place;
        // names from the common list are reordered.
        if (!fromCommon && order.contains(n)) {
            say(n + tr("已经是常用模板!"));
            continue;
        }
        moving << n;
    }
    if (moving.isEmpty())
        return;
    // The dropped block goes in before the entry under the drop point.
    QString anchor = at < order.size() ? order.at(at) : QString();
    // If the entry under the drop point is itself moving, the anchor walks down to the next entry
    // that is not; for example, order A,B,C,D with B,C dropped on B gives anchor D, A,D after
    // removal, and A,B,C,D after insertion.
    while (moving.contains(anchor) && !anchor.isEmpty()) {
        const qsizetype i = order.indexOf(anchor);
        anchor = i + 1 < order.size() ? order.at(i + 1) : QString();
    }
    for (const QString& n : moving)
        order.removeAll(n);
    // An empty anchor means the block goes at the end.
    qsizetype insertAt = anchor.isEmpty() ? order.size() : order.indexOf(anchor);
    for (const QString& n : moving)
        order.insert(insertAt++, n);
    // A failed save is reported, but the lists are still marked changed and reloaded so the screen
    // shows the database's state.
    const Status s = m_manager.saveCommonOrder(order);
    if (!s)
        say(tr("模板设置失败,中止！~") + QStringLiteral("\r") + s.error());
    changed();
    refresh();
}

void TemplateManagerDialog::dropOnAll(const QStringList& names)
{
    QString kept;
    // Dropping onto the all list removes the dropped names from the common list, except the
    // default.
    auto n = m_manager.setCommon(names, false, &kept);
    if (!kept.isEmpty())
        say(kept + tr("为默认模板，不能移出常用模板列表~"));
    if (!n)
        say(tr("模板设置失败,中止！~") + QStringLiteral("\r") + n.error());
    changed();
    refresh();
}

bool TemplateManagerDialog::eventFilter(QObject* watched, QEvent* event)
{
    const bool onAll = watched == ui->lstBoxAll->viewport();
    const bool onCommon = watched == ui->lstBoxCommon->viewport();
    // Drag enter and move on either viewport are consumed here: a drag is accepted as a copy only
    // when it comes from one of the two lists, and never from the all list onto itself.
    if ((onAll || onCommon) && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto* e = static_cast<QDropEvent*>(event);
        const bool known = e->source() == ui->lstBoxAll || e->source() == ui->lstBoxCommon;
        // The all list only takes entries from the common list.
        if (known && !(onAll && e->source() == ui->lstBoxAll)) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    if ((onAll || onCommon) && event->type() == QEvent::Drop) {
        auto* e = static_cast<QDropEvent*>(event);
        auto* source = qobject_cast<QListWidget*>(e->source());
        // A drop from any other source is swallowed with no effect.
        if (source == ui->lstBoxAll || source == ui->lstBoxCommon) {
            const QStringList names = selectedNames(source);
            // Nothing is moved by the list itself: the lists are filled again from the database.
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
            if (onCommon) {
                // The row under the drop point, in viewport coordinates, sets the position; a drop
                // on empty space appends.
                const QModelIndex index = ui->lstBoxCommon->indexAt(e->position().toPoint());
                dropOnCommon(names, index.isValid() ? index.row() : -1, source == ui->lstBoxCommon);
            } else if (source == ui->lstBoxCommon) {
                dropOnAll(names);
            }
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TemplateManagerDialog::done(int result)
{
    // Closed any way (Esc included), changed lists reach the waybill form.
    if (m_changed && m_main && m_main->documentWindow()) {
        // The message is shown first, and documents are closed only when one is open.
        say(tr("模板列表已经修改，需要重开面单界面才可以生效！"));
        m_main->closeAllDocuments();
    }
    QDialog::done(result);
}

void TemplateManagerDialog::downloadTicked(const QString& ids)
{
    // An empty id list means nothing was ticked on the page; panel 1 repeats the hint.
    if (ids.isEmpty()) {
        Prompter::instance().message(tr("没有选中有效的模版(在页面中需要的票据模版前打勾)！"), tr("提示"));
        m_webPanels[1]->setText(tr("请勾选要导入的模板！"));
        return;
    }
    // Downloads are refused once the count reaches maxTypes; a failed count reads as 0, so the
    // check then lets the download through.
    if (m_manager.typeCount().valueOr(0) >= TemplateManager::maxTypes) {
        Prompter::instance().message(tr("系统模板库已满，请先删除系统中不用的或老的模板！\r\r(为了保证软件运行速度，系统最多可容纳30个模板,"
                                        "模板数越少速度越快。)\r"),
                                     tr("提示"));
        return;
    }
    // Only a download that added templates marks the lists changed, but they are reloaded either
    // way.
    if (openTemplateDownload(this, ids) > 0)
        changed();
    refresh();
}

QWidget* TemplateManagerDialog::onlinePage() const
{
    // Null until the page has been created by showOnlinePage.
    return m_web;
}

void TemplateManagerDialog::showOnlinePage()
{
    m_webPanels[0]->setText(tr("提示:在线模板中心需要联网才可以查看和下载。"));
    // Without a configured site, the offline label says why and Refresh stays disabled; no view is
    // created, so every later showing checks again.
    if (!ServiceSite::isConfigured()) {
        ui->lbWebOffline->setText(ServiceSite::notConfiguredMessage());
        ui->lbWebOffline->show();
        ui->btRefresh->setEnabled(false);
        return;
    }
    if (!m_web) {
        // The browser engine is loaded the first time the page is shown.
        QString error;
        m_web = createWebView(ui->webHost, &error);
        // When creation fails, m_web stays null, so the next showing of the tab tries again.
        if (!m_web) {
            ui->lbWebOffline->setText(tr("无法显示在线模板中心：") + error);
            ui->lbWebOffline->show();
            ui->btRefresh->setEnabled(false);
            return;
        }
        m_web->setObjectName(QStringLiteral("WebBrowser1"));
        ui->webHost->layout()->addWidget(m_web);
        ui->lbWebOffline->hide();
        // A load start writes the connecting text to panel 1; a load end, successful or not,
        // re-enables Refresh and reports the site address.
        m_web->setLoadWatchers([this] { m_webPanels[1]->setText(tr("正在连接青隼官网...")); },
                               [this](bool) {
                                   ui->btRefresh->setEnabled(true);
                                   m_webPanels[1]->setText(ServiceSite::address() + tr(" 页面载入结束!"));
                               });
        // The query carries the version text and product code, plus the main window's product
        // parameter when there is a main window.
        QString query = QStringLiteral("version=") + getVersionText(4) + QStringLiteral("&productcode=QSN_KDD");
        if (m_main)
            query += QLatin1Char('&') + m_main->services().productInfoUrlParam();
        m_web->load(ServiceSite::page(QStringLiteral("/service/template/search.asp"), query));
    }
}

void openTemplateManager(MainWindow* mainWindow)
{
    // The main window serves as both the dialog's target and its parent; the dialog's result is
    // not used.
    TemplateManagerDialog dialog(mainWindow, mainWindow);
    dialog.exec();
}

} // namespace qsn
