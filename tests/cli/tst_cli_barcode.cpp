// qsnkdd-cli barcode: one symbol on a small page for checking, through the layout and renderer that print waybills.

#include "support/CliRun.h"
#include "support/InkImage.h"
#include "support/SymbolScan.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace qsn::test;

// Runs the barcode command without a --home for three symbologies, and for values it must refuse.
class TstCliBarcode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a --type name with a value that symbology can carry. The same value must come
    // back from the scan.
    void rendersOneSymbol_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::newRow("Code 128") << "code128"
                                  << "SF1234567890123";
        QTest::newRow("QR") << "qr"
                            << "https://example.com/t?n=SF1234567890123";
        QTest::newRow("EAN-13") << "ean13"
                                << "6901234567892";
    }
    void rendersOneSymbol()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("symbol.pdf"));
        const CliRun run = cli({QStringLiteral("barcode"), QStringLiteral("--type"), type, QStringLiteral("--value"),
                                value, QStringLiteral("--pdf"), pdf});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.code, 0);
        const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(result.value(QStringLiteral("command")).toString(), QStringLiteral("barcode"));
        QCOMPARE(result.value(QStringLiteral("value")).toString(), value);
        // The JSON result reports a 203 dpi page and at least one dot per module, so even the
        // narrowest bar is printed.
        QCOMPARE(result.value(QStringLiteral("dpi")).toInt(), 203);
        QVERIFY(result.value(QStringLiteral("moduleDots")).toInt() >= 1);
        QVERIFY(QFileInfo(pdf).size() > 0);
        // Scanning the page back needs external tools. Without them the test stops after the
        // checks on the file.
        if (!haveSymbolTools())
            QSKIP("pdftoppm or zbarimg is not installed (scripts/deps --test installs them)");
        // The page is rasterised at the same 203 dpi into page.png, and the scan must find exactly
        // one symbol holding the value.
        QVERIFY(!rasterisePage(pdf, dir.filePath(QStringLiteral("page")), 203).isNull());
        QCOMPARE(scanSymbols(dir.filePath(QStringLiteral("page.png"))), QStringList{value});
    }

    void refusesWhatItCannotCarry_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Content that the symbology cannot carry exits with 1 and a reason. An unknown --type is
        // an argument error (2) that starts with the usage text.
        QTest::newRow("letter in EAN-13") << QStringList{"--type", "ean13", "--value", "69012345678A"} << 1
                                          << "条码无法生成: EAN-13 条码只能含有数字";
        QTest::newRow("Chinese in Code 128") << QStringList{"--type", "code128", "--value", "顺丰123"} << 1
                                             << "条码无法生成: Code 128 条码不能含有字符“顺”";
        QTest::newRow("empty value") << QStringList{"--type", "qr", "--value", ""} << 1 << "条码无法生成: 条码内容为空";
        QTest::newRow("unknown type") << QStringList{"--type", "pdf417", "--value", "1"} << 2
                                      << "用法: qsnkdd-cli barcode";
    }
    void refusesWhatItCannotCarry()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("symbol.pdf"));
        const CliRun run =
            cli(QStringList{QStringLiteral("barcode")} + args + QStringList{QStringLiteral("--pdf"), pdf});
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        // A refused symbol must leave no PDF behind.
        QVERIFY(!QFileInfo::exists(pdf));
    }
};

QTEST_GUILESS_MAIN(TstCliBarcode)
#include "tst_cli_barcode.moc"
