// The waybill history at the size of a busy shop: searches through the substring index against the plain LIKE
// statement on the same database file.
//   build/bench/history/bench_history [rows] [folder]
// rows defaults to 1,000,000. The generated program folder is kept in folder (default: bench-history-<rows> in the
// current folder) and reused by later runs; delete it to generate anew.

#include "core/common/AppRoot.h"
#include "core/records/HistoryQuery.h"
#include "core/sheets/XlsxWriter.h"
#include "core/storage/Database.h"
#include "core/storage/SearchIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QSqlError>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qsn;

namespace {

// Two-character surnames are included so that three-character names such as 欧阳芳 occur.
const QStringList kSurnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡",
                               "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹",
                               "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋", "蔡", "余", "杜", "叶", "程", "苏",
                               "魏", "吕", "丁", "任", "沈", "欧阳", "司马", "诸葛"};
const QStringList kGiven = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟",
                            "涛", "明", "超", "秀兰", "霞", "平", "刚", "桂英", "建华", "文", "华", "红", "玉兰", "志强",
                            "晓东", "海燕", "春梅", "国庆", "子涵", "雨桐", "浩然", "欣怡", "梓轩", "一诺", "思远"};
const QStringList kCities = {"上海市浦东新区", "北京市朝阳区", "广东省深圳市南山区", "广东省广州市天河区", "浙江省杭州市西湖区",
                             "浙江省金华市义乌市", "江苏省苏州市工业园区", "四川省成都市武侯区", "湖北省武汉市洪山区",
                             "河南省周口市郸城县", "山东省青岛市崂山区", "福建省厦门市思明区", "陕西省西安市雁塔区"};
const QStringList kStreets = {"人民路", "解放路", "中山路", "建设路", "和平路", "新华路", "文化路", "长江路", "黄河路",
                              "科技园路", "学府路", "商贸城"};
const QStringList kGoods = {"服装", "鞋子", "文件", "食品", "电子产品", "化妆品", "图书", "茶叶", "配件", "样品"};
// The empty shop name leaves some rows without a sender company.
const QStringList kShops = {"义乌福田商贸有限公司", "青隼网店", "杭州云裳服饰", "深圳华强电子", "广州白马批发", ""};

// Picks one entry, each with the same chance.
QString pick(QRandomGenerator& r, const QStringList& list)
{
    return list.at(int(r.bounded(int(list.size()))));
}

// Builds n random digits; leading zeros are kept, so digits(r, 3) can give "047".
QString digits(QRandomGenerator& r, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + int(r.bounded(10)));
    return s;
}

