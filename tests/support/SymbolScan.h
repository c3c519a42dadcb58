#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace qsn::test {

// Whether the tools that read symbols back from a PDF are installed (pdftoppm, zbarimg).
inline bool haveSymbolTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

// The values of the barcodes and QR codes a scanner reads in a picture file, sorted.
inline QStringList scanSymbols(const QString& imageFile)
{
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), imageFile});
    p.waitForFinished(60000);
    QStringList values = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    values.sort();
    return values;
}

// The runs of one row of a grey picture from one column to another: lengths of dark and light pixels alternating,
// the first run dark. grey counts the pixels that are neither black nor white (a bar edge between two dots).
struct RowRuns
{
    QList<int> dark;
    QList<int> light;
    int grey = 0;
};

inline RowRuns rowRuns(const QImage& grey, int y, int from, int to)
{
    RowRuns runs;
    const uchar* line = grey.constScanLine(y);
    int x = from;
    while (x < to && line[x] >= 128)
        ++x;
    bool dark = true;
    int length = 0;
    for (; x < to; ++x) {
        if (line[x] > 8 && line[x] < 247)
            ++runs.grey;
        const bool isDark = line[x] < 128;
        if (isDark == dark) {
            ++length;
            continue;
        }
        (dark ? runs.dark : runs.light).append(length);
        dark = isDark;
        length = 1;
    }
    if (dark && length > 0)
        runs.dark.append(length);
    return runs;
}

} // namespace qsn::test
