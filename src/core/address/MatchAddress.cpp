#include "core/address/MatchAddress.h"

#include "core/address/WidthText.h"
#include "core/common/TextWidth.h"

#include <QRegularExpression>

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace qsn::MatchAddress {

namespace wt = qsn::WidthText;

namespace {

// clang-format off
// ---------------------------------------------------------------------------------------------------------------
// Pattern texts. They are kept exactly as they were tuned, including the odd class members ("|" and "," inside
// brackets, 儂 and 县 in the city classes); \uXXXX escapes are translated when a pattern is loaded.

const char* const ProvincePatternTexts[] = {
    R"re([^ :,\s]{0,1}([北][京]|[上][海]|[广][东]|[重][庆]|[福][建]|[河][北]|[江][苏]|[浙][江]|[天][津]|[山][西]|[安][徽]|[江][西]|[山][东]|[河][南]|[四][川]|[湖][北]|[湖][南]|[海][南]|[辽][宁]|[吉][林]|[黑][龙][江]|[贵][州]|[云][南]|[陕][西]|[甘][肃]|[青][海]|[内][蒙][古]|[宁][夏]|[西][藏]|[广][西]|[新][疆]|[香][港]|[澳][门]|[台][湾]){1}([省]|[市]){0,1})re",
    R"re([\u4e00-\u9fa5]{2,3}([省]|[市]){1})re",
};

const char* const CityPatternTexts[] = {
    R"re([,|\u5102| |:]{1}[\u4e00-\u9fa5]{2,5}[市])re",
    R"re([,|\u53bf| |:]{1}[\u4e00-\u9fa5]{2,5}[市])re",
    R"re([,| |:]{0,1}[\u4e00-\u9fa5]{2,5}([州]|[盟]|[市][辖][区]|[地][区]|[县]|[区]))re",
    R"re([,|\u53bf| |:]{0,1}[\u4e00-\u9fa5]{2,5}[市])re",
};

// The second row is empty: it always matches, with empty text.
const char* const DistrictPatternTexts[] = {
    R"re([,| |:]{0,1}[\u4e00-\u9fa5]{1,4}(([区])|([县])|([市])|([旗])))re",
    "",
};

// P1 … P5 of MatchRegionByPatterns.
const char* const FixedPatternTexts[] = {
    R"re([\s|,| |:]{1}[\u4e00-\u9fa5]{2,3}[省]{1}[ ,]{0,1}[\u4e00-\u9fa5]{2,4}[市]{1}[,| ]{0,1}[\u4e00-\u9fa5]{2,3}([市]|[区]|[县]|[镇]))re",
    R"re([\s|,| |:]{1}[\u4e00-\u9fa5]{2,3}[省]{1}[\u4e00-\u9fa5]{2,3}([市]|[州]){1}[\u4e00-\u9fa5]{2,3}[县]{1})re",
    R"re(([上][海]|[北][京]|[天][津]|[重][庆]|[广][西]|[宁][夏]|[内][蒙][古]|[新][疆]|[西][藏]){1}[\u4e00-\u9fa5]{2,4}[市]{1}[\u4e00-\u9fa5]{2,4}([区]|[县]|[市]))re",
    R"re([^ \s,:]{0,6}([\u4e00-\u9fa5]{2,3}[省]|[上][海]|[北][京]|[天][津]|[重][庆]|[广][西]|[内][蒙][古]|[宁][夏]|[新][疆]|[西][藏])(.*)[^\s ,-]{2,5}[市|盟|州|县|辖区](.*)[^\s ,-]{1,5}(市|区|县|旗))re",
    R"re([\u4e00-\u9fa5]{2,3}([省]|[,]|[ ]){1}[\u4e00-\u9fa5]{2,3}[州]{1}[,| ]{0,1}[\u4e00-\u9fa5]{2,3}([市]|[区]|[县]|[镇]))re",
};

// Fallbacks of MatchRegionByCombination: leagues and banners of Inner Mongolia, then prefectures named 地区.
const char* const LeagueFallbackText =
    R"re(([内][蒙][古]){1}[\u4e00-\u9fa5,]{2,4}([盟]|[市]){1}[\u4e00-\u9fa5,]{2,8}([旗]|[市]|[自][治][旗]){1})re";
const char* const PrefectureFallbackText =
    R"re(([西][藏]|[新][疆]|[内][蒙][古]|[贵][州]){1}[\u4e00-\u9fa5, ]{2,5}([地][区]){1}[\u4e00-\u9fa5, ]{2,6}([市]|[县]){1})re";

// C1 … C6 of ListRegionCandidates.
const char* const CandidatePatternTexts[] = {
    R"re([^\s\n ,-][\u4e00-\u9fa5-]{2,3}[省][\u4e00-\u9fa5-,]{2,5}[市|州]([\u4e00-\u9fa5-,]{1,5}[区|县|镇]){0,1})re",
    R"re([\u4e00-\u9fa5-]{2,5}[市|州]([\u4e00-\u9fa5-,]{1,6}[区|县|镇]){0,1})re",
    R"re([\u4e00-\u9fa5]{1,12}[区|县|镇]{1})re",
    R"re([广][东]|[福][建]|[河][北]|[江][苏]|[浙][江]|[上][海]|[北][京]|[天][津]|[重][庆]|[山][西]|[辽][宁]|[山][东]|[湖][北]|[湖][南])re",
    R"re([吉][林]|[黑][龙][江]|[安][徽]|[江][西]|[河][南]|[海][南]|[广][西]|[新][疆]|[西][藏]|[内][蒙][古]|[宁][夏]|[贵][州]|[云][南]|[陕][西]|[甘][肃]|[青][海]|[四][川]|[香][港]|[澳][门]|[台][湾])re",
    R"re(([广][东]|[福][建]|[河][北]|[江][苏]|[浙][江]|[上][海]|[北][京]|[天][津]|[重][庆]|[山][西]|[辽][宁]|[山][东]|[湖][北]|[湖][南]|[吉][林]|[黑][龙][江]|[安][徽]|[江][西]|[河][南]|[海][南]|[广][西]|[新][疆]|[西][藏]|[内][蒙][古]|[宁][夏]|[贵][州]|[云][南]|[陕][西]|[甘][肃]|[青][海]|[四][川]|[香][港]|[澳][门]|[台][湾])[省]{0,1}[\u4e00-\u9fa5,]{2,5}[市|州]{1})re",
};

// The ASCII characters that normalisation turns into ",".
const char* const AsciiClassText = R"re([0-9a-zA-Z \-\.\?\[\]])re";

// A province typed twice in a row (广东省广东省).
const char* const RepeatedProvinceText = R"re(([\u4e00-\u9fa5]{2,3}[省])\1)re";

// ---------------------------------------------------------------------------------------------------------------
// Rewrite tables (full → replacement), applied in this order.

struct Row
{
    const char* from;
    const char* to;
};

// Words that end in or contain 区 or 市 without being a region. 區 (the traditional form of 区) is accepted by no
// pattern.
const Row NonRegionWordRows[] = {
    {"管理区", "管理區"}, {"工业区", "工业區"}, {"小区", "小區"}, {"商业区", "商业區"},
    {"修理区", "修理區"}, {"市场", "*市场"}, {"超市", "超*市"}, {"夜市", "夜-市"},
    {"校区", "校區"}, {"专区", "专區"}, {"片区", "片區"}, {"军区", "军區"},
    {"社区", "社區"}, {"特别行政区", ""}, {"城市花园", "城*市花园"}, {"城市广场", "城*市广场"},
    {"高新技术开发区", "高新区"}, {"经济开发区", "经开区"}, {"管城回族区", "管城区"}, {"津市市", "津市"},
};

const Row AutonomousRegionRows[] = {
    {"内蒙古自治区", "内蒙古"}, {"新疆维吾尔族自治区", "新疆"}, {"西藏自治区", "西藏"},
    {"广西壮族自治区", "广西"}, {"新疆维吾尔自治区", "新疆"}, {"宁夏回族自治区", "宁夏"},
};

const Row PrefectureRows[] = {
    {"延边朝鲜族自治州", "延边州"},
    {"伊犁哈萨克自治州", "伊犁州"},
    {"恩施土家族苗族自治州", "恩施州"},
    {"湘西土家族苗族自治州", "湘西州"},
    {"阿坝藏族羌族自治州", "阿坝州"},
    {"凉山彝族自治州", "凉山州"},
    {"甘孜藏族自治州", "甘孜州"},
    {"黔东南苗族侗族自治州", "黔东南州"},
    {"黔南布依族苗族自治州", "黔南州"},
    {"黔西南布依族苗族自治州", "黔西南州"},
    {"西双版纳傣族自治州", "西双版纳州"},
    {"文山壮族苗族自治州", "文山州"},
    {"红河哈尼族彝族自治州", "红河州"},
    {"德宏傣族景颇族自治州", "德宏州"},
    {"怒江傈僳族自治州", "怒江州"},
    {"迪庆藏族自治州", "迪庆州"},
    {"大理白族自治州", "大理州"},
    {"楚雄彝族自治州", "楚雄州"},
    {"临夏回族自治州", "临夏州"},
    {"甘南藏族自治州", "甘南州"},
    {"海北藏族自治州", "海北州"},
    {"黄南藏族自治州", "黄南州"},
    {"海南藏族自治州", "海南州"},
    {"果洛藏族自治州", "果洛州"},
    {"玉树藏族自治州", "玉树州"},
    {"海西蒙古族藏族自治州", "海西州"},
    {"昌吉回族自治州", "昌吉州"},
    {"巴音郭楞蒙古自治州", "巴音州"},
    {"克孜勒苏柯尔克孜自治州", "克孜州"},
    {"博尔塔拉蒙古自治州", "博尔塔拉州"},
};

// Autonomous counties and banners. The short name is the first two characters followed by 县 (旗 for a banner),
// unless CountyExceptionRows says otherwise. The 瓦族 rows are second spellings of the 佤族 rows.
const char* const CountyFullNames[] = {
    "大厂回族自治县", "孟村回族自治县", "青龙满族自治县", "丰宁满族自治县", "围场满族蒙古族自治县",
    "宽城满族自治县", "阜新蒙古族自治县", "喀喇沁左翼蒙古族自治县", "岫岩满族自治县", "新宾满族自治县",
    "清原满族自治县", "本溪满族自治县", "桓仁满族自治县", "宽甸满族自治县", "长白朝鲜族自治县",
    "前郭尔罗斯蒙古族自治县", "伊通满族自治县", "杜尔伯特蒙古族自治县", "景宁畲族自治县", "长阳土家族自治县",
    "五峰土家族自治县", "江华瑶族自治县", "城步苗族自治县", "通道侗族自治县", "新晃侗族自治县",
    "芷江侗族自治县", "靖州苗族侗族自治县", "麻阳苗族自治县", "连南瑶族自治县", "连山壮族瑶族自治县",
    "乳源瑶族自治县", "都安瑶族自治县", "融水苗族自治县", "三江侗族自治县", "隆林各族自治县",
    "巴马瑶族自治县", "罗城仫佬族自治县", "大化瑶族自治县", "环江毛南族自治县", "恭城瑶族自治县",
    "金秀瑶族自治县", "龙胜各族自治县", "白沙黎族自治县", "昌江黎族自治县", "乐东黎族自治县",
    "陵水黎族自治县", "保亭黎族苗族自治县", "琼中黎族苗族自治县", "石柱土家族自治县", "秀山土家族苗族自治县",
    "酉阳土家族苗族自治县", "彭水苗族土家族自治县", "木里藏族自治县", "马边彝族自治县", "峨边彝族自治县",
    "北川羌族自治县", "松桃苗族自治县", "镇宁布依族苗族自治县", "紫云苗族布依族自治县", "威宁彝族回族苗族自治县",
    "关岭布依族苗族自治县", "三都水族自治县", "玉屏侗族自治县", "道真仡佬族苗族自治县", "务川仡佬族苗族自治县",
    "印江土家族苗族自治县", "沿河土家族自治县", "峨山彝族自治县", "石林彝族自治县", "耿马傣族佤族自治县",
    "耿马傣族瓦族自治县", "沧源佤族自治县", "沧源瓦族自治县", "玉龙纳西族自治县", "宁蒗彝族自治县",
    "江城哈尼族彝族自治县", "澜沧拉祜族自治县", "孟连傣族拉祜族佤族自治县", "西盟佤族自治县", "西盟瓦族自治县",
    "河口瑶族自治县", "屏边苗族自治县", "贡山独龙族怒族自治县", "巍山彝族回族自治县", "南涧彝族自治县",
    "寻甸回族彝族自治县", "元江哈尼族彝族傣族自治县", "新平彝族傣族自治县", "墨江哈尼族自治县",
    "双江拉祜族佤族布朗族傣族自治县", "张家川回族自治县", "天祝藏族自治县", "肃南裕固族自治县",
    "肃北蒙古族自治县", "阿克塞哈萨克族自治县", "东乡族自治县", "积石山保安族东乡族撒拉族自治县",
    "互助土族自治县", "化隆回族自治县", "循化撒拉族自治县", "河南蒙古族自治县", "门源回族自治县",
    "大通回族土族自治县", "民和回族土族自治县", "巴里坤哈萨克自治县", "塔什库尔干塔吉克自治县",
    "木垒哈萨克自治县", "焉耆回族自治县", "察布查尔锡伯自治县", "和布克赛尔蒙古自治县", "鄂伦春自治旗",
    "莫力达瓦达斡尔族自治旗", "鄂温克族自治旗",
};

const Row CountyExceptionRows[] = {
    {"喀喇沁左翼蒙古族自治县", "喀左县"},
    {"杜尔伯特蒙古族自治县", "杜尔伯特县"},
    {"张家川回族自治县", "张家川县"},
    {"阿克塞哈萨克族自治县", "阿克塞县"},
    {"东乡族自治县", "东乡族县"},
    {"积石山保安族东乡族撒拉族自治县", "积石山县"},
    {"巴里坤哈萨克自治县", "巴里坤县"},
    {"塔什库尔干塔吉克自治县", "塔县"},
    {"察布查尔锡伯自治县", "察县"},
    {"和布克赛尔蒙古自治县", "和布克赛尔县"},
    {"鄂伦春自治旗", "鄂伦春旗"},
    {"莫力达瓦达斡尔族自治旗", "莫力达瓦旗"},
    {"鄂温克族自治旗", "鄂温克旗"},
};

const char16_t* const ThreeCharacterProvinces[] = {u"黑龙江", u"内蒙古"};

// Names of official pseudo-cities under which a province or autonomous region lists the county-level cities it
// governs directly (河南省省直辖县级行政单位济源市). They are not cities and are dropped.
const char16_t* const DirectlyGovernedWords[] = {
    u"自治区直辖县级行政区划",
    u"省直辖县级行政区划",
    u"省直辖县级行政单位",
};

// Real districts whose name starts with 市 (济南市市中区, 青岛市市南区).
const char16_t* const DistrictsStartingWithCity[] = {u"市中区", u"市南区", u"市北区"};

// clang-format on

// ---------------------------------------------------------------------------------------------------------------

struct Rewrite
{
    QString from;
    QString to;
};

struct Pattern
{
    QRegularExpression re;
    // When a pattern lets stray characters stand in front of the province name, the capture group that holds the
    // name; what stands in front of it is dropped from the match. 0: the whole match is used.
    int nameGroup = 0;
};

struct Tables
{
    std::vector<Pattern> province;
    std::vector<Pattern> city;
    std::vector<Pattern> district;
    std::vector<Pattern> fixed;
    std::vector<Pattern> combination;
    Pattern leagueFallback;
    Pattern prefectureFallback;
    std::vector<Pattern> candidates;
    QRegularExpression asciiClass;
    QRegularExpression repeatedProvince;

    std::vector<Rewrite> nonRegionWords;
    std::vector<Rewrite> autonomousRegions;
    std::vector<Rewrite> prefectures;
    std::vector<Rewrite> counties;

    QStringList texts;

    Tables();

private:
    Pattern load(const QString& written, int nameGroup = 0)
    {
        texts << written;
        // Compiled on first use, so that a caller that only shortens names pays for no pattern.
        Pattern p{QRegularExpression(toPcrePattern(written)), nameGroup};
        return p;
    }
};

std::vector<Rewrite> rewrites(const Row* rows, std::size_t n)
{
    std::vector<Rewrite> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({QString::fromUtf8(rows[i].from), QString::fromUtf8(rows[i].to)});
    return out;
}

template <std::size_t N> std::vector<Rewrite> rewrites(const Row (&rows)[N])
{
    return rewrites(rows, N);
}

Tables::Tables()
{
    // Province row 1 allows one stray character in front of the name (group 1); P4 allows up to six.
    for (const char* text : ProvincePatternTexts)
        province.push_back(load(QString::fromUtf8(text), province.empty() ? 1 : 0));
    for (const char* text : CityPatternTexts)
        city.push_back(load(QString::fromUtf8(text)));
    for (const char* text : DistrictPatternTexts)
        district.push_back(load(QString::fromUtf8(text)));
    for (const char* text : FixedPatternTexts)
        fixed.push_back(load(QString::fromUtf8(text), fixed.size() == 3 ? 1 : 0));
    for (std::size_t p = 0; p < std::size(ProvincePatternTexts); ++p) {
        for (const char* c : CityPatternTexts) {
            for (const char* d : DistrictPatternTexts) {
                const QString text =
                    QString::fromUtf8(ProvincePatternTexts[p]) + QString::fromUtf8(c) + QString::fromUtf8(d);
                combination.push_back(load(text, p == 0 ? 1 : 0));
            }
        }
    }
    leagueFallback = load(QString::fromUtf8(LeagueFallbackText));
    prefectureFallback = load(QString::fromUtf8(PrefectureFallbackText));
    for (const char* text : CandidatePatternTexts)
        candidates.push_back(load(QString::fromUtf8(text)));
    asciiClass = load(QString::fromUtf8(AsciiClassText)).re;
    repeatedProvince = load(QString::fromUtf8(RepeatedProvinceText)).re;

    nonRegionWords = rewrites(NonRegionWordRows);
    autonomousRegions = rewrites(AutonomousRegionRows);
    prefectures = rewrites(PrefectureRows);

    std::vector<Rewrite> exceptions = rewrites(CountyExceptionRows);
    for (const char* name : CountyFullNames) {
        const QString full = QString::fromUtf8(name);
        QString shortName = full.left(2) + (full.endsWith(u"自治旗") ? QStringLiteral("旗") : QStringLiteral("县"));
        for (const Rewrite& e : exceptions) {
            if (e.from == full)
                shortName = e.to;
        }
        counties.push_back({full, shortName});
    }
}

const Tables& tables()
{
    static const Tables t;
    return t;
}

// Where the province name of a match starts, leaving out stray characters the pattern let stand in front of it. The
// stray class is greedy: in front of a name it may have taken the first character of a three-character province
// (黑 + 龙江省), which is given back.
qsizetype provinceNameStart(const QRegularExpressionMatch& m, int nameGroup, QStringView text)
{
    const qsizetype matchStart = m.capturedStart(0);
    const qsizetype nameStart = m.capturedStart(nameGroup);
    if (nameStart <= matchStart)
        return matchStart;
    const qsizetype nameEnd = m.capturedEnd(nameGroup);
    for (const char16_t* name : ThreeCharacterProvinces) {
        const QStringView known(name);
        for (const qsizetype end : {nameEnd, nameEnd - 1}) {
            const qsizetype s = end - known.size();
            if (s >= matchStart && s < nameStart && text.mid(s, known.size()) == known)
                return s;
        }
    }
    return nameStart;
}

// The first match of a pattern, with stray characters in front of the province name dropped; nothing when the
// pattern does not match.
std::optional<QString> firstMatch(const Pattern& p, const QString& text)
{
    const QRegularExpressionMatch m = p.re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const qsizetype start = p.nameGroup > 0 ? provinceNameStart(m, p.nameGroup, text) : m.capturedStart(0);
    return text.mid(start, m.capturedEnd(0) - start);
}

QString firstMatchText(const Pattern& p, const QString& text)
{
    return firstMatch(p, text).value_or(QString());
}

// The first MaxInputChars characters (a surrogate pair counting once).
QString capped(const QString& text)
{
    if (text.size() <= MaxInputChars)
        return text;
    qsizetype i = 0;
    for (int chars = 0; chars < MaxInputChars && i < text.size(); ++chars)
        i += (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    return text.left(i);
}

// Repairs for texts the rules would otherwise take apart wrongly.
void mendRegionWords(QString& t)
{
    for (const char16_t* word : DirectlyGovernedWords)
        t = wt::replaceFirst(t, word, {});
    // 北京市市辖区朝阳区: official tables list the urban districts of a city under the pseudo-city 市辖区.
    t = wt::replaceAll(t, u"市市辖区", u"市");
    for (const char16_t* district : DistrictsStartingWithCity) {
        const QString name = QString::fromUtf16(district);
        t = wt::replaceFirst(t, QString(QStringLiteral("市") + name), QString(QStringLiteral("市,") + name));
    }
    if (wt::contains(t, u"省"))
        t.replace(tables().repeatedProvince, QStringLiteral("\\1"));
}

} // namespace

QString toPcrePattern(const QString& written)
{
    QString out;
    out.reserve(written.size() + 16);
    const qsizetype n = written.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = written[i];
        if (c != u'\\' || i + 1 >= n) {
            out += c;
            continue;
        }
        const auto isHex = [](QChar h) {
            const char16_t u = h.unicode();
            return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        };
        bool hex4 = written[i + 1] == u'u' && i + 5 < n;
        for (qsizetype k = i + 2; hex4 && k < i + 6; ++k)
            hex4 = isHex(written[k]);
        if (hex4) {
            out += QStringLiteral("\\x{") + written.mid(i + 2, 4) + QLatin1Char('}');
            i += 5;
        } else {
            // Any other escape is kept as it is, including an escaped backslash.
            out += c;
            out += written[i + 1];
            ++i;
        }
    }
    return out;
}

QStringList patternTexts()
{
    return tables().texts;
}

void ShortenAutonomousRegions(QString& text)
{
    if (!wt::contains(text, u"自治区"))
        return;
    for (const Rewrite& row : tables().autonomousRegions)
        text = wt::replaceAll(text, row.from, row.to);
}

void ShortenAutonomousPrefectures(QString& text)
{
    if (textWidth(text) <= 14 || !wt::contains(text, u"自治州"))
        return;
    for (const Rewrite& row : tables().prefectures) {
        if (wt::contains(text, row.from)) {
            text = wt::replaceFirst(text, row.from, row.to);
            text = wt::replaceFirst(text, u"州 市", u"州 ");
            return;
        }
    }
}

void ShortenAutonomousCounties(QString& text)
{
    if (textWidth(text) <= 14 || !wt::contains(text, u"自治"))
        return;
    if (!wt::contains(text, u"自治县") && !wt::contains(text, u"自治旗"))
        return;
    for (const Rewrite& row : tables().counties) {
        if (wt::contains(text, row.from)) {
            text = wt::replaceAll(text, row.from, row.to);
            return;
        }
    }
}

void ProtectNonRegionWords(QString& text)
{
    for (const Rewrite& row : tables().nonRegionWords) {
        if (wt::contains(text, row.from))
            text = wt::replaceFirst(text, row.from, row.to);
    }
    // A development zone must not be glued to the district that follows it.
    if (wt::count(text, u"区") >= 2)
        text = wt::replaceFirst(text, u"开发区", u"开发区 ");
    if (wt::contains(text, u"地区市"))
        text = wt::replaceAll(text, u"地区市", u"地区");
    if (wt::contains(text, u"市城区"))
        text = wt::replaceFirst(text, u"市城区", u"市 城区");
}

QString NormalizeAddress(const QString& text)
{
    const Tables& tb = tables();
    QString t = text;
    // No-break and ideographic spaces are blanks like any other, so that a name in front of the province stays
    // apart from it.
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    t.replace(QChar(0x3000), QLatin1Char(' '));
    t = wt::trim(t);

    t = wt::replaceAll(t, u"\u00B7", u",");
    t = wt::replaceAll(t, u"\uFF0C", u",");
    t = wt::replaceAll(t, u"\uFF09", u")");
    t = wt::replaceAll(t, u"\uFF08", u"(");
    if (wt::contains(t, u"(省)")) {
        t = wt::replaceAll(t, u"(省)", u",");
        t = wt::replaceAll(t, u"(市)", u",");
        t = wt::replaceAll(t, u"(区)", u" ");
    }
    // A city followed by a district whose name also ends in 市区.
    static const std::pair<const char16_t*, const char16_t*> splitCityDistrict[] = {
        {u"市南市区", u"市,南市区"},
        {u"市北市区", u"市,北市区"},
        {u"市新市区", u"市,新市区"},
        {u"市沙市区", u"市,沙市区"},
    };
    for (const auto& [glued, apart] : splitCityDistrict) {
        if (wt::contains(t, glued))
            t = wt::replaceFirst(t, glued, apart);
    }

    if (!tb.asciiClass.isValid())
        return {};
    t.replace(tb.asciiClass, QStringLiteral(","));

    t = wt::replaceAll(t, u"中国", u"中国,");
    ShortenAutonomousRegions(t);
    ProtectNonRegionWords(t);
    t = wt::replaceAll(t, u",,", u",");
    t = wt::replaceAll(t, u",区", u",");
    return t;
}

QString MatchRegionByPatterns(const QString& text)
{
    const Tables& tb = tables();
    const QString t = capped(text);
    QString r = firstMatchText(tb.fixed[0], t);
    if (r.isEmpty())
        r = firstMatchText(tb.fixed[1], t);
    if (r.isEmpty())
        r = firstMatchText(tb.fixed[2], t);
    if (r.isEmpty()) {
        if (const std::optional<QString> m = firstMatch(tb.fixed[3], t)) {
            const int width = textWidth(*m);
            if (width > 20) {
                // Long: keep the province, the city and a short third part, when the parts are comma separated.
                if (wt::count(*m, u",") >= 2) {
                    const QStringList s = wt::split(*m, u",");
                    if (textWidth(s[0]) > 9)
                        return {};
                    r = s[0] + QLatin1Char(',') + s[1];
                    const int limit = wt::contains(s[0], u"内蒙古") ? 16 : 8;
                    if (textWidth(s[2]) <= limit && !wt::contains(s[2], u"省"))
                        r += QLatin1Char(',') + s[2];
                }
            } else if (width > 6) {
                r = *m;
            }
        }
    }
    if (r.isEmpty())
        r = firstMatchText(tb.fixed[4], t);
    return r;
}

QString MatchRegionByCombination(const QString& text)
{
    const Tables& tb = tables();
    const QString t = capped(text);
    for (const Pattern& p : tb.combination) {
        if (const std::optional<QString> m = firstMatch(p, t))
            return *m;
    }
    QString r;
    if (wt::contains(t, u"盟") || wt::contains(t, u"旗"))
        r = firstMatchText(tb.leagueFallback, t);
    else if (wt::contains(t, u"地区"))
        r = firstMatchText(tb.prefectureFallback, t);
    // A city name of two, three or four characters at the very start.
    if (r.isEmpty() && textWidth(t) > 10) {
        const int q = wt::pos(t, u"市");
        if (q == 5 || q == 7 || q == 9)
            r = wt::firstUnits(t, q + 1);
    }
    return r;
}

QString TidyRegionText(const QString& region)
{
    QString r = region;
    // Two districts: keep the first.
    if (wt::count(r, u"区") >= 2 && !wt::contains(r, u"市辖区") && !wt::contains(r, u"地区"))
        r = wt::before(r, u"区") + QStringLiteral("区");

    if (wt::count(r, u"省") >= 2) {
        const int a = wt::lastPos(r, u"省");
        const int p = wt::pos(r, u"省");
        if (a == 2 * p + 1) {
            // The same province name twice: drop the first.
            r = wt::fromPosition(r, p + 2);
        } else if (wt::contains(r, u"黑龙江省")) {
            r = wt::firstUnits(r, a - 7);
        } else if (wt::contains(r, u"省直辖县级行政单位")) {
            r = wt::replaceFirst(r, u"省直辖县级行政单位", {});
            r = wt::replaceFirst(r, u",,", u",");
        } else {
            r = wt::firstUnits(r, a - 5);
        }
    }

    if (!wt::contains(r, u"地区") && wt::contains(r, u"区")) {
        const int b = wt::lastPos(r, u"区");
        if (b < wt::lastPos(r, u"市"))
            r = wt::firstUnits(r, b + 1);
        if (b < wt::lastPos(r, u"县"))
            r = wt::firstUnits(r, b + 1);
    }

    if (wt::count(r, u"县") >= 2) {
        if (wt::contains(r, u",县"))
            r = wt::replaceFirst(r, u",县", {});
        else
            r = wt::before(r, u"县") + QStringLiteral("县");
    }

    if (wt::contains(r, u"省") && wt::count(r, u"市") >= 3) {
        const QStringList pieces = wt::split(r, u"市");
        r = pieces[0] + QStringLiteral("市") + pieces[1] + QStringLiteral("市");
    }
    return r;
}

QString ExtractRegionText(const QString& address)
{
    QString t = NormalizeAddress(capped(address));
    ProtectNonRegionWords(t);
    ShortenAutonomousRegions(t);
    ShortenAutonomousPrefectures(t);
    ShortenAutonomousCounties(t);
    t = wt::replaceFirst(t, u"中国", {});
    mendRegionWords(t);
    if (t.isEmpty())
        return {};

    QString r = MatchRegionByPatterns(t);
    if (r.isEmpty())
        r = MatchRegionByCombination(t);
    r = TidyRegionText(r);
    return wt::replaceFirst(r, u":", {});
}

Region SplitRegion(const QString& regionText)
{
    const Tables& tb = tables();
    QString region = capped(regionText);
    mendRegionWords(region);
    Region out;

    for (const Pattern& p : tb.province) {
        const QRegularExpressionMatch m = p.re.match(region);
        if (!m.hasMatch())
            continue;
        const qsizetype start = m.capturedStart(0);
        const qsizetype stray = p.nameGroup > 0 ? provinceNameStart(m, p.nameGroup, region) - start : 0;
        if (stray > 0) {
            // A character glued in front of the province name belongs to neither.
            out.province = region.mid(start + stray, m.capturedLength(0) - stray);
            region.remove(start, stray);
        } else {
            out.province = m.captured(0);
        }
        break;
    }

    // Parts already separated by the two commas (or, failing commas, two blanks).
    const auto takeSeparated = [&](QStringView separator) {
        const QStringList pieces = wt::split(region, separator);
        if (pieces.size() != 3 || pieces[0] != out.province)
            return false;
        out.city = pieces[1];
        out.district = pieces[2];
        return true;
    };
    if (wt::count(region, u",") == 2) {
        if (takeSeparated(u","))
            return out;
    } else if (wt::count(region, u" ") == 2) {
        if (takeSeparated(u" "))
            return out;
    }

    QString rest = QLatin1Char(',') + wt::replaceFirst(region, out.province, {});

    QString city;
    for (const Pattern& p : tb.city) {
        const std::optional<QString> m = firstMatch(p, rest);
        if (!m)
            continue;
        city = *m;
        if (textWidth(city) > 10) {
            int q = wt::pos(city, u"市");
            if (q >= 5 && q <= 9) {
                city = wt::firstUnits(city, q + 1);
            } else {
                q = wt::pos(city, u"州");
                if (q == 6 || q == 7)
                    city = wt::firstUnits(city, q + 1);
            }
        }
        const int comma = wt::pos(city, u",");
        if (comma > 3)
            city = wt::firstUnits(city, comma);
        if (city.isEmpty())
            continue;
        if (!wt::contains(city, u"县") || !wt::contains(city, u"市"))
            break;
        const QString provinceCity = out.province + QStringLiteral("市");
        if (wt::contains(city, provinceCity)) {
            city = provinceCity;
            break;
        }
        city.clear();
    }

    QString district;
    rest = wt::replaceFirst(rest, city, {});
    if (!rest.isEmpty()) {
        for (const Pattern& p : tb.district) {
            if (const std::optional<QString> m = firstMatch(p, rest)) {
                district = *m;
                break;
            }
        }
    } else {
        district = wt::after(city, u"市");
        if (!district.isEmpty())
            city = wt::before(city, district);
    }

    // A district found in front of the city means the two were taken the wrong way round. Position 0 means "not
    // found" (a part that still carries its leading "," usually is not), and a part that is not found is not
    // compared: 广东省,深圳市南山区 must not turn its district 南山区 into the city.
    if (!city.isEmpty() && !district.isEmpty()) {
        const int districtPos = wt::pos(region, district);
        const int cityPos = wt::pos(region, city);
        if (districtPos > 0 && cityPos > 0 && districtPos < cityPos)
            std::swap(city, district);
    }

    out.city = wt::replaceFirst(wt::replaceFirst(city, u",", {}), u":", {});
    out.province = wt::replaceFirst(out.province, u",", {});
    district = wt::replaceFirst(wt::replaceFirst(district, u",", {}), u":", {});
    out.district = wt::replaceFirst(district, out.city, {});
    return out;
}

QStringList ListRegionCandidates(const QString& address)
{
    const Tables& tb = tables();
    QString t = NormalizeAddress(wt::trim(capped(address)));
    ShortenAutonomousRegions(t);
    ShortenAutonomousPrefectures(t);
    QStringList list;
    if (t.isEmpty())
        return list;
    for (const Pattern& p : tb.candidates) {
        QRegularExpressionMatchIterator it = p.re.globalMatch(t);
        while (it.hasNext()) {
            const QString found = it.next().captured(0);
            if (!list.contains(found))
                list << found;
        }
    }
    return list;
}

} // namespace qsn::MatchAddress
