/*
 * Tests ContactRecognizer, which turns one pasted text into contact fields, together with its
 * static helpers adjustText, addressWithRegion and destinationText. initTestCase loads the region
 * index once, and each recognition test passes it in through RecognizeOptions.regions so a bare
 * city can get its province. withoutRegionTable and emptyTextGivesNothing use a recognizer without
 * it. Expected values sit in QString columns read back with FETCHED, and a tab-separated file in
 * the source tree supplies a second, larger set of pastes. Besides field values, the tests check
 * that no label word or stray separator survives in any field.
 */
#include "core/address/ContactRecognizer.h"

#include "core/address/MatchAddress.h"
#include "core/address/RegionStore.h"
#include "support/TestHome.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qsn;
using qsn::test::TestHome;

// The value of a string column of the current row.
#define FETCHED(name) (*static_cast<QString*>(QTest::qData(#name, ::qMetaTypeId<QString>())))

namespace {

// Expected fields of a row; a field left out is expected empty.
struct Expect
{
    // The declaration order matches the column order of recognize_data, and addRow streams the
    // fields in that order. Reordering the fields here would misalign every row.
    QString name, mobile, phone, zip, province, city, district, address, company = {}, remark = {}, country = {};
};

// Streams the text and all eleven expected values into a new row. Their count and types must match
// the addColumn calls in recognize_data, or the row does not line up with its columns.
void addRow(const char* rowName, const QString& text, const Expect& e)
{
    QTest::newRow(rowName) << text << e.name << e.mobile << e.phone << e.zip << e.province << e.city << e.district
                           << e.address << e.company << e.remark << e.country;
}

} // namespace

class TstContactRecognizer : public QObject
{
    Q_OBJECT
    RegionIndex m_regions;

private Q_SLOTS:
    // The main database of a temporary home is open only while the index is loaded. Later tests
    // use m_regions and never touch the database. An empty index fails initTestCase, so no test
    // runs against an empty table.
    void initTestCase()
    {
        TestHome home;
        QVERIFY(Database::openMain().ok());
        m_regions = RegionStore().loadIndex();
        Database::close(Database::mainConnection);
        QVERIFY(!m_regions.isEmpty());
    }

    void everyPatternCompiles()
    {
        const QStringList texts = ContactRecognizer::patternTexts();
        QVERIFY(texts.size() > 40);
        for (const QString& t : texts) {
            const QRegularExpression re(MatchAddress::toPcrePattern(t));
            QVERIFY2(re.isValid(), qPrintable(t + u" : "_s + re.errorString()));
            QVERIFY2(!re.pattern().contains(u"\\u"_s), qPrintable(t));
        }
    }

    // Pastes in the shapes shops copy them, and the faults the plain rules made on them.
    void recognize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("district");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("country");

