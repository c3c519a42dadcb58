/*
 * Lets the user place the fields of a template of kCategory on the template's background picture.
 * initFormType reads the fields and their stored places through m_store and builds one widget per
 * field on panelImgBg. A field is picked through selectField, by list row or mouse press. Moving
 * it with the arrow buttons, a drag, keys or the spin boxes sets m_dirty. saveSelected writes the
 * spin-box values as the field's place and updates m_layout only when the store succeeds. Pending
 * changes are stored when another field is picked, the background is clicked or the dialog closes.
 */
#include "app/templates/DesignModeDialog.h"

#include "app/common/BillTypeEvents.h"

#include "ui_DesignModeDialog.h"

#include "core/common/AppRoot.h"
#include "core/common/Prompter.h"
#include "core/model/BillType.h"
#include "core/print/LayoutFile.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStatusBar>

namespace qsn {

namespace {
// Names the category whose field list and default type are read; it also appears in the window
// title.
const QString kCategory = QStringLiteral("快递单");
// Style sheets set by paintSelection: the unselected look here, the selected red look below.
const QString kUnselected = QStringLiteral("background: rgb(160,177,243);");
const QString kSelectedStyle = QStringLiteral("background: red; color: white;");
} // namespace

DesignModeDialog::DesignModeDialog(int typeId, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DesignModeDialog>())
{
    ui->setupUi(this);
    ui->panelImgBg->installEventFilter(this);
    ui->panelImgBg->setMouseTracking(true);
    auto* last = new QLabel(tr("新模板添加和升级，请直接找青隼！"), this);
    ui->StatusBar1->addPermanentWidget(last);

    // A non-positive id falls back to the category's default type. When there is none, the id
    // stays non-positive and the constructor stops after its message without loading anything.
    m_typeId = typeId;
    if (m_typeId <= 0)
        if (auto def = BillType::findDefaultOfCategory(kCategory))
            m_typeId = def->checkTypeID();

    // The list's signal is blocked while it is filled and while selectField sets the row, so only
    // the user's own picks arrive here.
    connect(ui->listCtlLabel, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_fields.size())
            selectField(m_fields.at(row).code);
    });
    // Each arrow button moves the selected field by barMM's value; up and left use the negated
    // value.
    connect(ui->btRunU, &QPushButton::clicked, this, [this] { moveSelected(0, -ui->barMM->value()); });
    connect(ui->btRunD, &QPushButton::clicked, this, [this] { moveSelected(0, ui->barMM->value()); });
    connect(ui->btRunL, &QPushButton::clicked, this, [this] { moveSelected(-ui->barMM->value(), 0); });
    connect(ui->btRunR, &QPushButton::clicked, this, [this] { moveSelected(ui->barMM->value(), 0); });
    // valueChanged moves the widget as the user types, except while m_loading is set by code that
    // writes the boxes itself. editingFinished stores the place when something changed.
    for (QSpinBox* s : {ui->SrcX, ui->SrcY, ui->SrcW, ui->SrcH}) {
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (!m_loading && !m_selected.isEmpty())
                controlFromSpins();
        });
        connect(s, &QSpinBox::editingFinished, this, [this] {
            if (!m_selected.isEmpty() && m_dirty)
                saveSelected();
        });
    }
    // m_loading keeps selectField's own setChecked from hiding the field and storing it.
    connect(ui->ckHidden, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            setHidden(on);
    });
    connect(ui->btSaveCheck, &QPushButton::clicked, this, [this] {
        if (m_selected.isEmpty())
            Prompter::instance().message(tr("请选取或点中需要配置或修改的项目！"), tr("提示"));
        else
            saveSelected(true);
    });
    // initFormType clears the selection and m_dirty, so changes not yet stored are dropped on
    // refresh.
    connect(ui->btRefreshCheck, &QPushButton::clicked, this, [this] { initFormType(true); });
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [] {
        Prompter::instance().message(
            tr("界面元素设计试用技巧:\r\r") + tr("    1.点中项目会变成红色。点中后点上方的上下左右四个按钮移动；") +
                QStringLiteral("\r\r") +
                tr("    2.点中项目，可直接鼠标按住左键拖动到指定位置放下，然后点【保存设置】或单击空白区自动保存；") +
                QStringLiteral("\r\r") +
                tr("    3.点中项目，按住键盘【Ctrl+方向键】可以小距离移动，按【Ctrl+Shift+方向键】快速移动;") +
                QStringLiteral("\r\r"),
            tr("提示"));
    });
    // The action is attached to the field list and edits the captions of the DEFCHECK fields.
    auto* boxes = new QAction(tr("自定义勾选项"), ui->listCtlLabel);
    boxes->setObjectName(QStringLiteral("nCheckBoxSet"));
    connect(boxes, &QAction::triggered, this, &DesignModeDialog::editCheckBoxes);
    ui->listCtlLabel->addAction(boxes);

    if (m_typeId <= 0) {
        Prompter::instance().message(tr("系统没有任何可用的模板信息，请确保软件数据完整~"), tr("提示"));
        return;
    }
    initFormType(true);
}

