/*
 * Calibrates a printer using one bill type's paper. The constructor builds the ruler page from the
 * type's paper and labels its crosshairs, and loadPrinter shows the printer's stored correction.
 * printRuler prints the page with that correction, compute refines it from the typed crosshair
 * positions, and save or reset writes or removes it in PrintOffsetStore. m_printed and
 * m_printedWith tie a printed page to the correction it used. Switching printer or saving clears
 * m_printed, so compute then falls back to the stored values.
 */
#include "app/print/CalibrationDialog.h"

#include "ui_CalibrationDialog.h"

#include "core/common/Prompter.h"
#include "core/print/BillPrintRepository.h"
#include "core/print/Calibration.h"
#include "core/print/PrintOffsetStore.h"

namespace qsn {

namespace {

// Converts tenths of a millimetre to millimetres with one decimal: 2100 gives "210.0", and 5 gives
// "0.5".
QString mm(int tenthMm)
{
    return QString::number(tenthMm / 10.0, 'f', 1);
}

} // namespace

CalibrationDialog::CalibrationDialog(int typeId, const QStringList& printers, const QString& printer, QWidget* parent)
    : QDialog(parent), ui(new Ui::CalibrationDialog), m_typeId(typeId)
{
    ui->setupUi(this);
    // A bill type that cannot be loaded gives a default BillPrintData, and the page is built from
    // its paper size.
    const BillPrintData bill = BillPrintRepository().load(typeId).valueOr({});
    m_typeName = bill.typeName;
    m_page = RulerPage::forPaper(bill.paperWidth, bill.paperHeight, bill.landscape);
    ui->lbTypeName->setText(bill.typeName + QStringLiteral("（") + mm(bill.paperWidth) + QStringLiteral("×") +
                            mm(bill.paperHeight) + tr(" 毫米）"));

    const RulerCross& a = m_page.crosses().first();
    ui->lbCrossA->setText(tr("十字 %1（%2，%3）").arg(a.name, mm(a.x), mm(a.y)));
    // Without a second cross, the checkbox is disabled and the B fields stay off.
    const bool hasB = m_page.crosses().size() > 1;
    if (hasB) {
        const RulerCross& b = m_page.crosses().at(1);
        ui->ckCrossB->setText(tr("十字 %1（%2，%3）").arg(b.name, mm(b.x), mm(b.y)));
        ui->ckCrossB->setToolTip(tr("打印出来的尺寸与刻度不符（打印机有缩放）时，也量十字 %1").arg(b.name));
    } else {
        ui->ckCrossB->setText(tr("纸张太小，只有一个十字"));
        ui->ckCrossB->setEnabled(false);
    }
    const auto enableB = [this] {
        const bool on = ui->ckCrossB->isChecked();
        ui->edtBX->setEnabled(on);
        ui->edtBY->setEnabled(on);
    };
    connect(ui->ckCrossB, &QCheckBox::toggled, this, enableB);
    // Runs once so the B fields match the checkbox before any toggle.
    enableB();

    ui->cbPrinter->addItems(printers);
    // Printer names are matched regardless of case; when several match, the last one stays
    // selected.
    for (int i = 0; i < ui->cbPrinter->count(); ++i) {
        if (ui->cbPrinter->itemText(i).compare(printer, Qt::CaseInsensitive) == 0)
            ui->cbPrinter->setCurrentIndex(i);
    }
    if (printers.isEmpty()) {
        for (QPushButton* b : {ui->btPrintRuler, ui->btCompute, ui->btSave, ui->btReset})
            b->setEnabled(false);
        setStatus(tr("没有检测到打印机！请安装打印机并重启动本软件！"));
    }
    // This is connected only after the list is filled, so filling it loads nothing; the one
    // explicit loadPrinter below does that.
    connect(ui->cbPrinter, &QComboBox::currentIndexChanged, this, [this] { loadPrinter(); });
    connect(ui->btPrintRuler, &QPushButton::clicked, this, [this] { printRuler(); });
    connect(ui->btCompute, &QPushButton::clicked, this, [this] { compute(); });
    connect(ui->btSave, &QPushButton::clicked, this, [this] { save(); });
    connect(ui->btReset, &QPushButton::clicked, this, [this] { reset(); });
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::accept);
    loadPrinter();
}

CalibrationDialog::~CalibrationDialog()
{
    delete ui;
}

QString CalibrationDialog::printer() const
{
    return ui->cbPrinter->currentText();
}