        // ---- marketplace copy-address blocks, labels on lines of their own
        addRow(
            "marketplace block",
            u"收货人：张三\n手机号码：13812345678\n所在地区：广东省深圳市南山区\n详细地址：科技园南区深南大道9988号"_s,
            {u"张三"_s,
             u"13812345678"_s,
             {},
             {},
             u"广东省"_s,
             u"深圳市"_s,
             u"南山区"_s,
             u"科技园南区深南大道9988号"_s});
        // Blanks inside the mobile are removed, so 139 1234 5678 becomes 13912345678. The postcode
        // comes from its own labelled line.
        addRow(
            "marketplace block with blanks, spaced mobile and postcode",
            u"收货人: 李四\n手机号码: 139 1234 5678\n所在地区: 湖南省 长沙市 岳麓区\n详细地址: 麓山南路932号\n邮编: 410082"_s,
            {u"李四"_s, u"13912345678"_s, {}, u"410082"_s, u"湖南省"_s, u"长沙市"_s, u"岳麓区"_s, u"麓山南路932号"_s});
        // A masked mobile is kept exactly as written, asterisks included.
        addRow("marketplace block with hidden mobile",
               u"收货人：上官婉儿\n手机号码：138****5678\n所在地区：陕西省西安市雁塔区\n详细地址：小寨东路126号"_s,
               {u"上官婉儿"_s, u"138****5678"_s, {}, {}, u"陕西省"_s, u"西安市"_s, u"雁塔区"_s, u"小寨东路126号"_s});
        // The long order number must not become the mobile. The autonomous region comes out in its
        // short form 内蒙古.
        addRow(
            "order block with order number",
            u"订单号：202312345678901234\n收货人：孙七\n联系电话：15912345678\n收货地址：内蒙古自治区 呼和浩特市 赛罕区 大学西路235号"_s,
            {u"孙七"_s, u"15912345678"_s, {}, {}, u"内蒙古"_s, u"呼和浩特市"_s, u"赛罕区"_s, u"大学西路235号"_s});
        // The 86- in front of the mobile is dropped. The six digits after the address become the
        // postcode.
        addRow(
            "order export with +86 mobile and postcode",
            u"订单编号:3512345678901234567\n收货信息:赵敏,86-13812345678,广东省广州市天河区天河路385号太古汇,510620"_s,
            {u"赵敏"_s,
             u"13812345678"_s,
             {},
             u"510620"_s,
             u"广东省"_s,
             u"广州市"_s,
             u"天河区"_s,
             u"天河路385号太古汇"_s});
        // The landline goes to phone and the mobile to mobile. The goods line after 物品内容 becomes
        // the remark with its punctuation intact.
        addRow(
            "block with landline, mobile, postcode and goods",
            u"姓名：李雷\n电话：0731-84561234\n手机：13974112345\n地址：湖南省长沙市岳麓区麓山南路932号\n邮编：410082\n物品内容：示范-鞋-4X码,军绿,*2双"_s,
            {u"李雷"_s,
             u"13974112345"_s,
             u"0731-84561234"_s,
             u"410082"_s,
             u"湖南省"_s,
             u"长沙市"_s,
             u"岳麓区"_s,
             u"麓山南路932号"_s,
             {},
             u"示范-鞋-4X码,军绿,*2双"_s});
        // The town 粤海街道 stays in the address, since only three region levels are split out.
        addRow("labels and values on separate lines",
               u"张三\n13812345678\n广东省 深圳市 南山区 粤海街道 科技园南区深南大道9988号"_s,
               {u"张三"_s,
                u"13812345678"_s,
                {},
                {},
                u"广东省"_s,
                u"深圳市"_s,
                u"南山区"_s,
                u"粤海街道 科技园南区深南大道9988号"_s});

        // ---- one line: name, phone, address in any order
        addRow("name mobile address", u"王五 13912345678 浙江省杭州市西湖区文三路90号东部软件园3号楼"_s,
               {u"王五"_s,
                u"13912345678"_s,
                {},
                {},
                u"浙江省"_s,
                u"杭州市"_s,
                u"西湖区"_s,
                u"文三路90号东部软件园3号楼"_s});
        addRow(
            "address name mobile", u"浙江省杭州市余杭区五常街道文一西路969号 赵六 15012345678"_s,
            {u"赵六"_s, u"15012345678"_s, {}, {}, u"浙江省"_s, u"杭州市"_s, u"余杭区"_s, u"五常街道文一西路969号"_s});
        addRow("mobile name address postcode", u"13812345678 王小明 福建省厦门市思明区鹭江道8号 361001"_s,
               {u"王小明"_s, u"13812345678"_s, {}, u"361001"_s, u"福建省"_s, u"厦门市"_s, u"思明区"_s, u"鹭江道8号"_s});
        addRow("comma separated with full-width commas",
               u"张三，13812345678，广东省 深圳市 南山区 科技园南区深南大道9988号，518000"_s,
               {u"张三"_s,
                u"13812345678"_s,
                {},
                u"518000"_s,
                u"广东省"_s,
                u"深圳市"_s,
                u"南山区"_s,
                u"科技园南区深南大道9988号"_s});
        // The name glued between the address and the mobile is cut off the address.
        addRow("address then name glued to the mobile", u"湖南省长沙市岳麓区麓山南路932号李雷13974112345"_s,
               {u"李雷"_s, u"13974112345"_s, {}, {}, u"湖南省"_s, u"长沙市"_s, u"岳麓区"_s, u"麓山南路932号"_s});

        // ---- chat pastes
        addRow("chat message", u"你好，发货地址：江苏省苏州市工业园区星湖街328号，收件人周杰，电话18912345678，谢谢"_s,
               {u"周杰"_s, u"18912345678"_s, {}, {}, u"江苏省"_s, u"苏州市"_s, u"工业园区"_s, u"星湖街328号"_s});
        // In a municipality the district fills city and district stays empty. Here the name comes
        // last, after its label.
        addRow(
            "labels in one line, name last",
            u"地址：上海市黄浦区山东中路100号 电话：021-63211234 手机：138-1234-5678 联系人：欧阳娜娜"_s,
            {u"欧阳娜娜"_s, u"13812345678"_s, u"021-63211234"_s, {}, u"上海市"_s, u"黄浦区"_s, {}, u"山东中路100号"_s});

