// qsnkdd-cli ruler: the ruler page of a bill type as a PDF, or through a print queue with that queue's correction.
// The queue case runs when QSN_TEST_PRINTER names a CUPS PDF queue (scripts/test starts one).

#include "core/print/PrintOffsetStore.h"
#include "core/storage/Database.h"
#include "support/CliRun.h"
#include "support/PageInk.h"
#include "support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {
using qsn::test::cli;
using qsn::test::runProgram;
using Run = qsn::test::CliRun;

constexpr int kDpi = 600;

// Each crosshair's centre on the page, within 0.1 mm of where the JSON says it is, moved by the correction (and
// by centringMm across, where the page came out narrower or wider than the paper).
void checkCrosses(const QImage& img, const QJsonArray& crosses, int dx, int dy, double centringMm = 0)
{
    QVERIFY(!img.isNull());
    QVERIFY(!crosses.isEmpty());
    for (const auto& v : crosses) {
        const QJsonObject c = v.toObject();
        const double x = (c.value("x").toInt() + dx) / 10.0 + centringMm;
        const double y = (c.value("y").toInt() + dy) / 10.0;
        const auto cx = inkCentreMm(img, kDpi, true, y - 5, x - 3, x + 3);
        const auto cy = inkCentreMm(img, kDpi, false, x - 5, y - 3, y + 3);
        QVERIFY2(cx && cy, qPrintable(c.value("name").toString()));
        QVERIFY2(qAbs(*cx - x) <= 0.1,
                 qPrintable(QString("%1: x %2 mm, wanted %3").arg(c.value("name").toString()).arg(*cx).arg(x)));
        QVERIFY2(qAbs(*cy - y) <= 0.1,
                 qPrintable(QString("%1: y %2 mm, wanted %3").arg(c.value("name").toString()).arg(*cy).arg(y)));
    }
}

} // namespace

class TstCliRuler : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void pdfOfTheBillTypesPaper()
    {
        const QString pdf = m_home->file("ruler.pdf");
        const Run r = cli({"ruler", "--home", m_home->path(), "--type", "通用标准快递单", "--pdf", pdf});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value("command").toString(), QString("ruler"));
        QCOMPARE(o.value("typeId").toInt(), 1401);
        QCOMPARE(o.value("paper").toObject().value("width").toInt(), 2300);
        QCOMPARE(o.value("paper").toObject().value("height").toInt(), 1270);
        QCOMPARE(o.value("correction").toObject().value("x").toInt(), 0);
        QCOMPARE(o.value("crosses").toArray().size(), 2);
        checkCrosses(rasterisePdf(pdf, m_home->file("ruler"), kDpi), o.value("crosses").toArray(), 0, 0);
    }

    void failuresSayWhyOnStandardError_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown type") << QStringList{"--type", "没有这种单", "--pdf", "x.pdf"} << "没有找到快递单类型";
        QTest::newRow("no output") << QStringList{"--type", "通用标准快递单"} << "用法";
        QTest::newRow("both outputs") << QStringList{"--type", "通用标准快递单", "--pdf", "x.pdf", "--printer", "Q"}
                                      << "用法";
        QTest::newRow("unknown queue") << QStringList{"--type", "通用标准快递单", "--printer", "没有这台打印机"}
                                       << "没有找到打印机";
        QTest::newRow("unwritable pdf") << QStringList{"--type", "通用标准快递单", "--pdf", "/nonexistent-dir/x.pdf"}
                                        << "打印校准页失败";
    }
    void failuresSayWhyOnStandardError()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = cli(QStringList{"ruler", "--home", m_home->path()} + args);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    // Through the queue the crosshairs land where the queue's stored correction puts them.
    void throughThePrintQueue()
    {
        const QString queue = qEnvironmentVariable("QSN_TEST_PRINTER");
        if (queue.isEmpty())
            QSKIP("no CUPS test queue (scripts/test starts one)");
        {
            QVERIFY(Database::openMain().ok());
            QVERIFY(
                PrintOffsetStore().savePrinterCorrection(queue.toLower(), PrinterCorrection{-16, 24, 1.0, 1.0}).ok());
            Database::close(Database::mainConnection);
        }
        const QDir spool(qEnvironmentVariable("QSN_CUPS_PDF_DIR", QDir::homePath() + "/PDF"));
        const QStringList before = spool.entryList({"*.pdf"}, QDir::Files);
        const Run r = cli({"ruler", "--home", m_home->path(), "--type", "通用标准快递单", "--printer", queue});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value("printer").toString(), queue);
        QCOMPARE(o.value("correction").toObject().value("x").toInt(), -16);
        QCOMPARE(o.value("correction").toObject().value("y").toInt(), 24);

        QString printed;
        QElapsedTimer t;
        t.start();
        while (printed.isEmpty() && t.elapsed() < 60000) {
            for (const QString& f : spool.entryList({"*.pdf"}, QDir::Files, QDir::Time)) {
                if (!before.contains(f)) {
                    printed = spool.filePath(f);
                    break;
                }
            }
            if (printed.isEmpty())
                QTest::qWait(250);
        }
        QVERIFY2(!printed.isEmpty(), "the queue wrote no PDF within a minute");
        QTest::qWait(500);
        // The PDF queue's back end rounds the page to whole points (230 mm comes out as 651 pt, 229.66 mm) and centres
        // the drawing on it: half that difference is the queue's, not the program's.
        const QImage img = rasterisePdf(printed, m_home->file("cups"), kDpi);
        const double paperMm = o.value("paper").toObject().value("width").toInt() / 10.0;
        const double centring = (img.width() * 25.4 / kDpi - paperMm) / 2;
        QVERIFY2(qAbs(centring) < 0.5, qPrintable(QString::number(centring)));
        checkCrosses(img, o.value("crosses").toArray(), -16, 24, centring);
    }
};

QTEST_GUILESS_MAIN(TstCliRuler)
#include "tst_cli_ruler.moc"
