// The shipped electronic waybill (a 100 x 180 mm thermal label) filled from a shop's spreadsheet, and the waybill
// numbers of a label batch: taken from the export's own column, or given out of a number range so that no number
// is printed twice, even across a cancelled and continued run.

#include "core/batch/BatchJournal.h"
#include "core/batch/BatchPrinter.h"
#include "core/print/FontMap.h"
#include "core/print/ItemOptions.h"
#include "core/print/PdfSurface.h"
#include "core/storage/BillTypeRepository.h"
#include "core/storage/ConfigStore.h"
#include "core/storage/Database.h"
#include "core/storage/WaybillNumberStore.h"
#include "support/ImportOrders.h"
#include "support/InkImage.h"
#include "support/RecordingSurface.h"
#include "support/ScriptedPrompter.h"
#include "support/SymbolScan.h"
#include "support/TestHome.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <cmath>

using namespace qsn;
using namespace qsn::test;

namespace {

// The label's bill type; printLabels prepares it with kLabelName as its label.
const int kLabel = 1460; // 快递单（电子面单100x180）
const QString kLabelName = QStringLiteral("电子面单100x180");

struct Order
{
    // Fields in the export's column order, with the waybill number first when the export carries
    // one.
    QString number, receiver, mobile, address, area, hub, goods, count, weight, remark, qr;
};

Order order(int i, const QString& number = {})
{
    // Each field is derived from i so that rows differ. For i = 7: area 755-A7, count 2 (7 % 3 +
    // 1) and weight 1.7kg.
    return {number,
            QStringLiteral("买家%1").arg(i),
            QStringLiteral("139%1").arg(10000000 + i),
            QStringLiteral("广东省深圳市南山区科技园南区高新南七道%1号海天大厦1201室").arg(i),
            QStringLiteral("755-A%1").arg(i % 10),
            QStringLiteral("深圳转运中心"),
            QStringLiteral("青花瓷茶杯"),
            QString::number(i % 3 + 1),
            QStringLiteral("1.%1kg").arg(i % 10),
            QStringLiteral("易碎，轻放"),
            QStringLiteral("https://q.example/t/%1").arg(i)};
}

// A shop's export as CSV (UTF-8 with its mark), titled as shops title their columns.
void writeOrders(const QString& file, const QList<Order>& orders, bool withNumbers)
{
    QStringList lines;
    // The 运单号 column is in the header only when the rows carry numbers, so header and rows keep
    // the same shape.
    lines << QStringLiteral("%1收货人,手机,收货地址,大头笔,目的站,宝贝标题,数量,重量,备注,自定义4")
                 .arg(withNumbers ? QStringLiteral("运单号,") : QString());
    for (const Order& o : orders)
        lines << (withNumbers ? o.number + ',' : QString()) + QStringList{o.receiver, o.mobile, o.address, o.area,
                                                                          o.hub,      o.goods,  o.count,   o.weight,
                                                                          o.remark,   o.qr}
                                                                  .join(',');
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF");
    // Rows end in CRLF, including the last one.
    f.write(lines.join("\r\n").toUtf8() + "\r\n");
}

QList<int> importOrders(const QString& file, ScriptedPrompter& prompter)
{
    ConfigStore config;
    config.setConfigByname(QStringLiteral("Def3ImportFrom"), QStringLiteral("DEFINE3")); // 大头笔 as the export has it
    // The prompter answers yes to what the import asks.
    prompter.answer(true);
    auto imported = qsn::test::importOrders(file, QStringLiteral("面单"), config, prompter);
    // A failed import gives no ids, so the caller's size check fails.
    if (!imported)
        return {};
    // Every row of the 面单 group comes back in id order, including rows from earlier imports; see
    // more.mid(10) below.
    return intColumn(Database::connection(), "SELECT ID FROM ReceiverList WHERE 批打分组 = '面单' ORDER BY ID").value();
}

FieldSource sender()
{
    return [](const QString& name) -> std::optional<QString> {
        // Upper-cased once, so item codes match whatever case the bill uses.
        const QString n = name.toUpper();
        if (n == QLatin1String("ZDHKRLXR"))
            return QStringLiteral("王小明");
        if (n == QLatin1String("HKRHANDSET"))
            return QStringLiteral("13800138000");
        if (n == QLatin1String("ZDHKRDZ"))
            return QStringLiteral("浙江省杭州市西湖区文三路90号东部软件园科技大厦5楼");
        return std::nullopt;
    };
}

// A PDF that also keeps each page as it was laid out.
class KeepingPdf final : public PrintSurface
{
public:
    KeepingPdf(const QString& file, int dpi) : pdf(file, dpi) {}
    bool begin(const QString& t, int w, int h, bool l, int c) override
    {
        // begin resets the kept pages to one empty page and newPage appends another, so pages[i]
        // is page i of the document.
        pages = {PageResult()};
        return pdf.begin(t, w, h, l, c);
    }
    bool newPage() override
    {
        pages.append(PageResult());
        return pdf.newPage();
    }
    bool end() override { return pdf.end(); }
    void abort() override { pdf.abort(); }
    bool isPrinting() const override { return pdf.isPrinting(); }
    const DeviceMetrics& metrics() const override { return pdf.metrics(); }
    void drawTexts(const QList<PositionedText>& texts) override
    {
        // Everything drawn is added to the current last page and then passed on to the PDF.
        pages.last().texts += texts;
        pdf.drawTexts(texts);
    }
    void drawPage(const PageResult& page) override
    {
        pages.last().texts += page.texts;
        pages.last().rects += page.rects;
        pages.last().lines += page.lines;
        pdf.drawPage(page);
    }
    QString errorText() const override { return pdf.errorText(); }

