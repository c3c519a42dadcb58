// Times the contact string recognizer (adjustment and recognition, with the shipped region table) and the address
// splitter over the same pasted texts, on one core.
// Usage: bench_recognize [rounds]         (default 20000 recognitions and as many splits)
//        bench_recognize --table [FILE]   counts the right fields of a table of pastes with their expected fields
//                                         (default tests/data/recognize_pastes.tsv) and lists the wrong ones
// The timed texts are the pastes below and those of the table.

#include "core/address/ContactRecognizer.h"
#include "core/address/MatchAddress.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Pasted texts in the shapes shops copy them: marketplace blocks with labels, one-line "name phone address", chat
// messages in any order, company signatures.
const char* const Pastes[] = {
    "收货人：张三\n手机号码：13812345678\n所在地区：广东省深圳市南山区\n详细地址：科技园南区深南大道9988号",
    "收货人: 李四\n手机号码: 139 1234 5678\n所在地区: 湖南省 长沙市 岳麓区\n详细地址: 麓山南路932号湖南大学\n邮编: "
    "410082",
    "张三，13812345678，广东省 深圳市 南山区 科技园南区深南大道9988号，518000",
    "王五 13912345678 浙江省杭州市西湖区文三路90号东部软件园3号楼",
    "浙江省杭州市余杭区五常街道文一西路969号 赵六 15012345678",
    "地址：上海市黄浦区山东中路100号 电话：021-63211234 手机：138-1234-5678 联系人：欧阳娜娜",
    "陈先生 18612345678 北京市朝阳区建国路88号SOHO现代城",
    "收货人:刘女士 电话:0755-86001234 手机:13600001111 地址:广东省东莞市长安镇乌沙社区兴发南路18号",
    "订单号：202312345678901234\n收货人：孙七\n联系电话：15912345678\n收货地址：内蒙古自治区 呼和浩特市 赛罕区 "
    "大学西路235号",
    "吉林省延边朝鲜族自治州延吉市河南街道光明街100号，朴明哲，13504331234",
    "新疆维吾尔自治区乌鲁木齐市天山区解放南路1号 买买提 13999123456",
    "海南省儋州市那大镇人民中路18号 吴小姐 13876012345",
    "湖北省仙桃市干河街道仙桃大道1号，郑华，027-12345678，13707281234",
    "深圳市福田区华强北路1002号赛格广场45楼 林生 13923456789",
    "成都市武侯区人民南路四段12号 何静 028-85412345",
    "东莞市长安镇振安中路88号 黄伟 13580912345",
    "快递单号SF1234567890123 收件人：钱八 手机：13312345678 地址：江苏省南京市鼓楼区中山北路30号",
    "山东省济南市市中区经十路100号 宋江 13305310000",
    "河南省省直辖县级行政单位济源市沁园街道 司马光 15890123456",
    "诸葛亮 13612341234 四川省成都市武侯区武侯祠大街231号",
    "收货人：上官婉儿\n手机号码：138****5678\n所在地区：陕西省西安市雁塔区\n详细地址：小寨东路126号",
    "张三\n13812345678\n广东省 深圳市 南山区 粤海街道 科技园南区深南大道9988号",
    "你好，发货地址：江苏省苏州市工业园区星湖街328号，收件人周杰，电话18912345678，谢谢",
    "13812345678 王小明 福建省厦门市思明区鹭江道8号 361001",
    "姓名：李雷\n电话：0731-"
    "84561234\n手机：13974112345\n地址：湖南省长沙市岳麓区湖南大学南校区\n邮编：410082\n物品内容：示范-鞋-4X码,军绿,*"
    "2双",
    "广西壮族自治区南宁市青秀区民族大道100号 覃海 0771-5551234 13807711234",
    "订单编号:3512345678901234567\n买家:tb123456\n收货信息:赵敏,86-13812345678,广东省广州市天河区天河路385号太古汇,"
    "510620",
    "深圳市青隼电子商务有限公司 采购部 王经理 0755-26001234 深圳市南山区高新南一道6号",
    "张三 2023121313812345678 广东省深圳市南山区科技园1号",
    "李雷 0731-845612 湖南省长沙市岳麓区麓山南路1号",
    "湖南省长沙市岳麓区麓山南路932号李雷13974112345",
    "张三 13812345678 上海市浦东新区张江路88弄5号 200120",
    "北京市市辖区东城区东直门南大街3号 李雷 13800001111",
    "广东省广东省深圳市宝安区西乡街道宝源路1号 周星 13760001234",
    "收件人：韩梅梅 手机：15600001234 地址：天津市滨海新区第二大街62号",
    "重庆市渝中区解放碑民族路188号 冉冰 023-63801234",
    "云南省西双版纳傣族自治州景洪市宣慰大道1号 岩温 13908791234",
    "甘肃省嘉峪关市峪泉镇嘉峪关村 马兰 13909371234",
    "宁夏回族自治区银川市金凤区北京中路100号 马丽 13995001234",
    "西藏自治区拉萨市城关区北京中路8号 扎西 13908901234",
    "黑龙江省哈尔滨市南岗区西大直街92号 赵雪 0451-86412345",
    "贵州省黔东南苗族侗族自治州凯里市北京东路1号 杨花 13985501234",
    "内蒙古自治区锡林郭勒盟锡林浩特市团结大街1号 巴特尔 13904791234",
    "新疆维吾尔自治区阿克苏地区库车县天山路1号 艾力 13909971234",
    "湖南省湘西土家族苗族自治州吉首市人民北路1号 向阳 13974301234",
    "河北省保定市竞秀区朝阳北大街1号 刘备 0312-5021234 13803121234",
    "辽宁省丹东市宽甸满族自治县宽甸镇1号 金哲 13904151234",
    "江西省南昌市红谷滩区丰和中大道1号，罗敏，0791-83801234",
    "安徽省合肥市蜀山区长江西路1号 汪洋 13905511234",
    "福建省泉州市晋江市陈埭镇江滨南路1号 施南 13905951234",
    "四川省凉山彝族自治州西昌市航天大道1号 阿依 13908341234",
    "青海省西宁市城西区五四大街1号 索南 13909711234",
    "山西省太原市小店区长风街1号 郭靖 0351-7021234",
    "江苏省无锡市江阴市澄江街道人民中路1号 周瑜 13901561234",
    "湖北省恩施土家族苗族自治州恩施市舞阳大街1号 谭敏 13907181234",
    "Tom Smith, 13812345678, 广东省广州市天河区体育西路1号",
    "收货人：吴女士\r\n联系方式：0571-88001234转8001\r\n收货地址：浙江省 杭州市 滨江区 网商路599号\r\n备注：工作日送货",
};

