#pragma once

#include "core/print/PrintSurface.h"
#include "core/print/PrinterCorrection.h"
#include "core/print/RulerPage.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class CalibrationDialog;
}

namespace qsn {

// Calibration in two prints: the ruler page of a bill type's paper goes through the chosen printer, the user types
// where two crosshairs landed, and the printer's offset and scale are worked out, stored per printer and used for
// every bill type printed there. A second ruler page, printed with the stored values, shows the crosshairs in place.
class CalibrationDialog final : public QDialog
{
    Q_OBJECT
public:
    using SurfaceFactory = std::function<std::unique_ptr<PrintSurface>(const QString& printer)>;

    CalibrationDialog(int typeId, const QStringList& printers, const QString& printer, QWidget* parent = nullptr);
    ~CalibrationDialog() override;

    // The device the ruler page goes to (a printer by default).
    void setSurfaceFactory(SurfaceFactory factory) { m_surfaceFactory = std::move(factory); }

    QString printer() const;
    // The values in the result fields.
    PrinterCorrection shownCorrection() const;
    const RulerPage& rulerPage() const { return m_page; }

    // The buttons' work; false when it did not happen (the reason was shown).
    bool printRuler();
    bool compute();
    bool save();
    bool reset();

private:
    void loadPrinter();
    void showCorrection(const PrinterCorrection& c);
    void setStatus(const QString& text);

    Ui::CalibrationDialog* ui;
    int m_typeId = 0;
    QString m_typeName;
    RulerPage m_page;
    SurfaceFactory m_surfaceFactory;
    // The correction the last ruler page was printed with: the measurements refine it.
    PrinterCorrection m_printedWith;
    bool m_printed = false;
};

} // namespace qsn
