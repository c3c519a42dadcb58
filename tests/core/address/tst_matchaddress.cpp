/*
 * These tests cover the WidthText primitives and the MatchAddress steps that find the region part
 * (province, city, district) of a free-form Chinese address. WidthText measures text in width
 * units, one per ASCII character and two per CJK character or emoji, and it never splits a
 * character or a surrogate pair. The tests run from those primitives, through the pattern table
 * and its translation to PCRE, through each text step (normalising, protecting words that only
 * look like region suffixes, shortening autonomous names, tidying a match), and through splitting
 * a region text into a Region. They end with whole addresses, the input cap, concurrent calls on
 * the shared tables, and the candidate list.
 */
#include "core/address/MatchAddress.h"
#include "core/address/WidthText.h"

#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace ma = qsn::MatchAddress;
namespace wt = qsn::WidthText;

namespace {

// Decodes a narrow literal as UTF-8, so the Chinese rows and the \x escapes, each a single byte
// below 0x80, become the intended characters.
QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// One code point above U+FFFF gives two UTF-16 units, so rows can show that such a character
// counts once, has width 2 and is never cut in half.
const QString Emoji = QString::fromUcs4(U"\U0001F381"); // 🎁, a surrogate pair
// Both are blanks above U+0020: trim keeps them, while NormalizeAddress turns them into
// separators.
const QChar Nbsp(0x00A0);
const QChar IdeographicSpace(0x3000);

} // namespace

class TstMatchAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // ---- width-unit text primitives ----------------------------------------------------------------------------

    void positions_data()
    {
        // Positions count from 1, so 0 means absent. In 广东省深圳市 every character takes two units, so
        // 市 starts at 11. count does not overlap matches: ,,,,, holds ,, at 1 and 3 only, giving
        // 2, while lastPos still finds the match at 4. A needle that is half a surrogate pair
        // never matches.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("count");
        QTest::newRow("CJK counts 2") << s("广东省深圳市") << s("市") << 11 << 11 << 1;
        QTest::newRow("ASCII and CJK mixed") << s("ab中c中") << s("中") << 3 << 6 << 2;
        QTest::newRow("emoji is one character of width 2") << Emoji + s("市x市") << s("市") << 3 << 6 << 2;
        QTest::newRow("absent") << s("广东省") << s("市") << 0 << 0 << 0;
        QTest::newRow("empty needle is never found") << s("广东省") << QString() << 0 << 0 << 0;
        QTest::newRow("empty text") << QString() << s(",") << 0 << 0 << 0;
        QTest::newRow("count does not overlap") << s(",,,,,") << s(",,") << 1 << 4 << 2;
        QTest::newRow("half of a surrogate pair is not a character")
            << s("a") + Emoji << QString(Emoji.at(1)) << 0 << 0 << 0;
    }
    void positions()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, count);
        QCOMPARE(wt::pos(text, needle), first);
        QCOMPARE(wt::lastPos(text, needle), last);
        QCOMPARE(wt::count(text, needle), count);
        // contains must be true exactly when pos is above 0, which also makes the empty needle and
        // the empty text report false.
        QCOMPARE(wt::contains(text, needle), first > 0);
    }

    void cuts_data()
    {
        // firstUnits keeps whole characters within n units, and fromPosition starts at the
        // character covering unit n. With 广东省深圳市: n=6 ends after 省 but unit 6 is 省's second half,
        // so the tail starts at 省. n=7 falls on 深's first unit, giving 广东省 and 深圳市. n=8 ends
        // exactly after 深. An n of zero or below gives an empty head and the whole text; an n past
        // the end gives the reverse.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("firstUnits");
        QTest::addColumn<QString>("fromPosition");
        QTest::newRow("whole characters") << s("广东省深圳市") << 6 << s("广东省") << s("省深圳市");
        QTest::newRow("never half a character") << s("广东省深圳市") << 7 << s("广东省") << s("深圳市");
        QTest::newRow("position inside a character") << s("广东省深圳市") << 8 << s("广东省深") << s("深圳市");
        QTest::newRow("ASCII and CJK mixed") << s(":广东,省") << 4 << s(":广") << s("东,省");
        QTest::newRow("emoji kept whole") << s("a") + Emoji + s("b") << 2 << s("a") << Emoji + s("b");
        QTest::newRow("emoji fits") << s("a") + Emoji + s("b") << 3 << s("a") + Emoji << Emoji + s("b");
        QTest::newRow("zero and below") << s("广东") << 0 << QString() << s("广东");
        QTest::newRow("beyond the end") << s("广东") << 9 << s("广东") << QString();
    }
    void cuts()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, firstUnits);
        QFETCH(QString, fromPosition);
        QCOMPARE(wt::firstUnits(text, n), firstUnits);
        QCOMPARE(wt::fromPosition(text, n), fromPosition);
    }

    void replacements_data()
    {
        // replaceFirst changes only the first match. replaceAll scans once from left to right and
        // resumes after each inserted replacement, so ,,,, becomes ,, rather than collapsing to
        // one comma, and a replacement that contains the needle, like 中国 to 中国,, cannot loop. An
        // empty replacement deletes.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("all");
        QTest::newRow("one pass, replaced text not rescanned") << s(",,,,") << s(",,") << s(",") << s(",,,") << s(",,");
        QTest::newRow("growing replacement")
            << s("中国中国") << s("中国") << s("中国,") << s("中国,中国") << s("中国,中国,");
        QTest::newRow("absent") << s("广东省") << s("市") << s("x") << s("广东省") << s("广东省");
        QTest::newRow("empty needle replaces nothing") << s("广东") << QString() << s(",") << s("广东") << s("广东");
        QTest::newRow("delete") << s("香港特别行政区九龙特别行政区") << s("特别行政区") << QString()
                                << s("香港九龙特别行政区") << s("香港九龙");
    }
    void replacements()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, replacement);
        QFETCH(QString, first);
        QFETCH(QString, all);
        QCOMPARE(wt::replaceFirst(text, needle, replacement), first);
        QCOMPARE(wt::replaceAll(text, needle, replacement), all);
    }

    void pieces_data()
    {
        // before and after cut at the first separator, and after is empty when the separator is
        // absent. split keeps empty pieces, including the trailing one after a final comma. An
        // empty or absent separator gives the whole text as a single piece.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("split");
        QTest::newRow("empty pieces kept") << s("广东,,深圳,") << s(",") << s("广东") << s(",深圳,")
                                           << QStringList{s("广东"), QString(), s("深圳"), QString()};
        QTest::newRow("absent") << s("广东") << s(",") << s("广东") << QString() << QStringList{s("广东")};
        QTest::newRow("empty separator") << s("广东") << QString() << s("广东") << QString() << QStringList{s("广东")};
        QTest::newRow("multi-character separator") << s("广东省深圳市南山区") << s("深圳市") << s("广东省")
                                                   << s("南山区") << QStringList{s("广东省"), s("南山区")};
    }
    void pieces()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, split);
        QCOMPARE(wt::before(text, separator), before);
        QCOMPARE(wt::after(text, separator), after);
        QCOMPARE(wt::split(text, separator), split);
    }

    void trim_data()
    {
        // trim strips characters at or below U+0020 (blanks, line breaks, control codes) from both
        // ends only: the inner blank of 广东 省 stays, and so does a leading no-break space.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blanks and control characters") << s("\t\r\n \x01广东 省\x1f ") << s("广东 省");
        QTest::newRow("only control characters") << s("\x02\x03") << QString();
        QTest::newRow("no-break space is above U+0020") << QString(Nbsp) + s("广东") << QString(Nbsp) + s("广东");
    }
    void trim()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(wt::trim(text), trimmed);
    }

    // ---- patterns ----------------------------------------------------------------------------------------------

    void everyPatternCompiles()
    {
        const QStringList texts = ma::patternTexts();
        // Two province, four city and two district rows give sixteen combinations on top of the rows themselves.
        QVERIFY(texts.size() > 16);
        for (const QString& text : texts) {
            const QString pcre = ma::toPcrePattern(text);
            QVERIFY2(!pcre.contains(QLatin1String("\\u")), qPrintable(pcre));
            const QRegularExpression re(pcre);
            QVERIFY2(re.isValid(), qPrintable(text + QLatin1String(": ") + re.errorString()));
        }
    }

    void patternTranslation_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("pcre");
        QTest::newRow("range") << s(R"([\u4e00-\u9fa5]{2,3})") << s(R"([\x{4e00}-\x{9fa5}]{2,3})");
        QTest::newRow("upper-case hex") << s(R"([,|\u53BF])") << s(R"([,|\x{53BF}])");
        QTest::newRow("other escapes kept") << s(R"([^ :,\s]\.\[)") << s(R"([^ :,\s]\.\[)");
        QTest::newRow("escaped backslash before u") << s(R"(\\u4e00)") << s(R"(\\u4e00)");
        QTest::newRow("too short for an escape") << s(R"(\u4e0)") << s(R"(\u4e0)");
    }
    void patternTranslation()
    {
        QFETCH(QString, written);
        QFETCH(QString, pcre);
        QCOMPARE(ma::toPcrePattern(written), pcre);
    }

    // ---- the text steps ----------------------------------------------------------------------------------------

    void normalize_data()
    {
        // Full-width comma and middle dot become commas, and full-width brackets become ASCII
        // ones. A bracketed 省, 市 or 区 becomes a comma. 保定市南市区 gets a comma before 南市区. After the
        // leading blank and control code are trimmed, the eleven ASCII characters A1-2.3?[4]b
        // become eleven commas, and halving ,, once leaves six, while DEL stays. No-break and
        // ideographic spaces act as separators. 小区 and 超市 are marked, 经济开发区 becomes 经开区, and
        // 新疆维吾尔自治区 becomes 新疆.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("punctuation unified, ends trimmed")
            << s("  广东省\u00b7深圳市\uff0c南山区\uff08科技园\uff09\t") << s("广东省,深圳市,南山区(科技园)");
        QTest::newRow("bracketed level words") << s("广东(省)深圳(市)南山(区)") << s("广东,深圳,南山,");
        QTest::newRow("city glued to a district ending in 市区") << s("河北省保定市南市区") << s("河北省保定市,南市区");
        QTest::newRow("ASCII becomes commas, doubled commas halved once")
            << s(" \x01") + s("A1-2.3?[4]b\x7f") << s(",,,,,,\x7f");
        QTest::newRow("country gets a separator") << s("中国广东省") << s("中国,广东省");
        QTest::newRow("no-break and ideographic spaces are blanks")
            << s("张三") + Nbsp + s("广东省") + IdeographicSpace + s("深圳市") + Nbsp << s("张三,广东省,深圳市");
        QTest::newRow("non-region words protected") << s("幸福小区超市市场") << s("幸福小區超*市*市场");
        QTest::newRow("development zone renamed") << s("河南省郑州市金水区经济开发区") << s("河南省郑州市金水区经开区");
        QTest::newRow("autonomous region shortened") << s("新疆维吾尔自治区乌鲁木齐市") << s("新疆乌鲁木齐市");
        QTest::newRow("empty") << QString() << QString();
    }
    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QCOMPARE(ma::NormalizeAddress(text), normalized);
    }

    void rewrites_data()
    {
        // Each row gives both outputs, so a step that leaves a text unchanged is pinned as well.
        // Protection rewrites only the first occurrence of each table word, inserts a blank so 开发区
        // or 市 stays apart from a following 区, removes 特别行政区 and the extra 市 of 津市市. 自治州 is
        // shortened only at its first occurrence and not in 凉山彝族自治州 on its own. 自治县 is shortened
        // by a rule, with 塔县 as an exception and 瓦族 read as 佤族, and it is replaced at every
        // occurrence; 自治旗 becomes 旗.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("protectedWords");
        QTest::addColumn<QString>("shortened");
        QTest::newRow("first occurrence of each table word")
            << s("幸福小区阳光小区夜市") << s("幸福小區阳光小区夜-市") << s("幸福小区阳光小区夜市");
        QTest::newRow("table words in table order")
            << s("城市花园城市广场超市") << s("城*市花园城*市广场超*市") << s("城市花园城市广场超市");
        QTest::newRow("development zone kept apart from a second 区")
            << s("开发区高新区") << s("开发区 高新区") << s("开发区高新区");
        QTest::newRow("地区市 and 市城区")
            << s("某地区市深圳市城区") << s("某地区深圳市 城区") << s("某地区市深圳市城区");
        QTest::newRow("special administrative region deleted")
            << s("香港特别行政区") << s("香港") << s("香港特别行政区");
        QTest::newRow("津市市") << s("湖南省常德市津市市") << s("湖南省常德市津市") << s("湖南省常德市津市市");
        QTest::newRow("prefecture") << s("吉林省延边朝鲜族自治州延吉市") << s("吉林省延边朝鲜族自治州延吉市")
                                    << s("吉林省延边州延吉市");
        QTest::newRow("prefecture then a blank before 市")
            << s("云南省大理白族自治州 市大理市") << s("云南省大理白族自治州 市大理市") << s("云南省大理州 大理市");
        QTest::newRow("only the first prefecture")
            << s("四川省阿坝藏族羌族自治州甘孜藏族自治州") << s("四川省阿坝藏族羌族自治州甘孜藏族自治州")
            << s("四川省阿坝州甘孜藏族自治州");
        QTest::newRow("too short to shorten") << s("凉山彝族自治州") << s("凉山彝族自治州") << s("凉山彝族自治州");
        QTest::newRow("county by rule") << s("吉林省白山市长白朝鲜族自治县") << s("吉林省白山市长白朝鲜族自治县")
                                        << s("吉林省白山市长白县");
        QTest::newRow("county exception") << s("新疆喀什地区塔什库尔干塔吉克自治县")
                                          << s("新疆喀什地区塔什库尔干塔吉克自治县") << s("新疆喀什地区塔县");
        QTest::newRow("second spelling of 佤族")
            << s("云南省临沧市耿马傣族瓦族自治县") << s("云南省临沧市耿马傣族瓦族自治县") << s("云南省临沧市耿马县");
        QTest::newRow("county replaced everywhere")
            << s("甘肃省临夏州东乡族自治县东乡族自治县") << s("甘肃省临夏州东乡族自治县东乡族自治县")
            << s("甘肃省临夏州东乡族县东乡族县");
        QTest::newRow("banner") << s("内蒙古呼伦贝尔市鄂伦春自治旗") << s("内蒙古呼伦贝尔市鄂伦春自治旗")
                                << s("内蒙古呼伦贝尔市鄂伦春旗");
    }
    // ProtectNonRegionWords on one copy; the three shortenings, in the order ExtractRegionText runs them, on another.
    void rewrites()
    {
        QFETCH(QString, text);
        QFETCH(QString, protectedWords);
        QFETCH(QString, shortened);
        // The steps change the QString they are given, so each chain works on its own copy of the
        // row's text.
        QString p = text;
        ma::ProtectNonRegionWords(p);
        QCOMPARE(p, protectedWords);
        QString t = text;
        ma::ShortenAutonomousRegions(t);
        ma::ShortenAutonomousPrefectures(t);
        ma::ShortenAutonomousCounties(t);
        QCOMPARE(t, shortened);
    }

    void tidy_data()
    {
        // TidyRegionText cuts after the first district unless both 区 sit inside a 地区 name. It
        // drops a repeated province, and it removes 省直辖县级行政单位 together with one of its commas. It
        // also cuts off a second province, a 市 or 县 behind the district, a stray ,县, a second
        // county and a third 市.
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("tidied");
        QTest::newRow("cut behind the first of two districts")
            << s("广东省深圳市南山区科技园南区") << s("广东省深圳市南山区");
        QTest::newRow("two districts inside 地区 kept")
            << s("新疆阿克苏地区库车县城区") << s("新疆阿克苏地区库车县城区");
        QTest::newRow("repeated province dropped") << s("广东省广东省深圳市") << s("广东省深圳市");
        QTest::newRow("second 黑龙江省 cut off") << s("黑龙江省哈尔滨市南岗区黑龙江省") << s("黑龙江省哈尔滨市南岗区");
        QTest::newRow("directly governed pseudo-city removed")
            << s("河南省,省直辖县级行政单位,济源市") << s("河南省,济源市");
        QTest::newRow("second province cut off") << s("湖南省长沙市岳麓区湖北省") << s("湖南省长沙市岳麓区");
        QTest::newRow("市 behind the district cut off") << s("北京市朝阳区三里屯市") << s("北京市朝阳区");
        QTest::newRow("县 behind the district cut off") << s("广东省深圳市南山区县城") << s("广东省深圳市南山区");
        QTest::newRow("stray ,县 removed") << s("浙江省温州市苍南县,县") << s("浙江省温州市苍南县");
        QTest::newRow("second county cut off") << s("四川省阿坝州汶川县茂县") << s("四川省阿坝州汶川县");
        QTest::newRow("third 市 cut off") << s("浙江省温州市乐清市柳市") << s("浙江省温州市乐清市");
        QTest::newRow("empty") << QString() << QString();
    }
    void tidy()
    {
        QFETCH(QString, found);
        QFETCH(QString, tidied);
        QCOMPARE(ma::TidyRegionText(found), tidied);
    }

    // ---- splitting a region text -------------------------------------------------------------------------------

    void split_data()
    {
        // A leading comma is skipped, and commas or blanks may separate the parts; otherwise parts
        // end at level words such as 省, 市, 州, 区 and 县. Parts fill province, city and district in
        // order, so 北京市朝阳区 and 杭州市西湖区 both leave district empty and put their second part in city.
        // Text in front of a province, a repeated province and 市辖区 are dropped, and 市南区 is not
        // mistaken for the end of the city.
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("district");
        QTest::newRow("plain") << s("广东省深圳市南山区") << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("leading comma") << s(",广东省深圳市南山区") << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("two commas") << s("广东省,深圳市,南山区") << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("two blanks") << s("广东省 深圳市 南山区") << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("province without 省 taken apart by commas")
            << s("上海,上海市,浦东新区") << s("上海") << s("上海市") << s("浦东新区");
        QTest::newRow("comma behind the province only")
            << s("广东省,深圳市南山区") << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("county") << s("浙江省温州市苍南县") << s("浙江省") << s("温州市") << s("苍南县");
        QTest::newRow("prefecture cut at 州") << s("新疆伊犁州伊宁市") << s("新疆") << s("伊犁州") << s("伊宁市");
        QTest::newRow("prefecture and county") << s("四川省阿坝州汶川县") << s("四川省") << s("阿坝州") << s("汶川县");
        QTest::newRow("city without districts") << s("广东省东莞市") << s("广东省") << s("东莞市") << QString();
        QTest::newRow("municipality") << s("北京市朝阳区") << s("北京市") << s("朝阳区") << QString();
        QTest::newRow("no province: the city takes its field")
            << s("杭州市西湖区") << s("杭州市") << s("西湖区") << QString();
        QTest::newRow("stray character in front of the province")
            << s("三广东省深圳市南山区") << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("province typed twice")
            << s("广东省广东省深圳市南山区") << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("pseudo-city 市辖区") << s("北京市市辖区朝阳区") << s("北京市") << s("朝阳区") << QString();
        QTest::newRow("district starting with 市")
            << s("山东省青岛市市南区") << s("山东省") << s("青岛市") << s("市南区");
        QTest::newRow("empty") << QString() << QString() << QString() << QString();
    }
    void split()
    {
        QFETCH(QString, region);
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, district);
        const ma::Region r = ma::SplitRegion(region);
        QCOMPARE(r.province, province);
        QCOMPARE(r.city, city);
        QCOMPARE(r.district, district);
    }

    // ---- from an address to its parts --------------------------------------------------------------------------

    void extract_data()
    {
        // Each row gives the region text ExtractRegionText must return and the fields SplitRegion
        // then makes of it, so one row checks both steps. A country, blank or no-break space
        // before the province leaves a leading comma. 市中区, 市南区 and 南市区 get a comma after their
        // city. Street words after the district are left out, and ASCII-only text or a Hong Kong
        // address gives an empty region.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("district");

        // The behaviour the program has always had.
        QTest::newRow("bare address") << s("广东省深圳市南山区科技园") << s("广东省深圳市南山区") << s("广东省")
                                      << s("深圳市") << s("南山区");
        QTest::newRow("colon in front") << s(":广东省深圳市南山区科技园") << s("广东省深圳市南山区") << s("广东省")
                                        << s("深圳市") << s("南山区");
        QTest::newRow("country in front") << s("中国广东省深圳市南山区科技园") << s(",广东省深圳市南山区")
                                          << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("colon and country") << s(":中国广东省深圳市南山区科技园") << s(",广东省深圳市南山区")
                                           << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("municipality: district in the city field")
            << s("北京市朝阳区建国路") << s("北京市朝阳区") << s("北京市") << s("朝阳区") << QString();
        QTest::newRow("municipality with 新区")
            << s("上海市浦东新区张江路") << s("上海市浦东新区") << s("上海市") << s("浦东新区") << QString();
        QTest::newRow("autonomous region and prefecture")
            << s("新疆维吾尔自治区伊犁哈萨克自治州伊宁市解放路") << s("新疆伊犁州伊宁市") << s("新疆") << s("伊犁州")
            << s("伊宁市");
        QTest::newRow("autonomous banner")
            << s("内蒙古自治区呼伦贝尔市鄂伦春自治旗阿里河镇") << s("内蒙古呼伦贝尔市鄂伦春旗") << s("内蒙古")
            << s("呼伦贝尔市") << s("鄂伦春旗");
        QTest::newRow("prefecture with a city") << s("湖北省恩施土家族苗族自治州恩施市") << s("湖北省恩施州恩施市")
                                                << s("湖北省") << s("恩施州") << s("恩施市");
        QTest::newRow("prefecture with a county")
            << s("四川省阿坝藏族羌族自治州汶川县映秀镇") << s("四川省阿坝州汶川县") << s("四川省") << s("阿坝州")
            << s("汶川县");
        QTest::newRow("管城回族区") << s("河南省郑州市管城回族区") << s("河南省郑州市管城区") << s("河南省")
                                    << s("郑州市") << s("管城区");
        QTest::newRow("津市市") << s("湖南省常德市津市市") << s("湖南省常德市津市") << s("湖南省") << s("常德市")
                                << s("津市");
        QTest::newRow("工业园区 is a district") << s("江苏省苏州市工业园区星湖街") << s("江苏省苏州市工业园区")
                                                << s("江苏省") << s("苏州市") << s("工业园区");
        QTest::newRow("parts separated by blanks")
            << s("广东省 深圳市 南山区") << s("广东省,深圳市,南山区") << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("town is never a district")
            << s(":广东省东莞市长安镇") << s("广东省东莞市长安镇") << s("广东省") << s("东莞市") << QString();
        QTest::newRow("ASCII only") << s("Room 1203, 88 Caoxi Rd") << QString() << QString() << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString() << QString() << QString();

        // Faults of the rules, mended.
        QTest::newRow("province typed twice") << s(":广东省广东省深圳市南山区科技园") << s("广东省深圳市南山区")
                                              << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("province typed twice, more districts behind")
            << s(":广东省广东省深圳市南山区科技园南区") << s("广东省深圳市南山区") << s("广东省") << s("深圳市")
            << s("南山区");
        // Administrative placeholders such as 省直辖县级行政单位 vanish from the region, so the real city
        // fills the city field and district stays empty.
        QTest::newRow("省直辖县级行政单位") << s(":河南省省直辖县级行政单位济源市沁园街道") << s("河南省济源市")
                                            << s("河南省") << s("济源市") << QString();
        QTest::newRow("省直辖县级行政区划")
            << s(":湖北省省直辖县级行政区划仙桃市") << s("湖北省仙桃市") << s("湖北省") << s("仙桃市") << QString();
        QTest::newRow("自治区直辖县级行政区划") << s(":新疆维吾尔自治区自治区直辖县级行政区划石河子市北一路")
                                                << s("新疆石河子市") << s("新疆") << s("石河子市") << QString();
        QTest::newRow("市辖区") << s(":北京市市辖区朝阳区建国路") << s("北京市朝阳区") << s("北京市") << s("朝阳区")
                                << QString();
        QTest::newRow("市中区") << s(":山东省济南市市中区经十路") << s("山东省济南市,市中区") << s("山东省")
                                << s("济南市") << s("市中区");
        QTest::newRow("市中区 without colon")
            << s("四川省乐山市市中区嘉州大道") << s("四川省乐山市,市中区") << s("四川省") << s("乐山市") << s("市中区");
        QTest::newRow("市南区") << s(":山东省青岛市市南区香港中路") << s("山东省青岛市,市南区") << s("山东省")
                                << s("青岛市") << s("市南区");
        QTest::newRow("name glued to the province")
            << s("张三广东省深圳市南山区") << s("广东省深圳市南山区") << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("name glued to a municipality")
            << s("张三北京市朝阳区建国路") << s("北京市朝阳区") << s("北京市") << s("朝阳区") << QString();
        QTest::newRow("name glued to 黑龙江省") << s("李四黑龙江省哈尔滨市南岗区") << s("黑龙江省哈尔滨市南岗区")
                                                << s("黑龙江省") << s("哈尔滨市") << s("南岗区");
        QTest::newRow("blanks then 黑龙江省")
            << s("黑龙江省 哈尔滨市 南岗区 长安街1号") << s("黑龙江省,哈尔滨市,南岗区") << s("黑龙江省")
            << s("哈尔滨市") << s("南岗区");
        QTest::newRow("full-width colon label") << s("收货地址：浙江省杭州市西湖区文三路") << s("浙江省杭州市西湖区")
                                                << s("浙江省") << s("杭州市") << s("西湖区");
        QTest::newRow("no-break space after a name")
            << s("张三") + Nbsp + s("广东省深圳市南山区科技园") << s(",广东省深圳市南山区") << s("广东省")
            << s("深圳市") << s("南山区");
        QTest::newRow("emoji, no-break spaces, phone")
            << Emoji + s("收货人:林月") + Nbsp + s("13566667777") + Nbsp + s("福建省厦门市思明区鹭江道8号")
            << s(",福建省厦门市思明区") << s("福建省") << s("厦门市") << s("思明区");
        QTest::newRow("ideographic space after a name")
            << s("林月") + IdeographicSpace + s("福建省厦门市思明区") << s(",福建省厦门市思明区") << s("福建省")
            << s("厦门市") << s("思明区");
        QTest::newRow("blank between province and city")
            << s(":广东省 深圳市南山区科技园") << s("广东省,深圳市南山区") << s("广东省") << s("深圳市") << s("南山区");

        // Everyday addresses.
        QTest::newRow("contact line, parts by blanks")
            << s("王小明，13812345678，，广东省 深圳市 南山区 粤海街道 科技南十二路2号创新软件园A栋5楼 ，518057")
            << s(",广东省,深圳市,南山区") << s("广东省") << s("深圳市") << s("南山区");
        QTest::newRow("contact line, 市中区 by blanks")
            << s("收货地址: 山东省 济南市 市中区 经十路100号") << s(",山东省,济南市,市中区") << s("山东省")
            << s("济南市") << s("市中区");
        QTest::newRow("contact line, prefecture")
            << s("金顺姬,13904431234,吉林省延边朝鲜族自治州延吉市河南街道光明街100号") << s("吉林省延边州延吉市")
            << s("吉林省") << s("延边州") << s("延吉市");
        // A 镇 after the city stays in the region text, but SplitRegion does not treat it as a
        // district.
        QTest::newRow("contact line, 东莞 town") << s("黄小姐 13922223333 广东省东莞市长安镇乌沙社区兴发南路18号")
                                                 << s(",广东省东莞市长安镇") << s("广东省") << s("东莞市") << QString();
        QTest::newRow("中山 town") << s(":广东省中山市小榄镇") << s("广东省中山市小榄镇") << s("广东省") << s("中山市")
                                   << QString();
        // A 街道 after the city is not taken into the region at all, unlike a 镇.
        QTest::newRow("东莞 street office")
            << s(":广东省东莞市南城街道") << s("广东省东莞市") << s("广东省") << s("东莞市") << QString();
        QTest::newRow("province-governed city")
            << s(":湖北省仙桃市") << s("湖北省仙桃市") << s("湖北省") << s("仙桃市") << QString();
        QTest::newRow("province-governed city with a town")
            << s(":海南省琼海市嘉积镇") << s("海南省琼海市嘉积镇") << s("海南省") << s("琼海市") << QString();
        QTest::newRow("county-level city") << s(":浙江省金华市义乌市中山路25号") << s("浙江省金华市义乌市")
                                           << s("浙江省") << s("金华市") << s("义乌市");
        QTest::newRow("county") << s(":浙江省温州市苍南县灵溪镇") << s("浙江省温州市苍南县") << s("浙江省")
                                << s("温州市") << s("苍南县");
        QTest::newRow("autonomous county") << s(":吉林省白山市长白朝鲜族自治县") << s("吉林省白山市长白县")
                                           << s("吉林省") << s("白山市") << s("长白县");
        QTest::newRow("autonomous county by exception")
            << s(":甘肃省临夏回族自治州东乡族自治县") << s("甘肃省临夏州东乡族县") << s("甘肃省") << s("临夏州")
            << s("东乡族县");
        QTest::newRow("league") << s(":内蒙古自治区锡林郭勒盟锡林浩特市") << s("内蒙古锡林郭勒盟锡林浩特市")
                                << s("内蒙古") << s("锡林郭勒盟") << s("锡林浩特市");
        QTest::newRow("prefecture named 地区") << s(":新疆维吾尔自治区阿克苏地区库车县") << s("新疆阿克苏地区库车县")
                                               << s("新疆") << s("阿克苏地区") << s("库车县");
        QTest::newRow("Guangxi") << s("广西壮族自治区南宁市西乡塘区大学路") << s("广西南宁市西乡塘区") << s("广西")
                                 << s("南宁市") << s("西乡塘区");
        QTest::newRow("district like 南市区")
            << s("河北省保定市南市区建设路") << s("河北省保定市,南市区") << s("河北省") << s("保定市") << s("南市区");
        QTest::newRow("development zone") << s("安徽省合肥市高新技术开发区长江西路") << s("安徽省合肥市高新区")
                                          << s("安徽省") << s("合肥市") << s("高新区");
        QTest::newRow("street words that look like regions")
            << s(":广东省深圳市宝安区西乡街道固戍社区") << s("广东省深圳市宝安区") << s("广东省") << s("深圳市")
            << s("宝安区");
        QTest::newRow("no province") << s("广州市越秀区北京路238号名盛广场") << s("广州市越秀区") << s("广州市")
                                     << s("越秀区") << QString();
        QTest::newRow("Hong Kong is not recognised")
            << s("中国香港特别行政区九龙") << QString() << QString() << QString() << QString();
    }
    void extract()
    {
        QFETCH(QString, address);
        QFETCH(QString, region);
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, district);
        const QString found = ma::ExtractRegionText(address);
        // The found text is checked first, so a split mismatch is reported only when extraction
        // already matched.
        QCOMPARE(found, region);
        const ma::Region r = ma::SplitRegion(found);
        QCOMPARE(r.province, province);
        QCOMPARE(r.city, city);
        QCOMPARE(r.district, district);
    }

    // An oversized cell is cut to its front, where the region is; what lies behind the cut changes nothing.
    void oversizedInputIsCapped()
    {
        // The filler consists only of level words that the patterns react to. The result must
        // still equal the result with just 600 filler characters kept, so nothing past the cap can
        // change it. A long 科技园 tail does not disturb the region found at the front.
        const QString head = s(":广东省深圳市南山区科技园");
        const QString filler = s("省市区县旗州盟").repeated(2000);
        QCOMPARE(ma::ExtractRegionText(head + filler), ma::ExtractRegionText(head + filler.left(600)));
        QCOMPARE(ma::ExtractRegionText(head + s("科技园").repeated(2000)), s("广东省深圳市南山区"));
        // ListRegionCandidates is held to the same cap.
        QCOMPARE(ma::ListRegionCandidates(head + filler), ma::ListRegionCandidates(head + filler.left(600)));
        // A non-matching text that fills the cap still gives an empty region.
        QCOMPARE(ma::ExtractRegionText(s("广东省") + s("深圳").repeated(ma::MaxInputChars)), QString());
    }

    // The tables are shared and built on first use; calls from several threads at once give the results of calls
    // made one after another.
    void concurrentCallsAgree()
    {
        const QStringList addresses{
            s("新疆维吾尔自治区伊犁哈萨克自治州伊宁市解放路"),
            s(":广东省广东省深圳市南山区科技园"),
            s("张三北京市朝阳区建国路"),
            s(":山东省济南市市中区经十路"),
            s("内蒙古自治区呼伦贝尔市鄂伦春自治旗阿里河镇"),
            s("广东省 深圳市 南山区"),
        };
        // The expected results are computed on this thread first, so the tables already exist when
        // the workers start, and the workers test concurrent use of built tables.
        QList<ma::Region> expected;
        for (const QString& a : addresses)
            expected << ma::SplitRegion(ma::ExtractRegionText(a));

        // All four workers increment this counter, so it is atomic.
        std::atomic<int> mismatches{0};
        std::vector<std::unique_ptr<QThread>> threads;
        // Four threads each run the six addresses 200 times and count every Region that differs
        // from the single-threaded one.
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back(QThread::create([&] {
                for (int round = 0; round < 200; ++round) {
                    for (qsizetype i = 0; i < addresses.size(); ++i) {
                        if (ma::SplitRegion(ma::ExtractRegionText(addresses[i])) != expected[i])
                            ++mismatches;
                    }
                }
            }));
            threads.back()->start();
        }
        for (const auto& thread : threads)
            QVERIFY(thread->wait(60000));
        QCOMPARE(mismatches.load(), 0);
    }

    void candidates_data()
    {
        // For :广东省深圳市南山区科技园 the list, in this order, holds the match with its colon, the same
        // without it, 广东 alone, and the province with city. Autonomous names appear already
        // shortened, and a text with no CJK region gives an empty list.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("candidates");
        QTest::newRow("separator in front")
            << s(":广东省深圳市南山区科技园")
            << QStringList{s(":广东省深圳市南山区"), s("广东省深圳市南山区"), s("广东"), s("广东省深圳市")};
        QTest::newRow("autonomous names shortened")
            << s("新疆维吾尔自治区伊犁哈萨克自治州伊宁市")
            << QStringList{s("新疆伊犁州"), s("伊宁市"), s("新疆"), s("新疆伊犁州伊宁市")};
        QTest::newRow("ASCII only") << s("abc 123") << QStringList();
        QTest::newRow("empty") << QString() << QStringList();
    }
    void candidates()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, candidates);
        QCOMPARE(ma::ListRegionCandidates(address), candidates);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, without a GUI, before running every private slot.
QTEST_GUILESS_MAIN(TstMatchAddress)
#include "tst_matchaddress.moc"