// Builds the region index rows from DMTable2.tsv. It skips the first line as a header and keeps
// only lines with at least four tab columns whose first column is "省市". The fourth column is split
// on commas with empty parts dropped. If the file cannot be opened it returns an empty list, and
// main then reports the region table as missing.
QList<qsn::RegionIndex::Row> regionRows()
{
    QList<qsn::RegionIndex::Row> rows;
    QFile f(QStringLiteral(QSN_SOURCE_DIR "/data/seed/DMTable2.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Starting at 1 skips the header line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList c = lines.at(i).split(QLatin1Char('\t'));
        if (c.size() >= 4 && c.at(0) == QStringLiteral("省市"))
            rows << qsn::RegionIndex::Row{c.at(1), c.at(2), c.at(3).split(QLatin1Char(','), Qt::SkipEmptyParts)};
    }
    return rows;
}

// Used both as the default of --table and as the source of the extra timed texts.
const QString DefaultTable = QStringLiteral(QSN_SOURCE_DIR "/tests/data/recognize_pastes.tsv");

// One row of the paste table. label only identifies the row in the WRONG lines.
struct TableRow
{
    QString label;
    QString text;
    // Exactly nine values, in the same order as names and got in countTable, which compares them
    // by index.
    QStringList expected; // name, mobile, phone, postcode, province, city, district, address, company
};

// Reads the paste table, skipping empty lines, lines starting with '#', and any line that does not
// split into exactly eleven tab columns (label, text, nine expected fields). A file that cannot be
// opened gives an empty list.
QList<TableRow> readTable(const QString& path)
{
    QList<TableRow> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList c = line.split(QLatin1Char('\t'));
        if (c.size() != 11)
            continue;
        QString text = c.at(1);
        // Turns the two-character sequences \n and \t into real newline and tab, so a multi-line
        // paste fits on one TSV line.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n")).replace(QStringLiteral("\\t"), QStringLiteral("\t"));
        rows << TableRow{c.at(0), text, c.mid(2)};
    }
    return rows;
}

