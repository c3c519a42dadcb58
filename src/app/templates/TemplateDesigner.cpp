/*
 * Runs the print designer dialog for one bill type. It loads the page and items from m_store,
 * draws each printed item as a DesignerBox over the paper and background picture, and keeps
 * m_selected in step with the scene, the item lists and the property panel. Every change goes
 * through edit, which keeps only fields that differ and pushes a DesignerEditCommand. That
 * command's redo and undo call apply, which writes the store in one call, updates m_items and the
 * boxes, and lays out the preview and symbol warnings again. m_loading stops writes from signals
 * raised while controls are filled; m_syncing ignores selection signals the code raises itself.
 */
#include "app/templates/TemplateDesigner.h"

#include "app/common/BillTypeEvents.h"

#include "ui_TemplateDesigner.h"

#include "app/print/PrintService.h"
#include "app/templates/DesignModeDialog.h"
#include "app/templates/DesignerCanvas.h"
#include "app/templates/DesignerShapeEditor.h"
#include "core/common/AppRoot.h"
#include "core/common/Length.h"
#include "core/common/Prompter.h"
#include "core/print/BillPrintRepository.h"
#include "core/print/DeviceUnits.h"
#include "core/print/ItemOptions.h"
#include "core/print/LayoutFile.h"
#include "core/storage/ProgramSettings.h"
#include "core/templates/DesignerPreview.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QUndoStack>

namespace qsn {

namespace {

// One user action: the values before and after, written through the designer in one transaction each way.
class DesignerEditCommand final : public QUndoCommand
{
public:
    // Holds both directions of one action as field writes with old and new values. The designer
    // pointer must outlive the command, which the destructor ensures by clearing the stack first.
    DesignerEditCommand(TemplateDesigner* designer, const QString& text, QList<FieldWrite> before,
                        QList<FieldWrite> after, QString report)
        : QUndoCommand(text), m_designer(designer), m_before(std::move(before)), m_after(std::move(after)),
          m_report(std::move(report))
    {
    }
    void redo() override
    {
        // The first redo runs inside push and shows the caller's report. That report may be empty,
        // in which case apply composes its own message; later redos show the redo prefix.
        const QString report = m_done ? QStringLiteral("已重做：") + text() : m_report;
        // A refused write makes the command obsolete, so push drops it and edit returns false; a
        // refused undo likewise removes it from the stack.
        if (!m_designer->apply(m_after, report))
            setObsolete(true);
        m_done = true;
    }
    void undo() override
    {
        if (!m_designer->apply(m_before, QStringLiteral("已撤销：") + text()))
            setObsolete(true);
    }
    // True while no refused write has marked the command obsolete.
    bool succeeded() const { return !isObsolete(); }

private:
    TemplateDesigner* m_designer;
    QList<FieldWrite> m_before, m_after;
    QString m_report;
    bool m_done = false;
};

// The property as the panel names it.
QString fieldName(DesignerField field)
{
    // Names the field in apply's single-write status message. FitParam is named as the character
    // width, its meaning for text items.
    switch (field) {
    case DesignerField::X: return QObject::tr("距左");
    case DesignerField::Y: return QObject::tr("距顶");
    case DesignerField::W: return QObject::tr("区域宽");
    case DesignerField::H: return QObject::tr("区域高");
    case DesignerField::FontName: return QObject::tr("字体");
    case DesignerField::FontSize: return QObject::tr("字号");
    case DesignerField::Bold: return QObject::tr("粗体");
    case DesignerField::Italic: return QObject::tr("斜体");
    case DesignerField::UnderLine: return QObject::tr("下划线");
    case DesignerField::BreakNum: return QObject::tr("换行字数");
    case DesignerField::BreakFontSize: return QObject::tr("换行字号");
    case DesignerField::LineHeight: return QObject::tr("行高");
    case DesignerField::FitParam: return QObject::tr("字宽");
    case DesignerField::Align: return QObject::tr("对齐");
    case DesignerField::InitValue: return QObject::tr("默认值");
    }
    return {};
}

QString sameText(const QVariant& v)
{
    // Null and empty compare equal, so clearing a value to null writes nothing when the stored
    // value already reads as empty.
    return v.isNull() ? QString() : v.toString();
}


const QStringList kSamples = {
    QStringLiteral("青隼商贸有限公司"), QStringLiteral("310012"), QStringLiteral("0571-88886666"),
    QStringLiteral("浙江省杭州市西湖区文三路90号东部软件园3号楼"), QStringLiteral("签收前请确认包装完好，本人签收！"),
    QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
    QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("0")};

} // namespace

// Two measuring devices are opened: one at layoutDpi for the on-screen preview, and one at the
// thermal printer resolution for symbol checks. relayout uses both.
TemplateDesigner::TemplateDesigner(PrintService& printing, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TemplateDesigner>()), m_printing(printing),
      m_metrics(printing.openMeasuringDevice(layoutDpi)),
      m_thermal(printing.openMeasuringDevice(SymbolChecks::thermalDpi))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_undo = new QUndoStack(this);
    // Four status panels: 0 holds the category and paper size, 1 the type id, 2 the code of a
    // single selected item, and 3 the messages of setStatus, which takes the spare width.
    const QStringList initial = {tr("单据类型"), tr("单据ID"), tr("当前项目"), QString()};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(initial.at(i), ui->stateBar1);
        m_panels[i]->setObjectName(QStringLiteral("stateBar1Panel%1").arg(i));
        ui->stateBar1->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }
    // Symbol warnings from relayout show in red after the message panel.
    m_warningPanel = new QLabel(ui->stateBar1);
    m_warningPanel->setObjectName(QStringLiteral("stateBar1Warning"));
    m_warningPanel->setStyleSheet(QStringLiteral("color: #c00000;"));
    ui->stateBar1->addWidget(m_warningPanel, 1);
    // The scene and view must exist before connectControls connects their signals. The shape
    // editor must exist before any selection, because loadProperties calls it.
    buildCanvas();
    m_shapes = new DesignerShapeEditor(*this, *ui);

    // The two default fonts come first; families containing ':' or '@' are left out, and
    // duplicates are skipped.
    QStringList fonts = {QStringLiteral("宋体"), QStringLiteral("黑体")};
    for (const QString& f : QFontDatabase::families())
        if (!f.contains(QLatin1Char(':')) && !f.contains(QLatin1Char('@')) && !fonts.contains(f))
            fonts << f;
    ui->cbFontName->addItems(fonts);
    // The empty first entry of the batch font box means no font chosen, which setFontOfSelected
    // refuses.
    ui->cbBatchFont->addItem(QString());
    ui->cbBatchFont->addItems(fonts);
    ui->cbTestData->addItems(kSamples);
    // Index -1 leaves the sample text empty until an item is loaded.
    ui->cbTestData->setCurrentIndex(-1);

    // Enter in a field or in the zoom box finishes that entry; it never presses a button of the window.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connectControls();
    // A step of 5 tenths moves 0.5 mm per arrow press and per spin box step.
    setStep(5);
    resize(1280, 820);
}

TemplateDesigner::~TemplateDesigner()
{
    // The commands write through this form; they go before it does, and the scene's last signals are not heard.
    m_undo->clear();
    disconnect(m_scene, nullptr, this, nullptr);
    // Hiding the window on the way out takes the focus from a field, whose editingFinished must not reach a form
    // that is half gone.
    for (QWidget* w : findChildren<QWidget*>())
        disconnect(w, nullptr, this, nullptr);
}

void TemplateDesigner::buildCanvas()
{
    m_scene = new QGraphicsScene(this);
    m_view = new DesignerView(m_scene, ui->canvasHost);
    ui->canvasHost->layout()->addWidget(m_view);
    // Paper and scene are in tenths of a millimetre, and loadPage replaces this size with the
    // type's paper. The paper at z -2 and the picture at -1 stay under the boxes.
    m_paper = m_scene->addRect(QRectF(0, 0, 2300, 1270), QPen(Qt::NoPen), QBrush(Qt::white));
    m_paper->setZValue(-2);
    m_picture = m_scene->addPixmap(QPixmap());
    m_picture->setZValue(-1);
    // Smooth scaling is used because loadPage stretches the picture to the paper.
    m_picture->setTransformationMode(Qt::SmoothTransformation);
    m_view->setZoom(100);
}

