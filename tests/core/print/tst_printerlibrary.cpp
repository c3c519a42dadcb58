// The printer offset library: reading the file, the keyword search, and checking a download before it replaces the
// local copy.

#include "core/print/PrinterLibrary.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace qsn;

namespace {

// Three entries in file order: two under printer elements and one under item, so the parser must
// accept any child element name. Both LaserJets have the brand HP, and only the first fills
// direct, drivers, remark and viewurl.
const char* const kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<printers>
  <printer><brand>HP</brand><typename>LaserJet 1020</typename><offsetx>-20</offsetx><offsety>15</offsety>
    <direct>纵向</direct><drivers>hp1020</drivers><remark>进纸挡板靠左</remark><viewurl>v1</viewurl></printer>
  <item><brand>爱普生</brand><typename>LQ-630K</typename><offsetx>0</offsetx><offsety>-30</offsety>
    <direct>横向</direct></item>
  <printer><brand>HP</brand><typename>LaserJet 1018</typename><offsetx>5</offsetx><offsety>5</offsety></printer>
</printers>
)";

// Writes the bytes to the file, doing nothing if it cannot be opened, and hands the same bytes
// back so a caller can keep what the file holds.
QByteArray write(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return bytes;
}

} // namespace

class TstPrinterLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEntriesInFileOrder()
    {
        // parse returns a result: ok() and error() report failure, and -> reaches the list of
        // entries. Offsets stay strings, as the file holds them.
        auto entries = PrinterLibrary::parse(kLibrary);
        QVERIFY2(entries.ok(), qPrintable(entries.error()));
        QCOMPARE(entries->size(), 3);
        const PrinterLibraryEntry& hp = entries->at(0);
        QCOMPARE(hp.brand, QString("HP"));
        QCOMPARE(hp.typeName, QString("LaserJet 1020"));
        QCOMPARE(hp.offsetX, QString("-20"));
        QCOMPARE(hp.offsetY, QString("15"));
        QCOMPARE(hp.remark, QStringLiteral("进纸挡板靠左"));
        QCOMPARE(hp.viewUrl, QString("v1"));
        // Any child element name is an entry.
        QCOMPARE(entries->at(1).direct, QStringLiteral("横向"));
    }

    void gbkDocumentsAreDecoded()
    {
        // The XML declaration is changed to GBK and the text encoded with the GB18030 codec, which
        // gives the same bytes as GBK for these characters, so the brand reads back only if the
        // parser honours the declared encoding.
        QString text = QString::fromUtf8(kLibrary);
        text.replace("UTF-8", "GBK");
        QStringEncoder gbk("GB18030");
        QVERIFY(gbk.isValid());
        auto entries = PrinterLibrary::parse(gbk.encode(text));
        QVERIFY2(entries.ok(), qPrintable(entries.error()));
        QCOMPARE(entries->at(1).brand, QStringLiteral("爱普生"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("types");
        // An entry appears once for each key it matches, in file order: with HP 1020, the 1020 is
        // matched by both keys and the 1018 by HP alone. Keys match case-insensitively, brands
        // included, and whitespace alone lists every entry.
        QTest::newRow("blank lists all") << "  " << QStringList{"LaserJet 1020", "LQ-630K", "LaserJet 1018"};
        QTest::newRow("HP 1020 lists the entry twice")
            << "HP 1020" << QStringList{"LaserJet 1020", "LaserJet 1020", "LaserJet 1018"};
        QTest::newRow("lower case, brand in Chinese") << "lq 爱普生" << QStringList{"LQ-630K", "LQ-630K"};
        QTest::newRow("nothing found") << "canon" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, types);
        QStringList got;
        for (const auto& e : PrinterLibrary::search(PrinterLibrary::parse(kLibrary).value(), keys))
            got << e.typeName;
        QCOMPARE(got, types);
    }

    void badDocumentsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::newRow("other document element") << QByteArray("<html><body>404</body></html>");
        QTest::newRow("cut off") << QByteArray("<printers><printer><brand>HP");
        QTest::newRow("empty") << QByteArray();
        // Every row must make parse fail: a different root element, a truncated document, no bytes
        // at all, and a document whose DOCTYPE declares an external entity.
        QTest::newRow("external entity") << QByteArray(
            "<!DOCTYPE printers [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><printers><p><brand>&x;"
            "</brand></p></printers>");
    }
    void badDocumentsAreRefused()
    {
        QFETCH(QByteArray, doc);
        QVERIFY(!PrinterLibrary::parse(doc).ok());
    }

    void downloadReplacesTheLibraryOnlyWhenItReads()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("base-printers.xml");
        const QString download = dir.filePath("_base-printers.xml");
        const QByteArray old = write(target, kLibrary);

        // With no downloaded file at all, install reports its own message rather than the format
        // error.
        Status missing = PrinterLibrary::install(download, target);
        QCOMPARE(missing.error(), QStringLiteral("意外错误,打印机参考数据源不存在！"));
        write(download, "<html>Service unavailable</html>");
        QCOMPARE(PrinterLibrary::install(download, target).error(),
                 QStringLiteral("打印机参考数据格式错误或下载失败！"));
        // A refused download leaves the target as it was: it still reads as the three entries of
        // kLibrary.
        QCOMPARE(PrinterLibrary::readFile(target).value().size(), 3);

        // A minimal document with one p entry is enough to pass, and afterwards the target reads
        // as that single entry.
        write(download, "<printers><p><brand>Canon</brand><typename>LBP2900</typename></p></printers>");
        QVERIFY(PrinterLibrary::install(download, target).ok());
        auto now = PrinterLibrary::readFile(target);
        QCOMPARE(now->size(), 1);
        QCOMPARE(now->first().brand, QString("Canon"));
        QVERIFY(!PrinterLibrary::readFile(dir.filePath("none.xml")).ok());
    }
};

QTEST_GUILESS_MAIN(TstPrinterLibrary)
#include "tst_printerlibrary.moc"