// Recognizes every table row and prints each field that differs from the expected one, then
// per-field and whole-row totals. It returns 1 when the table is empty or any field of any row is
// wrong, and 0 only when all nine fields of every row match.
int countTable(const qsn::ContactRecognizer& recognizer, const QString& path)
{
    const QList<TableRow> rows = readTable(path);
    if (rows.isEmpty()) {
        std::fprintf(stderr, "no rows in %s\n", qPrintable(path));
        return 1;
    }
    const char* const names[] = {"name", "mobile",   "phone",   "postcode", "province",
                                 "city", "district", "address", "company"};
    // right[i] counts the rows where field i matched. allRight counts the rows where all nine
    // matched.
    int right[9] = {};
    int allRight = 0;
    for (const TableRow& row : rows) {
        const qsn::ContactFields f = recognizer.recognizeText(row.text).fields;
        // Must stay in the order of names and TableRow::expected. The zip field is compared
        // against the postcode column.
        const QStringList got = {f.name, f.mobile,   f.phone,   f.zip,    f.province,
                                 f.city, f.district, f.address, f.company};
        bool all = true;
        for (int i = 0; i < 9; ++i) {
            if (got.at(i) == row.expected.at(i)) {
                ++right[i];
            } else {
                all = false;
                std::printf("WRONG %-10s %s: got [%s] want [%s]\n", names[i], qPrintable(row.label),
                            qPrintable(got.at(i)), qPrintable(row.expected.at(i)));
            }
        }
        allRight += all ? 1 : 0;
    }
    for (int i = 0; i < 9; ++i)
        std::printf("%-10s %d/%lld right\n", names[i], right[i], static_cast<long long>(rows.size()));
    std::printf("all fields %d/%lld rows right\n", allRight, static_cast<long long>(rows.size()));
    return allRight == rows.size() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The recognizer is built once with the region index and reused by every round and by --table.
    qsn::RecognizeOptions options;
    options.regions = qsn::RegionIndex(regionRows());
    const qsn::ContactRecognizer recognizer(options);

    // --table is only recognized as the first argument; an optional second argument replaces the
    // default table path.
    if (argc > 1 && std::strcmp(argv[1], "--table") == 0)
        return countTable(recognizer, argc > 2 ? QString::fromLocal8Bit(argv[2]) : DefaultTable);

    // Any other first argument is taken as the number of rounds, 20000 by default, used for both
    // the recognition loop and the split loop.
    const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    QStringList pastes;
    for (const char* p : Pastes)
        pastes << QString::fromUtf8(p);
    // The table's texts are timed too; without the table only the pastes above are used.
    for (const TableRow& row : readTable(DefaultTable))
        pastes << row.text;

    // First use compiles the patterns; keep that out of the timing.
    qsizetype checksum = recognizer.recognizeText(pastes.first()).fields.name.size();

    QElapsedTimer timer;
    timer.start();
    // Cycles through the texts with i modulo their count. For example, with 80 texts, round 85
    // uses text 5.
    for (long i = 0; i < rounds; ++i) {
        const qsn::ContactFields f = recognizer.recognizeText(pastes.at(i % pastes.size())).fields;
        // Adding the result sizes into checksum, which is printed, makes every recognition's
        // result used.
        checksum += f.name.size() + f.mobile.size() + f.address.size();
    }
    const qint64 recognizeNs = timer.nsecsElapsed();

    timer.restart();
    for (long i = 0; i < rounds; ++i) {
        const QString& p = pastes.at(i % pastes.size());
        // The split loop times ExtractRegionText and SplitRegion together on each paste with a ':'
        // put in front.
        const auto r = qsn::MatchAddress::SplitRegion(qsn::MatchAddress::ExtractRegionText(QLatin1Char(':') + p));
        checksum += r.province.size() + r.city.size() + r.district.size();
    }
    const qint64 splitNs = timer.nsecsElapsed();

    std::printf("texts: %lld distinct, region table: %s\n", static_cast<long long>(pastes.size()),
                options.regions.isEmpty() ? "missing" : "loaded");
    // Rate is rounds over seconds; the per-call figure is nanoseconds / 1000 / rounds. For
    // example, 20000 rounds in 0.5e9 ns gives 40000 per second and 25.0 us.
    std::printf("%.0f recognitions per second, %.1f us per recognition\n", rounds / (recognizeNs / 1e9),
                recognizeNs / 1e3 / rounds);
    std::printf("%.0f splits per second, %.1f us per split (checksum %lld)\n", rounds / (splitNs / 1e9),
                splitNs / 1e3 / rounds, static_cast<long long>(checksum));
    return 0;
}