QString TemplateDesigner::statusMessage() const
{
    return m_panels[3]->text();
}

void TemplateDesigner::setStatus(const QString& text)
{
    m_panels[3]->setText(text);
}

// ------------------------------------------------------------------ loading

bool TemplateDesigner::setCheckTypeID(int typeId)
{
    auto page = m_store.page(typeId);
    // The commands refer to items of the previous type, so the stack is cleared before anything
    // else.
    m_undo->clear();
    if (!page) {
        // An unknown type empties the designer. Type id 0 disables adding, and a false m_haveType
        // stops relayout, test printing and the layout rebuild on close.
        m_haveType = false;
        m_page = DesignerPage();
        m_page.typeId = 0;
        setWindowTitle(tr("未知的单据"));
        setStatus(page.error());
        // Deleting selected boxes emits selectionChanged, which m_syncing makes the handler
        // ignore.
        m_syncing = true;
        qDeleteAll(m_boxes);
        m_boxes.clear();
        m_syncing = false;
        m_items.clear();
        ui->lstAllCtlNames->clear();
        ui->lstSelectedNames->clear();
        return false;
    }
    m_haveType = true;
    m_page = page.value();
    setWindowTitle(tr("打印项目设置-【") + m_page.typeName + QStringLiteral("】"));
    m_panels[1]->setText(QString::number(typeId));
    // The mark printed for checked boxes in the preview; √ is used when none is stored or reading
    // fails.
    m_checkMark = BillPrintRepository().checkMark(typeId).valueOr(QStringLiteral("√"));
    // Locks are a comma-separated list of codes in the program settings under a per-type key. They
    // are held upper-cased in m_locked, and empty entries are skipped.
    const QString locks = ProgramSettings().getINIConfigByname(lockKey());
    m_locked.clear();
    for (const QString& c : locks.split(QLatin1Char(','), Qt::SkipEmptyParts))
        m_locked.insert(c.trimmed().toUpper());
    // The old selection is dropped before loadItems, which would otherwise keep each code that
    // still has a box.
    m_selected.clear();
    loadPage();
    loadItems();
    return true;
}

void TemplateDesigner::loadPage()
{
    const int w = m_page.width, h = m_page.height;
    // The Y spin box stops 0.5 mm above the bottom of the paper.
    ui->edtCtlY->setMaximum(h - 5);
    ui->edtPWidth->setEditText(QString::number(Length::fromTenths(w).cm()));
    ui->edtPHeight->setEditText(QString::number(Length::fromTenths(h).cm()));
    m_paper->setRect(0, 0, w, h);
    // The scene reaches 6 mm beyond the paper on every side, so boxes at the edge can be seen and
    // grabbed.
    m_scene->setSceneRect(-60, -60, w + 120, h + 120);
    m_view->setPageSize(QSize(w, h));
    // Shows the category and the paper in millimetres: 2300 by 1270 tenths reads [230,127].
    m_panels[0]->setText(m_page.category + QStringLiteral("[") + QString::number(Length::fromTenths(w).mm()) + QLatin1Char(',') +
                         QString::number(Length::fromTenths(h).mm()) + QStringLiteral("]"));
    // The picture is looked up in the image folder ignoring case. When it is not found, the field
    // still shows the path where it was expected.
    const QString path = m_page.imageFile.isEmpty()
                             ? QString()
                             : AppRoot::findFileNoCase(AppRoot::imageFolder(), m_page.imageFile);
    ui->edtPreImage->setText(QDir::toNativeSeparators(
        path.isEmpty() ? AppRoot::imageFolder() + m_page.imageFile : path));
    QPixmap picture;
    if (!path.isEmpty())
        picture.load(path); // a picture that does not load leaves the page blank
    m_picture->setPixmap(picture);
    if (!picture.isNull())
        m_picture->setTransform(QTransform::fromScale(double(w) / picture.width(), double(h) / picture.height()));
}

void TemplateDesigner::loadItems()
{
    // m_loading is held while m_items is replaced. It is released before relayout and selectItems,
    // because loadProperties sets and clears it itself.
    m_loading = true;
    auto items = m_store.items(m_page);
    if (!items) {
        setStatus(tr("项目读取失败：") + items.error());
        m_loading = false;
        return;
    }
    m_items = items.value();
    // An item never placed for print takes its entry-form size, converted at the real size of this screen.
    QList<FieldWrite> repair;
    // At least 1, so the conversion never receives zero dots per inch.
    const int dpi = qMax(1, logicalDpiX());
    for (DesignerItem& it : m_items) {
        // A line has no height or no width: that is its direction, not a size to repair.
        if (it.rows != 1 || itemKindOf(it.ctlType) == ItemKind::Line)
            continue;
        if (it.w <= Length()) {
            // Worked: srcW 96 at 96 dpi is one inch, which gives 254 tenths.
            it.w = Length::fromTenths(it.srcW > 0 ? Length::fromDots(it.srcW, dpi).roundedTenths() : 300);
            repair << FieldWrite{it.code, DesignerField::W, it.w.roundedTenths()};
        }
        if (it.h <= Length()) {
            it.h = Length::fromTenths(it.srcH > 0 ? Length::fromDots(it.srcH, dpi).roundedTenths() : 50);
            repair << FieldWrite{it.code, DesignerField::H, it.h.roundedTenths()};
        }
    }
    if (!repair.isEmpty()) {
        // All repairs go to the store in one write. If that write fails, the repaired sizes still
        // show and only the status bar reports the failure.
        if (Status s = m_store.write(m_page.typeId, repair); !s.ok())
            setStatus(s.error());
    }

    m_syncing = true; // removing selected boxes changes the selection
    qDeleteAll(m_boxes);
    m_boxes.clear();
    m_syncing = false;
    ui->lstAllCtlNames->clear();
    QStringList kept;
    // Only items marked for print get a box and a list entry, while m_items keeps every item, so
    // code that walks m_items also sees unprinted ones. Boxes are keyed by upper-cased code.
    for (const DesignerItem& it : std::as_const(m_items)) {
        if (!it.needPrint)
            continue;
        auto* box = new DesignerBox(it.code, it.displayName(m_page.checkBoxs));
        box->setGeometryTenthMm(it.x, it.y, it.w, it.h);
        box->setLocked(m_locked.contains(it.code.toUpper()));
        box->setTransparent(ui->ckTransportColor->isChecked());
        m_scene->addItem(box);
        m_boxes.insert(it.code.toUpper(), box);
        auto* entry = new QListWidgetItem(it.displayName(m_page.checkBoxs), ui->lstAllCtlNames);
        entry->setData(Qt::UserRole, it.code);
    }
    // Of the previous selection, only codes that still have a box stay selected, for example after
    // an item is removed or stops printing.
    for (const QString& c : std::as_const(m_selected))
        if (m_boxes.contains(c.toUpper()))
            kept << c;
    m_loading = false;
    relayout();
    selectItems(kept);
}

