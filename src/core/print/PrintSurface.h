#pragma once

#include "core/print/PageLayout.h"

#include <QImage>
#include <QString>

class QPainter;

namespace qsn {

// A print document target: a printer, a PDF file, a recording for tests.
// begin() starts the document with the bill type's page size (0.1 mm) and orientation.
class PrintSurface
{
public:
    virtual ~PrintSurface() = default;
    virtual bool begin(const QString& title, int paperWidth, int paperHeight, bool landscape, int copies) = 0;
    virtual bool newPage() = 0;
    virtual bool end() = 0;
    virtual void abort() = 0;
    virtual bool isPrinting() const = 0;
    virtual const DeviceMetrics& metrics() const = 0;
    // Draws one page's texts.
    virtual void drawTexts(const QList<PositionedText>& texts) = 0;
    // Draws one laid-out page: its rectangles and lines, then its texts. A surface that draws only texts leaves the
    // shapes out.
    virtual void drawPage(const PageResult& page) { drawTexts(page.texts); }
    virtual QString errorText() const { return {}; }
    // Draws a picture over the whole page, under the texts (the alignment print on plain paper).
    virtual void drawPicture(const QImage& picture) { Q_UNUSED(picture); }
    // Draws lines (the ruler page). False when this surface cannot draw them.
    virtual bool drawLines(const QList<PositionedLine>& lines)
    {
        Q_UNUSED(lines);
        return false;
    }
    // The print queue the surface prints to; empty for a file. Chooses the printer's correction.
    virtual QString printerName() const { return {}; }
};

} // namespace qsn
