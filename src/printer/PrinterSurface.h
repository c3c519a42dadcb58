#pragma once

#include "core/print/PrintRenderer.h"
#include "core/print/PrintSurface.h"

#include <QPainter>
#include <QPrinter>

#include <memory>

namespace qsn {

// A real printer. The page is the bill type's paper size in its orientation, painted from the paper's corner
// (no margins, no scaling, no centring), so a text designed at a position lands there on paper.
class PrinterSurface final : public PrintSurface
{
public:
    // An empty name uses the system's default printer.
    explicit PrinterSurface(const QString& printerName = {});
    ~PrinterSurface() override;

    QPrinter& printer() { return m_printer; }
    // Lays pages out for a printer of this resolution (a 203 or 300 dpi label printer), so that every bar of a
    // barcode is a whole number of the printer's dots; by default the queue's own resolution.
    void setResolution(int dpi);
    // Sets up the page on the printer before a setup dialog or the document.
    void configurePage(int paperWidth, int paperHeight, bool landscape);

    bool begin(const QString& title, int paperWidth, int paperHeight, bool landscape, int copies) override;
    bool newPage() override;
    bool end() override;
    void abort() override;
    bool isPrinting() const override { return m_painter.isActive(); }
    const DeviceMetrics& metrics() const override { return *m_metrics; }
    void drawTexts(const QList<PositionedText>& texts) override;
    void drawPage(const PageResult& page) override;
    QString errorText() const override { return m_error; }
    void drawPicture(const QImage& picture) override;
    bool drawLines(const QList<PositionedLine>& lines) override;
    QString printerName() const override { return m_printer.printerName(); }

    static QStringList printerNames();
    static QString defaultPrinterName();

private:
    QPrinter m_printer;
    QPainter m_painter;
    std::unique_ptr<PaintDeviceMetrics> m_metrics;
    QString m_error;
};

} // namespace qsn