void TemplateDesigner::relayout()
{
    if (!m_haveType)
        return;
    // Print settings are read again on every relayout, so the preview follows what was stored by
    // the last write.
    auto bill = BillPrintRepository().load(m_page.typeId);
    if (!bill) {
        setStatus(tr("读取打印设置失败：") + bill.error());
        return;
    }
    const PageResult page =
        DesignerPreview::layout(bill.value(), DesignerPreview::values(m_items, m_checkMark), m_metrics->metrics());
    // Laid-out texts, rectangles and lines are grouped by upper-cased item code to match the box
    // keys; a box with nothing laid out gets empty lists.
    QHash<QString, QList<PositionedText>> byItem;
    for (const PositionedText& t : page.texts)
        byItem[t.item.toUpper()] << t;
    QHash<QString, QList<PositionedRect>> rectsByItem;
    for (const PositionedRect& r : page.rects)
        rectsByItem[r.item.toUpper()] << r;
    QHash<QString, QList<PositionedLine>> linesByItem;
    for (const PositionedLine& l : page.lines)
        linesByItem[l.item.toUpper()] << l;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        it.value()->setTexts(byItem.value(it.key()), layoutDpi);
        it.value()->setShapes(rectsByItem.value(it.key()), linesByItem.value(it.key()), layoutDpi);
    }
    // Items that failed layout without a shape error are the ones whose character width is not a
    // whole number.
    QStringList badPitch;
    for (const QString& code : page.failedItems)
        if (!page.shapeErrors.contains(code))
            badPitch << code;
    if (!badPitch.isEmpty())
        setStatus(tr("字宽不是整数，无法打印：") + badPitch.join(QLatin1Char(',')));

    // Symbols are checked as a 203 dpi label printer prints them, the coarsest one in use.
    const PageResult thermal =
        DesignerPreview::layout(bill.value(), DesignerPreview::values(m_items, m_checkMark), m_thermal->metrics());
    const int dpi = SymbolChecks::thermalDpi;
    // The paper in printer dots: 2300 tenths (230 mm) at 203 dpi is about 1838 dots.
    const QRect paper(0, 0, tenthMmToDots(m_page.width, dpi), tenthMmToDots(m_page.height, dpi));
    // Gives the display name for warnings, matching codes ignoring case, and falls back to the
    // code itself.
    const auto nameOf = [this](const QString& code) {
        for (const DesignerItem& it : std::as_const(m_items))
            if (it.code.compare(code, Qt::CaseInsensitive) == 0)
                return it.displayName(m_page.checkBoxs);
        return code;
    };
    // Combines checks of each symbol's value source with checks of the symbols as laid out on the
    // thermal page.
    m_warnings = SymbolChecks::checkSources(bill.value(), DesignerPreview::values(m_items, m_checkMark), nameOf) +
                 SymbolChecks::check(thermal, m_thermal->metrics(), paper, nameOf);
    QHash<QString, QStringList> reasons;
    QStringList lines;
    // Each box gets its own reasons joined by newlines. The panel lists every warning as name and
    // reason, joined with ； in its text and with newlines in its tooltip.
    for (const SymbolWarning& w : std::as_const(m_warnings)) {
        reasons[w.item.toUpper()] << w.reason;
        lines << nameOf(w.item) + QStringLiteral("：") + w.reason;
    }
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setWarning(reasons.value(it.key()).join(QLatin1Char('\n')));
    m_warningPanel->setText(lines.join(QStringLiteral("；")));
    m_warningPanel->setToolTip(lines.join(QLatin1Char('\n')));
    // The current item's warning label is refreshed here too, since relayout can run without the
    // properties being reloaded, as after storeSample.
    if (const DesignerItem* c = current()) {
        const QString mine = reasons.value(c->code.toUpper()).join(QLatin1Char('\n'));
        ui->lbSymbolWarning->setText(mine);
        ui->lbSymbolWarning->setVisible(!mine.isEmpty());
    }
}

QString TemplateDesigner::warningMessage() const
{
    return m_warningPanel->text();
}

bool TemplateDesigner::insertItem(const BillItem& item, const QString& report)
{
    // Runs as the redo of an add or the undo of a remove. On failure the error goes to a message
    // box and the status bar, and false makes the calling command obsolete.
    if (Status s = m_store.addItem(item); !s.ok()) {
        Prompter::instance().message(s.error(), tr("保存错误"), Prompter::Icon::Error);
        setStatus(s.error());
        return false;
    }
    // Setting m_selected before loadItems makes the new item the selection after the reload; the
    // view then scrolls to its box.
    m_selected = {item.code};
    loadItems();
    if (DesignerBox* b = m_boxes.value(item.code.toUpper()))
        m_view->ensureVisible(b);
    setStatus(report);
    return true;
}

bool TemplateDesigner::removeItem(const QString& code, const QString& report)
{
    if (Status s = m_store.removeItem(m_page.typeId, code); !s.ok()) {
        Prompter::instance().message(s.error(), tr("保存错误"), Prompter::Icon::Error);
        setStatus(s.error());
        return false;
    }
    // The code leaves the selection and the in-memory lock set before the reload.
    m_selected.removeAll(code);
    m_locked.remove(code.toUpper());
    loadItems();
    setStatus(report);
    return true;
}

void TemplateDesigner::refreshBox(const DesignerItem& item)
{
    // Only the box's geometry follows the item; texts and warnings need relayout.
    if (DesignerBox* b = m_boxes.value(item.code.toUpper()))
        b->setGeometryTenthMm(item.x, item.y, item.w, item.h);
}

// ------------------------------------------------------------------ selection

void TemplateDesigner::selectItems(const QStringList& codes)
{
    // m_syncing ignores the selectionChanged signals that setSelected emits, so the given order
    // survives. Unknown codes and repeats are dropped, and the box's spelling of each code is
    // kept. showSelection then runs once.
    m_syncing = true;
    m_scene->clearSelection();
    m_selected.clear();
    for (const QString& c : codes) {
        if (DesignerBox* b = m_boxes.value(c.toUpper()); b && !m_selected.contains(b->code())) {
            b->setSelected(true);
            m_selected << b->code();
        }
    }
    m_syncing = false;
    showSelection();
}

void TemplateDesigner::syncSelectionFromScene()
{
    // Ignored while the code changes the selection itself.
    if (m_syncing)
        return;
    QStringList now;
    for (QGraphicsItem* i : m_scene->selectedItems())
        if (auto* b = qgraphicsitem_cast<DesignerBox*>(i))
            now << b->code();
    // Keeps the order in which items were picked: codes already selected keep their places, and
    // newly selected ones follow in scene order. Worked: m_selected A,B with scene selection C,A
    // gives A,C.
    QStringList ordered;
    for (const QString& c : std::as_const(m_selected))
        if (now.contains(c))
            ordered << c;
    for (const QString& c : std::as_const(now))
        if (!ordered.contains(c))
            ordered << c;
    m_selected = ordered;
    showSelection();
}

void TemplateDesigner::showSelection()
{
    ui->lstSelectedNames->clear();
    for (const QString& c : std::as_const(m_selected))
        for (const DesignerItem& it : std::as_const(m_items))
            if (it.code == c) {
                auto* entry = new QListWidgetItem(it.displayName(m_page.checkBoxs), ui->lstSelectedNames);
                entry->setData(Qt::UserRole, it.code);
            }
    // Two or more selected items show the batch panel instead of the single-item properties.
    const bool several = m_selected.size() >= 2;
    ui->PanelProperty->setVisible(!several);
    ui->PageControlUpdate->setVisible(several);
    // The lock button shows checked only when something is selected and every selected item is
    // locked.
    bool allLocked = !m_selected.isEmpty();
    for (const QString& c : std::as_const(m_selected))
        allLocked &= m_locked.contains(c.toUpper());
    ui->btLock->setChecked(allLocked);
    ui->btLock->setEnabled(!m_selected.isEmpty());
    m_panels[2]->setText(m_selected.size() == 1 ? m_selected.first() : QString());
    loadProperties();
}

QList<DesignerItem> TemplateDesigner::selectedItems() const
{
    // Returns copies in selection order. Codes match exactly, because m_selected takes them from
    // the boxes, which take them from m_items.
    QList<DesignerItem> out;
    for (const QString& c : m_selected)
        for (const DesignerItem& it : m_items)
            if (it.code == c)
                out << it;
    return out;
}

DesignerItem* TemplateDesigner::current()
{
    // Only a single selection has a current item. The pointer goes into m_items and is invalid
    // once loadItems replaces the list, so callers must not keep it across a reload.
    if (m_selected.size() != 1)
        return nullptr;
    for (DesignerItem& it : m_items)
        if (it.code == m_selected.first())
            return &it;
    return nullptr;
}