        // ---- landline and mobile
        addRow("landline and mobile", u"湖北省仙桃市干河街道仙桃大道1号，郑华，027-12345678，13707281234"_s,
               {u"郑华"_s,
                u"13707281234"_s,
                u"027-12345678"_s,
                {},
                u"湖北省"_s,
                u"仙桃市"_s,
                u"干河街道"_s,
                u"仙桃大道1号"_s});
        // The text has no province, so 四川省 must come from the region table.
        addRow("landline only", u"成都市武侯区人民南路四段12号 何静 028-85412345"_s,
               {u"何静"_s, {}, u"028-85412345"_s, {}, u"四川省"_s, u"成都市"_s, u"武侯区"_s, u"人民南路四段12号"_s});
        // A blank between the area code and the number is kept as written in phone.
        addRow("landline with blank after the area code", u"黑龙江省哈尔滨市南岗区西大直街92号 赵雪 0451 86412345"_s,
               {u"赵雪"_s, {}, u"0451 86412345"_s, {}, u"黑龙江省"_s, u"哈尔滨市"_s, u"南岗区"_s, u"西大直街92号"_s});

        // ---- 先生/女士 and compound surnames
        addRow("先生", u"陈先生 18612345678 北京市朝阳区建国路88号SOHO现代城"_s,
               {u"陈先生"_s, u"18612345678"_s, {}, {}, u"北京市"_s, u"朝阳区"_s, {}, u"建国路88号SOHO现代城"_s});
        addRow("女士 with labels",
               u"收货人:刘女士 电话:0755-86001234 手机:13600001111 地址:广东省东莞市长安镇乌沙社区兴发南路18号"_s,
               {u"刘女士"_s,
                u"13600001111"_s,
                u"0755-86001234"_s,
                {},
                u"广东省"_s,
                u"东莞市"_s,
                u"长安镇"_s,
                u"乌沙社区兴发南路18号"_s});
        addRow("compound surname first", u"诸葛亮 13612341234 四川省成都市武侯区武侯祠大街231号"_s,
               {u"诸葛亮"_s, u"13612341234"_s, {}, {}, u"四川省"_s, u"成都市"_s, u"武侯区"_s, u"武侯祠大街231号"_s});

        // ---- autonomous regions and prefectures
        addRow("autonomous region", u"新疆维吾尔自治区乌鲁木齐市天山区解放南路1号 买买提 13999123456"_s,
               {u"买买提"_s, u"13999123456"_s, {}, {}, u"新疆"_s, u"乌鲁木齐市"_s, u"天山区"_s, u"解放南路1号"_s});
        addRow("autonomous region with blanks",
               u"收件人：孙七 手机：15912345678 地址：广西壮族自治区 南宁市 青秀区 民族大道100号"_s,
               {u"孙七"_s, u"15912345678"_s, {}, {}, u"广西"_s, u"南宁市"_s, u"青秀区"_s, u"民族大道100号"_s});
        // The autonomous prefecture comes out shortened to 延边州.
        addRow(
            "autonomous prefecture", u"吉林省延边朝鲜族自治州延吉市河南街道光明街100号，朴明哲，13504331234"_s,
            {u"朴明哲"_s, u"13504331234"_s, {}, {}, u"吉林省"_s, u"延边州"_s, u"延吉市"_s, u"河南街道光明街100号"_s});
        addRow(
            "league of Inner Mongolia", u"内蒙古自治区锡林郭勒盟锡林浩特市团结大街1号 巴特尔 13904791234"_s,
            {u"巴特尔"_s, u"13904791234"_s, {}, {}, u"内蒙古"_s, u"锡林郭勒盟"_s, u"锡林浩特市"_s, u"团结大街1号"_s});

        // ---- province-administered county-level cities and cities without counties
        addRow("province-administered city", u"湖北省仙桃市干河街道仙桃大道1号 郑华 13707281234"_s,
               {u"郑华"_s, u"13707281234"_s, {}, {}, u"湖北省"_s, u"仙桃市"_s, u"干河街道"_s, u"仙桃大道1号"_s});
        addRow("city without counties: 儋州", u"海南省儋州市那大镇人民中路18号 吴小姐 13876012345"_s,
               {u"吴小姐"_s, u"13876012345"_s, {}, {}, u"海南省"_s, u"儋州市"_s, u"那大镇"_s, u"人民中路18号"_s});
        addRow("city without counties: 嘉峪关", u"甘肃省嘉峪关市峪泉镇嘉峪关村8号 马兰 13909371234"_s,
               {u"马兰"_s, u"13909371234"_s, {}, {}, u"甘肃省"_s, u"嘉峪关市"_s, u"峪泉镇"_s, u"嘉峪关村8号"_s});

