/*
 * Edits one bill type's whole-page offset, template size, paper size and orientation, and writes
 * them back through BillType. The constructor fills the type list, picks the requested type or
 * else the first name, and loads it with loadType. While loadType and arrow set the spin boxes,
 * they raise m_loading, which the editingFinished handlers check before saving. The arrow buttons
 * and leaving an offset box call saveMove silently, while the save button calls it with messages.
 * showCentimetres mirrors the 0.1 mm values as centimetres, and showCorrections sets the library
 * move from ConfigStore and the type's own move beside the locked printer's correction from
 * PrintOffsetStore.
 */
#include "app/print/PrintOffsetDialog.h"

#include "ui_PrintOffsetDialog.h"

#include "core/common/Prompter.h"
#include "core/model/PaperLimits.h"
#include "core/model/BillType.h"
#include "core/print/PrintOffsetStore.h"
#include "core/storage/ConfigStore.h"

#include <QEvent>

namespace qsn {

namespace {

// "=12.7厘米" for 1270 (0.1 mm); nothing while the text is empty or a lone minus sign.
QString centimetres(const QString& text)
{
    const QString t = text.trimmed();
    // A lone minus sign appears while a negative value is being typed, so the label stays empty
    // instead of trying to parse it.
    if (t.isEmpty() || t == QLatin1String("-"))
        return {};
    bool ok = false;
    const int v = t.toInt(&ok);
    // Any text that toInt rejects leaves the label empty rather than showing 0.
    if (!ok)
        return {};
    // The sign stays: -20 is 0.2 cm to the left (or up).
    return QStringLiteral("=") + QString::number(v / 100.0) + QStringLiteral("厘米");
}

} // namespace

PrintOffsetDialog::PrintOffsetDialog(int typeId, QWidget* parent) : QDialog(parent), ui(new Ui::PrintOffsetDialog)
{
    ui->setupUi(this);
    // The ranges are set before the defaults so that the defaults are clamped to them. 2300 by
    // 1270 (0.1 mm) is 23 cm by 12.7 cm, and loadType replaces it when a type is found.
    ui->edtPWidth->setRange(PaperLimits::minSide, PaperLimits::maxWidth);
    ui->edtPHeight->setRange(PaperLimits::minSide, PaperLimits::maxHeight);
    ui->edtPHeight->setValue(1270);
    ui->edtPWidth->setValue(2300);
    // Double-clicking these four labels toggles whether the matching size field can be edited; see
    // eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(ui->Label7), static_cast<QWidget*>(ui->Label11),
                       static_cast<QWidget*>(ui->lbWidth), static_cast<QWidget*>(ui->lbHeight)})
        w->installEventFilter(this);
    // The three buttons start disabled with the not-provided tooltip; setPrinterDialog,
    // setDesignMode and setCalibration enable them once they are given a callback.
    for (QPushButton* b : {ui->btPrintItemSet, ui->btMoveXYExample, ui->btCalibrate}) {
        b->setEnabled(false);
        b->setToolTip(tr("尚未提供"));
    }

    // An offset change refreshes the correction summary as well, because the own move and the
    // total are computed from XMove and YMove. A paper size change only affects the centimetre
    // labels.
    connect(ui->XMove, &QSpinBox::textChanged, this, [this] {
        showCentimetres();
        showCorrections();
    });
    connect(ui->YMove, &QSpinBox::textChanged, this, [this] {
        showCentimetres();
        showCorrections();
    });
    connect(ui->edtPWidth, &QSpinBox::textChanged, this, [this] { showCentimetres(); });
    connect(ui->edtPHeight, &QSpinBox::textChanged, this, [this] { showCentimetres(); });
    // Leaving an offset box saves without a message box, but only once a type is loaded and not
    // while m_loading is set.
    connect(ui->XMove, &QSpinBox::editingFinished, this, [this] {
        if (!m_loading && m_typeId > 0)
            saveMove(true);
    });
    connect(ui->YMove, &QSpinBox::editingFinished, this, [this] {
        if (!m_loading && m_typeId > 0)
            saveMove(true);
    });
    // Right and down are positive: the X arrow's up button moves right, the Y arrow's up button moves up.
    connect(ui->UpDown1Up, &QToolButton::clicked, this, [this] { arrow(10, 0); });
    connect(ui->UpDown1Down, &QToolButton::clicked, this, [this] { arrow(-10, 0); });
    // A Y up click subtracts 10 (1 mm). For example, YMove 20 becomes 10 and the print moves 1 mm
    // up.
    connect(ui->UpDown2Up, &QToolButton::clicked, this, [this] { arrow(0, -10); });
    connect(ui->UpDown2Down, &QToolButton::clicked, this, [this] { arrow(0, 10); });
    // Clicking a name replaces every field with that type's stored values through loadType.
    connect(ui->listCheckTypeName, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { loadType(item->text()); });
    connect(ui->btSaveMove, &QPushButton::clicked, this, [this] { saveMove(false); });
    // Runs the printer dialog callback if one is set, then closes this dialog either way.
    connect(ui->btMoveXYExample, &QPushButton::clicked, this, [this] {
        if (m_openPrinterDialog)
            m_openPrinterDialog();
        close();
    });
    connect(ui->btPrintItemSet, &QPushButton::clicked, this, [this] {
        // The id and the callback are copied to locals before accept(), so the call that follows
        // uses no member of the dialog.
        const int id = m_typeId;
        const auto open = m_openDesignMode;
        accept();
        if (open && id > 0)
            open(id);
    });
    connect(ui->btCalibrate, &QPushButton::clicked, this, [this] {
        if (m_openCalibration && m_typeId > 0)
            m_openCalibration(m_typeId);
    });
    connect(ui->btFinish, &QPushButton::clicked, this, &QDialog::accept);

    // If typeId names an existing type, that type is shown. A typeId of 0, or one that is not
    // found, falls back to the first name in the list.
    const QStringList names = BillType::listTypeNames();
    ui->listCheckTypeName->addItems(names);
    QString name;
    if (typeId > 0) {
        if (auto t = BillType::findByID(typeId))
            name = t->typeName();
    }
    if (name.isEmpty() && !names.isEmpty())
        name = names.first();
    const auto found = ui->listCheckTypeName->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        ui->listCheckTypeName->setCurrentItem(found.first());
    ui->lbTypeName->setText(tr("当前调整：") + name);
    // With no bill types at all, nothing is loaded and m_typeId stays 0, so the arrows and saves
    // prompt for a choice.
    if (!name.isEmpty())
        loadType(name);
    // Called here so that the labels are filled even when no type was loaded.
    showCentimetres();
    showCorrections();
}

