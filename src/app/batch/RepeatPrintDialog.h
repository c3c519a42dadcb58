#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class RepeatPrintDialog;
}

namespace qsn {

class PrintService;
class WaybillDocument;

// Prints the waybill of the form several times as one document.
class RepeatPrintDialog final : public QDialog
{
    Q_OBJECT
public:
    RepeatPrintDialog(WaybillDocument* waybillForm, PrintService& printing, QWidget* parent = nullptr);
    ~RepeatPrintDialog() override;

    // Prints the count; false (the dialog stays open) when the count is not positive or nothing was printed.
    bool btStartPrintClick();

private:
    std::unique_ptr<Ui::RepeatPrintDialog> ui;
    QPointer<WaybillDocument> m_form;
    PrintService& m_printing;
};

} // namespace qsn