        // ---- faults of the plain rules, mended
        addRow("order number holding a mobile is no mobile", u"张三 2023121313812345678 广东省深圳市南山区科技园1号"_s,
               {u"张三"_s, {}, {}, {}, u"广东省"_s, u"深圳市"_s, u"南山区"_s, u"科技园1号"_s});
        addRow("tracking number is no mobile and no address",
               u"快递单号SF1234567890123 收件人：钱八 手机：13312345678 地址：江苏省南京市鼓楼区中山北路30号"_s,
               {u"钱八"_s, u"13312345678"_s, {}, {}, u"江苏省"_s, u"南京市"_s, u"鼓楼区"_s, u"中山北路30号"_s});
        // The six digits after the area code become neither a postcode nor a phone.
        addRow("six digits behind an area code are no postcode", u"李雷 0731-845612 湖南省长沙市岳麓区麓山南路1号"_s,
               {u"李雷"_s, {}, {}, {}, u"湖南省"_s, u"长沙市"_s, u"岳麓区"_s, u"麓山南路1号"_s});
        // The expected phone keeps only four digits of the six-digit extension, and nothing goes
        // to zip.
        addRow("extension of a landline is no postcode", u"王芳 0755-86001234-123456 广东省深圳市南山区科技园1号"_s,
               {u"王芳"_s, {}, u"0755-86001234-1234"_s, {}, u"广东省"_s, u"深圳市"_s, u"南山区"_s, u"科技园1号"_s});
        // 湖南大学 after the district is kept in the address and also given as company.
        addRow("province name inside a university name stays",
               u"李四 13912345678 湖南省长沙市岳麓区湖南大学南校区8栋"_s,
               {u"李四"_s,
                u"13912345678"_s,
                {},
                {},
                u"湖南省"_s,
                u"长沙市"_s,
                u"岳麓区"_s,
                u"湖南大学南校区8栋"_s,
                u"湖南大学"_s});
        addRow("province name inside a street name stays", u"上海市黄浦区山东中路100号 欧阳娜娜 13812345678"_s,
               {u"欧阳娜娜"_s, u"13812345678"_s, {}, {}, u"上海市"_s, u"黄浦区"_s, {}, u"山东中路100号"_s});
        addRow("street named after a city stays", u"广东省广州市越秀区北京路238号名盛广场 李雷 13800138000"_s,
               {u"李雷"_s, u"13800138000"_s, {}, {}, u"广东省"_s, u"广州市"_s, u"越秀区"_s, u"北京路238号名盛广场"_s});
        // The repeated province collapses into one.
        addRow("repeated province", u"广东省广东省深圳市宝安区西乡街道宝源路1号 周星 13760001234"_s,
               {u"周星"_s, u"13760001234"_s, {}, {}, u"广东省"_s, u"深圳市"_s, u"宝安区"_s, u"西乡街道宝源路1号"_s});
        // The pseudo-level 省直辖县级行政单位 is skipped, so 济源市 becomes the city and the street town
        // becomes the district.
        addRow("省直辖县级行政单位", u"河南省省直辖县级行政单位济源市沁园街道济源大道1号 司马光 15890123456"_s,
               {u"司马光"_s, u"15890123456"_s, {}, {}, u"河南省"_s, u"济源市"_s, u"沁园街道"_s, u"济源大道1号"_s});
        addRow("市辖区", u"北京市市辖区东城区东直门南大街3号 李雷 13800001111"_s,
               {u"李雷"_s, u"13800001111"_s, {}, {}, u"北京市"_s, u"东城区"_s, {}, u"东直门南大街3号"_s});
        // 市中区 is a district even though it begins with 市.
        addRow("district 市中区", u"山东省济南市市中区经十路100号 宋江 13305310000"_s,
               {u"宋江"_s, u"13305310000"_s, {}, {}, u"山东省"_s, u"济南市"_s, u"市中区"_s, u"经十路100号"_s});
        addRow("no-break and ideographic spaces are blanks",
               u"广东省\u00a0深圳市\u00a0南山区\u3000科技园1号\u3000张三\u00a013812345678"_s,
               {u"张三"_s, u"13812345678"_s, {}, {}, u"广东省"_s, u"深圳市"_s, u"南山区"_s, u"科技园1号"_s});
        addRow("city without province takes the province from the table",
               u"深圳市福田区华强北路1002号赛格广场45楼 林生 13923456789"_s,
               {u"林生"_s,
                u"13923456789"_s,
                {},
                {},
                u"广东省"_s,
                u"深圳市"_s,
                u"福田区"_s,
                u"华强北路1002号赛格广场45楼"_s});
        addRow("city without counties and without province", u"东莞市长安镇振安中路88号 黄伟 13580912345"_s,
               {u"黄伟"_s, u"13580912345"_s, {}, {}, u"广东省"_s, u"东莞市"_s, u"长安镇"_s, u"振安中路88号"_s});