// Makes a new history database in folder: the seed database is copied over any old file, then rows
// random waybills are inserted.
bool generate(const QString& folder, int rows)
{
    QDir().mkpath(folder + QStringLiteral("/data"));
    const QString db = folder + QStringLiteral("/data/epdata.ini");
    QFile::remove(db);
    if (!QFile::copy(QStringLiteral(QSN_SEED_DB), db))
        return false;
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    AppRoot::setPath(folder);
    auto c = Database::openMain(QStringLiteral("gen"));
    if (!c)
        return false;
    QSqlDatabase d = c.value();
    // A fixed seed makes every generation produce the same rows, so runs on different machines
    // search the same data.
    QRandomGenerator r(20261213);
    QElapsedTimer t;
    t.start();
    QSqlQuery q(d);
    // The 16 values are bound in order with addBindValue, so the bind calls below must follow this
    // column order.
    q.prepare(QStringLiteral("INSERT INTO dataKDDTable (寄件单位, 寄件联系人, 寄件电话, 寄件日期, 收件单位, 收件地址, 收件省, "
                             "收件联系人, 收件电话, 收方手机, 物品内容, 备注, 总费用, 票据标题, 快递单号, 对方已签收) VALUES "
                             "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // Dates start here and step 94 s per row: row 1000 is 94000 s later, at 2024-01-02 10:06:40.
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    const QStringList types = {"通用标准快递单", "经济型快递单", "代收货款快递单"};
    // Three of the six states are empty, so about half the rows have no status.
    const QStringList states = {"", "", "", "已签收", "未签收", "问题件"};
    d.transaction();
    for (int i = 0; i < rows; ++i) {
        const QString city = pick(r, kCities);
        q.addBindValue(pick(r, kShops));
        q.addBindValue(QString(pick(r, kSurnames) + pick(r, kGiven)));
        q.addBindValue(QString(QStringLiteral("0579-8") + digits(r, 7)));
        q.addBindValue(QString(start.addSecs(qint64(i) * 94).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        // About one row in four has a receiver company.
        q.addBindValue(QString(r.bounded(4) == 0 ? pick(r, kShops) : QString()));
        q.addBindValue(QString(city + pick(r, kStreets) + QString::number(r.bounded(1, 999)) + QStringLiteral("号")));
        // The province is the text up to and including the first 省 or 市: 广东省深圳市南山区 gives 广东省,
        // 上海市浦东新区 gives 上海市.
        q.addBindValue(QString(city.left(city.indexOf(QRegularExpression(QStringLiteral("[省市]"))) + 1)));
        q.addBindValue(QString(pick(r, kSurnames) + pick(r, kGiven)));
        // About one row in five has a landline.
        q.addBindValue(QString(r.bounded(5) == 0 ? QStringLiteral("021-") + digits(r, 8) : QString()));
        // Mobile numbers are "1", a digit from 3 to 9 and nine more digits, 11 digits in all.
        q.addBindValue(QString(QStringLiteral("1") + QString::number(3 + r.bounded(7)) + digits(r, 9)));
        q.addBindValue(pick(r, kGoods));
        q.addBindValue(QString(r.bounded(10) == 0 ? QStringLiteral("易碎，轻放") : QString()));
        // The charge is a whole number from 8 to 37.
        q.addBindValue(QString(QString::number(8 + r.bounded(30))));
        q.addBindValue(pick(r, types));
        q.addBindValue(QString(QStringLiteral("SF") + digits(r, 12)));
        q.addBindValue(pick(r, states));
        if (!q.exec()) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
        // A commit every 100000 rows keeps each transaction bounded; at i = 99999 the first 100000
        // rows are committed and a new transaction begins.
        if (i % 100000 == 99999) {
            d.commit();
            d.transaction();
            std::fprintf(stderr, "  %d rows, %.0f s\n", i + 1, t.elapsed() / 1000.0);
        }
    }
    d.commit();
    q.finish();
    std::fprintf(stderr, "generated %d rows in %.1f s (index kept by triggers)\n", rows, t.elapsed() / 1000.0);
    // The query, the handle and the result holding the connection are all cleared so that no copy
    // of the connection remains when it is closed.
    q = QSqlQuery();
    d = QSqlDatabase();
    c = Result<QSqlDatabase>::failure(QString());
    Database::close(QStringLiteral("gen"));
    return true;
}

// Runs the search repeats times and returns the middle time after sorting: with 5 runs, the third
// smallest. count keeps the value of the last run.
double medianMs(const std::function<int()>& run, int& count, int repeats = 5)
{
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        count = run();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Steps through every row; a failed query gives -1.
int countRows(Result<QSqlQuery> q)
{
    if (!q)
        return -1;
    int n = 0;
    while (q.value().next())
        ++n;
    return n;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // At least 1 row is used.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    const QString folder = QDir(argc > 2 ? QString::fromLocal8Bit(argv[2])
                                         : QStringLiteral("bench-history-%1").arg(rows))
                               .absolutePath();
    // A folder that already has a database is reused as it stands, whatever row count it was made
    // with.
    if (!QFile::exists(folder + QStringLiteral("/data/epdata.ini")) && !generate(folder, rows))
        return 1;
    AppRoot::setPath(folder);
    // The main connection is opened again, as generation closed its own connection.
    if (!Database::openMain())
        return 1;
    std::printf("history of %d waybills (%s)\n", rows, qPrintable(folder));
    std::printf("%-34s %12s %12s %8s\n", "search", "index (ms)", "LIKE (ms)", "rows");

    struct Case
    {
        const char* name;
        HistoryFilter filter;
    };
    HistoryFilter twoChars, threeChars, phone, number, company;
    twoChars.receiver = QStringLiteral("张伟");
    threeChars.receiver = QStringLiteral("欧阳芳");
    phone.field = QStringLiteral("收件电话|收方手机");
    phone.keyword = QStringLiteral("3812345");
    number.number = QStringLiteral("SF48213");
    company.sender = QStringLiteral("云裳");
    const Case cases[] = {{"receiver, 2-character name", twoChars},
                          {"receiver, 3-character name", threeChars},
                          {"phone fragment (7 digits)", phone},
                          {"waybill number fragment", number},
                          {"sender company, 2 characters", company}};
    // Each case is timed through the index with the list's first view, and through the plain
    // statement over all matching rows.
    const HistoryQuery h;
    for (const Case& c : cases) {
        int withIndex = 0, plain = 0;
        // What the list shows first: the newest 200 rows, and the count and charge sum of all.
        const double a = medianMs(
            [&] {
                const int shown = countRows(h.rows(c.filter, {}, 200));
                auto s = h.summary(c.filter);
                // The count is the summary's listed total; if the summary fails, the number of
                // shown rows comes back negated.
                return s ? int(s.value().listed) : -shown;
            },
            withIndex);
        const double b = medianMs(
            [&] {
                // The plain statement fetches every match, so its count can be set against the
                // indexed summary's total.
                auto q = h.rowsWithoutIndex(c.filter, {QStringLiteral("流水号")});
                return countRows(std::move(q));
            },
            plain, 3);
        // "(differs!)" marks a case where the indexed total and the plain count disagree.
        std::printf("%-34s %12.1f %12.1f %8d%s\n", c.name, a, b, withIndex, withIndex == plain ? "" : "  (differs!)");
    }

    // Opening the history lists the newest rows (the grid fetches the rest as it scrolls) with the count and the
    // charge sum of all.
    int opened = 0;
    const double open = medianMs(
        [&] {
            const int shown = countRows(h.rows({}, {}, 256));
            auto s = h.summary({});
            return s ? int(s.value().listed) : -shown;
        },
        opened);
    std::printf("%-34s %12.1f %12s %8d\n", "opening (first 256 rows and totals)", open, "", opened);

    // Export of 10,000 listed rows to .xlsx.
    auto q = h.rows({}, {}, 10000);
    QStringList titles;
    QList<QStringList> rowsOut;
    if (q) {
        // The column names of the result become the sheet titles.
        const QSqlRecord rec = q.value().record();
        for (int i = 0; i < rec.count(); ++i)
            titles << rec.fieldName(i);
        while (q.value().next()) {
            QStringList r;
            for (int i = 0; i < rec.count(); ++i)
                r << q.value().value(i).toString();
            rowsOut << r;
        }
    }
    QElapsedTimer t;
    t.start();
    const QString xlsx = folder + QStringLiteral("/export-10000.xlsx");
    const bool ok = XlsxWriter::write(xlsx, QStringLiteral("快递单历史开票"), titles, rowsOut).ok();
    std::printf("%-34s %12.1f %12s %8lld%s\n", "export to .xlsx", t.nsecsElapsed() / 1e6, "", qlonglong(rowsOut.size()),
                ok ? "" : "  (failed!)");
    return 0;
}
