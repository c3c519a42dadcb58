#pragma once

#include "core/print/PrintSurface.h"

#include <QSize>
#include <QStringList>

namespace qsn::test {

// 600 dpi; the average character width is four times the point size, so positions are easy to predict.
class FixedMetrics final : public DeviceMetrics
{
public:
    int dpiX() const override { return 600; }
    int dpiY() const override { return 600; }
    int averageCharWidth(const FontSpec& f) const override { return f.pointSize * 4; }
};

// Records the document calls and the texts of every page instead of printing.
class RecordingSurface final : public PrintSurface
{
public:
    bool begin(const QString& t, int w, int h, bool land, int c) override
    {
        calls << QStringLiteral("begin");
        title = t;
        paper = QSize(w, h);
        landscape = land;
        copies = c;
        printing = true;
        pages = {QList<PositionedText>()};
        return true;
    }
    bool newPage() override
    {
        calls << QStringLiteral("newPage");
        pages.append(QList<PositionedText>());
        return true;
    }
    bool end() override
    {
        calls << QStringLiteral("end");
        printing = false;
        return true;
    }
    void abort() override
    {
        calls << QStringLiteral("abort");
        printing = false;
    }
    bool isPrinting() const override { return printing; }
    const DeviceMetrics& metrics() const override { return measuredBy ? *measuredBy : m; }
    void drawTexts(const QList<PositionedText>& texts) override { pages.last() += texts; }
    void drawPage(const PageResult& page) override
    {
        pages.last() += page.texts;
        rects += page.rects;
        lines += page.lines;
    }
    void drawPicture(const QImage& picture) override { pictures << picture.size(); }
    bool drawLines(const QList<PositionedLine>& l) override
    {
        lines += l;
        return printing;
    }
    QString printerName() const override { return queue; }

    // The text printed for an item on a page (its lines joined by '|'), empty when none.
    QString textOf(const QString& item, int page = 0) const
    {
        QStringList parts;
        for (const PositionedText& t : pages.value(page)) {
            if (t.item.compare(item, Qt::CaseInsensitive) == 0)
                parts << t.text;
        }
        return parts.join(QLatin1Char('|'));
    }

    FixedMetrics m;
    const DeviceMetrics* measuredBy = nullptr; // measures with a real device's metrics instead of m
    QStringList calls;
    QString title;
    QSize paper;
    bool landscape = false;
    int copies = 0;
    bool printing = false;
    QList<QList<PositionedText>> pages;
    QList<QSize> pictures;
    QList<PositionedLine> lines;
    QList<PositionedRect> rects;
    QString queue; // the print queue it stands in for

};

// Hands every call to a recorder the test keeps, for code that takes ownership of the surfaces it is given (a
// surface factory hands out a new one per document).
class RecordingSurfaceProxy final : public PrintSurface
{
public:
    explicit RecordingSurfaceProxy(RecordingSurface& target) : t(target) {}
    bool begin(const QString& a, int w, int h, bool l, int c) override { return t.begin(a, w, h, l, c); }
    bool newPage() override { return t.newPage(); }
    bool end() override { return t.end(); }
    void abort() override { t.abort(); }
    bool isPrinting() const override { return t.isPrinting(); }
    const DeviceMetrics& metrics() const override { return t.metrics(); }
    void drawTexts(const QList<PositionedText>& texts) override { t.drawTexts(texts); }
    void drawPage(const PageResult& page) override { t.drawPage(page); }
    void drawPicture(const QImage& p) override { t.drawPicture(p); }
    bool drawLines(const QList<PositionedLine>& l) override { return t.drawLines(l); }
    QString printerName() const override { return t.printerName(); }
    RecordingSurface& t;
};

} // namespace qsn::test
