#include "sheets/XlsxWriter.h"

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
            while (back.size() < titles.size())
                back << QString();
            QCOMPARE(back, rows.at(r)); // numbers stay text: 13800138000 whole, 0086… with its zeros
        }
    }

    void anEmptyListGivesTheTitleRowOnly()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("e.xlsx");
        QVERIFY(XlsxWriter::write(file, "sheet:[1]", {"a", "b"}, {}).ok());
        auto cells = readXlsxCells(file);
        QVERIFY(cells.ok());
        QCOMPARE(cells.value(), (QList<QStringList>{{"a", "b"}}));
        QVERIFY(!XlsxWriter::write(dir.filePath("no/such/dir/x.xlsx"), "s", {"a"}, {}).ok());
    }
};

QTEST_GUILESS_MAIN(TstXlsxWriter)
#include "tst_xlsxwriter.moc"
