// Pages per second of the print engine writing a 1,000-page PDF of one realistic waybill, against a bare program
// that draws the same texts with QPdfWriter.
//   build/bench/print/bench_print [pages]

#include "core/common/AppRoot.h"
#include "core/print/FontMap.h"
#include "core/print/PdfSurface.h"
#include "core/print/PrintEngine.h"
#include "core/storage/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

using namespace qsn;

namespace {

// The waybill values shared by every page of both runs. field upper-cases the name before looking
// it up, so every key here must stay upper-case.
const QHash<QString, QString> kWaybill = {
    {"ZDPJBH", "KD2026121300017"},
    {"ZDHKR", QStringLiteral("杭州青隼电子商务有限公司")},
    {"ZDHKRLXR", QStringLiteral("王小明")},
    {"ZDHKRDH", "0571-88886666"},
    {"HKRHANDSET", "13800138000"},
    {"ZDHKRDZ", QStringLiteral("浙江省杭州市西湖区文三路90号东部软件园科技大厦5楼")},
    {"ZDHKRYB", "310012"},
    {"ZDSKR", QStringLiteral("深圳市海天贸易有限公司")},
    {"ZDSKRLXR", QStringLiteral("李丽")},
    {"ZDSKRDH", "0755-26668888"},
    {"SKRHANDSET", "13912345678"},
    {"ZDSKRDZ", QStringLiteral("广东省深圳市南山区科技园南区高新南七道18号海天大厦1201室")},
    {"ZDSKRYB", "518057"},
    {"ZDSJRAREA", QStringLiteral("深圳 南山")},
    {"ZDWPNR", QStringLiteral("服装 2件")},
    {"EDTAMOUNT", "1"},
    {"EDTWEIGHT", "26.5kg"},
    {"EDTMONEY", "32"},
    {"ZDBZ", QStringLiteral("易碎物品，请轻拿轻放")},
    {"ZDNIAN", "2026"},
    {"ZDYUE", "12"},
    {"ZDRI", "13"},
    {"DEFCHECK0", QStringLiteral("√")},
};

// The lookup callback handed to both printPage and layoutPage. It returns nullopt for a name not
// in kWaybill, and any spelling differing only in case matches, e.g. "zdpjbh" yields
// "KD2026121300017".
std::optional<QString> field(const QString& name)
{
    auto it = kWaybill.constFind(name.toUpper());
    if (it == kWaybill.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

int main(int argc, char* argv[])
{
    // Chooses the offscreen platform unless the caller already set one, so the benchmark runs
    // without a display. It must happen before QGuiApplication is constructed, because the
    // platform is picked at construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FontMap::install();
    // A page count that atoi cannot read gives 0, which qMax raises to 1. For example, "abc"
    // prints one page; with no argument the run prints 1000 pages.
    const int pages = argc > 1 ? qMax(1, atoi(argv[1])) : 1000;
    // The run works in a temporary program folder holding a copy of the seed database as
    // data/epdata.ini, so the seed file itself is never written. AppRoot points there before the
    // main database is opened.
    QTemporaryDir home;
    QDir(home.path()).mkpath("data");
    QFile::copy(QStringLiteral(QSN_SEED_DB), home.filePath("data/epdata.ini"));
    AppRoot::setPath(home.path());
    if (!Database::openMain()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }

    // The engine: prepare, begin, one page per waybill, end.
    QElapsedTimer t;
    t.start();
    // Holds the laid-out texts of one page for the bare program to replay. It is declared outside
    // the block so it outlives the engine and the surface.
    QList<PositionedText> firstPage;
    {
        // The block scope destroys the engine and the surface before engineSec is read, so their
        // teardown counts in the engine's time.
        PdfSurface surface(home.filePath("engine.pdf"));
        PrintEngine engine(surface);
        PrintEngine::Setup s;
        s.typeId = 1401;
        s.typeLabel = QStringLiteral("通用标准快递单");
        engine.prepare(s);
        engine.begin(1, s.typeLabel);
        for (int i = 0; i < pages; ++i) {
            // nextPage is called only between pages, so N pages take N-1 calls.
            if (i > 0)
                engine.nextPage();
            engine.printPage(field);
        }
        // A failed end stops the benchmark with status 1 before the bare program runs.
        if (!engine.end()) {
            std::fprintf(stderr, "engine run failed\n");
            return 1;
        }
        // This layout pass runs inside the timed block, so its cost is added to the engine's time
        // as well.
        PageLayout layout(surface.metrics());
        firstPage = layout.layoutPage(engine.bill(), field).texts;
    }
    const double engineSec = t.nsecsElapsed() / 1e9;

    // The bare program: the same texts, fonts and page, drawn directly.
    t.restart();
    {
        QPdfWriter writer(home.filePath("bare.pdf"));
        // 600 is also the resolution passed to PrintRenderer::fontFor below, so the fonts are
        // sized for this writer.
        writer.setResolution(600);
        // The page is 230 by 127 mm. ExactMatch keeps Qt from snapping it to a standard size, and
        // FullPageMode with zero margins measures coordinates from the paper edge.
        QPageLayout layout(QPageSize(QSizeF(230, 127), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                           QPageLayout::Portrait, QMarginsF());
        layout.setMode(QPageLayout::FullPageMode);
        writer.setPageLayout(layout);
        QPainter p(&writer);
        // Each text's font and ascent are computed once, in the same order as firstPage, so a page
        // only costs setFont and drawText per text.
        QList<QPair<QFont, qreal>> fonts;
        for (const PositionedText& pt : firstPage) {
            const QFont f = PrintRenderer::fontFor(pt.font, 600);
            fonts.append({f, QFontMetricsF(f, &writer).ascent()});
        }
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            for (int k = 0; k < firstPage.size(); ++k) {
                p.setFont(fonts[k].first);
                // drawText with a point places the baseline there, so adding the ascent treats
                // pt.y as the top of the text.
                p.drawText(QPointF(firstPage[k].x, firstPage[k].y + fonts[k].second), firstPage[k].text);
            }
        }
    }
    const double bareSec = t.nsecsElapsed() / 1e9;
    std::printf("%d pages, %lld texts a page\n", pages, static_cast<long long>(firstPage.size()));
    std::printf("engine: %.2f s, %.0f pages/s\n", engineSec, pages / engineSec);
    std::printf("bare QPdfWriter: %.2f s, %.0f pages/s\n", bareSec, pages / bareSec);
    // The ratio is bare time over engine time. For example, bare 2 s and engine 4 s prints 0.50;
    // any value below 1 means the engine is slower.
    std::printf("engine / bare speed: %.2f\n", bareSec / engineSec);
    Database::close(Database::mainConnection);
    return 0;
}
