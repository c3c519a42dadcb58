// A batch of receiver-list rows printed into one PDF through the batch printer, against a bare program that draws the
// same texts at the same positions with QPdfWriter; the peak memory as the batch grows; the same rows as electronic
// waybills (100 x 180 mm thermal labels with a Code 128 and a QR code each) beside the text run; the overflow
// check's time.
//   build/bench/batch/bench_batch [rows]     (default 1000; the batch also runs with a quarter and a half of it)

#include "core/batch/BatchJournal.h"
#include "core/batch/BatchPrinter.h"
#include "core/batch/OverflowCheck.h"
#include "core/batch/ReceiverRows.h"
#include "core/common/AppRoot.h"
#include "core/print/FontMap.h"
#include "core/print/PdfSurface.h"
#include "core/storage/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

using namespace qsn;

namespace {

// The process's peak resident memory so far, in MiB.
double peakMiB()
{
    // VmHWM is read from the Linux process status file; where that file cannot be opened, the
    // result is -1 and the report prints -1.0.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The status file holds a line such as "VmHWM:   123456 kB"; dropping the 6-character tag and
    // trimming leaves "123456 kB", the first word 123456 kB divided by 1024 gives 120.6 MiB.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    // A status file without a VmHWM line also gives -1.
    return -1;
}

// Inserts count receiver rows inside one transaction, each with the same province, city, district,
// postcode and goods but numbered texts, and reports whether the transaction returned success.
bool addRows(int count)
{
    const QSqlDatabase db = Database::connection();
    const Status s = inTransaction(db, [&]() -> Status {
        for (int i = 1; i <= count; ++i) {
            // Numbers are padded to a minimum width: row 7 gets phone 0755-26660007, mobile
            // 13912340007 and waybill number KD202600000007, and its QR text ends in that number.
            auto q = runSql(
                db,
                QStringLiteral("INSERT INTO ReceiverList (全称, 联系人, 电话, 手机, 省, 市, 镇区, 地址, 邮编, "
                               "内件说明, 件数, 重量, 备注, 快递单号, 大头笔, 自定义4) VALUES (:n, :c, :p, :m, '广东省', "
                               "'深圳市', '南山区', :a, '518057', '服装 2件', '1', '1.5kg', '易碎物品', :no, '', :qr)"),
                {{QStringLiteral(":n"), QStringLiteral("深圳市海天贸易有限公司第%1分部").arg(i)},
                 {QStringLiteral(":c"), QStringLiteral("李丽%1").arg(i)},
                 {QStringLiteral(":p"), QStringLiteral("0755-2666%1").arg(i, 4, 10, QLatin1Char('0'))},
                 {QStringLiteral(":m"), QStringLiteral("1391234%1").arg(i, 4, 10, QLatin1Char('0'))},
                 {QStringLiteral(":a"), QStringLiteral("科技园南区高新南七道%1号海天大厦1201室").arg(i)},
                 {QStringLiteral(":no"), QStringLiteral("KD2026%1").arg(i, 8, 10, QLatin1Char('0'))},
                 {QStringLiteral(":qr"), QStringLiteral("https://q.example/t/KD2026%1").arg(i, 8, 10, QLatin1Char('0'))}});
            // The first insert that fails ends the loop, and its error becomes the transaction's
            // failure status.
            if (!q)
                return Status::failure(q.error());
        }
        return {};
    });
    return s.ok();
}

// Sender fields that every waybill prints, keyed by item name in upper case.
const QHash<QString, QString> kSender = {
    {"ZDHKR", QStringLiteral("杭州青隼电子商务有限公司")},
    {"ZDHKRLXR", QStringLiteral("王小明")},
    {"ZDHKRDH", "0571-88886666"},
    {"HKRHANDSET", "13800138000"},
    {"ZDHKRDZ", QStringLiteral("浙江省杭州市西湖区文三路90号东部软件园科技大厦5楼")},
    {"ZDHKRYB", "310012"},
    {"ZDNIAN", "2026"},
    {"ZDYUE", "12"},
    {"ZDRI", "14"},
};

std::optional<QString> sender(const QString& name)
{
    // The asked name is upper-cased first, so "zdhkr" and "ZDHKR" find the same company name.
    auto it = kSender.constFind(name.toUpper());
    // An item that is not a sender field gives no value.
    if (it == kSender.constEnd())
        return std::nullopt;
    return *it;
}

// The text waybill type, chosen by type id and label, used for the batch runs, the bare run's
// layout and the overflow check.
PrintEngine::Setup setup()
{
    PrintEngine::Setup s;
    s.typeId = 1401;
    s.typeLabel = QStringLiteral("通用标准快递单");
    return s;
}

// The shipped electronic waybill.
PrintEngine::Setup labelSetup()
{
    PrintEngine::Setup s;
    s.typeId = 1460;
    s.typeLabel = QStringLiteral("电子面单100x180");
    return s;
}

// Prints the first n rows through the batch printer; the seconds it took, or -1.
double batchRun(const QString& pdf, const QList<int>& ids, const PrintEngine::Setup& type = setup(), int dpi = 0)
{
    // The clock starts before the surface is made and the bill type is prepared, so that setup is
    // part of each run's time.
    QElapsedTimer t;
    t.start();
    // A dpi of 0 means the 600 dpi default; the label run passes 203.
    PdfSurface surface(pdf, dpi > 0 ? dpi : 600);
    PrintEngine engine(surface);
    if (!engine.prepare(type))
        return -1;
    BatchOptions options;
    // The shape is taken from the prepared bill, so prepare must succeed first.
    options.shape = WaybillShape::ofBill(engine.bill());
    options.selectorText = type.typeLabel;
    const BatchJournal journal;
    // Every row's sender fields come from the fixed table above, and the progress callback answers
    // true at each call.
    const BatchOutcome out = BatchPrinter(engine, &journal).run(ids, sender, options, [](int, int) { return true; });
    // A run counts only if it reports success and made exactly one page per id: 250 ids must give
    // 250 pages, otherwise the result is -1.
    if (!out.ok() || out.pages != ids.size())
        return -1;
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    // Without a display the offscreen platform is used, unless the caller has already chosen a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FontMap::install();
    // At least 4 rows are used, so the quarter run has at least one page: an argument of 2 becomes
    // 4 and gives runs of 1, 2 and 4 rows.
    const int rows = argc > 1 ? qMax(4, atoi(argv[1])) : 1000;
    QTemporaryDir home;
    QDir(home.path()).mkpath("data");
    // Each run works on a copy of the seed database in a temporary home, so the shipped file is
    // never written.
    QFile::copy(QStringLiteral(QSN_SEED_DB), home.filePath("data/epdata.ini"));
    // Owner read and write are set on the copy so it can be written even if the seed file is
    // read-only.
    QFile::setPermissions(home.filePath("data/epdata.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The program root points at the temporary home before the database is opened.
    AppRoot::setPath(home.path());
    if (!Database::openMain() || !addRows(rows)) {
        std::fprintf(stderr, "cannot prepare the database\n");
        return 1;
    }
    // The ids 1 to rows are the ones printed, matching the rows just inserted into the seed copy.
    QList<int> ids;
    for (int i = 1; i <= rows; ++i)
        ids << i;
    std::printf("peak memory before printing: %.1f MiB\n", peakMiB());

    // The batch at a quarter, a half and all of the rows: the peak should not grow with the pages.
    double fullSec = 0;
    // With 1000 rows the runs print 250, 500 and 1000 pages, and each one writes its own PDF.
    for (int n : {rows / 4, rows / 2, rows}) {
        const double sec = batchRun(home.filePath(QStringLiteral("batch%1.pdf").arg(n)), ids.mid(0, n));
        if (sec < 0) {
            std::fprintf(stderr, "batch run of %d rows failed\n", n);
            return 1;
        }
        std::printf("batch printer, %d pages: %.2f s (%.0f pages/s), peak memory %.1f MiB, PDF %.1f MiB\n", n, sec,
                    n / sec, peakMiB(),
                    QFileInfo(home.filePath(QStringLiteral("batch%1.pdf").arg(n))).size() / 1048576.0);
        // After the loop, fullSec holds the time of the run over all rows, which the label and
        // bare comparisons divide by.
        fullSec = sec;
    }

    // The same rows as thermal labels for a 203 dpi printer: each page draws a barcode and a QR code besides its
    // texts, lines and boxes.
    {
        // The labels use the same rows, with the label type at 203 dpi.
        const double sec = batchRun(home.filePath(QStringLiteral("labels.pdf")), ids, labelSetup(), 203);
        if (sec < 0) {
            std::fprintf(stderr, "label run failed\n");
            return 1;
        }
        std::printf("electronic waybills, %d labels: %.2f s (%.0f labels/s), peak memory %.1f MiB, PDF %.1f MiB\n",
                    rows, sec, rows / sec, peakMiB(), QFileInfo(home.filePath("labels.pdf")).size() / 1048576.0);
        // For example, labels in 13 s against text waybills in 10 s give 1.30, just within the
        // goal.
        std::printf("labels / text waybills time: %.2f (goal at most 1.3)\n", sec / fullSec);
    }

    // The same pages' texts, laid out beforehand (not timed), drawn by a bare QPdfWriter program.
    QList<QList<PositionedText>> pages;
    // The bill is kept for the bare run's paper size and for the overflow check.
    BillPrintData bill;
    {
        PdfSurface surface(home.filePath("metrics.pdf"));
        PrintEngine engine(surface);
        engine.prepare(setup());
        bill = engine.bill();
        const WaybillShape shape = WaybillShape::ofBill(bill);
        // The rows are loaded once, and the result is read with value() as if the load succeeded.
        const auto loaded = ReceiverRows().load(ids).value();
        PageLayout layout(surface.metrics());
        for (int id : ids) {
            // Each row becomes waybill values with every column shown, then an upper-case item map
            // for lookups.
            const WaybillValues v =
                ReceiverToWaybill::map(loaded.value(id), ReceiverToWaybill::allColumnsShown(), shape);
            QHash<QString, QString> values;
            for (const auto& f : v.fields)
                values.insert(f.item.toUpper(), f.text);
            pages << layout
                         .layoutPage(bill,
                                     [&](const QString& n) -> std::optional<QString> {
                                         // A row item the shape hides gives no value and does not
                                         // fall back to the sender table; items the row lacks are
                                         // looked up in the sender table.
                                         if (auto it = values.constFind(n.toUpper()); it != values.constEnd())
                                             return shape.shows(n) ? std::optional<QString>(*it) : std::nullopt;
                                         return sender(n);
                                     })
                         .texts;
        }
    }
    QElapsedTimer t;
    t.start();
    {
        // The bare writer uses 600 dpi, like the batch surface default, so positions in device
        // units agree.
        QPdfWriter writer(home.filePath("bare.pdf"));
        writer.setResolution(600);
        // The bill's size is divided by 10 to get millimetres, so a width of 2300 gives a 230 mm
        // page.
        QPageLayout layout(QPageSize(QSizeF(bill.paperWidth / 10.0, bill.paperHeight / 10.0), QPageSize::Millimeter,
                                     QString(), QPageSize::ExactMatch),
                           QPageLayout::Portrait, QMarginsF());
        // Full-page mode ignores margins, so positions count from the paper's edge, as in the
        // laid-out pages.
        layout.setMode(QPageLayout::FullPageMode);
        writer.setPageLayout(layout);
        QPainter p(&writer);
        // Fonts and their ascents are made once for each face, size and bold mix and reused, so
        // only drawing is timed.
        QHash<QString, QPair<QFont, qreal>> fonts;
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            for (const PositionedText& pt : pages.at(i)) {
                const QString key = pt.font.face + QString::number(pt.font.pointSize) + QString::number(pt.font.bold);
                auto it = fonts.find(key);
                if (it == fonts.end()) {
                    const QFont f = PrintRenderer::fontFor(pt.font, 600);
                    // The ascent is measured against the writer, at its resolution.
                    it = fonts.insert(key, {f, QFontMetricsF(f, &writer).ascent()});
                }
                p.setFont(it->first);
                // Laid-out positions mark the top of the text while drawText takes the baseline,
                // so the ascent is added to y.
                p.drawText(QPointF(pt.x, pt.y + it->second), pt.text);
            }
        }
    }
    // The time is read after the block closes, so the painter ending and the PDF being written out
    // are counted.
    const double bareSec = t.nsecsElapsed() / 1e9;
    std::printf("bare QPdfWriter, %d pages: %.2f s (%.0f pages/s)\n", rows, bareSec, rows / bareSec);
    std::printf("batch / bare time: %.2f\n", fullSec / bareSec);

    // The check before printing, over every row.
    {
        PdfSurface surface(home.filePath("metrics2.pdf"));
        const WaybillShape shape = WaybillShape::ofBill(bill);
        // The clock restarts after the surface is made, so only the check over the rows is timed.
        t.restart();
        auto issues =
            OverflowCheck(bill, surface.metrics()).checkRows(ids, ReceiverToWaybill::allColumnsShown(), shape);
        const double sec = t.nsecsElapsed() / 1e9;
        // A check that fails as a whole ends the program; findings on single rows are listed.
        if (!issues) {
            std::fprintf(stderr, "overflow check failed: %s\n", qPrintable(issues.error()));
            return 1;
        }
        std::printf("overflow check, %d rows: %.3f s, %lld findings\n", rows, sec,
                    static_cast<long long>(issues.value().size()));
        // At most the first three findings are shown.
        for (const OverflowIssue& issue : issues.value().mid(0, 3))
            std::printf("  row %d %s (%s): %s\n", issue.rowId, qPrintable(issue.item), qPrintable(issue.caption),
                        qPrintable(issue.reason));
    }
    Database::close(Database::mainConnection);
    return 0;
}