void TemplateDesigner::loadProperties()
{
    DesignerItem* it = current();
    ui->PanelProperty->setEnabled(it != nullptr);
    // With no current item the panel is disabled and the shape editor hides its part.
    if (!it) {
        m_shapes->load(nullptr);
        return;
    }
    // While m_loading is set, the change signals of the setters below write nothing, because
    // writeCurrent and setWrapping return.
    m_loading = true;
    ui->edtCtlX->setValue(it->x.roundedTenths());
    ui->edtCtlY->setValue(it->y.roundedTenths());
    ui->edtCtlW->setValue(it->w.roundedTenths());
    ui->edtCtlH->setValue(it->h.roundedTenths());
    // A blank font shows as 宋体. A font missing from the list is added so the combo can show it.
    const QString font = it->fontName.trimmed().isEmpty() ? QStringLiteral("宋体") : it->fontName.trimmed();
    if (ui->cbFontName->findText(font) < 0)
        ui->cbFontName->addItem(font);
    ui->cbFontName->setCurrentText(font);
    ui->edtFontSize->setValue(it->fontSize);
    ui->ckBold->setChecked(it->bold);
    ui->ckItalic->setChecked(it->italic);
    ui->ckUnderLine->setChecked(it->underline);
    // breakNum is text: an empty value means no wrapping, and a value that is not a number leaves
    // wrapping on with 50 shown. The break font size falls back to the font size, and the line
    // height to 50 (5 mm).
    bool wrapOk = false;
    const int breakNum = it->breakNum.toInt(&wrapOk);
    const bool wraps = !it->breakNum.isEmpty();
    ui->ckMutiLineOn->setChecked(wraps);
    ui->edtBreakNum->setValue(wraps && wrapOk ? breakNum : 50);
    ui->edtFontSizeBreak->setValue(wraps && it->breakFontSize > 0 ? it->breakFontSize : it->fontSize);
    ui->edtLineH->setValue(it->lineHeight > Length() ? it->lineHeight.roundedTenths() : 50);
    // A non-empty FitParam means fixed pitch for a text item. For a shape the column holds its
    // options, which do not read as a number; the shape editor hides these controls then. An empty
    // value shows the spin box's minimum.
    ui->ckWidthAveOn->setChecked(!it->fitParam.isEmpty());
    ui->edtAveWidth->setValue(it->fitParam.isEmpty() ? ui->edtAveWidth->minimum() : it->fitParam.toInt());
    ui->cbTestData->setEditText(it->sample);
    ui->edtDefaultValue->setText(it->initValue);
    (it->align == 2 ? ui->alRight : it->align == 1 ? ui->alCenter : ui->alLeft)->setChecked(true);
    // The wrap and pitch rows are set from their check boxes before the shape editor's load, which
    // hides rows for shapes and must run last.
    updateWrapControls();
    updatePitchControls();
    m_loading = false;
    // The shape editor loads after m_loading is cleared, because it guards its writes with its own
    // flag.
    m_shapes->load(it);
}

void TemplateDesigner::updateWrapControls()
{
    const bool on = ui->ckMutiLineOn->isChecked();
    ui->ckMutiLineOn->setText(on ? tr("需换行,超过     汉字换行打印.") : tr("无需换行打印."));
    for (QWidget* w : {static_cast<QWidget*>(ui->lbBreakNum), static_cast<QWidget*>(ui->edtBreakNum),
                       static_cast<QWidget*>(ui->lbFontSizeBreak), static_cast<QWidget*>(ui->edtFontSizeBreak),
                       static_cast<QWidget*>(ui->lbLineH), static_cast<QWidget*>(ui->edtLineH)})
        w->setVisible(on);
}

void TemplateDesigner::updatePitchControls()
{
    const bool on = ui->ckWidthAveOn->isChecked();
    ui->ckWidthAveOn->setText(on ? tr("需等宽打印,") : tr("无需等宽打印."));
    ui->lbAveWidth->setVisible(on);
    ui->edtAveWidth->setVisible(on);
}

// ------------------------------------------------------------------ writing

bool TemplateDesigner::edit(const QString& text, const QList<FieldWrite>& writes, const QString& report)
{
    // Builds before and after lists from the items as they are now. Each write is matched to an
    // item ignoring case and stored under the item's own spelling of the code.
    QList<FieldWrite> before, after;
    for (const FieldWrite& w : writes) {
        const DesignerItem* item = nullptr;
        for (const DesignerItem& it : std::as_const(m_items))
            if (it.code.compare(w.code, Qt::CaseInsensitive) == 0)
                item = &it;
        // A write for an unknown code is dropped.
        if (!item)
            continue;
        const QVariant old = DesignerStore::valueOf(*item, w.field);
        if (sameText(old) == sameText(w.value))
            continue; // an equal value writes nothing
        before << FieldWrite{item->code, w.field, old};
        after << FieldWrite{item->code, w.field, w.value};
    }
    // When nothing differs, no undo step is made. The report still shows, every box is put back at
    // its stored place (as after a drag that ends where it began), and the call counts as success.
    if (after.isEmpty()) {
        if (!report.isEmpty())
            setStatus(report);
        // The boxes show the stored places again (a drag that ended where it began).
        for (const DesignerItem& it : std::as_const(m_items))
            refreshBox(it);
        return true;
    }
    auto* command = new DesignerEditCommand(this, text, before, after, report);
    // push runs redo, and so apply, at once. For the check below: with index 3 before the push, a
    // kept command sits at index 3 and the new index is 4.
    m_undo->push(command);
    // A refused write leaves the command obsolete: the stack has dropped it.
    return m_undo->count() > 0 && m_undo->command(m_undo->index() - 1) == command;
}

bool TemplateDesigner::apply(const QList<FieldWrite>& writes, const QString& report)
{
    // All writes reach the store in one call. On failure the items are reloaded from the store so
    // the screen matches it, and false makes the calling command obsolete.
    const Status s = m_store.write(m_page.typeId, writes);
    if (!s.ok()) {
        Prompter::instance().message(s.error(), tr("保存错误"), Prompter::Icon::Error);
        loadItems(); // show what the database holds
        setStatus(s.error());
        return false;
    }
    // Each write updates every item whose code matches ignoring case, and moves that item's box.
    // The touched codes decide whether the property panel reloads.
    QSet<QString> touched;
    for (const FieldWrite& w : writes) {
        for (DesignerItem& it : m_items)
            if (it.code.compare(w.code, Qt::CaseInsensitive) == 0) {
                DesignerStore::assign(it, w.field, w.value);
                touched.insert(it.code);
                refreshBox(it);
            }
    }
    // Lays out texts and symbol warnings again for the new values.
    relayout();
    // Reloading the panel under m_loading puts the stored values into the controls without writing
    // them again.
    if (DesignerItem* c = current(); c && touched.contains(c->code))
        loadProperties();
    // A caller's report takes precedence. Without one, a single write reads as name, field and
    // value with a success note (for example 距左=120), and several writes report the number of
    // items touched.
    if (!report.isEmpty())
        setStatus(report);
    else if (writes.size() == 1) {
        QString name = writes.first().code;
        for (const DesignerItem& it : std::as_const(m_items))
            if (it.code.compare(name, Qt::CaseInsensitive) == 0)
                name = it.displayName(m_page.checkBoxs);
        setStatus(name + QStringLiteral("：") + fieldName(writes.first().field) + QLatin1Char('=') +
                  sameText(writes.first().value) + tr("，属性保存成功~"));
    }
    else
        setStatus(tr("%1个项目修改成功").arg(touched.size()));
    return true;
}

void TemplateDesigner::writeCurrent(DesignerField field, const QVariant& value, const QString& text)
{
    // Writes one field of the single selected item, and does nothing while controls are being
    // loaded.
    if (m_loading || m_selected.size() != 1)
        return;
    DesignerItem* it = current();
    if (!it)
        return;
    QVariant v = value;
    QString report;
    const bool geometry = field == DesignerField::X || field == DesignerField::Y || field == DesignerField::W ||
                          field == DesignerField::H;
    // Position and size of a locked item cannot change; the panel is reloaded to take back the
    // spin box's change.
    if (geometry && m_locked.contains(it->code.toUpper())) {
        setStatus(tr("该项目已锁定，位置和大小不能修改。"));
        loadProperties();
        return;
    }
    if (field == DesignerField::X || field == DesignerField::Y) {
        // The new position is tried on the item's box. If clampToPage has to move it, the clamped
        // coordinate is written instead and the report says so.
        QRect box = DesignGeometry::boxOf(*it, 0);
        field == DesignerField::X ? box.moveLeft(v.toInt()) : box.moveTop(v.toInt());
        bool clamped = false;
        const QPoint p = DesignGeometry::clampToPage(box, QSize(m_page.width, m_page.height), &clamped);
        if (clamped) {
            v = field == DesignerField::X ? p.x() : p.y();
            report = tr("位置超出纸张，已限制在纸张范围内。");
        }
    } else if (field == DesignerField::W || field == DesignerField::H) {
        // A new width or height is fitted to the paper in the same way; the fitted side is written
        // when it had to change.
        QRect box = DesignGeometry::boxOf(*it, 1);
        field == DesignerField::W ? box.setWidth(v.toInt()) : box.setHeight(v.toInt());
        bool clamped = false;
        const QRect fitted = DesignGeometry::fitOnPage(box, QSize(m_page.width, m_page.height), &clamped);
        if (clamped) {
            v = field == DesignerField::W ? fitted.width() : fitted.height();
            report = tr("大小超出纸张，已限制在纸张范围内。");
        }
    }
    // After a refusal or a clamp the panel is reloaded, so the spin box shows the stored value
    // rather than the one typed.
    const bool ok = edit(text, {FieldWrite{it->code, field, v}}, report);
    if (!ok || !report.isEmpty())
        loadProperties();
}