PrinterCorrection CalibrationDialog::shownCorrection() const
{
    return PrinterCorrection{ui->edtOffsetX->value(), ui->edtOffsetY->value(), ui->edtScaleX->value(),
                             ui->edtScaleY->value()};
}

void CalibrationDialog::showCorrection(const PrinterCorrection& c)
{
    ui->edtOffsetX->setValue(c.offsetX);
    ui->edtOffsetY->setValue(c.offsetY);
    ui->edtScaleX->setValue(c.scaleX);
    ui->edtScaleY->setValue(c.scaleY);
}

void CalibrationDialog::setStatus(const QString& text)
{
    ui->lbStatus->setText(text);
}

void CalibrationDialog::loadPrinter()
{
    // A page printed on another printer no longer counts as measured here.
    m_printed = false;
    if (printer().isEmpty())
        return;
    auto c = PrintOffsetStore().printerCorrection(printer());
    if (!c) {
        setStatus(tr("设置失败,提示:") + c.error());
        return;
    }
    showCorrection(c.value());
    setStatus(c->isIdentity() ? tr("这台打印机还没有校准。") : tr("这台打印机已校准。"));
}

bool CalibrationDialog::printRuler()
{
    if (printer().isEmpty()) {
        Prompter::instance().message(tr("请选择票据打印机！"), tr("提示"));
        return false;
    }
    auto stored = PrintOffsetStore().printerCorrection(printer());
    if (!stored) {
        Prompter::instance().message(tr("设置失败,提示:") + stored.error(), tr("提示"));
        return false;
    }
    // Without a surface factory, or when the factory gives nothing, the page cannot be printed.
    std::unique_ptr<PrintSurface> surface = m_surfaceFactory ? m_surfaceFactory(printer()) : nullptr;
    if (!surface) {
        Prompter::instance().message(tr("你需要安装打印机才能打印！"), tr("错误"), Prompter::Icon::Error);
        return false;
    }
    // The page is printed with the stored correction applied, so the measurements show what is
    // still off.
    const Status s = m_page.print(*surface, tr("青隼校准页-") + m_typeName, stored.value());
    if (!s) {
        Prompter::instance().message(tr("打印出错，请检查打印机是否可用！") + QLatin1Char('\n') + s.error(),
                                     tr("提示"));
        return false;
    }
    // Kept so compute refines exactly the correction this page was printed with.
    m_printedWith = stored.value();
    m_printed = true;
    setStatus(tr("校准页已打印。量好距离后填在下面，再点【算出偏移和缩放】。"));
    return true;
}

bool CalibrationDialog::compute()
{
    // Measured on a page printed here, or else on one printed earlier with the stored values.
    PrinterCorrection used = m_printedWith;
    if (!m_printed) {
        auto stored = PrintOffsetStore().printerCorrection(printer());
        // A store error falls back to a default correction.
        used = stored.valueOr({});
    }
    // The fields hold millimetres and the crosses tenths of a millimetre, so 25.3 mm becomes 253.
    const CrossMeasure a{m_page.crosses().first(), ui->edtAX->value() * 10.0, ui->edtAY->value() * 10.0};
    std::optional<CrossMeasure> b;
    if (ui->ckCrossB->isChecked() && m_page.crosses().size() > 1)
        b = CrossMeasure{m_page.crosses().at(1), ui->edtBX->value() * 10.0, ui->edtBY->value() * 10.0};
    auto refined = refineCorrection(used, a, b);
    if (!refined) {
        Prompter::instance().message(refined.error(), tr("提示"));
        return false;
    }
    // The result is only shown. It takes effect through save, which stores the field values as
    // they stand, including any user edits.
    showCorrection(refined.value());
    setStatus(tr("已算出偏移，点【保存】后生效。"));
    return true;
}

bool CalibrationDialog::save()
{
    const Status s = PrintOffsetStore().savePrinterCorrection(printer(), shownCorrection());
    if (!s) {
        Prompter::instance().message(tr("设置失败,提示:") + s.error(), tr("提示"));
        return false;
    }
    // A measurement now refers to a page printed with what was just stored.
    m_printed = false;
    setStatus(tr("打印机偏移已保存。再打印一张校准页核对：十字中心应正好在标出的位置。"));
    return true;
}

bool CalibrationDialog::reset()
{
    const Status s = PrintOffsetStore().removePrinterCorrection(printer());
    if (!s) {
        Prompter::instance().message(tr("设置失败,提示:") + s.error(), tr("提示"));
        return false;
    }
    // Reloading shows whatever the store now gives for this printer and clears m_printed.
    loadPrinter();
    return true;
}

} // namespace qsn