PrintOffsetDialog::~PrintOffsetDialog()
{
    delete ui;
}

void PrintOffsetDialog::setPrinterDialog(std::function<void()> open)
{
    m_openPrinterDialog = std::move(open);
    // The button is usable only while a callback is held; passing an empty function disables it
    // again.
    ui->btMoveXYExample->setEnabled(bool(m_openPrinterDialog));
    ui->btMoveXYExample->setToolTip(m_openPrinterDialog ? QString() : tr("尚未提供"));
}

void PrintOffsetDialog::setCalibration(std::function<void(int typeId)> open)
{
    m_openCalibration = std::move(open);
    ui->btCalibrate->setEnabled(bool(m_openCalibration));
    ui->btCalibrate->setToolTip(m_openCalibration ? tr("打印校准页，量出这台打印机的偏移") : tr("尚未提供"));
}

void PrintOffsetDialog::setDesignMode(std::function<void(int typeId)> open)
{
    m_openDesignMode = std::move(open);
    ui->btPrintItemSet->setEnabled(bool(m_openDesignMode));
    ui->btPrintItemSet->setToolTip(m_openDesignMode ? QString() : tr("尚未提供"));
}

void PrintOffsetDialog::setPrinter(const QString& printerName)
{
    // The name is stored trimmed, so a name of only spaces counts as no locked printer in
    // showCorrections.
    m_printer = printerName.trimmed();
    showCorrections();
}

void PrintOffsetDialog::showCorrections()
{
    const auto move = [](int x, int y) { return tr("右移 %1，下移 %2").arg(x).arg(y); };
    // When no printer is locked, or the store has no correction for it, this stays
    // default-constructed and is still used for the total.
    PrinterCorrection printer;
    if (m_printer.isEmpty()) {
        ui->lbPrinterCorrection->setText(tr("没有锁定票据打印机，不校正"));
    } else {
        printer = PrintOffsetStore().printerCorrection(m_printer).valueOr(PrinterCorrection());
        // Scales are shown as percentages with two decimals; for example, a scaleX of 0.995 shows
        // as 99.50%.
        ui->lbPrinterCorrection->setText(move(printer.offsetX, printer.offsetY) +
                                         tr("，横向缩放 %1%，纵向缩放 %2%（%3）")
                                             .arg(printer.scaleX * 100, 0, 'f', 2)
                                             .arg(printer.scaleY * 100, 0, 'f', 2)
                                             .arg(m_printer));
    }
    // The library's value was written into every bill type's offset; what this type has beyond it is its own.
    int libX = 0, libY = 0;
    // The stored value is "x,y", and anything that does not split into exactly two parts counts as
    // 0,0. For example, "-20,20" with XMove 30 and YMove 20 gives an own move of 50 right and 0
    // down.
    const QStringList lib = ConfigStore().getConfigByname(ConfigKey::printerLibraryMove).split(QLatin1Char(','));
    if (lib.size() == 2) {
        libX = lib.at(0).trimmed().toInt();
        libY = lib.at(1).trimmed().toInt();
    }
    const int typeX = ui->XMove->value(), typeY = ui->YMove->value();
    ui->lbLibraryMove->setText(lib.size() == 2 ? move(libX, libY) : tr("未应用（右移 0，下移 0）"));
    ui->lbOwnMove->setText(move(typeX - libX, typeY - libY));
    // The total passes the type's whole offset, library part included, through the printer
    // correction.
    QString total = move(printer.mapX(typeX), printer.mapY(typeY));
    if (printer.scaleX != 1.0 || printer.scaleY != 1.0)
        total += tr("（纸的左上角；缩放使离左上角越远的位置移得越多）");
    ui->lbTotalMove->setText(total);
}

