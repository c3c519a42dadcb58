#pragma once

#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QString>

#include <optional>

namespace qsn::test {

// A PDF page as a grey image at the given resolution (pdftoppm), null when it cannot be read.
inline QImage rasterisePdf(const QString& pdf, const QString& stem, int dpi)
{
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                                   QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem});
    // An A4 page at 600 dpi is larger than the reader allows by default.
    QImageReader::setAllocationLimit(1024);
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The centre, in millimetres from the page edge, of the ink a line leaves where it crosses a scan: along a row
// (horizontal = true, for a vertical line) or a column, between two millimetre positions. Nothing without ink.
inline std::optional<double> inkCentreMm(const QImage& img, int dpi, bool horizontal, double atMm, double fromMm,
                                         double toMm)
{
    const double pxPerMm = dpi / 25.4;
    const int at = int(atMm * pxPerMm);
    const int from = qMax(0, int(fromMm * pxPerMm));
    const int to = qMin(horizontal ? img.width() - 1 : img.height() - 1, int(toMm * pxPerMm));
    double sum = 0;
    double weight = 0;
    for (int i = from; i <= to; ++i) {
        const int grey = horizontal ? img.pixelColor(i, at).value() : img.pixelColor(at, i).value();
        const double ink = (255 - grey) / 255.0;
        if (ink < 0.1)
            continue;
        sum += ink * (i + 0.5);
        weight += ink;
    }
    if (weight == 0)
        return std::nullopt;
    return sum / weight / pxPerMm;
}

} // namespace qsn::test