// Writes all four geometry spin boxes at once; report decides whether a save that needed no
// clamping announces its success.
void TemplateDesigner::saveGeometryFromSpins(bool report)
{
    // With several items selected, the spin boxes belong to no single item.
    if (m_selected.size() >= 2) {
        setStatus(tr("单选一个项目才可以保存！"));
        return;
    }
    DesignerItem* it = current();
    if (!it)
        return;
    if (m_locked.contains(it->code.toUpper())) {
        setStatus(tr("该项目已锁定，位置和大小不能修改。"));
        loadProperties();
        return;
    }
    // The size first fits the page, then the place keeps the whole box on it.
    const QSize page(m_page.width, m_page.height);
    // A line may have no height or no width (its direction); every other box has both.
    const int least = itemKindOf(it->ctlType) == ItemKind::Line ? 0 : 1;
    // Worked: on paper 2300 wide, a width of 2500 is bounded to 2300 and clamped becomes true; a
    // width of 0 becomes 1 for anything but a line.
    QRect box(ui->edtCtlX->value(), ui->edtCtlY->value(), qBound(least, ui->edtCtlW->value(), page.width()),
              qBound(least, ui->edtCtlH->value(), page.height()));
    bool clamped = box.size() != QSize(ui->edtCtlW->value(), ui->edtCtlH->value());
    bool moved = false;
    // The place is clamped using the bounded size, so a box that fits is moved fully onto the
    // paper.
    box.moveTopLeft(DesignGeometry::clampToPage(box, page, &moved));
    clamped |= moved;
    // edit drops unchanged fields, so a save that moved only X reaches apply as one write. With no
    // report, apply then names that field, and several changed fields report an item count.
    edit(tr("保存打印设置"),
         {FieldWrite{it->code, DesignerField::Y, box.y()}, FieldWrite{it->code, DesignerField::X, box.x()},
          FieldWrite{it->code, DesignerField::W, box.width()}, FieldWrite{it->code, DesignerField::H, box.height()}},
         clamped ? tr("位置超出纸张，已限制在纸张范围内。") : (report ? tr("项目设置保存成功！") : QString()));
    // Reloading replaces typed values with the bounded or clamped ones.
    loadProperties();
}

void TemplateDesigner::nudge(int dx, int dy)
{
    // Moves every selected, unlocked item by the current step; locked items stay where they are.
    if (m_selected.isEmpty())
        return;
    QList<DesignerItem> movable;
    for (const DesignerItem& it : selectedItems())
        if (!m_locked.contains(it.code.toUpper()))
            movable << it;
    if (movable.isEmpty()) {
        setStatus(tr("选中的项目已锁定，不能移动。"));
        return;
    }
    bool clamped = false;
    // dx and dy are -1, 0 or 1 and are multiplied by the step, so at step 5 one press moves 0.5
    // mm. The writes are empty when no item can move any further.
    const QList<FieldWrite> writes =
        DesignGeometry::nudge(movable, dx * m_step, dy * m_step, QSize(m_page.width, m_page.height), &clamped);
    // The undo text names the direction; a vertical move takes precedence.
    const QString text = dy < 0 ? tr("上移") : dy > 0 ? tr("下移") : dx < 0 ? tr("左移") : tr("右移");
    if (writes.isEmpty()) {
        setStatus(tr("已到纸张边缘，不能再移动。"));
        return;
    }
    edit(text, writes, clamped ? tr("已到纸张边缘，位置限制在纸张范围内。") : QString());
}

void TemplateDesigner::runBatch(DesignGeometry::Batch op, const QString& text, const QString& success)
{
    using DesignGeometry::Batch;
    // Spreading uses the spacing in its own spin box; every other batch operation, such as
    // widening, uses the nudge step.
    int step = m_step;
    if (op == Batch::SpreadX)
        step = ui->edtIncreaseX->value();
    else if (op == Batch::SpreadY)
        step = ui->edtIncreaseY->value();
    // Locked codes are passed on, so batchOnPage leaves those items unchanged and lists them in
    // the outcome.
    const QStringList locked(m_locked.cbegin(), m_locked.cend());
    const DesignGeometry::BatchOutcome outcome =
        DesignGeometry::batchOnPage(op, selectedItems(), step, locked, QSize(m_page.width, m_page.height));
    // If any item would leave the paper, the whole operation is refused. Nothing is written, and
    // the offending codes appear in the status bar and a message box.
    if (outcome.refused) {
        const QString message = tr("有%1个项目会超出纸张（%2），没有修改任何项目。请减小间距或少选几个项目。")
                                    .arg(outcome.outside.size())
                                    .arg(outcome.outside.join(QLatin1Char(',')));
        setStatus(message);
        Prompter::instance().message(message, tr("提示"));
        return;
    }
    // The report counts the changed items, then adds counts of locked and clamped items and a note
    // for each failed item.
    QString report = outcome.changed.isEmpty() ? tr("影响了0个项目！")
                                               : QString::number(outcome.changed.size()) + success;
    if (!outcome.locked.isEmpty())
        report += QLatin1Char(' ') + tr("%1个已锁定的项目没有改变。").arg(outcome.locked.size());
    if (!outcome.clamped.isEmpty())
        report += QLatin1Char(' ') + tr("%1个项目已限制在纸张范围内。").arg(outcome.clamped.size());
    const QString column = op == Batch::Narrower ? QStringLiteral("CtlW") : QStringLiteral("CtlH");
    for (const QString& f : outcome.failed)
        report += QLatin1Char(' ') + f + tr("的") + column + tr("更新失败！");
    // All writes of the batch become one undo step.
    edit(text, outcome.writes, report);
}

// Counts the distinct items whose stored value differs from a write. It must run before edit,
// because apply changes m_items.
int TemplateDesigner::changedItems(const QList<FieldWrite>& writes) const
{
    QSet<QString> codes;
    for (const FieldWrite& w : writes)
        for (const DesignerItem& it : m_items)
            if (it.code.compare(w.code, Qt::CaseInsensitive) == 0 &&
                sameText(DesignerStore::valueOf(it, w.field)) != sameText(w.value))
                codes.insert(it.code);
    return int(codes.size());
}

// ------------------------------------------------------------------ view

void TemplateDesigner::setZoom(double percent)
{
    // Zero, negative values and NaN all fail the test; text that is not a number converts to 0, so
    // such input shows 100 percent. Other values are bounded to 10..400, so 1000 becomes 400.
    if (!(percent > 0))
        percent = 100;
    percent = qBound(10.0, percent, 400.0);
    m_view->setZoom(percent);
    const QSignalBlocker block(ui->cbZoom);
    ui->cbZoom->setEditText(QString::number(qRound(percent)));
}

void TemplateDesigner::setStep(int step)
{
    // The step runs from 1 to 100 tenths of a millimetre and shows in mm with one decimal, so 5
    // reads 0.5mm. The four geometry spin boxes step by the same amount.
    m_step = qBound(1, step, 100);
    ui->lbStep->setText(QString::number(Length::fromTenths(m_step).mm(), 'f', 1) + QStringLiteral("mm"));
    for (QSpinBox* s : {ui->edtCtlX, ui->edtCtlY, ui->edtCtlW, ui->edtCtlH})
        s->setSingleStep(m_step);
}

QString TemplateDesigner::lockKey() const
{
    // One settings key per type: type 12 uses DesignerLocked12.
    return QStringLiteral("DesignerLocked%1").arg(m_page.typeId);
}

void TemplateDesigner::storeLocks()
{
    // The list is sorted so the stored text does not depend on set order; a failure only shows in
    // the status bar.
    QStringList codes(m_locked.begin(), m_locked.end());
    codes.sort();
    if (Status s = ProgramSettings().setINIConfigByname(lockKey(), codes.join(QLatin1Char(','))); !s.ok())
        setStatus(tr("锁定状态保存失败：") + s.error());
}