void PrintOffsetDialog::focusPaperSize()
{
    // Clears the read-only state on both fields, which double-clicking lbWidth or lbHeight
    // toggles.
    ui->edtPWidth->setReadOnly(false);
    ui->edtPHeight->setReadOnly(false);
    ui->edtPWidth->setFocus();
    ui->edtPWidth->selectAll();
}

bool PrintOffsetDialog::loadType(const QString& typeName)
{
    // When no type has this name, returns false without touching the fields or m_typeId.
    auto type = BillType::findByTypeName(typeName);
    if (!type)
        return false;
    m_loading = true;
    // m_typeId is set before the fields change, so the textChanged handlers that run during the
    // load already see the new type.
    m_typeId = type->checkTypeID();
    ui->lbTypeName->setText(tr("当前调整：") + type->typeName());
    setWindowTitle(tr("模板属性:") + type->typeName() + QLatin1Char('-') + QString::number(m_typeId));
    ui->XMove->setValue(type->xMove());
    ui->YMove->setValue(type->yMove());
    ui->edtTHeight->setValue(type->tHeight());
    ui->edtTWidth->setValue(type->tWidth());
    ui->edtPWidth->setValue(type->pWidth());
    ui->edtPHeight->setValue(type->pHeight());
    // An empty or "0" orientation is portrait.
    ui->rdHX->setChecked(type->hvPrint() != 0);
    ui->rdZX->setChecked(type->hvPrint() == 0);
    m_loading = false;
    // setValue emits textChanged only when the value changes, so this call covers a type whose
    // values equal the ones already shown.
    showCentimetres();
    return true;
}

void PrintOffsetDialog::showCentimetres()
{
    ui->lbMoveX->setText(centimetres(ui->XMove->text()));
    ui->lbMoveY->setText(centimetres(ui->YMove->text()));
    ui->lbWidth->setText(centimetres(ui->edtPWidth->text()));
    ui->lbHeight->setText(centimetres(ui->edtPHeight->text()));
}

void PrintOffsetDialog::arrow(int dx, int dy)
{
    // Without a loaded type there is nothing to move, so the message asks the user to pick one on
    // the left.
    if (m_typeId <= 0) {
        Prompter::instance().message(tr("请在左侧选择要设置的快递单据！"), tr("提示"));
        return;
    }
    // setValue clamps to each box's range, so the value saved can differ from value + dx at the
    // limits. For example, XMove 0 becomes 10 on a right click and is saved at once.
    m_loading = true;
    ui->XMove->setValue(ui->XMove->value() + dx);
    ui->YMove->setValue(ui->YMove->value() + dy);
    m_loading = false;
    saveMove(true);
}

bool PrintOffsetDialog::saveMove(bool silent)
{
    Prompter& prompter = Prompter::instance();
    if (m_typeId <= 0) {
        prompter.message(tr("请选择要设置的票据类型！"), tr("提示"));
        return false;
    }
    // The type is looked up again by id; if it no longer exists, the dialog reports the error and
    // closes.
    auto type = BillType::findByID(m_typeId);
    if (!type) {
        prompter.message(tr("票据整体属性量修改出错！"), tr("提示"));
        close();
        return false;
    }
    // All fields are written, not just the offsets, so an arrow click also stores the sizes and
    // orientation currently shown.
    type->setXMove(ui->XMove->value());
    type->setYMove(ui->YMove->value());
    type->setTWidth(ui->edtTWidth->value());
    type->setTHeight(ui->edtTHeight->value());
    type->setPWidth(ui->edtPWidth->value());
    type->setPHeight(ui->edtPHeight->value());
    type->setHVPrint(ui->rdHX->isChecked() ? 1 : 0);
    const Status s = type->save();
    if (!s) {
        prompter.message(tr("设置失败,提示:") + s.error(), tr("提示"));
        return false;
    }
    // A silent save reports success only in the window title. The other path shows a message and
    // puts the current-type label back as the title.
    if (silent) {
        setWindowTitle(tr("票据整体属性修改成功！"));
    } else {
        prompter.message(tr("票据整体属性修改成功！"), tr("提示"));
        setWindowTitle(ui->lbTypeName->text());
    }
    return true;
}

bool PrintOffsetDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click enables or disables the template width and height fields, and switches the
    // paper width and height between read-only and writable.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ui->Label7)
            ui->edtTWidth->setEnabled(!ui->edtTWidth->isEnabled());
        else if (watched == ui->Label11)
            ui->edtTHeight->setEnabled(!ui->edtTHeight->isEnabled());
        else if (watched == ui->lbWidth)
            ui->edtPWidth->setReadOnly(!ui->edtPWidth->isReadOnly());
        else if (watched == ui->lbHeight)
            ui->edtPHeight->setReadOnly(!ui->edtPHeight->isReadOnly());
    }
    // The event is passed on, so the labels still receive it after the toggle.
    return QDialog::eventFilter(watched, event);
}

} // namespace qsn
