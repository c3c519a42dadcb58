/*
 * Places, removes, turns and configures the bill type's barcodes, QR codes, lines, boxes and
 * captions for the template designer. Adding and removing go onto the designer's undo stack as
 * ItemRowCommand steps, which call the designer's insertItem and removeItem. Option and rotation
 * changes go through the designer's edit as field writes; the options are a string in the item's
 * FitParam column, read by ItemOptions. The designer calls load when the current item changes, and
 * m_loading makes the widget signals this raises write nothing. The option and rotation handlers
 * act only on shapeItem, the single selected item of a shape type.
 */
#include "app/templates/DesignerShapeEditor.h"

#include "ui_TemplateDesigner.h"

#include "app/templates/DesignerCanvas.h"
#include "app/templates/TemplateDesigner.h"
#include "core/print/PageLayout.h"
#include "core/templates/DesignGeometry.h"

#include <QAction>
#include <QMenu>
#include <QUndoCommand>
#include <QUndoStack>

namespace qsn {

namespace {

// Adding or removing an item is one step: undone, its row goes again or comes back with all its values.
class ItemRowCommand final : public QUndoCommand
{
public:
    // Holds a full copy of the item, so a removal that is undone re-inserts the same row with
    // every value; adding chooses whether redo inserts (true) or removes (false). The designer is
    // held by reference, so the command must not outlive it; the designer's destructor clears its
    // undo stack first for that reason.
    ItemRowCommand(TemplateDesigner& designer, BillItem item, bool adding, const QString& text)
        : QUndoCommand(text), m_designer(designer), m_item(std::move(item)), m_adding(adding)
    {}
    void redo() override
    {
        // The first redo runs inside QUndoStack::push and reports the action with a success
        // suffix. Any later redo gets the redo prefix; m_done tells the two apart.
        const QString report = m_done ? QObject::tr("已重做：") + text() : text() + QObject::tr("成功");
        // A refused insert or remove marks the command obsolete, so the stack drops it instead of
        // keeping a step that did nothing; add counts the stack to learn this.
        if (!(m_adding ? m_designer.insertItem(m_item, report) : m_designer.removeItem(m_item.code, report)))
            setObsolete(true);
        m_done = true;
    }
    void undo() override
    {
        const QString report = QObject::tr("已撤销：") + text();
        // Undo runs the opposite operation: an added item is removed by code, and a removed one is
        // inserted again from the stored copy.
        if (!(m_adding ? m_designer.removeItem(m_item.code, report) : m_designer.insertItem(m_item, report)))
            setObsolete(true);
    }

private:
    TemplateDesigner& m_designer;
    BillItem m_item;
    bool m_adding;
    bool m_done = false;
};

// Gives the kind's display name for the add menu, for a new item's caption and for a new caption's
// text; a kind not listed gets the generic item name.
QString kindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Barcode:
        return QObject::tr("条码");
    case ItemKind::QrCode:
        return QObject::tr("二维码");
    case ItemKind::Line:
        return QObject::tr("直线");
    case ItemKind::Rect:
        return QObject::tr("矩形框");
    case ItemKind::Label:
        return QObject::tr("固定文字");
    default:
        return QObject::tr("项目");
    }
}

} // namespace