DesignModeDialog::~DesignModeDialog() = default;

void DesignModeDialog::initFormType(bool force)
{
    // Without force, a reload of the type already loaded is skipped; every call shown passes true.
    if (!force && m_typeId == m_loadedTypeId)
        return;
    ui->StatusBar1->showMessage(tr("没有选中调整项目！"));
    auto fields = m_store.fields(kCategory);
    auto layout = m_store.layout(m_typeId);
    // The error shown is the field list's when that failed, otherwise the layout's. In both cases
    // the fields, layout and widgets already shown stay as they were.
    if (!fields || !layout) {
        Prompter::instance().message(tr("调入项目参数失败!") + (fields ? layout.error() : fields.error()), tr("错误"));
        return;
    }
    m_fields = fields.value();
    m_layout = layout.value();
    if (auto t = BillType::findByID(m_typeId))
        setWindowTitle(tr("票据设计调整（") + kCategory + QStringLiteral("-") + t->typeDescribe() + tr("）,ID=") +
                       QString::number(m_typeId));
    const QSignalBlocker block(ui->listCtlLabel);
    ui->listCtlLabel->clear();
    for (const DesignField& f : std::as_const(m_fields))
        ui->listCtlLabel->addItem(f.label);
    // The panel and the picture take the layout's size, and the picture is scaled to it without
    // keeping its aspect ratio. A missing or unnamed picture falls back to dhd_default.jpg.
    ui->panelImgBg->resize(m_layout.width, m_layout.height);
    ui->bgImage->setGeometry(0, 0, m_layout.width, m_layout.height);
    QString picture = m_layout.picture.isEmpty()
                          ? QString()
                          : AppRoot::findFileNoCase(AppRoot::imageFolder(), m_layout.picture);
    if (picture.isEmpty())
        picture = AppRoot::findFileNoCase(AppRoot::imageFolder(), QStringLiteral("dhd_default.jpg"));
    ui->bgImage->setPixmap(QPixmap(picture).scaled(m_layout.width, m_layout.height));
    // buildControls deletes the old widgets, so the selection and dirty flag are reset after it.
    // m_loadedTypeId records what is now shown.
    buildControls();
    m_selected.clear();
    m_dirty = false;
    m_loadedTypeId = m_typeId;
}

void DesignModeDialog::buildControls()
{
    qDeleteAll(m_controls);
    m_controls.clear();
    // Captions of DEFCHECK fields come from this comma list by the number after the prefix.
    // Example: "DEFCHECK2" reads mid(8) = "2" and takes the third entry; an empty or absent entry
    // keeps the field's label.
    const QStringList captions = m_layout.checkBoxs.split(QLatin1Char(','));
    for (const DesignField& f : std::as_const(m_fields)) {
        QWidget* w = nullptr;
        QSize size(120, 20);
        if (f.kind == QLatin1String("TEXT")) {
            auto* e = new QLineEdit(f.initValue.isEmpty() ? f.label : f.initValue, ui->panelImgBg);
            e->setReadOnly(true);
            e->setFrame(false);
            w = e;
        } else if (f.kind == QLatin1String("CHECKBOX")) {
            QString caption = f.label;
            if (f.code.startsWith(QLatin1String("DEFCHECK"))) {
                const int i = f.code.mid(8).toInt();
                if (i < captions.size() && !captions.at(i).trimmed().isEmpty())
                    caption = captions.at(i).trimmed();
            }
            w = new QCheckBox(caption, ui->panelImgBg);
            size = QSize(60, 20);
        } else if (f.kind == QLatin1String("SHAPE") || f.kind == QLatin1String("LINE")) {
            auto* frame = new QFrame(ui->panelImgBg);
            frame->setFrameShape(QFrame::Box);
            w = frame;
            size = QSize(60, 20);
        } else if (f.kind == QLatin1String("LABEL")) {
            w = new QLabel(f.initValue.isEmpty() ? f.label : f.initValue, ui->panelImgBg);
            size = QSize(120, 16);
        } else {
            // Kinds other than TEXT, CHECKBOX, SHAPE, LINE and LABEL get no widget, so picking one
            // reports that no field definition was found.
            continue;
        }
        w->setObjectName(f.code);
        w->setToolTip(f.label);
        w->setCursor(Qt::SizeAllCursor);
        w->installEventFilter(this);
        // selectField uses this size to show a field that has no stored place.
        w->setProperty("defaultSize", size);
        const FieldPlace p = m_layout.places.value(f.code);
        // rows > 0 means the store holds a place. A stored width or height of 0 falls back to the
        // default size. A field without a place starts hidden and zero-sized.
        if (p.rows > 0) {
            w->setGeometry(p.x, p.y, p.w > 0 ? p.w : size.width(), p.h > 0 ? p.h : size.height());
            w->setVisible(p.shown);
        } else {
            w->setGeometry(0, 0, 0, 0);
            w->hide();
        }
        paintSelection(w, false);
        m_controls.insert(f.code, w);
    }
}

