/*
 * Tests CsvWriter in two ways: a table of raw values against their written forms for a single
 * field, then whole files. The field table covers quoting, doubled quotes and the apostrophe that
 * keeps formula-like text from opening as a formula. The file test writes a title row and data
 * rows and checks the default GB18030 output, the UTF-8 output with a BOM, and failure on a path
 * that cannot be opened.
 */
#include "core/sheets/CsvWriter.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

using qsn::CsvWriter;

class TstCsvWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A field is quoted only when it holds a comma, a quote or a line break, and inner quotes are
    // doubled; for example 6" becomes an opening quote, 6, a doubled quote, then the closing
    // quote.
    void fields_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "张三" << "张三";
        QTest::newRow("long digits stay text") << "13800138000" << "13800138000";
        QTest::newRow("comma") << "1,5 kg" << "\"1,5 kg\"";
        QTest::newRow("quotes doubled") << "1,5 \"kg\"" << "\"1,5 \"\"kg\"\"\"";
        QTest::newRow("line break") << "上海\r\n浦东" << "\"上海\r\n浦东\"";
        QTest::newRow("lone quote") << "6\"" << "\"6\"\"\"";
        QTest::newRow("empty") << "" << "";
        // Buyer texts never open as live formulas.
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\",\"点我\")" << "\"'=HYPERLINK(\"\"http://x\"\",\"\"点我\"\")\"";
        QTest::newRow("plus") << "+1+cmd" << "\"'+1+cmd\"";
        QTest::newRow("minus") << "-2+3" << "\"'-2+3\"";
        QTest::newRow("at") << "@SUM(A1)" << "\"'@SUM(A1)\"";
        QTest::newRow("tab") << "\t=1" << "\"'\t=1\"";
        QTest::newRow("carriage return") << "\r=1" << "\"'\r=1\"";
        // Although + and - can open a formula, plain signed numbers such as -5.5 and
        // +8613800138000 are written untouched, and an equals sign after the first character is
        // left alone.
        QTest::newRow("negative number stays") << "-5.5" << "-5.5";
        QTest::newRow("signed digits stay") << "+8613800138000" << "+8613800138000";
        QTest::newRow("equals inside stays") << "a=b" << "a=b";
    }
    void fields()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        QCOMPARE(CsvWriter::field(value), written);
    }

    void writesTitlesRowsAndEncoding()
    {
        QTemporaryDir dir;
        const QString gb = dir.filePath("a.csv");
        // Title cells come out quoted while data cells are quoted only when needed, an empty cell
        // writes nothing before its comma, and every line ends with CRLF.
        QVERIFY(CsvWriter::write(gb, {"收件人", "电话"}, {{"张三", "021-1,2"}, {"", "x"}}).ok());
        QFile f(gb);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QStringDecoder dec("GB18030");
        QCOMPARE(dec.decode(bytes), QString("\"收件人\",\"电话\"\r\n张三,\"021-1,2\"\r\n,x\r\n"));
        // With no encoding argument the bytes decode as GB18030 and carry no UTF-8 BOM.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));

        const QString utf = dir.filePath("b.csv");
        QVERIFY(CsvWriter::write(utf, {"备注"}, {{"易碎"}}, CsvWriter::Encoding::Utf8WithBom).ok());
        QFile g(utf);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), QByteArray("\xEF\xBB\xBF") + QString("\"备注\"\r\n易碎\r\n").toUtf8());

        // A path under a folder that does not exist makes write report failure rather than create
        // the folders.
        QVERIFY(!CsvWriter::write(dir.filePath("no/such/folder/c.csv"), {"a"}, {}).ok());
    }
};

QTEST_GUILESS_MAIN(TstCsvWriter)
#include "tst_csvwriter.moc"
