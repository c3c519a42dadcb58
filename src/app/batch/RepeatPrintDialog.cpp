/*
 * Prints the waybill form's current printed values a chosen number of times as one PrintService
 * job. The dialog closes only when printCopies reports success.
 */
#include "app/batch/RepeatPrintDialog.h"

#include "ui_RepeatPrintDialog.h"

#include "core/common/Prompter.h"
#include "app/common/WaybillDocument.h"
#include "app/print/PrintService.h"

namespace qsn {

RepeatPrintDialog::RepeatPrintDialog(WaybillDocument* waybillForm, PrintService& printing, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::RepeatPrintDialog>()), m_form(waybillForm), m_printing(printing)
{
    ui->setupUi(this);
    // Accept only on success; otherwise the dialog stays open so the count can be changed.
    connect(ui->btStartPrint, &QPushButton::clicked, this, [this] {
        if (btStartPrintClick())
            accept();
    });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
}

RepeatPrintDialog::~RepeatPrintDialog() = default;

bool RepeatPrintDialog::btStartPrintClick()
{
    ui->edtCount->interpretText(); // a typed count above the maximum becomes the maximum
    const int count = ui->edtCount->value();
    if (count <= 0) {
        Prompter::instance().message(tr("请输入要打印快递单份数！"), tr("提示"));
        return false;
    }
    // m_form is a QPointer; once the form is gone nothing is printed and no message is shown.
    if (!m_form)
        return false;
    // Disabled while printCopies runs, so a second click cannot start another job.
    ui->btStartPrint->setEnabled(false);
    QString error;
    PrintService::Job job;
    job.typeId = m_form->billTypeId();
    job.typeLabel = m_form->billTypeLabel();
    job.parent = this;
    const bool printed = m_printing.printCopies(job, m_form->printedValues(), count, error);
    ui->btStartPrint->setEnabled(true);
    // A failure that returns no error text shows no message.
    if (!printed && !error.isEmpty())
        Prompter::instance().message(tr("重复打印出错！") + error, tr("错误"), Prompter::Icon::Error);
    return printed;
}

} // namespace qsn
