/*
 * Drives the command-line import of spreadsheet and CSV files into a test home's database, then
 * checks the one-line JSON counts, stderr and exit code. Helpers write the inputs: raw bytes, or a
 * shop order export built with libxlsxwriter. column reads back one text column through a
 * connection named "check", and that connection is closed before column returns. The tests cover
 * the receiver list defaults, .xls files read by a child reader, GB18030 CSVs into the address
 * book and the row limit. They also cover refused input, which must leave the database file
 * byte-identical and write no import log.
 */
#include "core/storage/Database.h"
#include "support/CliRun.h"
#include "support/TestHome.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QtTest>

#include <xlsxwriter.h>

using namespace qsn;
using qsn::test::TestHome;

namespace {
using qsn::test::cli;
using qsn::test::runProgram;
using Run = qsn::test::CliRun;

// True only when the file opens for writing, any old contents are truncated, and every byte is
// written.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A shop's order export: order numbers and phones stored as numbers, a duplicate order, an empty row.
bool writeShopXlsx(const QString& path)
{
    // The path is turned into local file-name bytes for the C library; a null workbook means the
    // file could not be created.
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    lxw_worksheet* s = workbook_add_worksheet(book, "订单列表");
    const char* titles[] = {"订单编号", "收货人", "联系电话", "收货地址", "宝贝标题", "数量", "买家留言"};
    // Row 0 holds the seven column titles the importer looks for.
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(s, 0, lxw_col_t(c), titles[c], nullptr);
    // Each entry gives the contact, address, item title and remark for one data row.
    const char* rows[][5] = {{"张三", "浙江省杭州市西湖区文三路1号", "衬衫", "", ""},
                             {"李四", "广东省深圳市南山区科技园2号", "裤子", "周末送", ""},
                             {"张三", "浙江省杭州市西湖区文三路1号", "袜子", "", ""}};
    for (int r = 0; r < 3; ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        // Order numbers are stored as numbers, 202612130001 to 202612130003, not as text.
        worksheet_write_number(s, row, 0, 202612130001.0 + r, nullptr);
        worksheet_write_string(s, row, 1, rows[r][0], nullptr);
        // Phones are numbers too; the expected rows in importsShopExportIntoReceivers show them
        // read back as plain digits with no decimal part. The first and third rows share contact,
        // phone and address, which makes the duplicate order.
        worksheet_write_number(s, row, 2, r == 1 ? 13900001111.0 : 13800138000.0, nullptr);
        worksheet_write_string(s, row, 3, rows[r][1], nullptr);
        worksheet_write_string(s, row, 4, rows[r][2], nullptr);
        // Quantities 1, 2 and 3 come back in the 件数 column.
        worksheet_write_number(s, row, 5, 1 + r, nullptr);
        // An empty remark leaves the cell absent instead of writing an empty string.
        if (*rows[r][3])
            worksheet_write_string(s, row, 6, rows[r][3], nullptr);
    }
    worksheet_write_string(s, 4, 1, "  ", nullptr); // a row with a blank contact only: no row at all
    // The file is only written on close, so the close result is what says whether the workbook was
    // saved.
    return workbook_close(book) == LXW_NO_ERROR;
}

// Returns one string per result row; on an open or query failure it returns a one-element list
// holding the error text, so a QCOMPARE shows the error instead of an empty list.
QStringList column(const TestHome& home, const QString& sql)
{
    QStringList out;
    {
        // The inner scope destroys the handle and the rows before Database::close is called for
        // the same connection name.
        auto db = Database::open(home.databaseFile(), QStringLiteral("check"));
        if (!db)
            return {db.error()};
        auto rows = textColumn(db.value(), sql);
        out = rows ? rows.value() : QStringList{rows.error()};
    }
    Database::close(QStringLiteral("check"));
    return out;
}

} // namespace

class TstCliImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The batch list's defaults: no duplicate test, so the repeated order is imported too.
    void importsShopExportIntoReceivers()
    {
        TestHome home;
        const QString file = home.file("Temp/订单 导出.xlsx");
        QVERIFY(writeShopXlsx(file));
        // Every imported row gets 双十二 as its 批打分组 value.
        const Run run = cli({"import", "--home", home.path(), "--file", file, "--group", "双十二"});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(run.err, QString());
        // Compared byte for byte, including the spacing after colons and the trailing newline.
        QCOMPARE(run.out, QString("{\"read\": 3, \"imported\": 3, \"duplicates\": 0, \"skipped\": 0}\n"));
        // The fields are joined with | into one string per row. In SQLite, || with a NULL yields
        // NULL, so "1||双十二" proves the empty 备注 is stored as empty text rather than NULL.
        QCOMPARE(column(home, "SELECT 联系人 || '|' || 电话 || '|' || 内件说明 || '|' || 件数 || '|' || 备注 || '|' || "
                              "批打分组 FROM ReceiverList ORDER BY ID"),
                 (QStringList{"张三|13800138000|衬衫|1||双十二", "李四|13900001111|裤子|2|周末送|双十二",
                              "张三|13800138000|袜子|3||双十二"}));
        // A successful import writes ImportLog.txt in the home; refusesBadInput checks that a
        // refused one does not.
        QVERIFY(QFile::exists(home.file("ImportLog.txt")));
    }

    // An .xls file is read by the child reader beside the program; a file that crashes it is a message, not a crash.
    void importsXlsThroughTheChildReader()
    {
        TestHome home;
        const QString file = home.file("Temp/orders.xls");
        // The .xls sample comes from the source tree, found through QSN_SOURCE_DIR.
        QVERIFY(QFile::copy(qEnvironmentVariable("QSN_SOURCE_DIR") + "/tests/data/orders.xls", file));
        const Run run = cli({"import", "--home", home.path(), "--file", file});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // Only the first row is checked; value(0) gives an empty string if nothing was imported,
        // which fails the comparison.
        QCOMPARE(column(home, "SELECT 联系人 || '|' || 手机 || '|' || 邮编 FROM ReceiverList ORDER BY ID").value(0),
                 QStringLiteral("张三|13800138000|310012"));
        const QString broken = home.file("Temp/broken.xls");
        // Eight leading bytes followed by 3000 filler bytes: a file the child reader cannot read.
        QVERIFY(writeBytes(broken, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(3000, '\x11')));
        const Run bad = cli({"import", "--home", home.path(), "--file", broken});
        // Exit code 1, with nothing on stdout, is how a reader failure is reported.
        QCOMPARE(bad.code, 1);
        QCOMPARE(bad.out, QString());
        QVERIFY2(bad.err.contains(QStringLiteral("已损坏")), qPrintable(bad.err));
    }

    // The address book's defaults: duplicates by 全称, 联系人 and 电话 are skipped. A GBK CSV as shops export it.
    void importsGbkCsvIntoAddressBook()
    {
        TestHome home;
        const QString file = home.file("Temp/客户.csv");
        // GB18030 covers GBK, so these bytes are what a GBK export would hold for this text.
        QStringEncoder gbk("GB18030");
        // CRLF line endings. The apostrophe before a phone is removed on import, as the expected
        // 手机 shows. The third line repeats 王五's name, phone and address and is the one duplicate.
        // Zhao's empty 单位类型 comes back as 收件单位.
        QVERIFY(writeBytes(file, gbk.encode(QStringLiteral("姓名,手机,地址,单位类型,助记码\r\n"
                                                           "王五,'13700001111,宁波市海曙区,发件单位,ww\r\n"
                                                           "赵六,13600002222,温州市鹿城区,,zl\r\n"
                                                           "王五,'13700001111,宁波市海曙区,,\r\n"))));
        const Run run = cli({"import", "--home", home.path(), "--file", file, "--into", "addressbook"});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, QString("{\"read\": 3, \"imported\": 2, \"duplicates\": 1, \"skipped\": 0}\n"));
        // Only rows with an address are compared.
        QCOMPARE(column(home,
                        "SELECT 联系人 || '|' || 手机 || '|' || 单位类型 || '|' || 助记码 FROM ckPersonalInfoTable "
                        "WHERE 地址 IS NOT NULL ORDER BY ID"),
                 (QStringList{"王五|13700001111|发件单位|ww", "赵六|13600002222|收件单位|zl"}));
    }

    // At most 6,000 data rows: the counts say what was read, stderr names the rows left out, the exit code is 3.
    void namesRowsBeyondTheLimit()
    {
        TestHome home;
        const QString file = home.file("Temp/big.csv");
        QByteArray text = "收货人,联系电话\n";
        // 6005 data rows follow the title row, with phones 13800000000 to 13800006004.
        for (int i = 0; i < 6005; ++i)
            text += QStringLiteral("客户%1,%2\n").arg(i).arg(13800000000LL + i).toUtf8();
        QVERIFY(writeBytes(file, text));
        const Run run = cli({"import", "--home", home.path(), "--file", file});
        // Exit code 3 marks an import that stopped at the limit, while stdout still carries the
        // counts.
        QCOMPARE(run.code, 3);
        QCOMPARE(run.out, QString("{\"read\": 6000, \"imported\": 6000, \"duplicates\": 0, \"skipped\": 0}\n"));
        // The title is sheet row 1, so data rows 6001 to 6005 are sheet rows 6002 to 6006.
        QVERIFY2(run.err.contains("表格第6002行至第6006行未导入"), qPrintable(run.err));
        // count(*) is read back as text, so the expected value is "6000".
        QCOMPARE(column(home, "SELECT count(*) FROM ReceiverList"), QStringList{"6000"});
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("code");
        // Each row gives a file name under Temp, its bytes, extra arguments and the expected exit
        // code.
        QTest::newRow("unsupported type") << "orders.doc" << QByteArray("收货人\n张三\n") << QStringList{} << 1;
        // A .xlsx name whose bytes are not a readable workbook.
        QTest::newRow("broken xlsx") << "orders.xlsx" << QByteArray("PK\x03\x04 not really a zip") << QStringList{}
                                     << 1;
        // An empty name writes nothing, so the path given is Temp/absent.xlsx, which does not
        // exist.
        QTest::newRow("missing file") << "" << QByteArray() << QStringList{} << 1;
        // The first row has only empty cells, so no titles can be found.
        QTest::newRow("no titles") << "orders.csv" << QByteArray(",,\n张三,138,杭州\n") << QStringList{} << 1;
        // A CSV has no second sheet.
        QTest::newRow("no such sheet") << "orders.csv" << QByteArray("收货人\n张三\n") << QStringList{"--sheet", "2"}
                                       << 1;
        // An unknown --into target is a usage error, exit code 2, unlike the input errors' 1.
        QTest::newRow("bad target") << "orders.csv" << QByteArray("收货人\n张三\n") << QStringList{"--into", "history"}
                                    << 2;
    }
    void refusesBadInput()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, extra);
        QFETCH(int, code);
        TestHome home;
        const QString file = home.file("Temp/" + (name.isEmpty() ? QString("absent.xlsx") : name));
        if (!name.isEmpty())
            QVERIFY(writeBytes(file, bytes));
        // Snapshot of the database file before the run; empty if the file cannot be read.
        const QByteArray before = [&] {
            QFile f(home.databaseFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const Run run = cli(QStringList{"import", "--home", home.path(), "--file", file} + extra);
        QCOMPARE(run.code, code);
        QVERIFY(run.out.isEmpty());
        QVERIFY(!run.err.trimmed().isEmpty());
        QFile f(home.databaseFile());
        // The database file must exist after the run for the byte comparison.
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A refused import must not have touched the database at all.
        QVERIFY(f.readAll() == before);
        QVERIFY(!QFile::exists(home.file("ImportLog.txt")));
    }
};

QTEST_GUILESS_MAIN(TstCliImport)
#include "tst_cli_import.moc"
