#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>

#include <climits>

namespace qsn::test {

// A page of a PDF as a grey image (pdftoppm), page counted from 1.
inline QImage rasterisePage(const QString& pdf, const QString& stem, int dpi, int page = 1)
{
    QProcess::execute("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", "-f", QString::number(page), "-l",
                                   QString::number(page), "-singlefile", pdf, stem});
    return QImage(stem + ".png").convertToFormat(QImage::Format_Grayscale8);
}

// Bounding box of the dark pixels inside a tile; null when the tile has no ink.
inline QRect inkIn(const QImage& img, const QRect& tile)
{
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    const QRect r = tile.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x) {
            if (line[x] < 128) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace qsn::test
