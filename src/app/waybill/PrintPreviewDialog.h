#pragma once

#include "core/print/PageLayout.h"

#include <QDialog>
#include <QImage>

#include <memory>

namespace Ui {
class PrintPreviewDialog;
}

namespace qsn {

// Shows the printed texts over the template picture at true scale before printing.
class PrintPreviewDialog final : public QDialog
{
    Q_OBJECT
public:
    PrintPreviewDialog(const BillPrintData& bill, const QImage& templatePicture, FieldSource fields,
                     QWidget* parent = nullptr);
    ~PrintPreviewDialog() override;

    const QImage& page() const { return m_page; }
    // Zoom as a factor of true scale (1.0: a millimetre on paper is a millimetre on screen).
    void setZoom(double factor);
    double zoom() const { return m_zoom; }

Q_SIGNALS:
    void printRequested();

private:
    std::unique_ptr<Ui::PrintPreviewDialog> ui;
    QImage m_page;
    int m_dpi;
    double m_zoom = 1.0;
};

} // namespace qsn