void DesignModeDialog::paintSelection(QWidget* control, bool selected)
{
    if (control)
        control->setStyleSheet(selected ? kSelectedStyle : kUnselected);
}

bool DesignModeDialog::selectField(const QString& code)
{
    // The upper-cased code must equal the key buildControls used, which is the field's code as
    // stored.
    const QString upper = code.toUpper();
    QWidget* w = m_controls.value(upper);
    if (!w) {
        Prompter::instance().message(tr("找不到对应的项目定义~~"), tr("提示"));
        return false;
    }
    // The spin boxes still show the previous field here, so saveSelected stores that field's
    // pending change before the switch.
    if (m_dirty && !m_selected.isEmpty() && m_selected != upper)
        saveSelected();
    if (m_selected != upper) {
        // A field shown only because it was picked, and never placed, goes again.
        if (QWidget* previous = m_controls.value(m_selected); previous && m_layout.places.value(m_selected).rows == 0)
            previous->hide();
        m_dirty = false;
    }
    // With nothing selected yet, the lookup gives null and paintSelection ignores it.
    paintSelection(m_controls.value(m_selected), false);
    m_selected = upper;
    paintSelection(w, true);
    ui->leName->setText(upper);
    // The loop keeps the last row whose code matches; row stays -1 when none does.
    int row = -1;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).code == upper)
            row = i;
    {
        // Blocked so that setting the row does not call selectField again.
        const QSignalBlocker block(ui->listCtlLabel);
        ui->listCtlLabel->setCurrentRow(row);
    }
    const FieldPlace p = m_layout.places.value(upper);
    // Set so that setChecked does not reach setHidden, which would store the field at once.
    m_loading = true;
    if (p.rows == 0) {
        // A field without a place is shown at the picture's corner; it is stored only when the user moves, sizes,
        // shows or hides it.
        w->setGeometry(QRect(QPoint(10, 10), w->property("defaultSize").toSize()));
        w->show();
        w->raise();
        ui->ckHidden->setChecked(false);
        m_loading = false;
        spinsFromControl();
        ui->StatusBar1->showMessage(tr("还没有该项的位置，移动或调整它即可添加。"));
        return true;
    }
    // The box is ticked only when the widget is hidden and the stored place also says hidden.
    ui->ckHidden->setChecked(!w->isVisible() && !p.shown);
    if (w->isVisible())
        w->raise();
    m_loading = false;
    spinsFromControl();
    ui->StatusBar1->showMessage(tr("当前调整:") + (row >= 0 ? m_fields.at(row).label : upper) + QStringLiteral("  ") +
                                upper);
    return true;
}

void DesignModeDialog::spinsFromControl()
{
    QWidget* w = m_controls.value(m_selected);
    if (!w)
        return;
    // m_loading stops each setValue from moving the widget back through controlFromSpins and
    // marking it dirty.
    m_loading = true;
    ui->SrcX->setValue(w->x());
    ui->SrcY->setValue(w->y());
    ui->SrcW->setValue(w->width());
    ui->SrcH->setValue(w->height());
    m_loading = false;
}

