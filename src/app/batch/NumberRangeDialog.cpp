/*
 * Defines a waybill number range from the typed first number, the count and the chosen check-digit
 * rule. The range's first and last numbers are shown as the inputs change. On OK the range is
 * stored through WaybillNumberStore on the dialog's connection and its id is kept. A range that
 * WaybillNumberRange::define or the store rejects shows the returned error, and the dialog stays
 * open.
 */
#include "app/batch/NumberRangeDialog.h"

#include "ui_NumberRangeDialog.h"

#include "core/common/Prompter.h"
#include "core/storage/Database.h"
#include "core/storage/WaybillNumberStore.h"

#include <QPushButton>

namespace qsn {

namespace {

// In the order of the check digit list.
const CheckDigitRule kRules[] = {CheckDigitRule::None, CheckDigitRule::Mod7, CheckDigitRule::Mod10,
                                 CheckDigitRule::Mod11};

} // namespace

// An empty connection name selects Database::mainConnection.
NumberRangeDialog::NumberRangeDialog(QWidget* parent, QString connectionName)
    : QDialog(parent), ui(std::make_unique<Ui::NumberRangeDialog>()),
      m_connection(connectionName.isEmpty() ? Database::mainConnection : std::move(connectionName))
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &NumberRangeDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->edtFirstNumber, &QLineEdit::textChanged, this, &NumberRangeDialog::showPreview);
    connect(ui->spnNumberCount, &QSpinBox::valueChanged, this, &NumberRangeDialog::showPreview);
    connect(ui->cbCheckDigit, &QComboBox::currentIndexChanged, this, &NumberRangeDialog::showPreview);
    // Called once so the preview matches the initial field values before anything is edited.
    showPreview();
}

NumberRangeDialog::~NumberRangeDialog() = default;

void NumberRangeDialog::showPreview()
{
    // qBound keeps the combo index inside kRules' four entries; an index of -1 maps to
    // CheckDigitRule::None.
    const auto range = WaybillNumberRange::define(ui->edtFirstNumber->text(), ui->spnNumberCount->value(),
                                                  kRules[qBound(0, ui->cbCheckDigit->currentIndex(), 3)]);
    // The last number is numberAt(total - 1); for a count of 5 these are numberAt(0) and
    // numberAt(4). An invalid range leaves the label empty.
    ui->lbPreview->setText(
        range ? tr("单号 %1 至 %2").arg(range.value().numberAt(0), range.value().numberAt(range.value().total - 1))
              : QString());
}

void NumberRangeDialog::accept()
{
    // Commits text typed into the spin box but not yet applied, so OK uses the count as typed.
    ui->spnNumberCount->interpretText();
    const auto range = WaybillNumberRange::define(ui->edtFirstNumber->text(), ui->spnNumberCount->value(),
                                                  kRules[qBound(0, ui->cbCheckDigit->currentIndex(), 3)]);
    if (!range) {
        Prompter::instance().message(range.error(), tr("提示"));
        return;
    }
    const auto id = WaybillNumberStore(m_connection).addRange(range.value());
    if (!id) {
        Prompter::instance().message(id.error(), tr("提示"));
        return;
    }
    // Set only after the store accepted the range, so rangeId stays 0 on any refusal.
    m_rangeId = id.value();
    QDialog::accept();
}

} // namespace qsn
