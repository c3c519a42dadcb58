#pragma once

#include "core/print/PrintRenderer.h"
#include "core/print/PrintSurface.h"

#include <QPainter>
#include <QPdfWriter>

#include <memory>

namespace qsn {

// Writes the document as a PDF with the bill type's page size, no margins, and a text layer that reads as printed.
class PdfSurface final : public PrintSurface
{
public:
    explicit PdfSurface(QString fileName, int resolution = 600);
    ~PdfSurface() override;

    bool begin(const QString& title, int paperWidth, int paperHeight, bool landscape, int copies) override;
    bool newPage() override;
    bool end() override;
    void abort() override;
    bool isPrinting() const override { return m_printing; }
    const DeviceMetrics& metrics() const override { return *m_metrics; }
    void drawTexts(const QList<PositionedText>& texts) override;
    void drawPage(const PageResult& page) override;
    QString errorText() const override { return m_error; }
    void drawPicture(const QImage& picture) override;
    bool drawLines(const QList<PositionedLine>& lines) override;

private:
    QString m_fileName;
    QString m_tempName;
    int m_resolution;
    QPdfWriter m_metricsDevice{QString()}; // answers metrics before, during and after a document
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<PaintDeviceMetrics> m_metrics;
    bool m_printing = false;
    int m_copies = 1;
    QString m_error;
};

} // namespace qsn