DesignerShapeEditor::DesignerShapeEditor(TemplateDesigner& designer, Ui::TemplateDesigner& ui)
    : QObject(&designer), m_designer(designer), m_ui(ui)
{
    auto* menu = new QMenu(m_ui.btAddItem);
    menu->setObjectName(QStringLiteral("menuAddItem"));
    const QList<std::pair<QString, ItemKind>> kinds = {{QStringLiteral("actAddBarcode"), ItemKind::Barcode},
                                                       {QStringLiteral("actAddQrCode"), ItemKind::QrCode},
                                                       {QStringLiteral("actAddLine"), ItemKind::Line},
                                                       {QStringLiteral("actAddRect"), ItemKind::Rect},
                                                       {QStringLiteral("actAddLabel"), ItemKind::Label}};
    for (const auto& [name, kind] : kinds) {
        QAction* a = menu->addAction(kindName(kind));
        a->setObjectName(name);
        // The kind is copied into an init-capture because a C++17 lambda cannot capture a
        // structured binding. add receives the kind's type string and turns it back into a kind
        // with itemKindOf.
        connect(a, &QAction::triggered, this, [this, k = kind] { add(ctlTypeOf(k)); });
    }
    menu->addSeparator();
    // With window context, Delete fires anywhere in the designer window once the action belongs to
    // a widget there, hence addAction on the designer while the menu is closed. load enables it
    // only for items added by this editor.
    m_remove = menu->addAction(tr("删除选中的图形项目"));
    m_remove->setObjectName(QStringLiteral("actRemoveItem"));
    m_remove->setShortcut(QKeySequence::Delete);
    m_remove->setShortcutContext(Qt::WindowShortcut);
    m_designer.addAction(m_remove);
    connect(m_remove, &QAction::triggered, this, &DesignerShapeEditor::removeSelected);
    m_ui.btAddItem->setMenu(menu);

    auto* rotateKeys = new QAction(&m_designer);
    rotateKeys->setObjectName(QStringLiteral("actRotate"));
    rotateKeys->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    rotateKeys->setShortcutContext(Qt::WindowShortcut);
    m_designer.addAction(rotateKeys);
    connect(rotateKeys, &QAction::triggered, this, &DesignerShapeEditor::rotate);
    connect(m_ui.btRotate, &QPushButton::clicked, this, &DesignerShapeEditor::rotate);

    // The combo boxes use activated, which fires for user choices only, so load's setCurrentIndex
    // calls write nothing. The check box and spin box signals also fire on programmatic changes
    // and rely on writeOptions returning while m_loading is set.
    connect(m_ui.cbValueSource, &QComboBox::activated, this, [this](int i) {
        const QString source = m_ui.cbValueSource->itemData(i).toString();
        writeOptions([&](ItemOptions& o) { o.source = source; }, tr("修改条码内容来源"));
    });
    connect(m_ui.cbSymbology, &QComboBox::activated, this, [this](int i) {
        // The index maps to a symbology in the same order load uses: 0 Code128, 1 Code39, 2 Ean13.
        // qBound keeps an out-of-range index on a valid entry, so 5 becomes Ean13.
        const Symbology s[] = {Symbology::Code128, Symbology::Code39, Symbology::Ean13};
        writeOptions([&](ItemOptions& o) { o.symbology = s[qBound(0, i, 2)]; }, tr("修改码制"));
    });
    connect(m_ui.ckHumanReadable, &QCheckBox::toggled, this, [this](bool on) {
        writeOptions([&](ItemOptions& o) { o.humanReadable = on; }, on ? tr("显示条码数字") : tr("不显示条码数字"));
    });
    connect(m_ui.cbQrLevel, &QComboBox::activated, this, [this](int i) {
        writeOptions([&](ItemOptions& o) { o.qrLevel = QrLevel(qBound(0, i, 3)); }, tr("修改纠错等级"));
    });
    connect(m_ui.edtLineWidth, &QSpinBox::valueChanged, this,
            [this](int v) { writeOptions([&](ItemOptions& o) { o.lineWidth = v; }, tr("修改线宽")); });
    // The index counts quarter turns: index 2 asks for 180 degrees.
    connect(m_ui.cbRotation, &QComboBox::activated, this, [this](int i) { setRotation(i * 90); });
    load(nullptr);
}

DesignerItem* DesignerShapeEditor::shapeItem()
{
    // current gives an item only for a single selection, so several selected items give nothing
    // here. The pointer goes into the designer's item list and is invalid once the designer
    // reloads its items.
    DesignerItem* it = m_designer.current();
    return it && PageLayout::isShapeKind(it->ctlType) ? it : nullptr;
}