// ------------------------------------------------------------------ test print

PrintService::Job TemplateDesigner::sampleJob()
{
    PrintService::Job job;
    job.typeId = m_page.typeId;
    job.typeLabel = m_page.typeName;
    job.parent = this;
    job.typeOffset = false; // the designer's pages stand where the designer draws them
    job.askPrinter = false;
    // When a background picture is loaded, it goes into the job as an image.
    if (!m_picture->pixmap().isNull())
        job.background = m_picture->pixmap().toImage();
    return job;
}

bool TemplateDesigner::testPrintToPdf(const QString& fileName)
{
    if (!m_haveType)
        return false;
    // The test page prints the same values the preview lays out, with the type's check mark.
    return m_printing.printWaybillToPdf(sampleJob(), DesignerPreview::values(m_items, m_checkMark), fileName,
                                        tr("测试页已打印到PDF文件："));
}

bool TemplateDesigner::testPrint()
{
    if (!m_haveType)
        return false;
    const bool ok = m_printing.printWaybill(sampleJob(), DesignerPreview::values(m_items, m_checkMark));
    if (ok)
        setStatus(tr("测试页已送往打印机。"));
    return ok;
}

// ------------------------------------------------------------------ events

void TemplateDesigner::keyPressEvent(QKeyEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    // Arrow keys move the selection unless focus is in a widget that uses them itself; other keys
    // go to QDialog.
    const bool editing = qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QLineEdit*>(focus) ||
                         qobject_cast<QComboBox*>(focus) || qobject_cast<QListWidget*>(focus);
    if (!editing) {
        switch (event->key()) {
        case Qt::Key_Left: nudge(-1, 0); return;
        case Qt::Key_Right: nudge(1, 0); return;
        case Qt::Key_Up: nudge(0, -1); return;
        case Qt::Key_Down: nudge(0, 1); return;
        default: break;
        }
    }
    QDialog::keyPressEvent(event);
}

void TemplateDesigner::done(int result)
{
    // Any close, accept or reject, rebuilds the type's layout file from the store. A failure is
    // shown, but the dialog still closes.
    if (m_haveType) {
        if (Status s = LayoutFile::rebuildLayoutFile(m_page.typeId); !s.ok())
            Prompter::instance().message(QStringLiteral("QSNError1008-") + s.error(), tr("错误"), Prompter::Icon::Error);
    }
    QDialog::done(result);
}

// The canvas's own signals, then each group of the window's controls.
void TemplateDesigner::connectControls()
{
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &TemplateDesigner::syncSelectionFromScene);
    connect(m_view, &DesignerView::nudgeRequested, this, &TemplateDesigner::nudge);
    connect(m_view, &DesignerView::zoomStepRequested, this,
            [this](int dir) { setZoom(m_view->zoom() * (dir > 0 ? 1.25 : 0.8)); });
    connect(m_view, &DesignerView::backgroundClicked, this, [this] {
        // Shows the paper's size in screen pixels at the current zoom: 230 mm at 0.25 mm per pixel
        // reads 920.
        const QSize px(qRound(Length::fromTenths(m_page.width).mm() / m_view->mmPerPixel()),
                       qRound(Length::fromTenths(m_page.height).mm() / m_view->mmPerPixel()));
        setStatus(QString::number(px.width()) + QLatin1Char(',') + QString::number(px.height()));
    });
    // A drag writes X and Y for each movable selected box as its stored value plus the delta, all
    // as one undo step; a zero delta changes nothing, and edit puts the boxes back.
    connect(m_view, &DesignerView::boxesMoved, this, [this](QPoint delta, bool clamped) {
        QList<FieldWrite> writes;
        for (DesignerBox* b : m_view->movableSelection())
            for (const DesignerItem& it : std::as_const(m_items))
                if (it.code == b->code())
                    writes << FieldWrite{it.code, DesignerField::X, it.x.roundedTenths() + delta.x()}
                           << FieldWrite{it.code, DesignerField::Y, it.y.roundedTenths() + delta.y()};
        edit(tr("拖动"), writes, clamped ? tr("已到纸张边缘，位置限制在纸张范围内。") : tr("拖动完成，位置已保存。"));
    });
    connectUndo();
    connectView();
    connectNudging();
    connectPaperSize();
    connectLists();
    connectItemProperties();
    connectBatchCommands();
    connectTestPages();
}

// Undo and redo: the buttons, Ctrl+Z and Ctrl+Y (besides the platform's own redo keys).
void TemplateDesigner::connectUndo()
{
    ui->btUndo->setEnabled(false);
    ui->btRedo->setEnabled(false);
    // Ctrl+Z undoes; Ctrl+Y redoes as well as the platform's own redo keys (Ctrl+Shift+Z here).
    auto* undoKeys = new QAction(this);
    undoKeys->setObjectName(QStringLiteral("actUndo"));
    undoKeys->setShortcuts(QKeySequence::Undo);
    QList<QKeySequence> redo = QKeySequence::keyBindings(QKeySequence::Redo);
    // Ctrl+Y is put first when the platform's redo keys lack it.
    if (!redo.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redo.prepend(QKeySequence(Qt::CTRL | Qt::Key_Y));
    auto* redoKeys = new QAction(this);
    redoKeys->setObjectName(QStringLiteral("actRedo"));
    redoKeys->setShortcuts(redo);
    // Window context makes the keys work from any widget in the designer.
    for (QAction* a : {undoKeys, redoKeys})
        a->setShortcutContext(Qt::WindowShortcut);
    addAction(undoKeys);
    addAction(redoKeys);
    connect(undoKeys, &QAction::triggered, m_undo, &QUndoStack::undo);
    connect(redoKeys, &QAction::triggered, m_undo, &QUndoStack::redo);
    // The buttons follow the stack, and their tooltips name the step they would undo or redo.
    connect(m_undo, &QUndoStack::canUndoChanged, ui->btUndo, &QWidget::setEnabled);
    connect(m_undo, &QUndoStack::canRedoChanged, ui->btRedo, &QWidget::setEnabled);
    connect(m_undo, &QUndoStack::undoTextChanged, this,
            [this](const QString& t) { ui->btUndo->setToolTip(tr("撤销：") + t + QStringLiteral(" (Ctrl+Z)")); });
    connect(m_undo, &QUndoStack::redoTextChanged, this,
            [this](const QString& t) { ui->btRedo->setToolTip(tr("重做：") + t + QStringLiteral(" (Ctrl+Y)")); });
    connect(ui->btUndo, &QPushButton::clicked, m_undo, &QUndoStack::undo);
    connect(ui->btRedo, &QPushButton::clicked, m_undo, &QUndoStack::redo);
}

// The view: zoom, full screen, transparency, snapping and locks.
void TemplateDesigner::connectView()
{
    connect(ui->cbZoom, &QComboBox::textActivated, this, [this](const QString& t) { setZoom(t.trimmed().toDouble()); });
    connect(ui->cbZoom->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { setZoom(ui->cbZoom->currentText().trimmed().toDouble()); });
    connect(ui->btFit, &QPushButton::clicked, this, [this] { setZoom(m_view->fitZoom()); });
    connect(ui->btFullScreen, &QPushButton::clicked, this, [this] {
        // Whether the middle panel is visible decides the direction: hiding the three panels
        // maximises the window, and showing them restores it.
        const bool full = ui->PanelMiddle->isVisible();
        for (QWidget* w : {ui->PanelMiddle, ui->PanelLeft, ui->PanelRight})
            w->setVisible(!full);
        full ? showMaximized() : showNormal();
        ui->btFullScreen->setText(full ? tr("返回") : tr("满屏"));
    });
    connect(ui->ckTransportColor, &QCheckBox::toggled, this, [this](bool on) {
        for (DesignerBox* b : std::as_const(m_boxes))
            b->setTransparent(on);
    });
    auto snapChanged = [this] {
        SnapOptions o;
        // The grid is 10 tenths (1 mm), or 0 for no grid.
        o.grid = ui->ckSnapGrid->isChecked() ? 10 : 0;
        o.edges = ui->ckSnapEdges->isChecked();
        m_view->setSnapOptions(o);
    };
    connect(ui->ckSnapGrid, &QCheckBox::toggled, this, snapChanged);
    connect(ui->ckSnapEdges, &QCheckBox::toggled, this, snapChanged);
    // clicked carries the button's new checked state. Each selected code is locked or unlocked,
    // its box follows, and the whole set is saved to the settings at once.
    connect(ui->btLock, &QPushButton::clicked, this, [this](bool lock) {
        for (const QString& c : std::as_const(m_selected)) {
            lock ? (void)m_locked.insert(c.toUpper()) : (void)m_locked.remove(c.toUpper());
            if (DesignerBox* b = m_boxes.value(c.toUpper()))
                b->setLocked(lock);
        }
        storeLocks();
        setStatus(lock ? tr("已锁定%1个项目，它们不会被拖动或移动。").arg(m_selected.size())
                       : tr("已解锁%1个项目。").arg(m_selected.size()));
    });
}

// The step of the arrow buttons and keys.
void TemplateDesigner::connectNudging()
{
    // The slider sets the step. The preset buttons set the slider, which reaches setStep through
    // this connection only when its value changes.
    connect(ui->StepLenth, &QSlider::valueChanged, this, &TemplateDesigner::setStep);
    const QList<std::pair<QToolButton*, int>> steps = {{ui->lbStep02, 2}, {ui->lbStep05, 5}, {ui->lbStep1, 10},
                                                       {ui->lbStep2, 20}, {ui->lbStep5, 50}, {ui->lbStep10, 100}};
    for (const auto& [button, value] : steps)
        connect(button, &QToolButton::clicked, this, [this, v = value] { ui->StepLenth->setValue(v); });
    connect(ui->btUp, &QPushButton::clicked, this, [this] { nudge(0, -1); });
    connect(ui->btDown, &QPushButton::clicked, this, [this] { nudge(0, 1); });
    connect(ui->btLeftMove, &QPushButton::clicked, this, [this] { nudge(-1, 0); });
    connect(ui->btRightMove, &QPushButton::clicked, this, [this] { nudge(1, 0); });
}

// The paper size of the bill type.
void TemplateDesigner::connectPaperSize()
{
    connect(ui->edtPWidth->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        ui->edtPHeight->setFocus();
        ui->edtPHeight->lineEdit()->selectAll();
    });
    connect(ui->btSaveCheckWH, &QPushButton::clicked, this, [this] {
        if (!m_haveType)
            return;
        // The size is parsed from both edit texts and stored; the page and items are then reloaded
        // for the new paper.
        auto size = DesignerStore::paperSizeFromText(ui->edtPWidth->currentText(), ui->edtPHeight->currentText());
        if (!size) {
            Prompter::instance().message(size.error(), tr("提示"));
            return;
        }
        if (Status s = m_store.setPaperSize(m_page.typeId, size.value()); !s.ok()) {
            Prompter::instance().message(s.error(), tr("错误"), Prompter::Icon::Error);
            return;
        }
        m_page.width = size.value().width();
        m_page.height = size.value().height();
        Prompter::instance().message(tr("底图实际长和宽保存成功！"), tr("提示"));
        loadPage();
        loadItems();
    });
}