    PdfSurface pdf;
    QList<PageResult> pages;
};

BatchOutcome printLabels(PrintSurface& surface, const QList<int>& ids, int rangeId = 0, int continueRun = 0,
                         const BatchProgress& progress = {})
{
    PrintEngine engine(surface);
    PrintEngine::Setup setup;
    setup.typeId = kLabel;
    setup.typeLabel = kLabelName;
    // A failed prepare is reported through the outcome's error and never reaches the printer.
    if (!engine.prepare(setup)) {
        BatchOutcome failed;
        failed.error = QStringLiteral("prepare");
        return failed;
    }
    BatchOptions options;
    options.shape = WaybillShape::ofBill(engine.bill());
    options.selectorText = kLabelName;
    // Every label run saves to the history, so the numbers used can be read back from
    // dataKDDTable.
    options.saveToHistory = true;
    options.numberRangeId = rangeId;
    options.continueRunId = continueRun;
    // A new journal on the same database, so a run continued by a later call finds the earlier
    // run's rows.
    const BatchJournal journal;
    return BatchPrinter(engine, &journal).run(ids, sender(), options, progress);
}

// A word pdftotext found, in points from the page's top-left corner.
struct Word
{
    QRectF box;
    QString text;
};

// Waits up to 30 seconds for pdftotext. Only &amp; is unescaped in the word text. If the tool
// gives nothing, the list is empty and the word-count check catches it.
QList<Word> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> out;
    auto it = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        Word w;
        w.box = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                       QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        w.text = m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        out << w;
    }
    return out;
}

QRectF pointsOf(const BillItem& item)
{
    // Item geometry is in tenths of a millimetre, 254 to the inch, and a point is 1/72 inch. For
    // example, 1000 tenths (100 mm) gives about 283.5 points.
    const double k = 72.0 / 254.0;
    return QRectF(item.x.roundedTenths() * k, item.y.roundedTenths() * k, item.w.roundedTenths() * k,
                  item.h.roundedTenths() * k);
}

QRect dotsOf(const BillItem& item, int dpi)
{
    // Each edge is rounded to the nearest dot. At 203 dpi, 100 tenths gives 79.9, which rounds to
    // 80. The far edges are the last dot inside the box, hence the -1.
    const auto d = [dpi](int tenths) { return int(std::lround(tenths * dpi / 254.0)); };
    return QRect(QPoint(d(item.x.roundedTenths()), d(item.y.roundedTenths())),
                 QPoint(d(item.x.roundedTenths() + item.w.roundedTenths()) - 1,
                        d(item.y.roundedTenths() + item.h.roundedTenths()) - 1));
}