void DesignModeDialog::controlFromSpins()
{
    QWidget* w = m_controls.value(m_selected);
    if (!w)
        return;
    // Unlike moves by button, drag or key, the spin values are applied without clamping.
    w->setGeometry(ui->SrcX->value(), ui->SrcY->value(), ui->SrcW->value(), ui->SrcH->value());
    m_dirty = true;
}

// Keeps the top-left corner between 10 and the picture's size minus 10, with a floor of 10; the
// size is unchanged, so a field may reach past the right or bottom edge. Example: width 800 with
// left 795 gives 790; left 3 gives 10.
QRect DesignModeDialog::clamped(QRect r) const
{
    const int maxX = qMax(10, m_layout.width - 10);
    const int maxY = qMax(10, m_layout.height - 10);
    r.moveLeft(std::clamp(r.left(), 10, maxX));
    r.moveTop(std::clamp(r.top(), 10, maxY));
    return r;
}

void DesignModeDialog::moveSelected(int dx, int dy, bool store)
{
    QWidget* w = m_controls.value(m_selected);
    if (!w) {
        Prompter::instance().message(tr("请选取或点中需要配置或修改的项目！"), tr("提示"));
        return;
    }
    const QRect wanted = w->geometry().translated(dx, dy);
    const QRect r = clamped(wanted);
    if (r != wanted)
        ui->StatusBar1->showMessage(tr("已到模板图片边缘，项目不能再移出去了"));
    w->setGeometry(r);
    spinsFromControl();
    m_dirty = true;
    if (store)
        saveSelected();
}

void DesignModeDialog::resizeSelected(int dw, int dh)
{
    QWidget* w = m_controls.value(m_selected);
    if (!w)
        return;
    // Width and height never drop below 1 pixel.
    w->resize(qMax(1, w->width() + dw), qMax(1, w->height() + dh));
    spinsFromControl();
    m_dirty = true;
}

// The place is read from the spin boxes, not from the widget, which is why every move calls
// spinsFromControl first. A code missing from m_fields is stored with kind TEXT, and a check box
// is stored with its caption after "勾选-".
bool DesignModeDialog::saveSelected(bool messageBox)
{
    QWidget* w = m_controls.value(m_selected);
    if (!w || m_typeId <= 0)
        return false;
    FieldPlace p;
    p.x = ui->SrcX->value();
    p.y = ui->SrcY->value();
    p.w = ui->SrcW->value();
    p.h = ui->SrcH->value();
    p.shown = !ui->ckHidden->isChecked();
    QString kind = QStringLiteral("TEXT");
    for (const DesignField& f : std::as_const(m_fields))
        if (f.code == m_selected)
            kind = f.kind;
    QString caption = w->toolTip();
    if (auto* box = qobject_cast<QCheckBox*>(w))
        caption = tr("勾选-") + box->text();
    const Status s = m_store.savePlace(m_typeId, m_selected, p, kind, caption);
    if (!s) {
        Prompter::instance().message(tr("保存设置失败！") + QStringLiteral("\r") + s.error(), tr("错误"));
        // The screen shows what the database holds.
        const FieldPlace stored = m_layout.places.value(m_selected);
        // A field that was never placed stays where it is on screen.
        if (stored.rows > 0)
            w->setGeometry(stored.x, stored.y, stored.w, stored.h);
        spinsFromControl();
        return false;
    }
    // Only a successful store updates m_layout. rows is raised to at least 1, so a newly placed
    // field counts as placed from now on and selectField no longer hides it when another field is
    // picked.
    FieldPlace& kept = m_layout.places[m_selected];
    const int rows = qMax(1, kept.rows);
    kept = p;
    kept.rows = rows;
    m_dirty = false;
    const QString text = QStringLiteral("'") + w->toolTip() + tr("' 填写位置修改成功！");
    // Only the save button asks for a message box; automatic saves report in the window title.
    if (messageBox)
        Prompter::instance().message(text, tr("提示"));
    else
        setWindowTitle(text);
    return true;
}

void DesignModeDialog::setHidden(bool hidden)
{
    QWidget* w = m_controls.value(m_selected);
    if (!w)
        return;
    // Showing or hiding is stored at once, not left pending.
    w->setVisible(!hidden);
    if (!hidden)
        w->raise();
    m_dirty = true;
    saveSelected();
}