// The item lists: picking, selecting all, inverting, clearing.
void TemplateDesigner::connectLists()
{
    // Ctrl+click toggles one item in the selection; a plain click selects only that item. Focus
    // then moves to the view, since arrow keys do not move items while a list has the focus.
    connect(ui->lstAllCtlNames, &QListWidget::itemClicked, this, [this](QListWidgetItem* entry) {
        const QString code = entry->data(Qt::UserRole).toString();
        QStringList codes = m_selected;
        if (QApplication::keyboardModifiers() & Qt::ControlModifier)
            codes.contains(code) ? (void)codes.removeAll(code) : codes.append(code);
        else
            codes = {code};
        selectItems(codes);
        if (DesignerBox* b = m_boxes.value(code.toUpper()))
            m_view->ensureVisible(b);
        m_view->setFocus(Qt::OtherFocusReason); // the arrow keys move the item from here on
    });
    connect(ui->lstAllCtlNames, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* entry) {
        selectItems({entry->data(Qt::UserRole).toString()});
    });
    auto selectAll = [this] {
        QStringList all;
        for (int i = 0; i < ui->lstAllCtlNames->count(); ++i)
            all << ui->lstAllCtlNames->item(i)->data(Qt::UserRole).toString();
        // Selecting every item can take a while, hence the wait cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        selectItems(all);
        QApplication::restoreOverrideCursor();
    };
    // Selects the printed items that are not selected now, in list order.
    auto invert = [this] {
        QStringList others;
        for (int i = 0; i < ui->lstAllCtlNames->count(); ++i) {
            const QString c = ui->lstAllCtlNames->item(i)->data(Qt::UserRole).toString();
            if (!m_selected.contains(c))
                others << c;
        }
        selectItems(others);
    };
    auto clear = [this] { selectItems({}); };
    connect(ui->btSelAll, &QPushButton::clicked, this, selectAll);
    connect(ui->btSelInvert, &QPushButton::clicked, this, invert);
    connect(ui->btSelClear, &QPushButton::clicked, this, clear);
    // The lists' context menus show the actions added to them below.
    ui->lstAllCtlNames->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui->lstSelectedNames->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(ui->lstAllCtlNames->addAction(tr("全选")), &QAction::triggered, this, selectAll);
    connect(ui->lstAllCtlNames->addAction(tr("反选")), &QAction::triggered, this, invert);
    connect(ui->lstSelectedNames->addAction(tr("清空选择")), &QAction::triggered, this, clear);
}

// The properties of the current item, each change one undo step.
void TemplateDesigner::connectItemProperties()
{
    // A spin box writes on every change, so each of its steps is its own undo step; writeCurrent
    // ignores the changes loadProperties makes.
    connect(ui->edtCtlX, &QSpinBox::valueChanged, this, [this](int v) { writeCurrent(DesignerField::X, v, tr("修改距左")); });
    connect(ui->edtCtlY, &QSpinBox::valueChanged, this, [this](int v) { writeCurrent(DesignerField::Y, v, tr("修改距顶")); });
    connect(ui->edtCtlW, &QSpinBox::valueChanged, this, [this](int v) { writeCurrent(DesignerField::W, v, tr("修改区域宽")); });
    connect(ui->edtCtlH, &QSpinBox::valueChanged, this, [this](int v) { writeCurrent(DesignerField::H, v, tr("修改区域高")); });
    connect(ui->cbFontName, &QComboBox::textActivated, this, [this](const QString& f) {
        writeCurrent(DesignerField::FontName, f.trimmed().isEmpty() ? QStringLiteral("宋体") : f.trimmed(), tr("修改字体"));
    });
    connect(ui->edtFontSize, &QSpinBox::valueChanged, this,
            [this](int v) { writeCurrent(DesignerField::FontSize, v, tr("修改字号")); });
    connect(ui->ckBold, &QCheckBox::toggled, this, [this](bool on) { writeCurrent(DesignerField::Bold, on ? 1 : 0, tr("粗体")); });
    connect(ui->ckItalic, &QCheckBox::toggled, this,
            [this](bool on) { writeCurrent(DesignerField::Italic, on ? 1 : 0, tr("斜体")); });
    connect(ui->ckUnderLine, &QCheckBox::toggled, this,
            [this](bool on) { writeCurrent(DesignerField::UnderLine, on ? 1 : 0, tr("下划线")); });
    connect(ui->ckMutiLineOn, &QCheckBox::toggled, this, &TemplateDesigner::setWrapping);
    // Break count, break font size and line height are written only while wrapping is on;
    // setWrapping writes all three together when wrapping is switched on.
    connect(ui->edtBreakNum, &QSpinBox::valueChanged, this, [this](int v) {
        if (ui->ckMutiLineOn->isChecked())
            writeCurrent(DesignerField::BreakNum, QString::number(v), tr("修改换行字数"));
    });
    connect(ui->edtFontSizeBreak, &QSpinBox::valueChanged, this, [this](int v) {
        if (ui->ckMutiLineOn->isChecked())
            writeCurrent(DesignerField::BreakFontSize, v, tr("修改换行字号"));
    });
    connect(ui->edtLineH, &QSpinBox::valueChanged, this, [this](int v) {
        if (ui->ckMutiLineOn->isChecked())
            writeCurrent(DesignerField::LineHeight, v, tr("修改行高"));
    });
    // Switching pitch on stores the spin box value as text, and switching it off stores null; the
    // value spin box writes only while pitch is on.
    connect(ui->ckWidthAveOn, &QCheckBox::toggled, this, [this](bool on) {
        updatePitchControls();
        writeCurrent(DesignerField::FitParam, on ? QVariant(QString::number(ui->edtAveWidth->value())) : QVariant(),
                     on ? tr("等宽打印") : tr("不等宽打印"));
    });
    connect(ui->edtAveWidth, &QSpinBox::valueChanged, this, [this](int v) {
        if (ui->ckWidthAveOn->isChecked())
            writeCurrent(DesignerField::FitParam, QString::number(v), tr("修改字宽"));
    });
    connect(ui->alLeft, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            writeCurrent(DesignerField::Align, 0, tr("左对齐"));
    });
    connect(ui->alCenter, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            writeCurrent(DesignerField::Align, 1, tr("居中"));
    });
    connect(ui->alRight, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            writeCurrent(DesignerField::Align, 2, tr("右对齐"));
    });
    // The default value is written when editing ends; an empty text stores null.
    connect(ui->edtDefaultValue, &QLineEdit::editingFinished, this, [this] {
        const QString t = ui->edtDefaultValue->text();
        writeCurrent(DesignerField::InitValue, t.isEmpty() ? QVariant() : QVariant(t), tr("修改默认值"));
    });
    connect(ui->btUpdateTestData, &QPushButton::clicked, this, &TemplateDesigner::storeSample);
    connect(ui->btSaveXYWH, &QPushButton::clicked, this, [this] { saveGeometryFromSpins(true); });
}