        // A Latin name keeps its inner blank, and ASCII commas separate the parts.
        addRow("name in Latin letters", u"Tom Smith, 13812345678, 广东省广州市天河区体育西路1号"_s,
               {u"Tom Smith"_s, u"13812345678"_s, {}, {}, u"广东省"_s, u"广州市"_s, u"天河区"_s, u"体育西路1号"_s});

        // ---- companies
        addRow("company signature",
               u"深圳市青隼电子商务有限公司 采购部 王经理 0755-26001234 深圳市南山区高新南一道6号"_s,
               {u"王经理"_s,
                {},
                u"0755-26001234"_s,
                {},
                u"广东省"_s,
                u"深圳市"_s,
                u"南山区"_s,
                u"高新南一道6号"_s,
                u"深圳市青隼电子商务有限公司"_s});
    }
    void recognize()
    {
        QFETCH(QString, text);
        RecognizeOptions options;
        options.regions = m_regions;
        const ContactRecognizer recognizer(options);
        const ContactFields f = recognizer.recognizeText(text).fields;
        QCOMPARE(f.name, FETCHED(name));
        QCOMPARE(f.mobile, FETCHED(mobile));
        QCOMPARE(f.phone, FETCHED(phone));
        QCOMPARE(f.zip, FETCHED(zip));
        QCOMPARE(f.province, FETCHED(province));
        QCOMPARE(f.city, FETCHED(city));
        QCOMPARE(f.district, FETCHED(district));
        QCOMPARE(f.address, FETCHED(address));
        QCOMPARE(f.company, FETCHED(company));
        QCOMPARE(f.remark, FETCHED(remark));
        QCOMPARE(f.country, FETCHED(country));
        // destination must equal destinationText of the recognized parts, so both ways of building
        // it agree.
        QCOMPARE(f.destination, ContactRecognizer::destinationText(f.province, f.city, f.district));
        // No label word is left in any field.
        for (const QString& v :
             {f.company, f.name, f.phone, f.mobile, f.zip, f.province, f.city, f.district, f.address, f.remark}) {
            for (const char* label : {"收货人", "收件人", "手机号码", "所在地区", "详细地址", "邮编", "联系电话"})
                QVERIFY2(!v.contains(QString::fromUtf8(label)), qPrintable(v));
        }
    }

    // The pastes of tests/data/recognize_pastes.tsv: labels in brackets or glued to their value, every kind of
    // separator, compound surnames and Latin names, numbers with country prefixes and extensions, places written
    // short or naming a functional zone. Every field of every row must come out right.
    void pastesAsShopsWriteThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // If QSN_SOURCE_DIR is unset, the path starts at /tests, the file fails to open and the
        // data function fails.
        QFile f(qEnvironmentVariable("QSN_SOURCE_DIR") + u"/tests/data/recognize_pastes.tsv"_s);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        int rows = 0;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            QStringList c = line.split(u'\t');
            // Each row holds an id, the text and nine expected fields in the order of got below:
            // 11 columns in all.
            QCOMPARE(c.size(), 11);
            QString text = c.at(1);
            // The file keeps one paste per line, so line breaks and tabs inside a paste are
            // written as the two-character escapes \n and \t and turned back here.
            text.replace(u"\\n"_s, u"\n"_s).replace(u"\\t"_s, u"\t"_s);
            QTest::newRow(qPrintable(c.at(0))) << text << c.mid(2);
            ++rows;
        }
        // The lower bound of 60 rows catches a file that was cut short or mostly commented out.
        QVERIFY(rows >= 60);
    }
    void pastesAsShopsWriteThem()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        RecognizeOptions options;
        options.regions = m_regions;
        const ContactFields f = ContactRecognizer(options).recognizeText(text).fields;
        // Remark and country have no columns in the file and are not compared.
        const QStringList got = {f.name, f.mobile,   f.phone,   f.zip,    f.province,
                                 f.city, f.district, f.address, f.company};
        QCOMPARE(got, expected);
        // No label word, no recipient marker and no separator is left at either end of a field; a closing bracket
        // that closes a remark of the field (文三路92号(近学院路口)) is no stray one.
        for (const QString& v : got) {
            for (const char* label : {"收货人", "收件人", "联系人", "姓名", "手机", "电话", "座机", "固话", "联系方式",
                                      "邮编", "邮政编码", "所在地区", "详细地址", "收货地址", "(收", "（收"})
                QVERIFY2(!v.contains(QString::fromUtf8(label)), qPrintable(v));
            if (!v.isEmpty()) {
                QVERIFY2(!u",，;；/|:：【】[]() \t"_s.contains(v.front()), qPrintable(v));
                // For example, 文三路92号(近学院路口) ends in ')' and contains '(', so it passes, while a
                // field ending in a lone ')' with no '(' fails.
                const bool closesRemark = v.back() == u')' && v.contains(u'(');
                QVERIFY2(closesRemark || !u",，;；/|:：【】[]() \t"_s.contains(v.back()), qPrintable(v));
            }
        }
    }

    // The address box offers no line that starts with the name and a bracket, and its first item is the address
    // chosen (cleaned of the name and the region).
    void addressBoxStartsWithTheChosenAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("name with a bracket on the address line")
            << u"李雷(先生) 广东省深圳市南山区科技园科苑路15号 13800138000"_s << u"李雷"_s << u"科技园科苑路15号"_s;
        QTest::newRow("name with a full-width bracket")
            << u"王芳（女士） 湖南省长沙市岳麓区麓山南路932号 13900139000"_s << u"王芳"_s << u"麓山南路932号"_s;
        QTest::newRow("name phone address") << u"张伟 13912345678 浙江省杭州市西湖区文三路90号东部软件园3号楼"_s
                                            << u"张伟"_s << u"文三路90号东部软件园3号楼"_s;
    }
    void addressBoxStartsWithTheChosenAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, address);
        RecognizeOptions options;
        options.regions = m_regions;
        const Recognition r = ContactRecognizer(options).recognizeText(text);
        QCOMPARE(r.fields.name, name);
        QCOMPARE(r.fields.address, address);
        QVERIFY(!r.address.items.isEmpty());
        QCOMPARE(r.address.items.first(), address);
        for (const QString& item : r.address.items) {
            // Neither a half-width nor a full-width bracket after the name may start an offered
            // item. For example, 李雷(先生) … must not be offered.
            QVERIFY2(!item.startsWith(name + u'(') && !item.startsWith(name + u'（'), qPrintable(item));
        }
    }

    // Without the region table, a city stays where the splitter put it; the table is what settles the province.
    void withoutRegionTable()
    {
        // Built with default options, so no region index is set.
        const ContactRecognizer recognizer;
        const ContactFields f = recognizer.recognizeText(u"王五 13912345678 浙江省杭州市西湖区文三路90号"_s).fields;
        QCOMPARE(f.province, u"浙江省"_s);
        QCOMPARE(f.city, u"杭州市"_s);
        QCOMPARE(f.address, u"文三路90号"_s);
    }

    // One recognizer recognises one text after the other; nothing of the first (the postcode above all) stays.
    void nothingCarriesOverToTheNextText()
    {
        RecognizeOptions options;
        options.regions = m_regions;
        const ContactRecognizer recognizer(options);
        const Recognition first = recognizer.recognizeText(u"张三，13812345678，广东省深圳市南山区科技园1号，518000"_s);
        QCOMPARE(first.fields.zip, u"518000"_s);
        const Recognition second = recognizer.recognizeText(u"李四 13912345678 湖南省长沙市岳麓区麓山南路1号"_s);
        QCOMPARE(second.fields.zip, QString());
        // Both the chosen postcode and the list of postcode candidates must be empty for the
        // second text.
        QVERIFY(second.zip.items.isEmpty());
    }

    void goods_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("recognized");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("address");
        const QString base = u"张三 13812345678 广东省深圳市南山区科技园1号\n"_s;
        // An empty prefix falls back to the 物品内容 label.
        QTest::newRow("default label") << u""_s << base + u"物品内容:衬衫*2"_s << true << u"衬衫*2"_s << u"科技园1号"_s;
        QTest::newRow("user prefix") << u"留言"_s << base + u"买家留言：周末送货"_s << true << u"周末送货"_s
                                     << u"科技园1号"_s;
        // The prefix is matched as plain text, so its brackets and asterisk form no pattern.
        QTest::newRow("user prefix with pattern characters is taken literally")
            << u"备注[*]"_s << base + u"备注[*]:轻放(易碎)"_s << true << u"轻放(易碎)"_s << u"科技园1号"_s;
        // remarkRecognized stays true here although no remark is found. It therefore reports that
        // remark recognition was on, not that something matched.
        QTest::newRow("pattern characters do not act as a class")
            << u"[*]"_s << base + u"*:不该识别"_s << true << u""_s << u"科技园1号"_s;
        // The prefix 不识别 switches remark recognition off, and the goods line still does not leak
        // into the address.
        QTest::newRow("switched off") << u"不识别"_s << base + u"物品内容:衬衫"_s << false << u""_s << u"科技园1号"_s;
    }
    void goods()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        RecognizeOptions options;
        options.aheadText = prefix;
        options.regions = m_regions;
        const Recognition r = ContactRecognizer(options).recognizeText(text);
        // The bool column is read by hand because FETCHED is fixed to QString.
        QCOMPARE(r.remarkRecognized, *static_cast<bool*>(QTest::qData("recognized", ::qMetaTypeId<bool>())));
        QCOMPARE(r.fields.remark, FETCHED(remark));
        QCOMPARE(r.fields.address, FETCHED(address));
        QCOMPARE(r.fields.name, u"张三"_s);
    }

    void adjustText_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("adjusted");
        // Every adjusted text is wrapped in \r\n and its lines are joined by \r\n. Blank lines go,
        // 收货人 becomes 姓名, 手机号码 becomes 手机, and the full-width colon becomes ':'.
        QTest::newRow("blank lines go, labels unified")
            << u"收货人：张三\n\n  \n手机号码：138"_s << u"\r\n姓名:张三\r\n手机:138\r\n"_s;
        // The blank before the label stays at the end of the previous line.
        QTest::newRow("address label gets its colon and a line of its own")
            << u"张三 地址 长沙"_s << u"\r\n张三 \r\n地址:长沙\r\n"_s;
        QTest::newRow("line break in front of 地址: only once")
            << u"张三\n地址:长沙 地址:株洲"_s << u"\r\n张三\r\n地址:长沙 地址:株洲\r\n"_s;
        QTest::newRow("telephone label gets a line of its own")
            << u"张三 电话：0731-1234567"_s << u"\r\n张三 \r\n电话:0731-1234567\r\n"_s;
        QTest::newRow("tabs, full stops and full-width punctuation")
            << u"张三\t李四。王五（一）"_s << u"\r\n张三,李四,王五(一)\r\n"_s;
        QTest::newRow("no-break, ideographic and zero-width blanks")
            << u"张三\u00a0李四\u3000王五\u200b赵六"_s << u"\r\n张三 李四 王五 赵六\r\n"_s;
        QTest::newRow("quotes removed") << u"\"张三\"“李四”"_s << u"\r\n张三李四\r\n"_s;
        QTest::newRow("autonomous region shortened") << u"新疆维吾尔自治区乌鲁木齐市"_s << u"\r\n新疆乌鲁木齐市\r\n"_s;
        QTest::newRow("pseudo-cities of the code table dropped")
            << u"河南省省直辖县级行政单位济源市"_s << u"\r\n河南省济源市\r\n"_s;
        // Blanks and dashes inside the digits are removed, and one dash is put after the code as
        // written, with + or 00 kept.
        QTest::newRow("numbers after a region code: code as written, a dash, the digits")
            << u"+852 6123 4567,(853)66123456,00852-2123 4567,886 912-345-678,(886)2-2345-6789"_s
            << u"\r\n+852-61234567,853-66123456,00852-21234567,886-912345678,886-2-23456789\r\n"_s;
        QTest::newRow("region-coded numbers with groups of any size and + in brackets")
            << u"(+852) 6123-4567,+886 9-1234-5678,853 6612 3456"_s
            << u"\r\n+852-61234567,+886-912345678,853-66123456\r\n"_s;
        // 852 followed by a blank and only seven digits, 0852 used as an area code, and 852 inside
        // a word are all left alone.
        QTest::newRow("no region code without a separator, or with too few digits, or in an area code")
            << u"852 1234567,0852-28123456,路852号"_s << u"\r\n852 1234567,0852-28123456,路852号\r\n"_s;
        QTest::newRow("area code in brackets") << u"(0571) 88001234"_s << u"\r\n0571-88001234\r\n"_s;
        // Marker forms such as (收), （收件人）, a trailing 收 and 收件人 go, while 收: at a line start
        // becomes the name label.
        QTest::newRow("recipient markers go, 收: is a name label")
            << u"张伟(收) 李娜（收件人） 王芳 收,赵敏收\n收：周杰"_s << u"\r\n张伟 李娜 王芳,赵敏\r\n姓名:周杰\r\n"_s;
        QTest::newRow("words ending in 收 stay") << u"请签收,废品回收"_s << u"\r\n请签收,废品回收\r\n"_s;
        // Each emoji becomes one blank: ❤️ with its variation selector gives a single blank after
        // 138. The surrogate-pair ideograph 𠮷 is kept.
        QTest::newRow("emoji are blanks, extension ideographs stay")
            << u"👤吉𠮷\n📞138❤️"_s << u"\r\n 吉𠮷\r\n 138 \r\n"_s;
        // Even a text of only blanks keeps the wrapping and becomes \r\n \r\n.
        QTest::newRow("blank text") << u" \n "_s << u"\r\n \r\n"_s;
    }
    void adjustText()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, adjusted);
        QCOMPARE(ContactRecognizer::adjustText(pasted), adjusted);
    }

    void userRewrites()
    {
        // An empty text to replace is no rewrite (it would put the replacement between all characters).
        const QList<TextRewrite> rewrites = {{u"亲爱的"_s, u""_s}, {u""_s, u"X"_s}, {u"长沙"_s, u"长沙市"_s}};
        // Result: 亲爱的 is gone, 长沙 is extended to 长沙市 exactly once, and no X appears anywhere.
        QCOMPARE(ContactRecognizer::adjustText(u"亲爱的张三 长沙"_s, rewrites), u"\r\n张三 长沙市\r\n"_s);
    }

    void addressWithRegion_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("contain");
        QTest::addColumn<QString>("expected");
        // With contain false, region words at the front are removed. With contain true, the region
        // is put in front, joined by blanks, unless it is already there.
        QTest::newRow("region in front is taken off")
            << u"湖南省长沙市岳麓区麓山南路1号"_s << false << u"麓山南路1号"_s;
        QTest::newRow("short province in front is taken off")
            << u"湖南 长沙市 岳麓区 麓山南路1号"_s << false << u"麓山南路1号"_s;
        // Only the leading district goes. 湖南 inside 湖南大学 stays.
        QTest::newRow("province name further on stays") << u"岳麓区湖南大学"_s << false << u"湖南大学"_s;
        // 湖南 followed by 大学 is part of a word, not a short province, so nothing is cut.
        QTest::newRow("short province as a word in front stays") << u"湖南大学8栋"_s << false << u"湖南大学8栋"_s;
        // Words in front of a region that appears later are cut together with the region.
        QTest::newRow("region after other words cuts them")
            << u"王经理 长沙市岳麓区麓山南路1号"_s << false << u"麓山南路1号"_s;
        QTest::newRow("region put in front") << u"麓山南路1号"_s << true << u"湖南省 长沙市 岳麓区 麓山南路1号"_s;
        QTest::newRow("region already there")
            << u"湖南省长沙市岳麓区麓山南路1号"_s << true << u"湖南省长沙市岳麓区麓山南路1号"_s;
        // The trailing full stop and the empty brackets, including one holding only a blank, are
        // trimmed.
        QTest::newRow("full stops and empty brackets") << u"麓山南路1号.( )()"_s << false << u"麓山南路1号"_s;
    }
    void addressWithRegion()
    {
        QFETCH(QString, address);
        QFETCH(bool, contain);
        QCOMPARE(ContactRecognizer::addressWithRegion(address, u"湖南省"_s, u"长沙市"_s, u"岳麓区"_s, contain),
                 FETCHED(expected));
    }

    void destinationText_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("expected");
        QTest::newRow("province loses 省") << u"湖南省"_s << u"长沙市"_s << u"岳麓区"_s << u"湖南 长沙市 岳麓区"_s;
        QTest::newRow("municipality loses 市") << u"北京市"_s << u"朝阳区"_s << u""_s << u"北京 朝阳区"_s;
        // The parts are joined by blanks, so an empty city gives 湖南, two blanks, 岳麓区. Deleting the
        // double blank then leaves 湖南岳麓区 with no blank at all.
        QTest::newRow("double blank is deleted") << u"湖南省"_s << u""_s << u"岳麓区"_s << u"湖南岳麓区"_s;
        QTest::newRow("nothing") << u""_s << u""_s << u""_s << u""_s;
    }
    void destinationText()
    {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, town);
        QCOMPARE(ContactRecognizer::destinationText(province, city, town), FETCHED(expected));
    }

    void emptyTextGivesNothing()
    {
        // The text holds only blanks and a CRLF, so every field must stay at its default and
        // regionFound must be false.
        const Recognition r = ContactRecognizer().recognizeText(u" \r\n "_s);
        QCOMPARE(r.fields, ContactFields());
        QVERIFY(!r.regionFound);
    }
};

QTEST_GUILESS_MAIN(TstContactRecognizer)
#include "tst_contactrecognizer.moc"
