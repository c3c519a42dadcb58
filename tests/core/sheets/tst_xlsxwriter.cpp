/*
 * Checks that XlsxWriter and TableFileWriter produce workbooks whose cells read back exactly as
 * written, using readXlsxCells and sheetformats::readXlsx to read them. The cases are text that
 * looks like a number or holds quotes, commas and newlines; rows split over several sheets once a
 * sheet is full; a cancelled export, in both CSV and XLSX, leaving the earlier file and no ".part"
 * leftover; and an empty row list or an unwritable path. Each test works in its own QTemporaryDir,
 * so nothing outlives it.
 */
#include "core/sheets/XlsxWriter.h"

#include "core/sheets/SheetFormats.h"
#include "core/sheets/TableFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace qsn;

class TstXlsxWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyCellReadsBackAsWritten()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("h.xlsx");
        const QStringList titles = {"流水号", "收件联系人", "收方手机", "备注"};
        const QList<QStringList> rows = {{"12", "张三", "13800138000", "1,5 \"kg\"\n易碎"},
                                         {"13", "O'Brien", "008613900001111", ""},
                                         {"14", "", "", "KD0000000000000000000001"}};
        QVERIFY(XlsxWriter::write(file, "快递单历史开票2026-12-13", titles, rows).ok());
        auto cells = readXlsxCells(file);
        QVERIFY2(cells.ok(), qPrintable(cells.error()));
        QCOMPARE(cells.value().size(), 4);
        QCOMPARE(cells.value().at(0), titles);
        for (int r = 0; r < rows.size(); ++r) {
            QStringList back = cells.value().at(r + 1);
            // Empty trailing cells can come back missing, as with the last cell of the second row,
            // so the row is padded to the title count before comparing.
            while (back.size() < titles.size())
                back << QString();
            QCOMPARE(back, rows.at(r)); // numbers stay text: 13800138000 whole, 0086… with its zeros
        }
    }

    // Rows past what a sheet holds go on in the next sheet, titles again; none is dropped.
    void aFullSheetGoesOnInTheNext()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("big.xlsx");
        // The final 4 is the number of data rows a sheet holds here, so 10 rows split 4, 4 and 2
        // over three sheets, each with its title row (at most 5 rows).
        auto writer = TableFileWriter::open(file, TableFileWriter::Format::Xlsx, {"编号", "姓名"}, "历史",
                                            CsvWriter::Encoding::Gb18030, 4);
        QVERIFY(writer.ok());
        for (int i = 1; i <= 10; ++i)
            QVERIFY(writer.value()->addRow({QString::number(i), QStringLiteral("张%1").arg(i)}).ok());
        QVERIFY(!QFileInfo::exists(file)); // nothing under the name until it is finished
        QVERIFY(writer.value()->finish().ok());
        QStringList numbers;
        // Sheets are read by index, in order, so the numbers gathered below show both the order
        // and that no row is lost or repeated.
        for (int sheet = 0; sheet < 3; ++sheet) {
            auto read = sheetformats::readXlsx(file, sheet);
            QVERIFY2(read.ok(), qPrintable(read.error()));
            const auto& cells = read.value().rows;
            QCOMPARE(cells.first(), (QStringList{"编号", "姓名"}));
            QVERIFY(cells.size() <= 5);
            for (qsizetype r = 1; r < cells.size(); ++r)
                numbers << cells.at(r).first();
        }
        QCOMPARE(numbers, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    }

    // A cancelled export leaves the file that was there before.
    void aCancelledExportLeavesTheOldFile()
    {
        QTemporaryDir dir;
        // Both formats go through the same cancel path and must behave the same.
        for (auto format : {TableFileWriter::Format::Csv, TableFileWriter::Format::Xlsx}) {
            const QString file = dir.filePath(format == TableFileWriter::Format::Csv ? "a.csv" : "a.xlsx");
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
            old.close();
            {
                auto writer = TableFileWriter::open(file, format, {"a"});
                QVERIFY(writer.ok());
                QVERIFY(writer.value()->addRow({"1"}).ok());
                writer.value()->cancel();
            }
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old"));
            old.close();
            // The filter matches any file name that contains ".part", so no temporary file of
            // either format may remain.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter(".part"), QStringList());
        }
    }

    void anEmptyListGivesTheTitleRowOnly()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("e.xlsx");
        // Excel does not allow ':', '[' or ']' in a sheet name, yet this write must still succeed.
        QVERIFY(XlsxWriter::write(file, "sheet:[1]", {"a", "b"}, {}).ok());
        auto cells = readXlsxCells(file);
        QVERIFY(cells.ok());
        QCOMPARE(cells.value(), (QList<QStringList>{{"a", "b"}}));
        // A missing parent directory makes the write fail instead of creating it.
        QVERIFY(!XlsxWriter::write(dir.filePath("no/such/dir/x.xlsx"), "s", {"a"}, {}).ok());
    }
};

QTEST_GUILESS_MAIN(TstXlsxWriter)
#include "tst_xlsxwriter.moc"