QString squeezed(QString s)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    // All whitespace goes, so text wrapped over lines compares equal to the row's one-line value.
    return s.remove(space);
}

} // namespace

class TstEwaybill : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    // Installed once for the whole test case, before any label is laid out.
    void initTestCase() { FontMap::install(); }
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
    }
    void cleanup()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void sampleLabelFromOneImportRowStaysInsideItsBoxes()
    {
        // The test needs pdftotext for the words and the symbol tools for reading back the codes;
        // without them it is skipped.
        if (!haveSymbolTools() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils and zbar-tools are needed");
        ScriptedPrompter prompter;
        const Order o = order(7, QStringLiteral("7730012345678"));
        writeOrders(m_home->file("orders.csv"), {o}, true);
        const QList<int> ids = importOrders(m_home->file("orders.csv"), prompter);
        QCOMPARE(ids.size(), 1);

        constexpr int dpi = 203;
        const QString pdf = m_home->file("label.pdf");
        KeepingPdf surface(pdf, dpi);
        const BatchOutcome outcome = printLabels(surface, ids);
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        // The notes join one per line so a failure shows each of them.
        QVERIFY2(outcome.notes.isEmpty(), qPrintable(outcome.notes.join('\n'))); // every item printed
        QCOMPARE(outcome.pages, 1);
        const PageResult& page = surface.pages.first();

        const QList<BillItem> items = BillTypeRepository().items(kLabel).value();
        // Codes are keyed upper-cased, so drawn parts find their item whatever case they were
        // recorded in.
        QHash<QString, BillItem> byCode;
        for (const BillItem& i : items)
            byCode.insert(i.code.toUpper(), i);

        // What the page says is what the row and the sender hold.
        const auto printed = [&](const QString& code) {
            QString text;
            for (const PositionedText& t : page.texts) {
                if (t.item.compare(code, Qt::CaseInsensitive) == 0)
                    text += t.text;
            }
            return text;
        };
        QCOMPARE(printed("ZDPJBH"), o.number); // the digits under the bars
        QCOMPARE(printed("ZDSKRLXR"), o.receiver);
        QCOMPARE(printed("SKRHANDSET"), o.mobile);
        QCOMPARE(squeezed(printed("ZDSKRDZ")), o.address);
        QCOMPARE(printed("CBDESTSITE"), o.hub);
        QVERIFY2(!printed("ZDSJRAREA").isEmpty(), "no destination code");
        QCOMPARE(printed("ZDWPNR"), o.goods);
        QCOMPARE(printed("EDTAMOUNT"), o.count);
        QCOMPARE(printed("ZDHKRLXR"), QStringLiteral("王小明"));
        QCOMPARE(printed("EWB_STUB_TITLE"), QStringLiteral("客户联"));

        // Text boxes as the PDF holds them: each word inside the label, inside the box of an item that printed
        // it, and the words in an item's box are that item's whole text.
        const QRectF label(0, 0, 1000 * 72.0 / 254.0, 1800 * 72.0 / 254.0);
        const double slack = 0.75; // points
        QHash<QString, QString> found;
        const QList<Word> words = pdfWords(pdf);
        QVERIFY(words.size() > 20);
        for (const Word& w : words) {
            // 2.8 points is about 1 mm (72 / 25.4 = 2.83), so every word must stay that far from
            // the label's edge.
            QVERIFY2(label.adjusted(2.8, 2.8, -2.8, -2.8).contains(w.box),
                     qPrintable(QStringLiteral("%1 at %2,%3-%4,%5 leaves the label")
                                    .arg(w.text)
                                    .arg(w.box.left())
                                    .arg(w.box.top())
                                    .arg(w.box.right())
                                    .arg(w.box.bottom())));
            QString owner;
            for (const BillItem& i : items) {
                // The owner is the last item whose padded box holds the word and whose text
                // contains it. The 0.75-point slack allows for rounding between layout and the
                // PDF.
                const QRectF box = pointsOf(i).adjusted(-slack, -slack, slack, slack);
                if (box.contains(w.box) && squeezed(printed(i.code)).contains(squeezed(w.text)))
                    owner = i.code.toUpper();
            }
            QVERIFY2(!owner.isEmpty(), qPrintable(QStringLiteral("%1 at %2,%3-%4,%5 lies outside its box")
                                                      .arg(w.text)
                                                      .arg(w.box.left())
                                                      .arg(w.box.top())
                                                      .arg(w.box.right())
                                                      .arg(w.box.bottom())));
            // The words found in each item's box are collected in PDF order, to be compared with
            // its whole text below.
            found[owner] += squeezed(w.text);
            // No text crosses a separating line.
            for (const BillItem& i : items) {
                // A line counts as crossed if the word touches it within 0.6 points on either
                // side.
                if (itemKindOf(i.ctlType) == ItemKind::Line)
                    QVERIFY2(!pointsOf(i).adjusted(-0.6, -0.6, 0.6, 0.6).intersects(w.box),
                             qPrintable(w.text + " crosses " + i.code));
            }
        }
        for (const BillItem& i : items) {
            const QString text = squeezed(printed(i.code));
            if (!text.isEmpty())
                QCOMPARE(found.value(i.code.toUpper()), text);
        }

        // The drawing: every bar, module and box edge inside the label, each symbol's inside its own box.
        const QRect labelDots(0, 0, 1000 * dpi / 254, 1800 * dpi / 254);
        // 8 dots is about 1 mm at 203 dpi (203 / 25.4 = 7.99).
        const QRect inside = labelDots.adjusted(8, 8, -8, -8); // 1 mm from every edge
        QSet<QString> drawn;
        for (const PositionedRect& r : page.rects) {
            const QRect rect(r.x, r.y, r.width, r.height);
            QVERIFY2(inside.contains(rect), qPrintable(r.item));
            // Each rectangle must lie in its own item's box in dots, with one dot of slack for
            // rounding.
            QVERIFY2(dotsOf(byCode.value(r.item.toUpper()), dpi).adjusted(-1, -1, 1, 1).contains(rect),
                     qPrintable(r.item));
            drawn << r.item.toUpper();
        }
        for (const PositionedLine& l : page.lines) {
            QVERIFY2(inside.contains(QPoint(l.x1, l.y1)) && inside.contains(QPoint(l.x2, l.y2)), qPrintable(l.item));
            drawn << l.item.toUpper();
        }
        for (const BillItem& i : items) {
            const ItemKind kind = itemKindOf(i.ctlType);
            // Items that are neither text nor label must have drawn at least one rectangle or
            // line.
            if (kind != ItemKind::Text && kind != ItemKind::Label)
                QVERIFY2(drawn.contains(i.code.toUpper()), qPrintable(i.code + " was not drawn"));
        }

        // The raster a 203-dpi printer gets: ink only on the label, the barcode and the QR code read back.
        const QImage image = rasterisePage(pdf, m_home->file("label"), dpi);
        QVERIFY(!image.isNull());
        const QRect ink = inkIn(image, image.rect());
        // The ink must keep 7 dots, a little under 1 mm, clear of every edge of the image.
        QVERIFY2(image.rect().adjusted(7, 7, -7, -7).contains(ink),
                 qPrintable(QStringLiteral("ink %1,%2-%3,%4 on %5x%6")
                                .arg(ink.left())
                                .arg(ink.top())
                                .arg(ink.right())
                                .arg(ink.bottom())
                                .arg(image.width())
                                .arg(image.height())));
        const QStringList expected = QStringList{o.number, o.qr};
        QStringList scanned = scanSymbols(m_home->file("label.png"));
        // Expected is sorted before the compare, so the scanned list has to hold exactly the
        // barcode's number and the QR text, nothing more.
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(scanned, sorted);
    }

    void numbersFromTheImportColumnGoIntoTheHistory()
    {
        ScriptedPrompter prompter;
        QList<Order> orders;
        for (int i = 1; i <= 5; ++i)
            orders << order(i, QStringLiteral("YT%1").arg(880000000 + i));
        writeOrders(m_home->file("orders.csv"), orders, true);
        const QList<int> ids = importOrders(m_home->file("orders.csv"), prompter);
        QCOMPARE(ids.size(), 5);
        RecordingSurface surface;
        const BatchOutcome outcome = printLabels(surface, ids);
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        QVERIFY2(outcome.notes.isEmpty(), qPrintable(outcome.notes.join('\n')));
        QCOMPARE(outcome.pages, 5);
        QStringList expected;
        for (const Order& o : orders)
            expected << o.number;
        // The history in 流水号 order must follow the rows and carry each row's own number.
        QCOMPARE(textColumn(Database::connection(), "SELECT 快递单号 FROM dataKDDTable ORDER BY 流水号").value(),
                 expected);
        for (int p = 0; p < 5; ++p)
            QCOMPARE(surface.textOf("ZDPJBH", p), expected.at(p));
    }

    void rangeNumbersSurviveACancelledAndContinuedRun()
    {
        ScriptedPrompter prompter;
        QList<Order> orders;
        for (int i = 1; i <= 10; ++i)
            orders << order(i);
        writeOrders(m_home->file("orders.csv"), orders, false);
        const QList<int> ids = importOrders(m_home->file("orders.csv"), prompter);
        QCOMPARE(ids.size(), 10);
        const WaybillNumberStore store;
        // A range of 100 numbers from JT0000990, each number with a Mod7 check digit.
        const auto defined = WaybillNumberRange::define(QStringLiteral("JT0000990"), 100, CheckDigitRule::Mod7);
        const int range = store.addRange(defined.value()).value();

        // Cancelled after four labels.
        RecordingSurface first;
        // done reaches 4 after the fourth label, where the callback returns false, so four labels
        // print.
        const BatchOutcome cancelled = printLabels(first, ids, range, 0, [](int done, int) { return done < 4; });
        QVERIFY2(cancelled.ok(), qPrintable(cancelled.error));
        QVERIFY(cancelled.cancelled);
        QCOMPARE(cancelled.pages, 4);
        // Continued: the rest, with the numbers their rows were given.
        const QList<int> rest = BatchJournal().notPrinted(cancelled.runId).value();
        QCOMPARE(rest.size(), 6);
        RecordingSurface second;
        const BatchOutcome continued = printLabels(second, rest, range, cancelled.runId);
        QVERIFY2(continued.ok(), qPrintable(continued.error));
        QCOMPARE(continued.pages, 6);
        // The continued rows keep the numbers they were given in the first run, so no new numbers
        // are handed out.
        QCOMPARE(continued.numbersAssigned, 0);
        // Another batch later goes on after them.
        writeOrders(m_home->file("more.csv"), {order(11), order(12)}, false);
        QList<int> more = importOrders(m_home->file("more.csv"), prompter);
        // importOrders returns every row of the group, so the first ten, already printed, are
        // dropped.
        more = more.mid(10);
        QCOMPARE(more.size(), 2);
        RecordingSurface third;
        QVERIFY(printLabels(third, more, range).ok());

        const QStringList history =
            textColumn(Database::connection(), "SELECT 快递单号 FROM dataKDDTable ORDER BY 流水号").value();
        QStringList expected;
        for (int i = 0; i < 12; ++i)
            expected << defined.value().numberAt(i);
        QCOMPARE(history, expected);
        QCOMPARE(QSet<QString>(history.begin(), history.end()).size(), 12);
        QCOMPARE(expected.first(), QStringLiteral("JT00009903")); // 990 = 7 x 141 + 3
        // The range records all twelve numbers handed out.
        QCOMPARE(store.range(range).value()->used, 12);
    }
};

QTEST_MAIN(TstEwaybill)
#include "tst_ewaybill.moc"
