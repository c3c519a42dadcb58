#include "core/print/DeviceUnits.h"
#include "core/print/FontMap.h"
#include "core/print/PaperLayout.h"
#include "core/print/PdfSurface.h"
#include "core/print/PrintEngine.h"
#include "core/storage/Database.h"
#include "support/TestHome.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

struct Word
{
    double xMin, yMin, xMax, yMax;
    QString text;
};

QList<Word> wordsOf(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Word> out;
    static const QRegularExpression re(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                    m.captured(4).toDouble(), m.captured(5)});
    }
    return out;
}

QString pageSizeOf(const QString& pdf)
{
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(30000);
    static const QRegularExpression re(R"re(Page size:\s+([\d.]+) x ([\d.]+) pts)re");
    const auto m = re.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1) + "x" + m.captured(2) : QString();
}

} // namespace

class TstPdfOutput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("poppler-utils is not installed");
        FontMap::install();
    }

    void pdfHasThePaperSizeAndAReadableTextLayer()
    {
        TestHome home;
        QVERIFY(Database::openMain().ok());
        const QString out = home.file("waybill.pdf");
        PdfSurface surface(out);
        PrintEngine engine(surface);
        PrintEngine::Setup s;
        s.typeId = 1401;
        s.typeLabel = QStringLiteral("通用标准快递单");
        QVERIFY(engine.prepare(s));
        QVERIFY(engine.begin(1, s.typeLabel));
        const QHash<QString, QString> v = {{"ZDSKRS", QStringLiteral("浙江省")},
                                           {"EDTWEIGHT", QStringLiteral("26.5kg")},
                                           {"ZDPJBH", QStringLiteral("K01")},
                                           {"ZDSKRLXR", QStringLiteral("金晓明")},
                                           {"SKRHANDSET", QStringLiteral("13912345678")}};
        QVERIFY(engine.printPage([&](const QString& n) -> std::optional<QString> {
            if (!v.contains(n.toUpper()))
                return std::nullopt;
            return v.value(n.toUpper());
        }));
        QVERIFY(engine.end());
        Database::close(Database::mainConnection);

        // 230 x 127 mm in points (the PDF stores whole points: within 0.2 mm).
        const QStringList size = pageSizeOf(out).split('x');
        QCOMPARE(size.size(), 2);
        QVERIFY(qAbs(size[0].toDouble() - 2300 / 254.0 * 72) < 0.6);
        QVERIFY(qAbs(size[1].toDouble() - 1270 / 254.0 * 72) < 0.6);
        const QList<Word> words = wordsOf(out);
        QStringList texts;
        for (const Word& w : words)
            texts << w.text;
        for (const QString& expected : {QStringLiteral("26.5kg"), QStringLiteral("K01"), QStringLiteral("金晓明"),
                                        QStringLiteral("13912345678")})
            QVERIFY2(texts.contains(expected), qPrintable(texts.join('|')));

        // Positions read back: the top-left of the weight at (600, 780) tenths of a millimetre, 600 dpi.
        const auto weight = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "26.5kg"; });
        const double expectedY = tenthMmToDots(780, 600) * 72.0 / 600.0;
        const double expectedXMin = tenthMmToDots(600, 600) * 72.0 / 600.0;
        // The box top lies at most the font's internal leading below the position; the left edge is the position
        // plus twice the average width of a 10 pt font (about 10 pt) at most.
        QVERIFY2(weight->yMin >= expectedY - 1.0 && weight->yMin <= expectedY + 3.0,
                 qPrintable(QString("yMin %1 expected %2").arg(weight->yMin).arg(expectedY)));
        QVERIFY2(weight->xMin >= expectedXMin + 5.0 && weight->xMin <= expectedXMin + 12.0,
                 qPrintable(QString("xMin %1 expected %2").arg(weight->xMin).arg(expectedXMin)));
    }

    // The page a bill type asks for is the PDF's page box to the point, and a CUPS queue gets that same size as its
    // media ("Custom.WxH" in points): a size in millimetres is a fraction of a point larger, and the queue then
    // centres the page on it, which moves every bar of a label's barcode off the printer's dots.
    void mediaIsWholePoints_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("media");
        QTest::newRow("label 100 x 180") << 1000 << 1800 << false << "Custom.283x510";
        QTest::newRow("label 100 x 150") << 1000 << 1500 << false << "Custom.283x425";
        QTest::newRow("label 76 x 130") << 760 << 1300 << false << "Custom.215x369";
        QTest::newRow("waybill turned") << 2300 << 1270 << true << "Custom.360x652";
        QTest::newRow("A4 keeps its name") << 2100 << 2970 << false << "A4";
    }
    void mediaIsWholePoints()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, landscape);
        QFETCH(QString, media);
        const QPageLayout layout = billPageLayout(width, height, landscape);
        QCOMPARE(layout.pageSize().key(), media);
        QCOMPARE(layout.margins(), QMarginsF());

        TestHome home;
        const QString out = home.file("page.pdf");
        PdfSurface surface(out, 203);
        QVERIFY(surface.begin(QStringLiteral("纸张"), width, height, landscape, 1));
        QVERIFY(surface.end());
        const QSize points = layout.pageSize().sizePoints();
        const QSize drawn = landscape ? points.transposed() : points;
        QCOMPARE(pageSizeOf(out), QStringLiteral("%1x%2").arg(drawn.width()).arg(drawn.height()));
    }

    // A right-aligned item ends at its box's right edge in the PDF, however long its text: measured with the font
    // that draws it, not with an average character.
    void rightAlignedTextEndsAtTheBoxEdge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << QStringLiteral("KD2026121400017");
        QTest::newRow("Chinese") << QStringLiteral("深圳市海天贸易有限公司");
    }
    void rightAlignedTextEndsAtTheBoxEdge()
    {
        QFETCH(QString, text);
        TestHome home;
        QVERIFY(Database::openMain().ok());
        // 快递单号 at 1650, 560 wide: its box ends at 221 mm.
        QVERIFY(runSql(Database::connection(), "UPDATE CKControl SET Align = 2 WHERE CheckTypeID = 1401 AND "
                                               "upper(CtlName) = 'ZDPJBH'").ok());
        const QString out = home.file("aligned.pdf");
        PdfSurface surface(out);
        PrintEngine engine(surface);
        PrintEngine::Setup s;
        s.typeId = 1401;
        s.typeLabel = QStringLiteral("通用标准快递单");
        QVERIFY(engine.prepare(s));
        QVERIFY(engine.begin(1, s.typeLabel));
        QVERIFY(engine.printPage([&](const QString& n) -> std::optional<QString> {
            if (n.compare("ZDPJBH", Qt::CaseInsensitive) != 0)
                return std::nullopt;
            return text;
        }));
        QVERIFY(engine.end());
        Database::close(Database::mainConnection);
        const QList<Word> words = wordsOf(out);
        const auto w = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
        QVERIFY2(w != words.end(), qPrintable(out));
        const double boxRight = 2210 / 254.0 * 72;
        // Within 0.3 mm of the edge (the text layer's box is the glyphs' advance).
        QVERIFY2(qAbs(w->xMax - boxRight) < 0.3 / 25.4 * 72,
                 qPrintable(QString("xMax %1 box %2").arg(w->xMax).arg(boxRight)));
    }

    // A landscape bill type prints the template turned, not cut: the page is still 230 x 127 mm and an item far
    // right of 127 mm lands where it was designed.
    void landscapeKeepsEveryItemOnThePage_data()
    {
        QTest::addColumn<QString>("hvPrint");
        QTest::newRow("portrait") << "0";
        QTest::newRow("landscape") << "1";
    }
    void landscapeKeepsEveryItemOnThePage()
    {
        QFETCH(QString, hvPrint);
        TestHome home;
        QVERIFY(Database::openMain().ok());
        QVERIFY(runSql(Database::connection(), "UPDATE CKTypeTable SET HVPrint = :hv WHERE CheckTypeID = 1401",
                       {{":hv", hvPrint}})
                    .ok());
        const QString out = home.file("turned.pdf");
        PdfSurface surface(out);
        PrintEngine engine(surface);
        PrintEngine::Setup s;
        s.typeId = 1401;
        s.typeLabel = QStringLiteral("通用标准快递单");
        QVERIFY(engine.prepare(s));
        QCOMPARE(engine.bill().landscape, hvPrint == "1");
        QVERIFY(engine.begin(1, s.typeLabel));
        // The receiver's mobile sits at (1800, 510): 180 mm from the left edge.
        QVERIFY(engine.printPage([](const QString& n) -> std::optional<QString> {
            if (n.compare("SKRHANDSET", Qt::CaseInsensitive) == 0)
                return QStringLiteral("13912345678");
            return std::nullopt;
        }));
        QVERIFY(engine.end());
        Database::close(Database::mainConnection);

        const QStringList size = pageSizeOf(out).split('x');
        QCOMPARE(size.size(), 2);
        QVERIFY2(qAbs(size[0].toDouble() - 2300 / 254.0 * 72) < 0.6, qPrintable(size.join('x')));
        QVERIFY2(qAbs(size[1].toDouble() - 1270 / 254.0 * 72) < 0.6, qPrintable(size.join('x')));
        const QList<Word> words = wordsOf(out);
        const auto mobile =
            std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "13912345678"; });
        QVERIFY2(mobile != words.end(), "the item right of 127 mm is missing");
        const double expectedXMin = tenthMmToDots(1800, 600) * 72.0 / 600.0;
        const double expectedY = tenthMmToDots(510, 600) * 72.0 / 600.0;
        QVERIFY2(mobile->xMin >= expectedXMin + 5.0 && mobile->xMin <= expectedXMin + 12.0,
                 qPrintable(QString("xMin %1 expected %2").arg(mobile->xMin).arg(expectedXMin)));
        QVERIFY2(mobile->yMin >= expectedY - 1.0 && mobile->yMin <= expectedY + 3.0,
                 qPrintable(QString("yMin %1 expected %2").arg(mobile->yMin).arg(expectedY)));
    }
};

QTEST_MAIN(TstPdfOutput)
#include "tst_pdfoutput.moc"