void DesignModeDialog::editCheckBoxes()
{
    if (m_typeId <= 0)
        return;
    // The input starts with the current captions. Cancelled, blank or unchanged input does
    // nothing. The reload that follows rebuilds the widgets with the new captions and drops moves
    // not yet stored.
    const auto typed = Prompter::instance().input(tr("勾选项目"), tr("请输入(以逗号分隔,最多13个,不得重复)："), QString(),
                                                  m_layout.checkBoxs);
    if (!typed || typed->trimmed().isEmpty() || *typed == m_layout.checkBoxs)
        return;
    const Status s = m_store.setCheckBoxs(m_typeId, *typed);
    if (!s) {
        Prompter::instance().message(s.error(), tr("提示"));
        return;
    }
    initFormType(true);
}

bool DesignModeDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Only field widgets are handled here: children of the panel that m_controls maps back to
    // themselves by object name.
    if (w && w->parentWidget() == ui->panelImgBg && m_controls.value(w->objectName()) == w) {
        // A field clicked on the picture holds the focus: its move and size keys are design keys, not the
        // field's own (a line edit would move its cursor and keep the key to itself).
        if (event->type() == QEvent::KeyPress && isMoveKey(static_cast<QKeyEvent*>(event)))
            return true;
        // Move keys act on release; their press is swallowed above so that the field does not use
        // it.
        if (event->type() == QEvent::KeyRelease && moveByKey(static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            selectField(w->objectName());
            // The offset of the press inside the field keeps the field from jumping under the
            // cursor while it is dragged.
            m_dragOffset = e->position().toPoint();
            m_dragging = true;
            return true;
        }
        if (event->type() == QEvent::MouseMove && m_dragging) {
            auto* e = static_cast<QMouseEvent*>(event);
            // Example: pressed at (5,4) inside the field with the cursor now at (100,50) on the
            // panel gives a top-left of (95,46), which is then clamped.
            const QPoint at = w->mapToParent(e->position().toPoint()) - m_dragOffset;
            w->move(clamped(QRect(at, w->size())).topLeft());
            spinsFromControl();
            m_dirty = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_dragging) {
            m_dragging = false;
            spinsFromControl();
            if (m_dirty)
                saveSelected();
            return true;
        }
    }
    // The panel shows the cursor position in the status bar. A press on the empty panel stores a
    // pending change, as the usage tip describes.
    if (watched == ui->panelImgBg) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            ui->StatusBar1->showMessage(QStringLiteral("(%1,%2)").arg(p.x() + 2).arg(p.y()));
        } else if (event->type() == QEvent::MouseButtonPress && !m_selected.isEmpty() && m_dirty) {
            saveSelected();
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool DesignModeDialog::isMoveKey(const QKeyEvent* event) const
{
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // A move key is an arrow with Ctrl or Shift held while a field is selected.
    return arrow && !m_selected.isEmpty() && (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
}

bool DesignModeDialog::moveByKey(const QKeyEvent* event)
{
    if (!isMoveKey(event))
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    default: dy = 1; break;
    }
    // Ctrl moves by 1, Ctrl+Shift by 10, and Shift alone resizes by 1: Shift+Right widens,
    // Shift+Up shortens. Key moves are not stored here; they stay pending until the next save.
    if (mods & Qt::ControlModifier) {
        const int step = (mods & Qt::ShiftModifier) ? 10 : 1;
        moveSelected(dx * step, dy * step, false);
    } else {
        resizeSelected(dx, dy);
    }
    return true;
}

void DesignModeDialog::keyReleaseEvent(QKeyEvent* event)
{
    // This handles key releases that reach the dialog itself, when the focus is not on a field.
    if (!moveByKey(event))
        QDialog::keyReleaseEvent(event);
}

void DesignModeDialog::done(int result)
{
    // Every way out (关闭, Esc, the window's close button) keeps the moves not yet stored and hands the new places
    // to the layout file and an open waybill form of this type.
    if (!m_selected.isEmpty() && m_dirty)
        saveSelected(true);
    // The rebuild's result is ignored, and layoutChanged is emitted even when nothing was changed.
    if (m_typeId > 0)
        (void)LayoutFile::rebuildLayoutFile(m_typeId);
    if (m_typeId > 0)
        Q_EMIT BillTypeEvents::instance().layoutChanged(m_typeId);
    QDialog::done(result);
}

void openDesignMode(QWidget* parent, int typeId)
{
    // The dialog is modal, lives on the stack and is destroyed when exec returns.
    DesignModeDialog dialog(typeId, parent);
    dialog.exec();
}

} // namespace qsn