void DesignerShapeEditor::load(const DesignerItem* item)
{
    // Every setter below may emit signals that reach writeOptions or setRotation; both return
    // while this flag is set.
    m_loading = true;
    const bool shape = item && PageLayout::isShapeKind(item->ctlType);
    const ItemKind kind = shape ? itemKindOf(item->ctlType) : ItemKind::Text;
    const bool symbol = kind == ItemKind::Barcode || kind == ItemKind::QrCode;
    const bool stroke = kind == ItemKind::Line || kind == ItemKind::Rect;
    // The type's own shapes are no waybill field: they have no catalogue sample.
    const bool own = item && PageLayout::isShapeKind(item->kind);
    // Options that cannot be parsed show as defaults here; a later writeOptions reports the parse
    // error instead of overwriting them.
    const ItemOptions options = shape ? ItemOptions::parse(item->fitParam).valueOr(ItemOptions()) : ItemOptions();

    m_ui.btAddItem->setEnabled(m_designer.typeId() > 0);
    // Only what was added here can go: a waybill field belongs to the category's catalogue.
    m_remove->setEnabled(own);
    const bool turnable = symbol || stroke;
    m_ui.btRotate->setEnabled(turnable);
    // The tooltip says "not yet provided" only when the selected item cannot turn, such as a text
    // field or a caption. With nothing selected it describes the command.
    m_ui.btRotate->setToolTip(item && !turnable ? tr("尚未提供")
                                                : tr("选中的条码、二维码、直线或矩形框顺时针旋转90度 (Ctrl+R)"));

    m_ui.PanelSymbol->setVisible(symbol || stroke);
    for (QWidget* w : {static_cast<QWidget*>(m_ui.lbValueSource), static_cast<QWidget*>(m_ui.cbValueSource),
                       static_cast<QWidget*>(m_ui.lbRotation), static_cast<QWidget*>(m_ui.cbRotation)})
        w->setVisible(symbol);
    for (QWidget* w : {static_cast<QWidget*>(m_ui.lbSymbology), static_cast<QWidget*>(m_ui.cbSymbology),
                       static_cast<QWidget*>(m_ui.ckHumanReadable)})
        w->setVisible(kind == ItemKind::Barcode);
    m_ui.lbQrLevel->setVisible(kind == ItemKind::QrCode);
    m_ui.cbQrLevel->setVisible(kind == ItemKind::QrCode);
    m_ui.lbLineWidth->setVisible(stroke);
    m_ui.edtLineWidth->setVisible(stroke);

    // The text controls that mean nothing for a shape: their columns hold its options or are not read.
    if (shape) {
        for (QWidget* w : {static_cast<QWidget*>(m_ui.ckWidthAveOn), static_cast<QWidget*>(m_ui.lbAveWidth),
                           static_cast<QWidget*>(m_ui.edtAveWidth)})
            w->setVisible(false);
    } else {
        // For a text item only the check box is shown here. Its width label and spin box keep what
        // updatePitchControls gave them, which the designer runs before calling load; the same
        // holds for the wrap rows below.
        m_ui.ckWidthAveOn->setVisible(true);
    }
    const bool textual = !symbol && !stroke;
    if (!textual) {
        for (QWidget* w : {static_cast<QWidget*>(m_ui.ckMutiLineOn), static_cast<QWidget*>(m_ui.lbBreakNum),
                           static_cast<QWidget*>(m_ui.edtBreakNum), static_cast<QWidget*>(m_ui.lbFontSizeBreak),
                           static_cast<QWidget*>(m_ui.edtFontSizeBreak), static_cast<QWidget*>(m_ui.lbLineH),
                           static_cast<QWidget*>(m_ui.edtLineH)})
            w->setVisible(false);
    } else {
        m_ui.ckMutiLineOn->setVisible(true);
    }
    for (QWidget* w : {static_cast<QWidget*>(m_ui.alLeft), static_cast<QWidget*>(m_ui.alCenter),
                       static_cast<QWidget*>(m_ui.alRight)})
        w->setVisible(textual);
    for (QWidget* w : {static_cast<QWidget*>(m_ui.lbFontName), static_cast<QWidget*>(m_ui.cbFontName),
                       static_cast<QWidget*>(m_ui.lbFontSize), static_cast<QWidget*>(m_ui.edtFontSize),
                       static_cast<QWidget*>(m_ui.ckBold), static_cast<QWidget*>(m_ui.ckItalic),
                       static_cast<QWidget*>(m_ui.ckUnderLine), static_cast<QWidget*>(m_ui.lbDefaultValue),
                       static_cast<QWidget*>(m_ui.edtDefaultValue)})
        w->setVisible(!stroke);
    for (QWidget* w : {static_cast<QWidget*>(m_ui.lbTestData), static_cast<QWidget*>(m_ui.cbTestData),
                       static_cast<QWidget*>(m_ui.btUpdateTestData)})
        w->setVisible(!own);
    m_ui.lbDefaultValue->setText(shape ? tr("固定文字：") : tr("默认值："));

    if (symbol) {
        m_ui.cbValueSource->clear();
        if (own) {
            m_ui.cbValueSource->addItem(tr("固定文字"), QString());
            for (const DesignerItem& field : m_designer.items()) {
                if (field.kind == QLatin1String("TEXT") && !PageLayout::isShapeKind(field.ctlType))
                    m_ui.cbValueSource->addItem(field.displayName(m_designer.m_page.checkBoxs), field.code);
            }
            // An empty source selects fixed text at index 0. Otherwise codes compare ignoring case
            // and the last match wins. A source that is no longer among the fields gets its own
            // entry (with four entries it becomes index 4), so the stored value still shows and is
            // not lost on the next write.
            int at = 0;
            if (!options.source.isEmpty()) {
                at = -1;
                for (int i = 0; i < m_ui.cbValueSource->count(); ++i) {
                    if (m_ui.cbValueSource->itemData(i).toString().compare(options.source, Qt::CaseInsensitive) == 0)
                        at = i;
                }
                if (at < 0) {
                    m_ui.cbValueSource->addItem(options.source + tr("（没有这个项目）"), options.source);
                    at = m_ui.cbValueSource->count() - 1;
                }
            }
            m_ui.cbValueSource->setCurrentIndex(at);
        } else {
            // A symbol that is itself a waybill field prints that field.
            m_ui.cbValueSource->addItem(tr("本项目：") + item->displayName(m_designer.m_page.checkBoxs), item->code);
        }
        m_ui.cbValueSource->setEnabled(own);
        m_ui.cbSymbology->setCurrentIndex(options.symbology == Symbology::Code39  ? 1
                                          : options.symbology == Symbology::Ean13 ? 2
                                                                                  : 0);
        m_ui.ckHumanReadable->setChecked(options.humanReadable);
        m_ui.cbQrLevel->setCurrentIndex(int(options.qrLevel));
        m_ui.cbRotation->setCurrentIndex(options.rotation / 90);
    }
    if (stroke)
        m_ui.edtLineWidth->setValue(options.lineWidth);
    // The warning comes from the item's box, which relayout fills. An item with no box, such as
    // one not printed, shows no warning.
    const DesignerBox* box = item ? m_designer.box(item->code) : nullptr;
    m_ui.lbSymbolWarning->setText(box ? box->warning() : QString());
    m_ui.lbSymbolWarning->setVisible(box && !box->warning().isEmpty());
    m_loading = false;
}

