/*
 * Prints the form's values a chosen number of times by driving PrintEngine inside the form's
 * printDocument callback. All copies go into one transaction, with a new page between copies. The
 * dialog accepts only when the callback's result reports success.
 */
#include "batch/TfrmMutiPrintF.h"

#include "ui_TfrmMutiPrintF.h"

#include "common/Prompter.h"
#include "print/PrintEngine.h"
#include "waybill/TfmCheckKDD.h"

namespace qsn {

TfrmMutiPrintF::TfrmMutiPrintF(TfmCheckKDD* waybillForm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmMutiPrintF>()), m_form(waybillForm)
{
    ui->setupUi(this);
    connect(ui->btStartPrint, &QPushButton::clicked, this, [this] {
        if (btStartPrintClick())
            accept();
    });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmMutiPrintF::~TfrmMutiPrintF() = default;

bool TfrmMutiPrintF::btStartPrintClick()
{
    ui->edtCount->interpretText(); // a typed count above the maximum becomes the maximum
    const int count = ui->edtCount->value();
    if (count <= 0) {
        Prompter::instance().message(tr("请输入要打印快递单份数！"), tr("提示"));
        return false;
    }
    if (!m_form)
        return false;
    ui->btStartPrint->setEnabled(false);
    QString error;
    // error is captured by reference so the failed items set inside the callback reach the message
    // below.
    const bool printed = m_form->printDocument([&](PrintEngine& engine, const FieldSource& values) {
        if (!engine.PrinterTransBegin(1, m_form->typeSelectorText()))
            return false;
        // With count 3 the sequence is send, new page, send, new page, send; no page follows the
        // last copy.
        for (int i = 1; i <= count; ++i) {
            if (!engine.SendCheckToPrinter(values)) {
                // The engine's failed items, joined by commas, become the error text. The job is
                // aborted before false is returned.
                error = engine.failedItems().join(QLatin1Char(','));
                engine.PrintAbort();
                return false;
            }
            if (i < count)
                engine.NewCheckPage();
        }
        return engine.PrinterTransEnd();
    }, this);
    ui->btStartPrint->setEnabled(true);
    if (!printed && !error.isEmpty())
        Prompter::instance().message(tr("重复打印出错！") + error, tr("错误"), Prompter::Icon::Error);
    return printed;
}

} // namespace qsn
