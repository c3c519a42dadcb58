// Reading an order list at the size of one import run: an .xlsx written by libxlsxwriter (shared strings, numbers,
// dates) and the same rows as a GBK CSV, each read several times through SheetReader.
//   build/bench/sheets/bench_sheets [rows] [repeats]
// rows defaults to 6,000, repeats to 5.

#include "core/sheets/SheetReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

using namespace qsn;

namespace {

// The eleven header captions. writeXlsx, writeCsv and the eleven-cell check in measure all assume
// this count and order.
const char* kTitles[] = {"收件人", "手机", "省", "市", "区", "详细地址", "邮编", "物品", "重量", "下单日期", "备注"};

// The eleven cell texts of data row i, in kTitles order; several cells vary with i. For example, i
// = 3 gives mobile 13800000003 and weight 0.5 + 3 * 0.25 = 1.25. It also gets the quoted note,
// because the note is filled only when i % 3 is 0.
QStringList rowTexts(int i)
{
    return {QStringLiteral("收件人%1").arg(i),
            QString::number(13800000000LL + i),
            QStringLiteral("浙江省"),
            QStringLiteral("杭州市"),
            QStringLiteral("西湖区"),
            QStringLiteral("文三路%1号%2室").arg(i % 500).arg(100 + i % 37),
            QStringLiteral("310012"),
            QStringLiteral("衣服,%1件").arg(1 + i % 4),
            QString::number(0.5 + (i % 20) * 0.25),
            QStringLiteral("2026-12-13"),
            i % 3 ? QString() : QStringLiteral("易碎 \"轻放\"")};
}

// Writes a header at sheet row 0 and data at rows 1..rows. The text columns are written as
// strings, mobile, postcode and weight as numbers, and the order date as a date cell with a
// yyyy-mm-dd format. It reports success only if workbook_close returns no error.
bool writeXlsx(const QString& path, int rows)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* s = workbook_add_worksheet(book, "订单");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int c = 0; c < 11; ++c)
        worksheet_write_string(s, 0, lxw_col_t(c), kTitles[c], nullptr);
    lxw_datetime day = {2026, 12, 13, 0, 0, 0};
    for (int r = 1; r <= rows; ++r) {
        const QStringList t = rowTexts(r);
        // An empty note is not written, leaving a blank cell in two rows of every three.
        for (int c : {0, 2, 3, 4, 5, 7, 10})
            if (!t[c].isEmpty())
                worksheet_write_string(s, lxw_row_t(r), lxw_col_t(c), t[c].toUtf8().constData(), nullptr);
        worksheet_write_number(s, lxw_row_t(r), 1, t[1].toDouble(), nullptr);
        // The postcode column is written as the constant number 310012, not from rowTexts.
        worksheet_write_number(s, lxw_row_t(r), 6, 310012, nullptr);
        worksheet_write_number(s, lxw_row_t(r), 8, t[8].toDouble(), nullptr);
        worksheet_write_datetime(s, lxw_row_t(r), 9, &day, date);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// Writes the same rows as CSV encoded with GB18030. Any value holding a comma or a quote is
// wrapped in quotes with inner quotes doubled, so the item text with its comma comes out quoted.
// It returns false if the file cannot be opened or nothing is written.
bool writeCsv(const QString& path, int rows)
{
    QString text;
    for (int c = 0; c < 11; ++c)
        text += QString::fromUtf8(kTitles[c]) + (c < 10 ? u',' : u'\n');
    for (int r = 1; r <= rows; ++r) {
        QStringList t = rowTexts(r);
        for (QString& v : t)
            if (v.contains(u',') || v.contains(u'"'))
                v = u'"' + QString(v).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        text += t.join(u',') + QStringLiteral("\r\n");
    }
    QStringEncoder gbk("GB18030");
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(gbk.encode(text)) > 0;
}

// Reads the file repeats times, timing each read, and prints the best and the integer mean in
// milliseconds. The check expects exactly rows rows, so the header line must not be counted. On
// the first failed check it prints the error and returns without a timing line.
void measure(const char* label, const QString& path, int rows, int repeats)
{
    qint64 best = -1, total = 0;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        auto sheet = SheetReader::read(path);
        const qint64 ms = t.elapsed();
        if (!sheet.ok() || sheet->rows.size() != rows || sheet->rows.last().value(1).size() != 11) {
            std::fprintf(stderr, "%s: read failed: %s\n", label,
                         qPrintable(sheet.ok() ? QStringLiteral("wrong rows") : sheet.error()));
            return;
        }
        best = best < 0 ? ms : std::min(best, ms);
        total += ms;
    }
    std::printf("%-6s %d rows, %lld KB: best %lld ms, mean %lld ms over %d reads\n", label, rows,
                QFile(path).size() / 1024, best, total / repeats, repeats);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Arguments that are missing give 6000 rows and 5 repeats; values below 1, or unreadable ones,
    // become 1.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 6000;
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("orders.xlsx");
    const QString csv = dir.filePath("orders.csv");
    if (!writeXlsx(xlsx, rows) || !writeCsv(csv, rows)) {
        std::fprintf(stderr, "could not write the sample files\n");
        return 1;
    }
    measure("xlsx", xlsx, rows, repeats);
    measure("csv", csv, rows, repeats);
    return 0;
}