void DesignerShapeEditor::writeOptions(const std::function<void(ItemOptions&)>& change, const QString& text)
{
    DesignerItem* it = shapeItem();
    if (m_loading || !it)
        return;
    auto parsed = ItemOptions::parse(it->fitParam);
    // Options that do not parse are not overwritten: the error is shown and load resets the
    // controls to what the item holds.
    if (!parsed) {
        m_designer.setStatus(parsed.error());
        load(it);
        return;
    }
    ItemOptions options = parsed.value();
    change(options);
    m_designer.edit(text, {FieldWrite{it->code, DesignerField::FitParam, options.toString()}});
}

bool DesignerShapeEditor::add(const QString& ctlType)
{
    const int typeId = m_designer.typeId();
    if (typeId <= 0)
        return false;
    auto code = m_designer.m_store.newItemCode(typeId, ctlType);
    if (!code) {
        m_designer.setStatus(code.error());
        return false;
    }
    const ItemKind kind = itemKindOf(ctlType);
    BillItem item;
    item.typeId = typeId;
    item.code = code.value();
    item.ctlType = ctlTypeOf(kind);
    // The caption is the kind's name followed by the code without as many leading characters as
    // the type string has. If the code were LINE3 and the type string LINE, the caption would be
    // the kind's name followed by 3.
    item.caption = kindName(kind) + code.value().mid(item.ctlType.size());
    item.fontName = QStringLiteral("宋体");
    QSize size;
    switch (kind) {
    case ItemKind::Barcode:
        size = QSize(600, 150);
        item.initValue = QStringLiteral("1234567890");
        item.fontSize = 9;
        break;
    case ItemKind::QrCode:
        size = QSize(250, 250);
        item.initValue = QStringLiteral("1234567890");
        break;
    case ItemKind::Line:
        size = QSize(500, 0);
        break;
    case ItemKind::Rect:
        size = QSize(500, 300);
        break;
    default:
        size = QSize(300, 60);
        item.initValue = kindName(kind);
        item.fontSize = 12;
        break;
    }
    if (kind != ItemKind::Label)
        item.fitParam = ItemOptions().toString();
    // Where the view shows the page, on the millimetre grid, kept on the paper.
    const QSize page(m_designer.m_page.width, m_designer.m_page.height);
    size = size.boundedTo(page);
    DesignerView* view = m_designer.view();
    const QPointF centre = view->mapToScene(view->viewport()->rect().center());
    // The top-left corner is the view centre minus half the size, truncated to an integer and then
    // to a multiple of 10 (1 mm). A centre of 1234.6,400 with a 600 by 150 barcode gives 934,325
    // and then 930,320. Integer division truncates toward zero, so negative values move right or
    // down.
    QRect box(QPoint(int(centre.x() - size.width() / 2) / 10 * 10, int(centre.y() - size.height() / 2) / 10 * 10),
              size);
    box.moveTopLeft(DesignGeometry::clampToPage(box, page));
    item.x = Length::fromTenths(box.x());
    item.y = Length::fromTenths(box.y());
    item.w = Length::fromTenths(size.width());
    item.h = Length::fromTenths(size.height());
    // push runs redo at once. A refused insert makes the command obsolete and the stack drops it,
    // so only a larger count means the item was added.
    const int before = m_designer.undoStack()->count();
    m_designer.undoStack()->push(new ItemRowCommand(m_designer, item, true, tr("添加") + item.caption));
    return m_designer.undoStack()->count() > before;
}

