/*
 * Wraps a QPrinter and one QPainter as a print surface. begin() sets page, copies and title and
 * opens the painter; the draw calls paint only while the painter is active; newPage() moves on;
 * end() or abort() closes the job. The metrics object is rebuilt whenever resolution or page may
 * have changed, so drawing scales by the printer's DPI at that moment.
 */
#include "printer/PrinterSurface.h"

#include "core/print/PaperLayout.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>

namespace qsn {

PrinterSurface::PrinterSurface(const QString& printerName) : m_printer(QPrinter::HighResolution)
{
    if (!printerName.isEmpty())
        m_printer.setPrinterName(printerName);
    m_metrics = std::make_unique<PaintDeviceMetrics>(&m_printer);
}

// Destroying the surface mid-job cancels the job.
PrinterSurface::~PrinterSurface()
{
    if (m_painter.isActive())
        abort();
}

void PrinterSurface::setResolution(int dpi)
{
    // Zero or negative dpi is ignored, and the resolution cannot change while a job is open.
    if (dpi <= 0 || m_painter.isActive())
        return;
    m_printer.setResolution(dpi);
    m_metrics = std::make_unique<PaintDeviceMetrics>(&m_printer);
}

void PrinterSurface::configurePage(int paperWidth, int paperHeight, bool landscape)
{
    // Full-page mode puts the origin at the paper's corner rather than the printable area.
    m_printer.setFullPage(true);
    m_printer.setPageLayout(billPageLayout(paperWidth, paperHeight, landscape));
}

bool PrinterSurface::begin(const QString& title, int paperWidth, int paperHeight, bool landscape, int copies)
{
    m_error.clear();
    configurePage(paperWidth, paperHeight, landscape);
    // Zero or negative copies become one.
    m_printer.setCopyCount(qMax(1, copies));
    m_printer.setDocName(title);
    m_printer.setCreator(QStringLiteral("青隼快递打印"));
    // On failure the metrics keep their earlier values and m_error names the printer.
    if (!m_painter.begin(&m_printer)) {
        m_error = QStringLiteral("无法启动打印：") + m_printer.printerName();
        return false;
    }
    // Rebuilt after the painter opens, since opening the job can change the page and resolution.
    m_metrics = std::make_unique<PaintDeviceMetrics>(&m_printer);
    return true;
}

bool PrinterSurface::newPage()
{
    return m_painter.isActive() && m_printer.newPage();
}

void PrinterSurface::drawTexts(const QList<PositionedText>& texts)
{
    if (m_painter.isActive())
        PrintRenderer::paint(m_painter, texts, m_metrics->dpiY());
}

void PrinterSurface::drawPage(const PageResult& page)
{
    if (m_painter.isActive())
        PrintRenderer::paintPage(m_painter, page, m_metrics->dpiY());
}

void PrinterSurface::drawPicture(const QImage& picture)
{
    if (m_painter.isActive() && !picture.isNull())
        m_painter.drawImage(m_printer.paperRect(QPrinter::DevicePixel).toRect(), picture);
}

bool PrinterSurface::drawLines(const QList<PositionedLine>& lines)
{
    if (!m_painter.isActive())
        return false;
    PrintRenderer::paintLines(m_painter, lines);
    return true;
}

bool PrinterSurface::end()
{
    if (!m_painter.isActive())
        return false;
    if (!m_painter.end()) {
        m_error = QStringLiteral("打印作业没有完成：") + m_printer.printerName();
        return false;
    }
    // A printer left in error state returns false here with m_error still empty.
    return m_printer.printerState() != QPrinter::Error;
}

void PrinterSurface::abort()
{
    if (!m_painter.isActive())
        return;
    // The job is aborted first, then the painter closed.
    m_printer.abort();
    m_painter.end();
}

QStringList PrinterSurface::printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString PrinterSurface::defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

} // namespace qsn
