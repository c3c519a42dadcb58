#include "core/print/PdfSurface.h"

#include "core/print/PaperLayout.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

namespace qsn {

PdfSurface::PdfSurface(QString fileName, int resolution) : m_fileName(std::move(fileName)), m_resolution(resolution)
{
    m_metricsDevice.setResolution(m_resolution);
    m_metrics = std::make_unique<PaintDeviceMetrics>(&m_metricsDevice);
}

PdfSurface::~PdfSurface()
{
    if (m_printing)
        abort();
}

bool PdfSurface::begin(const QString& title, int paperWidth, int paperHeight, bool landscape, int copies)
{
    if (m_printing)
        return false;
    m_error.clear();
    // A temporary file of this document's own beside the target, renamed over it at the end in one step: two runs
    // writing the same file each write a whole document, and the file is always one of them, never a mix.
    {
        QTemporaryFile reserve(m_fileName + QStringLiteral(".XXXXXX.part"));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            m_error = QStringLiteral("无法写入 PDF 文件：") + m_fileName;
            return false;
        }
        m_tempName = reserve.fileName();
    }
    m_writer = std::make_unique<QPdfWriter>(m_tempName);
    m_writer->setResolution(m_resolution);
    m_writer->setTitle(title);
    m_writer->setCreator(QStringLiteral("青隼快递打印"));
    m_writer->setPageLayout(billPageLayout(paperWidth, paperHeight, landscape));
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_writer.get())) {
        m_error = QStringLiteral("无法写入 PDF 文件：") + m_fileName;
        m_painter.reset();
        m_writer.reset();
        QFile::remove(m_tempName);
        return false;
    }
    m_copies = qMax(1, copies);
    m_printing = true;
    return true;
}

bool PdfSurface::newPage()
{
    return m_printing && m_writer->newPage();
}

void PdfSurface::drawTexts(const QList<PositionedText>& texts)
{
    PageResult page;
    page.texts = texts;
    drawPage(page);
}

void PdfSurface::drawPage(const PageResult& page)
{
    if (!m_printing)
        return;
    // Copies of one waybill are written as repeated pages.
    for (int c = 0; c < m_copies; ++c) {
        if (c > 0)
            m_writer->newPage();
        PrintRenderer::paintPage(*m_painter, page, m_metrics->dpiY());
    }
}

void PdfSurface::drawPicture(const QImage& picture)
{
    if (m_printing && !picture.isNull())
        m_painter->drawImage(QRect(0, 0, m_writer->width(), m_writer->height()), picture);
}

bool PdfSurface::drawLines(const QList<PositionedLine>& lines)
{
    if (!m_printing)
        return false;
    PrintRenderer::paintLines(*m_painter, lines);
    return true;
}

bool PdfSurface::end()
{
    if (!m_printing)
        return false;
    m_printing = false;
    const bool ok = m_painter->end();
    m_painter.reset();
    m_writer.reset();
    if (!ok) {
        m_error = QStringLiteral("写入 PDF 文件失败：") + m_fileName;
        QFile::remove(m_tempName);
        return false;
    }
    // The temporary file was made for the owner alone; the document is read like any other file.
    QFile::setPermissions(m_tempName, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(m_tempName).constData(), QFile::encodeName(m_fileName).constData()) != 0) {
        m_error = QStringLiteral("无法保存 PDF 文件：") + m_fileName;
        QFile::remove(m_tempName);
        return false;
    }
    return true;
}

void PdfSurface::abort()
{
    if (!m_printing)
        return;
    m_printing = false;
    m_painter->end();
    m_painter.reset();
    m_writer.reset();
    QFile::remove(m_tempName);
}

} // namespace qsn