void DesignerShapeEditor::removeSelected()
{
    DesignerItem* it = shapeItem();
    // Only items whose kind is a shape, that is, items added by this editor, can be removed; a
    // waybill field drawn as a symbol is refused without a message.
    if (!it || !PageLayout::isShapeKind(it->kind))
        return;
    if (m_designer.m_locked.contains(it->code.toUpper())) {
        m_designer.setStatus(tr("该项目已锁定，不能删除。"));
        return;
    }
    const QString text = tr("删除") + it->displayName(QString());
    m_designer.undoStack()->push(new ItemRowCommand(m_designer, *it, false, text));
}

void DesignerShapeEditor::rotate()
{
    DesignerItem* it = shapeItem();
    if (!it) {
        if (m_designer.m_selected.size() != 1)
            m_designer.setStatus(tr("请先选中一个条码、二维码、直线或矩形框。"));
        return;
    }
    const auto options = ItemOptions::parse(it->fitParam);
    // Turns a quarter clockwise from the stored angle, so 270 becomes 0. Options that cannot be
    // read count as 0 here, and setRotation then reports the parse error without writing anything.
    setRotation(((options ? options.value().rotation : 0) + 90) % 360);
}

void DesignerShapeEditor::setRotation(int degrees)
{
    DesignerItem* it = shapeItem();
    if (m_loading || !it)
        return;
    const ItemKind kind = itemKindOf(it->ctlType);
    if (kind == ItemKind::Label)
        return;
    if (m_designer.m_locked.contains(it->code.toUpper())) {
        m_designer.setStatus(tr("该项目已锁定，位置和大小不能修改。"));
        load(it);
        return;
    }
    auto parsed = ItemOptions::parse(it->fitParam);
    if (!parsed) {
        m_designer.setStatus(parsed.error());
        load(it);
        return;
    }
    ItemOptions options = parsed.value();
    // Worked cases for the quarter test below: a symbol going from 0 to 90 swaps its sides; from
    // 90 to 270 (180 apart) only the angle changes; from 0 to 270, (0-270)%180 is -90, not 0, so
    // the sides swap. A line or box always swaps, since only rotate turns it, one quarter at a
    // time.
    const bool symbol = kind == ItemKind::Barcode || kind == ItemKind::QrCode;
    // A symbol keeps its turn in its options; a line or box simply lies the other way. A quarter turn swaps the
    // box's sides, its corner staying where it is unless the paper's edge pushes it in.
    const bool quarter = symbol ? (degrees - options.rotation) % 180 != 0 : true;
    QList<FieldWrite> writes;
    QRect box(it->x.roundedTenths(), it->y.roundedTenths(), it->w.roundedTenths(), it->h.roundedTenths());
    if (quarter) {
        const QSize page(m_designer.m_page.width, m_designer.m_page.height);
        // A horizontal 500 by 0 line becomes a vertical 0 by 500 one, and a 500 by 300 box becomes
        // 300 by 500.
        box.setSize(box.size().transposed());
        // Sides that no longer fit are first shrunk by fitOnPage; clampToPage then pulls the
        // corner in where the box would cross an edge.
        if (box.width() > page.width() || box.height() > page.height())
            box = DesignGeometry::fitOnPage(box, page);
        box.moveTopLeft(DesignGeometry::clampToPage(box, page));
        writes << FieldWrite{it->code, DesignerField::X, box.x()} << FieldWrite{it->code, DesignerField::Y, box.y()}
               << FieldWrite{it->code, DesignerField::W, box.width()}
               << FieldWrite{it->code, DesignerField::H, box.height()};
    }
    if (symbol) {
        options.rotation = degrees;
        writes << FieldWrite{it->code, DesignerField::FitParam, options.toString()};
    }
    // All writes make one undo step. edit drops unchanged fields, so a half turn of a symbol
    // writes only FitParam.
    m_designer.edit(tr("旋转%1°").arg(degrees), writes,
                    symbol ? tr("已旋转，现为%1°。").arg(degrees) : tr("已旋转90°。"));
}

} // namespace qsn