// Commands on every selected item: fonts, alignment, sizes, spreading.
void TemplateDesigner::connectBatchCommands()
{
    using DesignGeometry::Batch;
    connect(ui->btSaveFontNames, &QPushButton::clicked, this, &TemplateDesigner::setFontOfSelected);
    connect(ui->btSaveFontSize, &QPushButton::clicked, this, &TemplateDesigner::setFontSizeOfSelected);
    const QList<std::tuple<QPushButton*, Batch, QString, QString>> batches = {
        {ui->btLeft, Batch::AlignLeft, tr("最左对齐"), tr("批量修改最左对齐成功！")},
        {ui->btRight, Batch::AlignRight, tr("最右对齐"), tr("批量修改最右对齐成功！")},
        {ui->btTop, Batch::AlignTop, tr("最顶对齐"), tr("批量修改距最顶对齐成功！")},
        {ui->btBottom, Batch::AlignBottom, tr("最底对齐"), tr("批量修改距最底对齐成功！")},
        {ui->btWidthMax, Batch::WidthMax, tr("等宽-最宽"), tr("批量修改等量宽度（最宽）成功！")},
        {ui->btHeightMax, Batch::HeightMax, tr("等高-最高"), tr("批量修改等量高度（最高）成功！")},
        {ui->btWidthMin, Batch::WidthMin, tr("等宽-最窄"), tr("个批量修改等量宽度(最窄)成功！")},
        {ui->btHeightMin, Batch::HeightMin, tr("等高-最矮"), tr("个批量修改等量高度(最矮)成功！")},
        {ui->btUpW, Batch::Wider, tr("+宽"), tr("个批量加宽成功！")},
        {ui->btDownW, Batch::Narrower, tr("-宽"), tr("个批量减宽成功！")},
        {ui->btUpH, Batch::Taller, tr("+高"), tr("个批量加高成功！")},
        {ui->btDownH, Batch::Shorter, tr("-高"), tr("个批量减高成功！")},
        {ui->btSaveWidthIncrease, Batch::SpreadX, tr("横向分布"), tr("个等宽分布修改成功！")},
        {ui->Button1, Batch::SpreadY, tr("纵向分布"), tr("个等宽分布修改成功！")},
    };
    // Loop values are copied into init-captures, since a C++17 lambda cannot capture structured
    // bindings.
    for (const auto& [button, op, text, success] : batches)
        connect(button, &QPushButton::clicked, this,
                [this, op = op, text = text, success = success] { runBatch(op, text, success); });
}

// The test pages and the entry-form design mode.
void TemplateDesigner::connectTestPages()
{
    connect(ui->btTestPdf, &QPushButton::clicked, this, [this] { testPrintToPdf(); });
    connect(ui->btTestPrint, &QPushButton::clicked, this, [this] { testPrint(); });
    connect(ui->btShowHidden, &QPushButton::clicked, this, [this] {
        if (!m_haveType)
            return;
        // The entry-form design dialog is modeless and deletes itself when closed.
        auto* design = new DesignModeDialog(m_page.typeId, this);
        design->setAttribute(Qt::WA_DeleteOnClose);
        design->setObjectName(QStringLiteral("TfmCheckDesign"));
        // A field hidden there stops printing: the designer shows the stored state when it closes.
        connect(design, &QDialog::finished, this, [this] { loadItems(); });
        design->show();
        design->raise();
        design->activateWindow();
    });
}

// 换行打印 switched: the item breaks its lines with the numbers shown, or prints on one line.
void TemplateDesigner::setWrapping(bool on)
{
    // The rows follow the check box even during loading; writing waits until the load is finished
    // and there is a single current item.
    updateWrapControls();
    DesignerItem* it = current();
    if (m_loading || !it)
        return;
    // Switching on writes break count, break font size and line height as one undo step. Switching
    // off clears only the break count, so the other values stay for next time.
    if (on)
        edit(tr("换行打印"), {FieldWrite{it->code, DesignerField::BreakNum, QString::number(ui->edtBreakNum->value())},
                              FieldWrite{it->code, DesignerField::BreakFontSize, ui->edtFontSizeBreak->value()},
                              FieldWrite{it->code, DesignerField::LineHeight, ui->edtLineH->value()}});
    else
        edit(tr("不换行打印"), {FieldWrite{it->code, DesignerField::BreakNum, QVariant()}});
}

// The sample text of the current item, kept for the category and shown at once.
void TemplateDesigner::storeSample()
{
    DesignerItem* it = current();
    if (!it)
        return;
    const QString text = ui->cbTestData->currentText().trimmed();
    // The sample is stored per category and code outside the undo stack, and relayout shows it at
    // once.
    if (Status s = m_store.setSample(m_page.category, it->code, text); !s.ok()) {
        setStatus(s.error());
        return;
    }
    it->sample = text;
    setStatus(tr("更新成功！"));
    relayout();
}

void TemplateDesigner::setFontOfSelected()
{
    const QString font = ui->cbBatchFont->currentText().trimmed();
    // An empty batch font is refused with a message, and the focus returns to the font box.
    if (font.isEmpty()) {
        Prompter::instance().message(tr("字体必须选择"), tr("提示"));
        ui->cbBatchFont->setFocus();
        return;
    }
    QList<FieldWrite> writes;
    for (const QString& c : std::as_const(m_selected))
        writes << FieldWrite{c, DesignerField::FontName, font};
    // changedItems is evaluated before edit runs, so the count covers only items that really
    // change.
    edit(tr("批量改字体"), writes, QString::number(changedItems(writes)) + tr("修改字体成功！！"));
}

void TemplateDesigner::setFontSizeOfSelected()
{
    bool ok = false;
    // Text that is not a whole number does nothing.
    const int size = ui->cbBatchFontSize->currentText().toInt(&ok);
    if (!ok)
        return;
    QList<FieldWrite> writes;
    for (const QString& c : std::as_const(m_selected))
        writes << FieldWrite{c, DesignerField::FontSize, size};
    edit(tr("批量改字号"), writes, QString::number(changedItems(writes)) + tr("修改字号（字体大小）成功！"));
}

void openTemplateDesigner(QWidget* parent, PrintService& printing, int typeId)
{
    // Modal: exec returns only after the dialog closes, and by then done has rebuilt the layout
    // file.
    TemplateDesigner designer(printing, parent);
    designer.setObjectName(QStringLiteral("TfmTemplateDesigner"));
    designer.setCheckTypeID(typeId);
    designer.exec();
    // An open waybill form of this type takes the new layout.
    if (typeId > 0)
        Q_EMIT BillTypeEvents::instance().layoutChanged(typeId);
}

} // namespace qsn
