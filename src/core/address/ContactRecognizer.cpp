#include "core/address/ContactRecognizer.h"

#include "core/address/MatchAddress.h"
#include "core/address/WidthText.h"
#include "core/common/TextWidth.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <vector>

namespace qsn {

namespace wt = qsn::WidthText;

namespace {

// clang-format off
// ---------------------------------------------------------------------------------------------------------------
// Pattern texts as they were tuned (odd class members such as "|" inside brackets included); \uXXXX escapes are
// translated when a pattern is loaded. Where a row differs from the plain tuned form the comment says why: those
// rows kept taking order numbers, parts of telephone numbers or label words.
//
// A row may name a capture group that holds the value (the rest of the match only anchors it).

// needs: words of which at least one must occur for the pattern to have a chance ("|" between them); the pattern is
// not run otherwise. upper: the pattern wants a capital ASCII letter.
struct PatternText
{
    const char* text;
    int group = 0;
    const char16_t* needs = nullptr;
    bool upper = false;
    int digits = 0; // the pattern wants a run of at least this many digits
};

const PatternText NamePatternTexts[] = {
    // A name in Latin letters after the label keeps all its words (姓名:Tom Lee).
    {R"re(([姓][名]|[收][货][人]|[收][件][人]|[联][系][人])[:](?:[A-Z][a-z]{1,12}(?: [A-Z][a-z]{1,12}){1,2}(?![A-Za-z])|[A-Za-z\u4e00-\u9fa5]{2,15}))re", 0, u"姓名:|收货人:|收件人:|联系人:"},
    // 女士 is written as often as 小姐 and 先生.
    {R"re([\u4e00-\u9fa5]{1,3}([小][姐]|[先][生]|[女][士]){1})re", 0, u"小姐|先生|女士"},
    {R"re([:|,|\r|\n][\u4e00-\u9fa5]{1}[ ][\u4e00-\u9fa5]{1}[,| |\s]{1})re"},
    {R"re([:|,|\r|\n][\u4e00-\u9fa5]{2,5}[,| |\s|\(]{1})re"},
    {R"re([0-9 ]{6,7}[A-Za-z\u4e00-\u9fa5]{2,15}[0-9 \-]{7,36})re"},
    {R"re([0-9]{6}[ |,]{1}[\u4e00-\u9fa5]{2,5}(?=[,| ]{1}))re", 0, nullptr, false, 6},
    {R"re([ |,]{1}[\u4e00-\u9fa5]{2,5}(?=[,| |\r]{1}))re"},
    // The family names most often met, as one class (the same as an alternation of one-character classes).
    {R"re(([李王张刘陈杨黄赵周吴徐孙朱马胡郭林何高梁郑罗宋谢唐韩曹许邓萧冯曾程蔡彭潘袁于董余苏叶吕魏蒋田杜丁沈姜范傅钟卢江汪戴崔任陆廖姚方金邱夏谭韦贾邹石熊孟秦阎薛侯雷白龙段郝孔邵史毛常万顾赖武康贺严尹钱施牛洪龚栾肖詹翁]){1}[\u4e00-\u9fa5]{1,3}(?=,|\n| |\())re"},
    {R"re([:|,|\r|\n][A-Z]{1}[a-z]{1,8}[ ]{1}[A-Z]{1}[a-z]{1,8}[,]{1})re", 0, nullptr, true},
    {R"re([:|\n][A-Z]{1}[a-z]{2,8}[,| ]{1})re", 0, nullptr, true},
    // Names in Latin letters of two or three words wherever they stand (Lily Wang, Mary Jane Watson).
    {R"re((?<![A-Za-z])[A-Z][a-z]{1,12}(?: [A-Z][a-z]{1,12}){1,2}(?![A-Za-z]))re", 0, nullptr, true},
};

const PatternText CountryPatternTexts[] = {
    {R"re(([国][家]|[地][区])[:][A-Za-z\u4e00-\u9fa5]{2,24})re", 0, u"国家:|地区:"},
    {R"re(([中][国]){1}[\r\s])re", 0, u"中国"},
};

// A mobile is eleven digits starting 13-19 that stand alone (an order or tracking number holds longer runs of
// digits), possibly after +86, possibly written 3-4-4 with blanks or minus signs, possibly hidden by the shop
// (138****5678) or followed by the extension of a relayed number (13812345678-1234, 13812345678转1234).
const PatternText MobilePatternTexts[] = {
    {R"re((?<![0-9A-Za-z])(?:\+?86[- ]?)?(1[3-9][0-9]{9}(?:(?:-|转)[0-9]{1,6})?)(?![0-9]))re", 1, nullptr, false, 11},
    {R"re((?<![0-9A-Za-z])(?:\+?86[- ]?)?(1[3-9][0-9](?:-| )[0-9]{4}(?:-| )[0-9]{4})(?![0-9]))re", 1, nullptr, false, 4},
    {R"re((?<![0-9A-Za-z*])(1[3-9][0-9][*]{4}[0-9]{4})(?![0-9]))re", 1, u"****", false, 3},
    // A mobile of Hong Kong, Macao or Taiwan with its region code, as the text adjustment writes it.
    {R"re((?<![0-9A-Za-z+])((?:\+|00)?(?:85[23]-[4-9][0-9]{7}|886-9[0-9]{8}))(?![0-9]))re", 1, u"852-|853-|886-", false, 7},
};

// A landline's area code starts with 0, and the number stands alone; an extension may follow (-8001, 转8001).
// A bare local number is looked for last, after the numbers with area codes are cut out (0451 86412345 is one
// number).
const PatternText PhonePatternTexts[] = {
    // A landline of Hong Kong, Macao or Taiwan with its region code, as the text adjustment writes it.
    {R"re((?<![0-9A-Za-z+])((?:\+|00)?(?:85[23]-[23][0-9]{7}|886-[2-8]-[0-9]{7,8}))(?![0-9]))re", 1, u"852-|853-|886-", false, 7},
    {R"re([电][话][:]([0-9]|-|\(|\)|\+){7,18}(?:转[0-9]{1,6})?)re", 0, u"电话:"},
    {R"re((?<![0-9])[\(]{0,1}0[1-9][0-9]{1,2}[\)]{0,1}[0-9]{7,8}(?:-[0-9]{1,6}| ?转 ?[0-9]{1,6})?(?![0-9]))re", 0, nullptr, false, 7},
    {R"re((?<![0-9])0[1-9][0-9]{1,2}[- ][0-9]{7,8}(?:-[0-9]{1,6}| ?转 ?[0-9]{1,6})?(?![0-9]))re", 0, nullptr, false, 7},
    {R"re([,| ]{1}[0-9]{7,8}[,| ]{1})re", 0, nullptr, false, 7},
};

// A postcode is six digits on their own: not joined to other digits by a minus sign or bracket, and not the number
// behind a landline's area code.
const PatternText PostcodePatternTexts[] = {
    {R"re(([邮][编][:]){1}([0-9]{6})(?![0-9]))re", 2, u"邮编:", false, 6},
    {R"re((?:^|(?<=[:(\[ ,\r\n]))(?<!0[0-9]{2}[- ])(?<!0[0-9]{3}[- ])([0-9]{6})(?![0-9])(?!-[0-9])(?=[) ,\s]|$))re", 1, nullptr, false, 6},
};

const PatternText AddressPatternTexts[] = {
    {R"re([^,:]{2,36}([房]|[座]|[楼]|[樓]|([大][厦])|([旁][边])|([对][面])|([商][厦])|[苑]|[室]|[#]|[号]|[路]|[栋]|[幢]|[村]|[镇]|[乡]|[街]|[园]|([校][区])|([单][元])|([宿][舍])|([公][寓])|[道]){1,}([^,:\r\n]{2,30}))re"},
    {R"re([ |,|:]{1}[^\n,:]{2,4}([省]|[自][治][区]|[盟]){1}[^\n,:]{2,5}([市]|[县]|[旗]){1}[^\n,:]{4,60}[,|\s|\n]{0,1})re", 0, u"省|自治区|盟"},
};

const PatternText PhoneAfterPatternText = {R"re((?<![0-9])[0-9]{7,8}-[0-9]{4,6}(?![0-9]))re", 0, nullptr, false, 7};

const PatternText CompanyPatternTexts[] = {
    {R"re(([ ]|[:]|\n|\r|,){1}[^:, \s]{2,15}(([分][公][司])|([公][司])|([检][察][院])|([分][校])|([分][院])|([分][局])|([法][院])|([医][院])|([公][安][局])|([税][务][局])))re", 0, u"公司|检察院|分校|分院|分局|法院|医院|公安局|税务局"},
    {R"re(([ ]|[:]|\n|\r|,){1}[^:, \s]{2,15}(([服][务][站])|([检][测][站])|([监][测][中][心])|([会][所])|([技][校])|([分][校])|([夜][校])|([工][作][部]|([旗][舰][店])|([专][卖][店])|([专][柜]))))re", 0, u"服务站|检测站|监测中心|会所|技校|分校|夜校|工作部|旗舰店|专卖店|专柜"},
    {R"re(([ ]|[:]|\n|\r|,){1}[^:, \s]{4,20}(([事][务][所])|([经][销][部])|([分][行])|([大][学])|([中][学])|([小][学])|([学][院])|([人][事][处])|([委][员][会])|([组][织][部])|([卫][生][院])|([分][院])|([学][校])|[厅]|[办]|[局]|[站]|([营][业][部])))re", 0,
     u"事务所|经销部|分行|大学|中学|小学|学院|人事处|委员会|组织部|卫生院|分院|学校|厅|办|局|站|营业部"},
};

const PatternText ProvinceFallbackPatternTexts[] = {
    {R"re(([广][东]|[福][建]|[北][京]|[天][津]|[河][北]|[上][海]|[江][苏]|[浙][江]|[山][西]|[辽][宁]|[吉][林]|[黑][龙][江]|[安][徽]|[江][西]|[山][东]|[河][南]|[湖][北]|[湖][南]|[海][南]|[广][西][壮][族][自][治][区]|[广][西]|[新][疆][维][吾][尔][族][自][治][区]|[新][疆]|[西][藏][自][治][区]|[西][藏]|[内][蒙][古][自][治][区]|[内][蒙][古]|[宁][夏][回][族][自][治][区]|[宁][夏]|[重][庆]|[贵][州]|[云][南]|[陕][西]|[甘][肃]|[青][海]|[四][川]|[香][港][特][别][行][政][区]|[香][港]|[澳][门][特][别][行][政][区]|[澳][门]|[台][湾]){1}([省]|[市]){0,1})re"},
    {R"re((省:)([^ \n,]){2,10})re", 0, u"省:"},
    {R"re(([上][海][市]|[重][庆][市]|[北][京][市]|[天][津][市]))re", 0, u"上海市|重庆市|北京市|天津市"},
};

const PatternText CityFallbackPatternTexts[] = {
    {R"re((([ ]|[\n]|[省])){1}[^ \s]{2,16}([市]|[县]|[盟]){1})re"},
    {R"re(([市]|[县]){1}[:]{1}[^ \s]{2,16}([市]|[县]|[盟]){0,1})re"},
    {R"re(([上][海]|[重][庆]|[北][京]|[天][津]){1}([市]){1})re", 0, u"上海市|重庆市|北京市|天津市"},
};

const PatternText TownFallbackPatternTexts[] = {
    {R"re((([镇]|[区])[:]){0,1}[^ 0-9a-zA-Z]{2,4}([镇]|[区]|[旗]){1})re"},
    {R"re((([镇]|[区])[:]){1}[^ 0-9a-zA-Z]{2,4}([镇]|[区]|[旗]){0,1})re", 0, u"镇:|区:"},
};

// Sub-patterns and helpers.
// A number with its area code may hold one blank (0451 86412345).
const char* const PhoneValueText = R"re(0[1-9][0-9]{1,2} [0-9]{7,8}(?:-[0-9]{1,6})?|[^,\s]{7,18})re";
const char* const NameReduceText = R"re([^0-9 ]{2,15})re";
const char* const NameExtraText = R"re([\s|\n| |:]{1}[^\n0-9a-zA-Z ]{2,5}[ ])re";
const char* const NameFinalText = R"re([^0-9 ]{2,6})re";
const char* const CityValueText = R"re([^省]{1,})re";
const char* const TownValueText = R"re(([^市]{1,5}))re";
const char* const TownCityCentreText = R"re(([市][中][区]))re";
const char* const AddressValueText = R"re([^:,]{5,70})re";
const char* const ShopBAddressText = R"re(([ ][^\n]{5,45}[ ][^\n\(]{5,35}))re";
const char* const ShopBAddressValueText = R"re([^\n]{3,}([座]|[楼]|[厦]|[号]|[室]|[路]|[栋]|[幢]|[舍]|[街]|[园]|[道]|[村]|[#]|([宿][舍])|([校][区])|([单][元])|[段]|[乡]){1,}([^\n]{0,60}))re";
const char* const PostcodeDigitsText = R"re([0-9]{6})re";
const char* const CompanyValueText = R"re([^,\r\n:]{4,})re";
const char* const HouseNumberText = R"re([0-9a-zA-Z]{1,6}[号]{1})re";
const char* const CompanyAddressText = R"re([^\s\n| ]{1}[^ ,]{7,30}[\s|\n| |,]{0,1})re";
const char* const LastAddressText = R"re([^\n,\r:]{5,40})re";
const char* const GoodsDefaultText = R"re(([物][品][内][容][:]){1}[^\n\r]{2,120})re";
const char* const GoodsTailText = R"re([^\n\r]{2,120})re";
const char* const BareNameLabelText =
    R"re((收货人|收件人)(?![:：]|电话|手机|地址|信息|姓名)(?=[\u4e00-\u9fa5]))re";
const char* const CountryWordText = R"re(中国(?=[\r\s]))re";
const char* const SpacedMobileText = R"re(^1[3-9][0-9][- ][0-9]{4}[- ][0-9]{4}$)re";
const char* const LatinNameText = R"re(^[A-Z][a-z]{1,12}(?: [A-Z][a-z]{1,12}){1,2}$)re";
// The country code in front of a mobile (+86, 0086, 86, with a blank or a minus sign or glued to it).
const char* const MobileCountryCodeText =
    R"re((?<![0-9A-Za-z+])(?:\+86|0086|86)[- ]?(?=1[3-9][0-9](?:[- ]?[0-9]{4}){2}(?![0-9])))re";
// A mobile written 3-4-4 with blanks or minus signs, or with two full stops.
const char* const GroupedMobileText =
    R"re((?<![0-9.-])(1[3-9][0-9])(?:[- ]([0-9]{4})[- ]|\.([0-9]{4})\.)([0-9]{4})(?![0-9-]|\.[0-9]))re";
// A number of Hong Kong or Macao (eight digits) or Taiwan (a mobile of nine digits starting 9, or a landline with its
// area code) after its region code, written with dashes, blanks or brackets (852-61234567, +852 6123 4567,
// (852)61234567, (+852) 6123-4567, 886-912-345-678, +886 9-1234-5678). Groups: an opening bracket, + or 00, the
// code, a closing bracket, the local number; the local number's digits are checked when it is rewritten.
const char* const RegionCodedNumberText =
    R"re((?<![0-9A-Za-z+])(\()?(\+|00)?(85[23]|886)(\))? ?[- ]? ?([0-9](?:[- ]?[0-9]){6,9})(?![0-9]))re";
// A landline with its area code in brackets ((010)62345678, (0571) 88001234) becomes 010-62345678.
const char* const BracketAreaCodeText = R"re((?<![0-9])\((0[1-9][0-9]{1,2})\) ?([0-9]{7,8})(?![0-9]))re";
// A recipient marker after a name (张伟(收), 张伟（收件人）, 张伟 收, 张伟收) is no part of the name or the address;
// 收: in front of a name is a name label. A marker in brackets follows a name (in front of one, (收货人)张伟, it is a
// label). Words that end in 收 without being a marker (签收, 查收, 回收, 验收 …) stay.
const char* const BracketedMarkerText = R"re((?<=[\x{4e00}-\x{9fa5}A-Za-z]) *\( *收(?:件人|货人|件|货)? *\))re";
const char* const MarkerLabelText = R"re((?<=^|[\s,，;；|/])收(?:件|货)?[:：] *(?=[\x{4e00}-\x{9fa5}A-Za-z]))re";
const char* const TrailingMarkerText =
    R"re((?<=[\x{4e00}-\x{9fa5}A-Za-z])(?<![签查验接回点已待未请征税丰秋吸招没代夏]) ?收(?=[\s,，;；|/]|$))re";
// The sender's part of a text that names the receiver as well (寄件人：青禾小店 0571-88001235 on the line before
// 收件人：…): up to the receiver's label or the end of the line.
const char* const SenderPartText =
    R"re((?:寄件人|发件人|发货人|寄件方)(?=[:： ]|[\x{4e00}-\x{9fa5}])[^\n]*?(?=收件人|收货人|\n|$))re";
const char* const ReceiverLabelText = R"re(收件人|收货人)re";
// Headings of order and after-sales pages in front of a block (收货信息:, 收件人信息, 买家信息:): the values follow.
const char* const InfoHeadingText =
    R"re((?:收货人|收件人|收货|收件|买家|客户|联系人|用户)信息[:：]?)re";
// The extension of a landline written ext 123 or 分机 123: it becomes -123.
const char* const ExtensionText = R"re((?<=[0-9])[ ]*(?:ext|EXT|Ext|分机)[.:：]?[ ]*([0-9]{1,6})(?![0-9]))re";
// Label words of the copied delivery blocks, longest first.
#define QSN_LABELS                                                                                                     \
    "收货人姓名|收件人姓名|联系人姓名|收货人|收件人|联系人|姓名|手机号码|手机号|联系手机|手机|联系电话|电话号码|"         \
    "固定电话|电话|座机|固话|联系方式|邮政编码|邮编|所在地区|收货地区|详细地址|收货地址|收件地址|地址"
// A label in brackets of any kind (【收货人】, [电话], （手机）), with or without a colon after it.
const char* const BracketLabelText = R"re([【\[（(] *()re" QSN_LABELS R"re() *[】\]）)] *[:：]? *)re";
// A label at the start of a part, followed by its value after blanks or glued to it (手机13812345678, 姓名 张三), or
// after 是 in a chat message (收件人是张三).
// The group is atomic: 手机号码: is a label with its colon, not 手机号 glued to 码.
const char* const BareLabelText =
    R"re((?<=^|[\s,，;；|/])((?>)re" QSN_LABELS R"re())(?! *[:：]) *(?:是 *)?(?=[^\s,，;；|/:：]))re";
#undef QSN_LABELS
// A slash between blanks, or right before or after a run of seven digits or more.
const char* const SeparatingSlashText = R"re((?<= )/(?= )|(?<=[0-9]{7})/|/(?=[0-9]{7}))re";
// A name of the minorities written with a middle dot (阿卜杜拉·艾力).
const char* const DottedNameText =
    R"re((?<![\u4e00-\u9fa5])[\u4e00-\u9fa5]{1,8}[·•．][\u4e00-\u9fa5]{1,8}(?![\u4e00-\u9fa5]))re";
const char* const OrderNumberText =
    R"re((订单编号|订单号|快递单号|运单编号|运单号|物流单号|交易单号|交易号|退货单号)[: ]{0,2}[A-Za-z0-9-]{6,40})re";

// ---------------------------------------------------------------------------------------------------------------
// Labels of the copied delivery blocks, unified to the few labels the patterns know. Longer labels come first.

struct Label
{
    const char16_t* from;
    const char16_t* to;
};

const Label LabelRows[] = {
    {u"收货人姓名", u"姓名"}, {u"收件人姓名", u"姓名"}, {u"联系人姓名", u"姓名"}, {u"客户姓名", u"姓名"},
    {u"收货人", u"姓名"}, {u"收件人", u"姓名"}, {u"联系人", u"姓名"}, {u"名字", u"姓名"},
    {u"手机号码", u"手机"}, {u"联系手机", u"手机"}, {u"手机号", u"手机"}, {u"移动电话", u"手机"},
    {u"联系电话", u"电话"}, {u"电话号码", u"电话"}, {u"固定电话", u"电话"}, {u"座机", u"电话"}, {u"固话", u"电话"},
    {u"所在地区", u"区域"}, {u"收货地区", u"区域"}, {u"所在区域", u"区域"}, {u"省市区", u"区域"},
    {u"详细地址", u"地址"}, {u"收货地址", u"地址"}, {u"收件地址", u"地址"}, {u"街道地址", u"地址"},
    {u"退货地址", u"地址"}, {u"寄回地址", u"地址"}, {u"退回地址", u"地址"}, {u"售后地址", u"地址"},
    {u"送货地址", u"地址"}, {u"配送地址", u"地址"}, {u"邮寄地址", u"地址"},
    {u"邮政编码", u"邮编"},
};

// Words that are labels, never a value of their own.
constexpr QStringView LabelWords[] = {
    u"收货人", u"收件人", u"联系人", u"姓名", u"手机号码", u"手机号", u"手机", u"电话号码", u"联系电话", u"电话",
    u"所在地区", u"地区", u"区域", u"详细地址", u"收货地址", u"地址", u"邮编", u"邮政编码", u"联系方式", u"备注",
    u"物品内容", u"国家", u"留言", u"买家留言", u"卖家留言", u"买家备注", u"卖家备注", u"订单备注", u"备注信息",
};

// Pseudo-cities of the official code table.
const char16_t* const DirectlyGovernedWords[] = {
    u"自治区直辖县级行政区划", u"自治区直辖县级行政单位", u"省直辖县级行政区划", u"省直辖县级行政单位", u"市辖区",
};

// Last characters of organisations and places, never of a person's name (采购部, 财务处).
// The particles that end a chat sentence (我拍下了, 在吗) end no name either.
constexpr QStringView NotNameEndings = u"部处科室厅局司院校馆店楼号路街区市县省镇村了吗呢吧啊哦呀啦的";

// First characters of sentences, never of a name (我拍下了, 你好).
constexpr QStringView NotNameStarts = u"我你您";

// Name candidates that are pieces of region names or words of the order page.
constexpr QStringView NotNames[] = {u"龙江省", u"江区", u"江省", u"江镇", u"江市", u"联系", u"送货", u"收货"};

// Words of chat messages that stand between commas like a name does.
constexpr QStringView ChatWords[] = {
    u"你好", u"您好", u"谢谢", u"多谢", u"麻烦", u"麻烦了", u"发货", u"快递", u"老板", u"亲", u"收件", u"寄件",
    u"尽快发货", u"谢谢老板", u"在吗", u"好的",
};

// Words that open a request or a thanks in a chat message: what follows them after a blank is no part of an address
// (…中山西路138号 麻烦快点发货).
constexpr QStringView ChatTailWords[] = {
    u"麻烦", u"谢谢", u"多谢", u"辛苦", u"尽快", u"快点", u"请", u"拜托", u"急用", u"在吗", u"感谢",
};

// Words in front of a name in a chat message (寄给张三, 我叫李四).
constexpr QStringView SendToWords[] = {u"寄给", u"发给", u"送给", u"交给", u"转给", u"我叫", u"我是", u"给"};

// Last characters of a house number or a room: a name glued after them starts there (1号西施13812345678).
constexpr QStringView HouseNumberEndings = u"号室栋幢楼座层户弄";

// Town candidates that are no towns.
constexpr QStringView NotTownParts[] = {u"小区", u"自治区", u"风景区", u"名胜区", u"工业区", u"工业园区", u"行政区"};

// clang-format on

// ---------------------------------------------------------------------------------------------------------------

// Which characters occur in a text, as a set of 1024 hashed bits: a character that is absent is surely absent,
// one that is present may be a neighbour sharing its bit.
class CharMask
{
public:
    explicit CharMask(QStringView text) { add(text); }
    void add(QStringView text)
    {
        for (const QChar c : text)
            m_bits[(c.unicode() & 1023) >> 6] |= quint64(1) << (c.unicode() & 63);
    }
    bool has(QChar c) const { return (m_bits[(c.unicode() & 1023) >> 6] >> (c.unicode() & 63)) & 1; }

private:
    quint64 m_bits[16] = {};
};

struct Pattern
{
    QRegularExpression re;
    int group = 0;
    QStringList needs;
    bool upper = false;
    int digits = 0;

    // Whether the pattern can match the text at all (cheap checks before the expression runs). A mask of the
    // text's characters, when given, passes over the needed words whose first character is absent.
    bool mayMatch(const QString& text, bool textHasUpper, const CharMask* mask = nullptr) const
    {
        if (upper && !textHasUpper)
            return false;
        if (needs.isEmpty())
            return true;
        for (const QString& n : needs) {
            if ((!mask || mask->has(n.front())) && text.contains(n))
                return true;
        }
        return false;
    }
};

struct Tables
{
    std::vector<Pattern> name, country, mobile, phone, postcode, address, company, provinceFallback, cityFallback,
        townFallback;
    Pattern phoneAfter, phoneValue, nameReduce, nameExtra, nameFinal, cityValue, townValue, townCityCentre,
        addressValue, shopBAddress, shopBAddressValue, postcodeDigits, companyValue, houseNumber, companyAddress,
        lastAddress, goodsDefault, goodsTail, orderNumber, bareNameLabel, countryWord, spacedMobile, latinName,
        mobileCountryCode, groupedMobile, extension, bracketLabel, bareLabel, separatingSlash, dottedName,
        regionCodedNumber, bracketAreaCode, bracketedMarker, markerLabel, trailingMarker, infoHeading, senderPart,
        receiverLabel;
    std::vector<std::pair<QString, QString>> labelRows; // "收货人:" → "姓名:" …
    std::vector<QString> directlyGoverned;
    QStringList texts;

    Tables();

private:
    Pattern load(const PatternText& p)
    {
        const QString written = QString::fromUtf8(p.text);
        texts << written;
        Pattern out{QRegularExpression(MatchAddress::toPcrePattern(written)), p.group, {}, p.upper, p.digits};
        if (p.needs)
            out.needs = QStringView(p.needs).toString().split(QLatin1Char('|'));
        // Compiled on first use: a pattern that a text never reaches (fallbacks, the second marketplace) costs
        // nothing at start.
        return out;
    }
    Pattern load(const char* text, const char16_t* needs = nullptr) { return load(PatternText{text, 0, needs}); }
    template <std::size_t N> std::vector<Pattern> loadAll(const PatternText (&rows)[N])
    {
        std::vector<Pattern> out;
        for (const PatternText& p : rows)
            out.push_back(load(p));
        return out;
    }
};

Tables::Tables()
{
    name = loadAll(NamePatternTexts);
    country = loadAll(CountryPatternTexts);
    mobile = loadAll(MobilePatternTexts);
    phone = loadAll(PhonePatternTexts);
    postcode = loadAll(PostcodePatternTexts);
    address = loadAll(AddressPatternTexts);
    company = loadAll(CompanyPatternTexts);
    provinceFallback = loadAll(ProvinceFallbackPatternTexts);
    cityFallback = loadAll(CityFallbackPatternTexts);
    townFallback = loadAll(TownFallbackPatternTexts);
    phoneAfter = load(PhoneAfterPatternText);
    phoneValue = load(PhoneValueText);
    nameReduce = load(NameReduceText);
    nameExtra = load(NameExtraText);
    nameFinal = load(NameFinalText);
    cityValue = load(CityValueText);
    townValue = load(TownValueText);
    townCityCentre = load(TownCityCentreText);
    addressValue = load(AddressValueText);
    shopBAddress = load(ShopBAddressText);
    shopBAddressValue = load(ShopBAddressValueText);
    postcodeDigits = load(PostcodeDigitsText);
    companyValue = load(CompanyValueText);
    houseNumber = load(HouseNumberText);
    companyAddress = load(CompanyAddressText);
    lastAddress = load(LastAddressText);
    goodsDefault = load(GoodsDefaultText, u"物品内容:");
    goodsTail = load(GoodsTailText);
    orderNumber = load(OrderNumberText, u"单号|订单|交易号|运单|单编号");
    bareNameLabel = load(BareNameLabelText, u"收货人|收件人");
    countryWord = load(CountryWordText);
    spacedMobile = load(SpacedMobileText);
    latinName = load(LatinNameText);
    mobileCountryCode = load(MobileCountryCodeText, u"86");
    groupedMobile = load(GroupedMobileText);
    extension = load(ExtensionText, u"ext|EXT|Ext|分机");
    bracketLabel = load(BracketLabelText, u"【|[|（|(");
    bareLabel = load(BareLabelText);
    separatingSlash = load(SeparatingSlashText);
    dottedName = load(DottedNameText, u"·|•|．");
    regionCodedNumber = load(RegionCodedNumberText, u"852|853|886");
    bracketAreaCode = load(BracketAreaCodeText, u"(0");
    bracketedMarker = load(BracketedMarkerText, u"收");
    markerLabel = load(MarkerLabelText, u"收");
    trailingMarker = load(TrailingMarkerText, u"收");
    infoHeading = load(InfoHeadingText, u"信息");
    senderPart = load(SenderPartText, u"寄件人|发件人|发货人|寄件方");
    receiverLabel = load(ReceiverLabelText, u"收件人|收货人");
    for (const Label& l : LabelRows)
        labelRows.emplace_back(QStringView(l.from).toString() + QLatin1Char(':'),
                               QStringView(l.to).toString() + QLatin1Char(':'));
    for (const char16_t* word : DirectlyGovernedWords)
        directlyGoverned.push_back(QStringView(word).toString());
}

const Tables& tables()
{
    static const Tables t;
    return t;
}

// ---------------------------------------------------------------------------------------------------------------
// Text helpers. Replacing never happens with an empty needle (QString would insert the replacement everywhere).

QString trimmed(QStringView s)
{
    return wt::trim(s);
}

// Looking for the first character alone is much cheaper than a search for the whole needle, and most needles do not
// occur.
// A plain search first: replacing sets up a matcher even when the needle does not occur.
void replaceAll(QString& text, const QString& from, const QString& to)
{
    if (!from.isEmpty() && text.contains(from.front()) && text.contains(from))
        text.replace(from, to);
}

void replaceFirst(QString& text, const QString& from, const QString& to)
{
    if (from.isEmpty() || !text.contains(from.front()))
        return;
    const qsizetype i = text.indexOf(from);
    if (i >= 0)
        text.replace(i, from.size(), to);
}

bool has(const QString& text, const QString& part)
{
    return !part.isEmpty() && text.contains(part);
}

QString removeFirstChar(QString text, QChar c)
{
    const qsizetype i = text.indexOf(c);
    if (i >= 0)
        text.remove(i, 1);
    return text;
}

// A found value with the text that matched it (for cutting it out of the work text).
struct Found
{
    QString value;
    QString raw;
};

// The trimmed text of the last match of a pattern, or empty.
QString findOne(const QString& text, const Pattern& p)
{
    QString last;
    auto it = p.re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        last = m.captured(p.group);
    }
    return trimmed(last);
}

// Every match in order: trimmed; only the part behind the first ":" is kept; with a sub-pattern, the last match of
// the sub-pattern within it; trimmed again; empty values are dropped.
bool hasCapital(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            return true;
    }
    return false;
}

int longestDigitRun(QStringView text)
{
    int longest = 0;
    int run = 0;
    for (const QChar c : text) {
        run = (c.unicode() >= '0' && c.unicode() <= '9') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// mask, when given, holds (at least) the characters of text; hasUpper tells whether text has a capital letter.
std::vector<Found> findAll(const QString& text, const Pattern& p, const Pattern* sub = nullptr,
                           const CharMask* mask = nullptr, const bool* hasUpper = nullptr)
{
    std::vector<Found> out;
    if (!p.mayMatch(text, !p.upper || (hasUpper ? *hasUpper : hasCapital(text)), mask))
        return out;
    if (p.digits > 0 && longestDigitRun(text) < p.digits)
        return out;
    auto it = p.re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString raw = m.captured(p.group);
        QString v = trimmed(raw);
        if (v.isEmpty())
            continue;
        const qsizetype colon = v.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            v = v.mid(colon + 1);
        if (sub)
            v = findOne(v, *sub);
        v = trimmed(v);
        if (!v.isEmpty())
            out.push_back({v, raw});
    }
    return out;
}

QStringList values(const std::vector<Found>& found)
{
    QStringList out;
    out.reserve(qsizetype(found.size()));
    for (const Found& f : found)
        out << f.value;
    return out;
}

// Fills a box: the values replace its items and the first one is chosen.
bool fill(Choice& box, const QStringList& vals)
{
    if (vals.isEmpty())
        return false;
    box.items = vals;
    box.text = vals.first();
    return true;
}

bool isLabelWord(const QString& text)
{
    QString t = text;
    if (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    for (const QStringView w : LabelWords) {
        if (t == w)
            return true;
    }
    return false;
}

// Takes label words off the front of a value (详细地址:xxx → xxx).
QString withoutLeadingLabel(QString text)
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (const QStringView word : LabelWords) {
            if (text.startsWith(word) && text.size() > word.size() && text.at(word.size()) == QLatin1Char(':')) {
                text = trimmed(QStringView(text).mid(word.size() + 1));
                changed = true;
            }
        }
    }
    return text;
}

bool isPartSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char(':') || c.unicode() <= 0x20;
}

// Takes a label word left at the end of a value off it (莫干山路100号 邮编 → 莫干山路100号), with the separators
// before it.
QString withoutTrailingLabel(QString text)
{
    bool changed = true;
    while (changed) {
        changed = false;
        while (!text.isEmpty() && isPartSeparator(text.back())) {
            text.chop(1);
            changed = true;
        }
        for (const QStringView word : LabelWords) {
            if (text.size() > word.size() && text.endsWith(word) &&
                isPartSeparator(text.at(text.size() - word.size() - 1))) {
                text.chop(word.size());
                changed = true;
            }
        }
    }
    return text;
}

// The part of an address behind the region as it was written (whatever stands in front of it, a name or a label,
// goes with it).
QString cutRegion(const QString& text, const QString& writtenRegion)
{
    if (writtenRegion.isEmpty())
        return text;
    const qsizetype at = text.indexOf(writtenRegion);
    if (at < 0)
        return text;
    QString rest = text.mid(at + writtenRegion.size());
    while (!rest.isEmpty() && isPartSeparator(rest.front()))
        rest.remove(0, 1);
    return rest;
}

// The digits of a mobile written with blanks or minus signs (138 1234 5678 → 13812345678); extensions and hidden
// digits stay as written.
QString mobileDigits(const QString& text)
{
    if (!tables().spacedMobile.re.match(text).hasMatch())
        return text;
    QString out;
    for (QChar c : text) {
        if (c.isDigit())
            out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Region names at the front of an address.

// The province's key without 省, 市 and the autonomous-region words, if it is not the whole name.
QString shortProvince(const QString& province)
{
    const QString key = RegionIndex::provinceKey(province);
    return key == province ? QString() : key;
}

QString shortCity(const QString& city)
{
    if (city.size() > 2 && (city.endsWith(QChar(u'市')) || city.endsWith(QChar(u'州')) || city.endsWith(QChar(u'盟'))))
        return city.left(city.size() - 1);
    return {};
}

bool isSeparatorAt(const QString& text, qsizetype i)
{
    return i >= text.size() || text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char(',');
}

// Takes name (or its short form, when a separator or the next region name follows) off the front of text.
bool takeFront(QString& text, const QString& full, const QString& shortForm, const QStringList& nextNames)
{
    if (!full.isEmpty() && text.startsWith(full)) {
        text.remove(0, full.size());
        return true;
    }
    if (shortForm.size() < 2 || !text.startsWith(shortForm))
        return false;
    const qsizetype after = shortForm.size();
    bool ok = isSeparatorAt(text, after);
    for (const QString& next : nextNames) {
        if (!next.isEmpty() && QStringView(text).mid(after).startsWith(next))
            ok = true;
    }
    if (ok)
        text.remove(0, after);
    return ok;
}

bool isMunicipality(const QString& province)
{
    for (const char16_t* m : {u"北京市", u"天津市", u"上海市", u"重庆市"}) {
        if (province == QStringView(m))
            return true;
    }
    return false;
}

bool isHan(QChar c)
{
    return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fa5;
}

// A name glued to a number with no separator: right in front of it after a house number (…1号西施13812345678), or
// right after it in front of the region (电话13812345678范蠡浙江省…). Empty when there is none of two to four
// characters.
QString gluedName(const QString& text, const QString& number, const QString& province, const QString& city)
{
    const qsizetype at = number.isEmpty() ? -1 : text.indexOf(number);
    if (at < 0)
        return {};
    qsizetype from = at;
    while (from > 0 && isHan(text.at(from - 1)) && !HouseNumberEndings.contains(text.at(from - 1)))
        --from;
    if (at - from >= 2 && at - from <= 4 &&
        (from == 0 || !isHan(text.at(from - 1)) || HouseNumberEndings.contains(text.at(from - 1)))) {
        const QString name = text.mid(from, at - from);
        if (!isLabelWord(name))
            return name;
    }
    const qsizetype after = at + number.size();
    qsizetype to = after;
    while (to < text.size() && isHan(text.at(to)))
        ++to;
    const QStringView run = QStringView(text).mid(after, to - after);
    for (const QString& region : {RegionIndex::provinceKey(province), province, city}) {
        const qsizetype cut = region.size() >= 2 ? run.indexOf(region) : -1;
        if (cut >= 2 && cut <= 4 && !isLabelWord(run.left(cut).toString()))
            return run.left(cut).toString();
    }
    return {};
}

// Takes a request or thanks that a chat message put after the address off it.
QString withoutChatTail(QString text)
{
    for (qsizetype at = text.indexOf(QLatin1Char(' ')); at > 0; at = text.indexOf(QLatin1Char(' '), at + 1)) {
        const QStringView rest = QStringView(text).mid(at + 1);
        for (const QStringView word : ChatTailWords) {
            if (rest.startsWith(word))
                return trimmed(QStringView(text).left(at));
        }
    }
    return text;
}

QString stripLeadingSeparators(QString text)
{
    while (!text.isEmpty() && (text.at(0) == QLatin1Char(',') || text.at(0).unicode() <= 0x20))
        text.remove(0, 1);
    return text;
}

// Emoji and the symbols chat messages put in front of a line (👤, 📞, ❤️) are blanks: they belong to no field.
// Ideographs of the extensions (𠮷), outside the basic plane as well, stay.
void blankEmoji(QString& text)
{
    QString out;
    qsizetype done = 0; // text before this position is in out, once something was blanked
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        qsizetype length = 0;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = code >= 0x1F000 && code <= 0x1FAFF ? 2 : 0;
            if (length == 0)
                ++i;
        } else if ((u >= 0x2600 && u <= 0x27BF) || u == 0x2B50 || u == 0xFE0F || u == 0x200C || u == 0x200D) {
            length = 1;
        }
        if (length > 0) {
            out += QStringView(text).mid(done, i - done);
            out += QLatin1Char(' ');
            i += length - 1;
            done = i + 1;
        }
    }
    if (done > 0) {
        out += QStringView(text).mid(done);
        text = out;
    }
}

// A number of Hong Kong, Macao or Taiwan after its region code in one form: the code as written (with its + or 00,
// without brackets), a dash and the local digits; a Taiwan landline keeps a dash after its area code (+852 6123 4567
// → +852-61234567, (886)2-2345-6789 → 886-2-23456789). Empty when the local number is none of theirs.
QString regionCodedNumber(const QRegularExpressionMatch& m, QStringView text)
{
    const bool open = m.capturedLength(1) > 0;
    const bool close = m.capturedLength(4) > 0;
    const QString plus = m.captured(2);
    const QString code = m.captured(3);
    if (open != close)
        return {};
    // Without a bracket, a + or 00, the code is a code only when a dash or blank parts it from the number.
    if (!open && plus.isEmpty() &&
        (m.capturedEnd(3) >= text.size() || !QStringView(u"- ").contains(text.at(m.capturedEnd(3)))))
        return {};
    QString digits = m.captured(5);
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char(' '));
    const auto inRange = [&](QChar c, char from, char to) { return c.unicode() >= from && c.unicode() <= to; };
    if (code != QStringLiteral("886")) {
        if (digits.size() != 8 || !inRange(digits.front(), '2', '9'))
            return {};
        return plus + code + QLatin1Char('-') + digits;
    }
    if (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() == 9 && digits.front() == QLatin1Char('9'))
        return plus + code + QLatin1Char('-') + digits;
    if ((digits.size() == 8 || digits.size() == 9) && inRange(digits.front(), '2', '8'))
        return plus + code + QLatin1Char('-') + digits.front() + QLatin1Char('-') + digits.mid(1);
    return {};
}

void writeRegionCodedNumbers(QString& text, const CharMask& chars)
{
    const Pattern& p = tables().regionCodedNumber;
    if (!p.mayMatch(text, true, &chars))
        return;
    QString out;
    qsizetype done = 0;
    auto it = p.re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString number = regionCodedNumber(m, text);
        if (number.isEmpty())
            continue;
        out += QStringView(text).mid(done, m.capturedStart() - done);
        out += number;
        done = m.capturedEnd();
    }
    if (done > 0) {
        out += QStringView(text).mid(done);
        text = out;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

ContactRecognizer::ContactRecognizer(RecognizeOptions options) : m_options(std::move(options))
{
    const QString prefix = m_options.aheadText.trimmed();
    if (!prefix.isEmpty() && prefix != NoGoodsRecognition) {
        // The prefix is the user's text: it is matched literally, whatever characters it holds.
        m_goods = QRegularExpression(QStringLiteral("((") + QRegularExpression::escape(prefix) +
                                     QStringLiteral(")|(物品内容:))") + QStringLiteral("[^\\n\\r]{2,120}"));
        m_goods.optimize();
    }
}

QStringList ContactRecognizer::patternTexts()
{
    return tables().texts;
}

QString ContactRecognizer::adjustText(const QString& pasted, const QList<TextRewrite>& rewrites)
{
    // Unicode blanks (no-break space, ideographic space, zero-width and narrow spaces) are blanks; full-width
    // letters, digits and punctuation are their ASCII forms; line ends are CR LF.
    QString s;
    s.reserve(pasted.size() + 8);
    for (QChar c : pasted) {
        const char16_t u = c.unicode();
        if (u == 0x00A0 || u == 0x3000 || u == 0x1680 || (u >= 0x2000 && u <= 0x200B) || u == 0x202F || u == 0x205F ||
            u == 0xFEFF)
            s += QLatin1Char(' ');
        else if (u >= 0xFF01 && u <= 0xFF5E && u != 0xFF0C && u != 0xFF1A && u != 0xFF0D)
            s += QChar(char16_t(u - 0xFEE0));
        else
            s += c;
    }
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    blankEmoji(s);

    // Numbers as people write them: the country code in front of a mobile goes, a mobile in groups is joined, an
    // extension written ext becomes -123.
    const Tables& tb = tables();
    const CharMask pastedChars(s);
    writeRegionCodedNumbers(s, pastedChars);
    if (tb.bracketAreaCode.mayMatch(s, true, &pastedChars))
        s.replace(tb.bracketAreaCode.re, QStringLiteral("\\1-\\2"));
    if (tb.mobileCountryCode.mayMatch(s, true, &pastedChars))
        s.remove(tb.mobileCountryCode.re);
    if (pastedChars.has(QLatin1Char(' ')) || pastedChars.has(QLatin1Char('-')) || pastedChars.has(QLatin1Char('.')))
        s.replace(tb.groupedMobile.re, QStringLiteral("\\1\\2\\3\\4"));
    if (tb.extension.mayMatch(s, true, &pastedChars))
        s.replace(tb.extension.re, QStringLiteral("-\\1"));
    // The sender's part goes when the receiver is named too; a heading of an order page's block goes; a recipient
    // marker after a name goes, and 收: in front of one is a name label.
    if (tb.senderPart.mayMatch(s, true, &pastedChars) && tb.receiverLabel.mayMatch(s, true, &pastedChars))
        s.replace(tb.senderPart.re, QStringLiteral(" "));
    if (tb.infoHeading.mayMatch(s, true, &pastedChars))
        s.replace(tb.infoHeading.re, QStringLiteral(","));
    if (pastedChars.has(QChar(u'收'))) {
        s.replace(tb.bracketedMarker.re, QStringLiteral(" "));
        s.replace(tb.markerLabel.re, QStringLiteral("收件人:"));
        s.replace(tb.trailingMarker.re, QString());
    }
    // Labels in brackets, glued to their value or set off by a blank become "label:"; slashes, vertical bars and
    // semicolons separate parts like commas.
    if (tb.bracketLabel.mayMatch(s, true, &pastedChars))
        s.replace(tb.bracketLabel.re, QStringLiteral(" \\1:"));
    bool mayHaveLabel = false;
    for (const QChar c : QStringView(u"收姓联手电固座邮所详地"))
        mayHaveLabel = mayHaveLabel || pastedChars.has(c);
    if (mayHaveLabel)
        s.replace(tb.bareLabel.re, QStringLiteral("\\1:"));
    for (const QChar c : {QChar(u'|'), QChar(u';'), QChar(u'；')})
        s.replace(c, QLatin1Char(','));
    // A slash separates parts when it stands between blanks or next to a number (张三/13812345678/广东省…); inside
    // an address (3号楼/2单元) it stays.
    if (pastedChars.has(QLatin1Char('/')))
        s.replace(tb.separatingSlash.re, QStringLiteral(","));

    // Blank lines go, except the last line.
    QStringList lines = s.split(QLatin1Char('\n'));
    QStringList kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 || !trimmed(lines.at(i)).isEmpty())
            kept << lines.at(i);
    }
    QString text = kept.join(QStringLiteral("\r\n"));
    if (trimmed(text).isEmpty())
        return QStringLiteral("\r\n") + text + QStringLiteral("\r\n");

    // The rules below are tried in order; one pass over the text notes which characters occur, and a rule whose
    // first character does not is passed over without a search. What a rule writes is added to the note.
    CharMask present(text);
    const auto all = [&](const QString& from, const QString& to) {
        if (present.has(from.front()) && text.contains(from)) {
            text.replace(from, to);
            present.add(to);
        }
    };
    const auto first = [&](const QString& from, const QString& to) {
        if (present.has(from.front())) {
            replaceFirst(text, from, to);
            present.add(to);
        }
    };
    const auto occurs = [&](const QString& what) { return present.has(what.front()) && text.contains(what); };

    all(QStringLiteral("。"), QStringLiteral(","));
    all(QStringLiteral("旺旺在线"), QStringLiteral(","));
    all(QStringLiteral("旺旺离线"), QStringLiteral(","));
    all(QStringLiteral("手机在线"), QStringLiteral(","));
    all(QStringLiteral("－"), QStringLiteral("-"));
    for (const QChar quote : {QChar(u'"'), QChar(u'“'), QChar(u'”')}) {
        if (present.has(quote))
            text.remove(quote);
    }
    all(QStringLiteral("："), QStringLiteral(":"));
    all(QStringLiteral("  "), QStringLiteral(" "));
    all(QStringLiteral(": "), QStringLiteral(":"));
    all(QStringLiteral(" :"), QStringLiteral(":"));
    first(QStringLiteral("邮 编"), QStringLiteral("邮编"));
    // The labels of copied delivery blocks become the few the patterns know (收货人 → 姓名, 详细地址 → 地址); a
    // label is a word followed by ":".
    if (present.has(QLatin1Char(':'))) {
        for (const auto& [from, to] : tb.labelRows)
            all(from, to);
    }
    // 收件人周杰: the label without its colon.
    if (present.has(QChar(u'收')) && tb.bareNameLabel.mayMatch(text, true)) {
        text.replace(tb.bareNameLabel.re, QStringLiteral("姓名:"));
        present.add(u"姓名:");
    }
    if (!occurs(QStringLiteral("地址:")))
        all(QStringLiteral("地址"), QStringLiteral("地址:"));
    if (!occurs(QStringLiteral("姓名:")))
        all(QStringLiteral("姓名"), QStringLiteral("姓名:"));
    if (!occurs(QStringLiteral("联系人:")))
        all(QStringLiteral("联系人"), QStringLiteral("联系人:"));
    all(QStringLiteral("，"), QStringLiteral(","));
    all(QStringLiteral(", "), QStringLiteral(","));
    all(QStringLiteral(" ,"), QStringLiteral(","));
    all(QStringLiteral("地区:"), QStringLiteral("区域:"));
    first(QStringLiteral("新疆维吾尔自治区"), QStringLiteral("新疆维吾尔族自治区"));
    first(QStringLiteral("(省)"), QStringLiteral("省,"));
    first(QStringLiteral("(市)"), QStringLiteral(","));
    first(QStringLiteral("(区)"), QStringLiteral(" "));
    // The pseudo-cities of the official code table are no part of an address (河南省省直辖县级行政单位济源市,
    // 北京市市辖区东城区); they go before 省省 is tidied, which would otherwise glue them to the province.
    for (const QString& word : tb.directlyGoverned)
        all(word, QString());
    first(QStringLiteral("省省"), QStringLiteral("省"));
    all(QStringLiteral("津市市"), QStringLiteral("津市"));
    first(QStringLiteral("市市"), QStringLiteral("市,市"));
    first(QStringLiteral("镇,"), QStringLiteral("镇 "));
    first(QStringLiteral("村,"), QStringLiteral("村 "));
    first(QStringLiteral("街道,"), QStringLiteral("街道 "));
    first(QStringLiteral("号,"), QStringLiteral("号 "));
    // A tab separates the cells of a copied spreadsheet row: it is a comma, but only after the rules above, which
    // join a house number to what a typed comma parts from it (1号,3栋), never to the next cell.
    if (present.has(QLatin1Char('\t'))) {
        all(QStringLiteral("\t"), QStringLiteral(","));
        all(QStringLiteral(" ,"), QStringLiteral(","));
        all(QStringLiteral(", "), QStringLiteral(","));
    }
    all(QStringLiteral("地区市"), QStringLiteral("地区"));
    all(QStringLiteral("州 市"), QStringLiteral("州"));

    for (const TextRewrite& r : rewrites) {
        if (!r.first.isEmpty())
            all(r.first, r.second);
    }
    all(QStringLiteral("姓名姓名"), QStringLiteral("姓名"));
    all(QStringLiteral("电话电话"), QStringLiteral("电话"));
    if (!occurs(QStringLiteral("\r\n地址:")))
        all(QStringLiteral("地址:"), QStringLiteral("\r\n地址:"));
    if (!occurs(QStringLiteral("\r\n电话:")))
        all(QStringLiteral("电话:"), QStringLiteral("\r\n电话:"));
    MatchAddress::ShortenAutonomousRegions(text);
    MatchAddress::ShortenAutonomousPrefectures(text);
    MatchAddress::ShortenAutonomousCounties(text);
    return QStringLiteral("\r\n") + text + QStringLiteral("\r\n");
}

QString ContactRecognizer::destinationText(const QString& province, const QString& city, const QString& town)
{
    QString p = removeFirstChar(province, QChar(u'省'));
    p = removeFirstChar(p, QChar(u'市'));
    QString d = p + QLatin1Char(' ') + city + QLatin1Char(' ') + town;
    d.remove(QStringLiteral("  "));
    // The 大头笔 column holds 50 characters.
    return d.trimmed().left(50);
}

QString ContactRecognizer::addressWithRegion(const QString& address, const QString& province, const QString& city,
                                             const QString& town, bool containProvinceCity)
{
    QString a = address;
    a.replace(QLatin1Char('.'), QLatin1Char(' '));
    a.remove(QStringLiteral("( )"));
    a.remove(QStringLiteral("()"));
    a = trimmed(a);
    const QString p = trimmed(province);
    const QString c = trimmed(city);
    const QString t = trimmed(town);
    if (containProvinceCity) {
        if (!t.isEmpty() && !a.contains(t))
            a = t + QLatin1Char(' ') + a;
        if (!c.isEmpty() && (!a.contains(c) || wt::pos(a, c) > 11))
            a = c + QLatin1Char(' ') + a;
        if (!p.isEmpty() && !a.contains(p))
            a = p + QLatin1Char(' ') + a;
    } else {
        // When the region stands further on (王经理 转8001 深圳市南山区高新南一道6号), what is in front of it is no
        // part of the street address. Only a whole region (province and city, or city and town) counts, so that a
        // street named after a place (北京路, 山东中路) is no reason to cut.
        qsizetype cut = -1;
        const auto regionAt = [&](const QString& first, const QString& second) {
            if (first.size() < 2 || second.size() < 2)
                return;
            for (qsizetype at = a.indexOf(first); at >= 0; at = a.indexOf(first, at + 1)) {
                if (at == 0)
                    continue;
                const QString rest = stripLeadingSeparators(a.mid(at + first.size(), second.size() + 4));
                if (rest.startsWith(second)) {
                    if (cut < 0 || at < cut)
                        cut = at;
                    return;
                }
            }
        };
        regionAt(p, c);
        regionAt(c, t);
        if (cut > 0)
            a = a.mid(cut);
        // Region names are taken off the front only, each once, so that 湖南大学 or 山东中路 further on stays whole.
        a = stripLeadingSeparators(a);
        if (takeFront(a, p, shortProvince(p), {c, shortCity(c), t}))
            a = stripLeadingSeparators(a);
        if (takeFront(a, c, shortCity(c), {t}))
            a = stripLeadingSeparators(a);
        if (takeFront(a, t, QString(), {}))
            a = stripLeadingSeparators(a);
    }
    return trimmed(stripLeadingSeparators(a));
}

// ---------------------------------------------------------------------------------------------------------------
// The recognition, step by step. Every step reads the work text and what the steps before it found; it cuts out of
// the work text what it takes (as blanks or commas), so that no later step takes it for something else.

namespace {

// What one recognition works on: the text, cut down as fields are taken from it, and what has been found so far.
struct Work
{
    Work(const QString& adjusted, QString text, const RecognizeOptions& options, const QRegularExpression& goods)
        : memo(adjusted), w(std::move(text)), mask(w), upper(hasCapital(w)), options(options), goods(goods)
    {}

    const Tables& tb = tables();
    const QString& memo; // the adjusted text as given: positions of what was found are measured in it
    QString w;           // the work text
    // The work text only loses parts from here on (they become blanks or commas), so one note of its characters
    // serves every pattern.
    const CharMask mask;
    const bool upper;
    const RecognizeOptions& options;
    const QRegularExpression& goods; // the goods pattern with the user's prefix word

    Recognition r;
    QString remark;
    QStringList labelledNames; // names after a name label (姓名:, 收货人:, 联系人:)
    RegionIndex::Place place;  // the region as the table reads it
    bool tableReadAll = false; // the table has read the whole region: the patterns are not asked
    QString writtenRegion;     // the region as written in the text, to be cut off the street address
    QString regionLineRest;    // what follows the region on a labelled region line (所在地区:…西溪街道)
    bool noPostcodeWritten = false;

    std::vector<Found> find(const Pattern& p, const Pattern* sub = nullptr) const
    {
        return findAll(w, p, sub, &mask, &upper);
    }
    QString withRegion(const QString& address, bool containProvinceCity) const
    {
        return ContactRecognizer::addressWithRegion(address, r.province.text, r.city.text, r.town.text,
                                                    containProvinceCity);
    }
    // The street address as the options want it shown.
    QString shownAddress(const QString& address) const { return withRegion(address, options.containProvinceCity); }
};

// The text the steps work on, with the order, tracking and trade numbers (and their labels) taken out: they belong
// to no field.
QString workText(const QString& trimmedText)
{
    QString w = QStringLiteral(":") + trimmedText + QStringLiteral(",\r");
    if (tables().orderNumber.mayMatch(w, true))
        w.replace(tables().orderNumber.re, QStringLiteral(","));
    return w;
}

// 1. Goods description, cut out of the work text.
void takeGoods(Work& work)
{
    const QString prefix = work.options.aheadText.trimmed();
    if (prefix == ContactRecognizer::NoGoodsRecognition)
        return;
    work.r.remarkRecognized = true;
    const auto found = prefix.isEmpty()
                           ? work.find(work.tb.goodsDefault)
                           : work.find(Pattern{work.goods, 0, {prefix, QStringLiteral("物品内容:")}, false});
    if (found.empty())
        return;
    QString& remark = work.remark;
    remark = found.front().value;
    replaceFirst(remark, prefix, QString());
    replaceFirst(remark, QStringLiteral("物品内容:"), QString());
    while (remark.endsWith(QLatin1Char(',')))
        remark.chop(1);
    remark = trimmed(remark);
    replaceFirst(work.w, found.front().raw, QStringLiteral(","));
}

// 2. Mobile. Every number found is cut out, so that none of them is taken for anything else; the first one in the
// text is chosen, whichever way it is written.
void takeMobiles(Work& work)
{
    std::vector<std::pair<qsizetype, QString>> mobiles; // position in the text, value
    QHash<QString, qsizetype> positions;                // a number written twice is looked for once
    for (const Pattern& p : work.tb.mobile) {
        const auto found = work.find(p);
        for (const Found& f : found) {
            auto at = positions.constFind(f.raw);
            if (at == positions.cend())
                at = positions.insert(f.raw, work.memo.indexOf(f.raw));
            mobiles.emplace_back(*at, mobileDigits(f.value));
        }
        for (const Found& f : found) {
            replaceAll(work.w, QStringLiteral("手机:") + f.raw, QStringLiteral(" "));
            replaceAll(work.w, f.raw, QStringLiteral(" "));
        }
    }
    std::stable_sort(mobiles.begin(), mobiles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList vals;
    for (const auto& m : mobiles) {
        if (!vals.contains(m.second))
            vals << m.second;
    }
    fill(work.r.mobile, vals);
}

// 3. Telephone; a second mobile is the telephone when the text has no other.
void takePhones(Work& work)
{
    Recognition& r = work.r;
    for (const Pattern& p : work.tb.phone) {
        if (fill(r.phone, values(work.find(p, &work.tb.phoneValue)))) {
            replaceAll(work.w, QStringLiteral("电话:") + r.phone.text, QStringLiteral(" "));
            replaceAll(work.w, r.phone.text, QStringLiteral(" "));
        }
    }
    if (r.phone.text.isEmpty() && r.mobile.items.size() > 1)
        fill(r.phone, r.mobile.items.mid(1));
}

// 4. Name candidates.
void collectNames(Work& work)
{
    Choice& name = work.r.name;
    for (const Pattern& p : work.tb.name)
        name.items << values(work.find(p));
    const QString key = !work.r.mobile.text.isEmpty() ? work.r.mobile.text : work.r.phone.text;
    for (qsizetype i = name.items.size() - 1; i >= 0; --i) {
        QString item = name.items.at(i);
        if (textWidth(item) > 10 && has(item, key))
            item = findOne(item, work.tb.nameReduce);
        item.remove(QLatin1Char(','));
        item = trimmed(item);
        for (const QStringView word : SendToWords) {
            if (item.startsWith(word) && item.size() >= word.size() + 2) {
                item.remove(0, word.size());
                break;
            }
        }
        bool drop = item.isEmpty() || isLabelWord(item) || item.contains(QLatin1Char(':'));
        for (const QStringView n : NotNames)
            drop = drop || item == n;
        for (const QStringView n : ChatWords)
            drop = drop || item == n;
        drop = drop || (!item.isEmpty() && NotNameEndings.contains(item.back()));
        drop = drop || (!item.isEmpty() && NotNameStarts.contains(item.front()));
        if (drop)
            name.items.removeAt(i);
        else
            name.items[i] = item;
    }
    // A name after a name label (姓名:, 收货人:, 联系人:) is the one the text means.
    work.labelledNames = values(work.find(work.tb.name[0]));
    if (name.items.isEmpty()) {
        for (const QString& v : values(work.find(work.tb.nameExtra))) {
            if (!isLabelWord(v))
                name.items << v;
        }
    }
    for (QString& item : name.items)
        item.remove(QLatin1Char(','));
    name.items.removeAll(QString());
}

// 5. Country.
void takeCountry(Work& work)
{
    Choice& country = work.r.country;
    if (fill(country, values(work.find(work.tb.country[0]))) | fill(country, values(work.find(work.tb.country[1])))) {
        if (!country.text.isEmpty()) {
            replaceAll(work.w, QStringLiteral("国家:") + country.text, QStringLiteral(" "));
            if (country.text == QStringLiteral("中国"))
                work.w.replace(work.tb.countryWord.re, QStringLiteral(" "));
        }
    }
}

// 6. The region as the table reads it: names written short (河南周口郸城县, 广东台山), a county-level city without
// its prefecture (义乌市), towns and functional zones the table knows (松山湖, 苏州工业园区). The table's reading
// wins over the patterns' whenever it finds a city; the patterns' town stays when the table knows none and both
// agree on the city. When the table has read the whole region (down to the town, or a district of a
// municipality), the patterns are not asked at all.
void readRegionFromTable(Work& work)
{
    const RegionIndex& index = work.options.regions;
    work.place = index.isEmpty() ? RegionIndex::Place{} : index.findPlace(work.w);
    // The patterns' town is only wanted when it follows the table's city: with no district word (区, 县, 旗, 市)
    // right after the city there is none to find.
    const auto districtWordFollows = [&] {
        const QStringView after = QStringView(work.w).mid(work.place.end, 12);
        for (const QChar c : after) {
            if (c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                return false;
            if (c == QChar(u'区') || c == QChar(u'县') || c == QChar(u'旗') || c == QChar(u'市'))
                return true;
        }
        return false;
    };
    work.tableReadAll = work.place.start >= 0 &&
                        (!work.place.town.isEmpty() || isMunicipality(work.place.province) || !districtWordFollows());
}

// The region by the fallback patterns, when the splitter finds none.
void regionByPatterns(Work& work)
{
    Recognition& r = work.r;
    for (const Pattern& p : work.tb.provinceFallback)
        fill(r.province, values(work.find(p)));
    for (const Pattern& p : work.tb.cityFallback) {
        if (fill(r.city, values(work.find(p, &work.tb.cityValue))) && textWidth(r.city.text) > 6)
            replaceFirst(r.city.text, r.province.text, QString());
    }
    const bool cityCentre = work.w.contains(QStringLiteral("市中区"));
    for (const Pattern& p : work.tb.townFallback)
        r.town.items << values(work.find(p, cityCentre ? &work.tb.townCityCentre : &work.tb.townValue));
    for (qsizetype i = r.town.items.size() - 1; i >= 0; --i) {
        const QString& item = r.town.items.at(i);
        bool drop = item == QStringLiteral("区");
        for (const QStringView part : NotTownParts)
            drop = drop || item.contains(part);
        if (drop)
            r.town.items.removeAt(i);
    }
    r.town.text = r.town.items.value(0);
}

// 7. Region by the splitter, else by the fallback patterns; not asked when the table has read it all.
void splitRegion(Work& work)
{
    if (work.tableReadAll)
        return; // taken from the table in the next step
    QString region = MatchAddress::ExtractRegionText(work.w);
    for (const QChar c : {QChar(u'市'), QChar(u'县'), QChar(u'州')}) {
        if (region.startsWith(c))
            region.remove(0, 1);
    }
    if (region.isEmpty()) {
        regionByPatterns(work);
        return;
    }
    work.r.regionFound = true;
    const MatchAddress::Region split = MatchAddress::SplitRegion(region);
    work.r.province.text = split.province;
    work.r.city.text = split.city;
    work.r.town.text = split.district;
}

// 8. The region settled: the table's reading where it found one, else the patterns' reading completed from the
// table (a city taken for the province, the province of a city, a city in the text, the town after the city).
void settleRegion(Work& work)
{
    Recognition& r = work.r;
    const RegionIndex& index = work.options.regions;
    const QString& w = work.w;
    const RegionIndex::Place& place = work.place;
    if (place.start >= 0) {
        const QString splitterTown = place.city == r.city.text ? r.town.text : QString();
        r.regionFound = true;
        r.province.text = place.province;
        r.city.text = place.city;
        r.town.text = !place.town.isEmpty() ? place.town : splitterTown;
        work.writtenRegion = w.mid(place.start, place.end - place.start);
        const qsizetype lineStart = w.lastIndexOf(QLatin1Char('\n'), place.start) + 1;
        if (QStringView(w).mid(lineStart).startsWith(QStringLiteral("区域:"))) {
            qsizetype lineEnd = place.end;
            while (lineEnd < w.size() && w.at(lineEnd) != QLatin1Char('\r') && w.at(lineEnd) != QLatin1Char('\n') &&
                   w.at(lineEnd) != QLatin1Char(','))
                ++lineEnd;
            QString rest = trimmed(QStringView(w).mid(place.end, lineEnd - place.end));
            if (!r.town.text.isEmpty() && rest.startsWith(r.town.text))
                rest = trimmed(QStringView(rest).mid(r.town.text.size()));
            work.regionLineRest = rest;
        }
        return;
    }
    if (index.isEmpty())
        return;
    const auto provincesOf = [&](const QString& city) { return index.provincesOfCity(city); };
    if (!r.province.text.isEmpty() && !index.isProvince(r.province.text) && provincesOf(r.province.text).size() == 1) {
        r.town.text = r.city.text;
        r.city.text = r.province.text;
        r.province.text = provincesOf(r.city.text).first();
    } else if (r.province.text.isEmpty() && !r.city.text.isEmpty() && provincesOf(r.city.text).size() == 1) {
        r.province.text = provincesOf(r.city.text).first();
    } else if (r.province.text.isEmpty() && r.city.text.isEmpty()) {
        const RegionIndex::Found f = index.findCity(w);
        if (f.position >= 0) {
            r.province.text = f.province;
            r.city.text = f.city;
            r.town.text.clear();
        }
    }
    if (r.town.text.isEmpty() && !r.city.text.isEmpty()) {
        const qsizetype at = w.indexOf(r.city.text);
        if (at >= 0) {
            const QString rest = stripLeadingSeparators(w.mid(at + r.city.text.size(), 24));
            for (const QString& town : index.townsOf(r.city.text)) {
                if (rest.startsWith(town) && town.size() > r.town.text.size())
                    r.town.text = town;
            }
        }
    }
}

// 9. The name chosen among the candidates, and cut out of the work text.
void chooseName(Work& work)
{
    Recognition& r = work.r;
    const Tables& tb = work.tb;
    QStringList& items = r.name.items;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const QString& item = items.at(i);
        // A region's name written short (重庆 of 重庆 重庆市 奉节县) is no name either.
        if (item == r.province.text || item == r.city.text || item == r.town.text || textWidth(item) <= 2 ||
            item == QStringLiteral("姓名") || item == RegionIndex::provinceKey(r.province.text) ||
            item == shortCity(r.city.text))
            items.removeAt(i);
    }
    const QString key = !r.mobile.text.isEmpty() ? r.mobile.text : r.phone.text;
    const int keyAt = textWidth(key) > 6 ? wt::pos(work.memo, key) : 0;
    if (items.size() > 1 && keyAt > 0) {
        // Names in front of the number come first.
        for (qsizetype i = items.size() - 1; i >= 0 && items.size() > 1; --i) {
            const int at = wt::pos(work.memo, items.at(i));
            if (at >= keyAt) {
                const QString moved = items.takeAt(i);
                items << moved;
            }
        }
    }
    for (qsizetype i = work.labelledNames.size() - 1; i >= 0; --i) {
        const qsizetype at = items.indexOf(work.labelledNames.at(i));
        if (at > 0)
            items.move(at, 0);
    }
    if (items.isEmpty()) {
        const QString glued = gluedName(work.memo, key, r.province.text, r.city.text);
        if (!glued.isEmpty())
            items << glued;
    }
    // A name with a middle dot is whole only with both its parts; the pieces found alone give way to it.
    for (const QString& dotted : values(work.find(tb.dottedName))) {
        if (work.labelledNames.isEmpty() || work.labelledNames.contains(dotted)) {
            items.removeIf([&](const QString& item) { return dotted.contains(item); });
            items.prepend(dotted);
            break;
        }
    }
    QString& name = r.name.text;
    name = items.value(0);
    if (items.size() >= 2 && items.at(1).contains(items.at(0))) {
        items.removeFirst();
        name = items.value(0);
    }
    if (name == r.province.text || name == r.city.text || name == r.town.text)
        name.clear();
    // A name in Latin letters keeps both its words (Tom Smith), a name with a middle dot both its parts
    // (阿卜杜拉·艾力); others are cut to 2-6 characters.
    if (!name.isEmpty() && !tb.latinName.re.match(name).hasMatch() && !tb.dottedName.re.match(name).hasMatch())
        name = findOne(name, tb.nameFinal);
    // A bracket or separator that followed the name (李雷(先生)) is no part of it.
    while (!name.isEmpty() && QStringView(u"(（[【,;:/|- ").contains(name.back()))
        name.chop(1);
    // The chosen name is cut out, so that it does not stay in the street address: after its label, else where it
    // stands as a word of its own, else where it first occurs (a street named after a person, 鲁迅中路, keeps its
    // name).
    if (name.isEmpty())
        return;
    QString& w = work.w;
    const QString labelled = QStringLiteral("姓名:") + name;
    if (w.contains(labelled)) {
        replaceFirst(w, labelled, QStringLiteral(","));
        return;
    }
    const auto isEdge = [&](qsizetype i) { return i < 0 || i >= w.size() || isPartSeparator(w.at(i)); };
    qsizetype cut = w.indexOf(name);
    for (qsizetype at = cut; at >= 0; at = w.indexOf(name, at + 1)) {
        if (isEdge(at - 1) && isEdge(at + name.size())) {
            cut = at;
            break;
        }
    }
    if (cut >= 0)
        w.replace(cut, name.size(), QStringLiteral(" "));
}

// 10. Street address.
void chooseAddress(Work& work)
{
    Recognition& r = work.r;
    const Tables& tb = work.tb;
    for (const Pattern& p : tb.address) {
        for (const QString& v : values(work.find(p, &tb.addressValue)))
            r.address.items << v;
    }
    if (work.options.secondMarketplace) {
        for (const QString& v : values(work.find(tb.shopBAddress, &tb.shopBAddressValue))) {
            if (textWidth(v) > 6) {
                r.address.items << v;
                r.address.text = v;
            }
        }
    }
    for (qsizetype i = r.address.items.size() - 1; i >= 0; --i) {
        QString item = withoutTrailingLabel(cutRegion(withoutLeadingLabel(r.address.items.at(i)), work.writtenRegion));
        if (item.isEmpty() || item == r.province.text || item == r.city.text || item == r.town.text ||
            isLabelWord(item))
            r.address.items.removeAt(i);
        else
            r.address.items[i] = item;
    }
    // The widest item is chosen, measured without the region names in front of it: a line that holds only the
    // region (区域:陕西省西安市雁塔区) is no street address.
    int widest = 0;
    for (const QString& item : std::as_const(r.address.items)) {
        const int width = textWidth(work.withRegion(item, false));
        if (width > 0 && width >= widest) {
            widest = width;
            r.address.text = item;
        }
    }
    if (!r.name.items.isEmpty() && !r.address.text.isEmpty()) {
        const int p = wt::pos(work.memo, r.province.text);
        if (p > 0) {
            const int end = p + textWidth(r.address.text);
            for (qsizetype i = r.name.items.size() - 1; i >= 0; --i) {
                const int n = wt::pos(work.memo, r.name.items.at(i));
                if (p < n && n < end && r.name.items.at(i) != r.name.text)
                    r.name.items.removeAt(i);
            }
        }
    }
    if (!r.address.text.isEmpty()) {
        replaceFirst(r.address.text, QStringLiteral("(邮编"), QString());
        r.address.text = work.shownAddress(r.address.text);
    }
}

// 11. Postcode. 000000 is what order pages write when they know none: it is no postcode, but no part of the address
// either.
const QString NoPostcode = QStringLiteral("000000");

void takePostcode(Work& work)
{
    Choice& zip = work.r.zip;
    for (const Pattern& p : work.tb.postcode) {
        const auto found = work.find(p);
        if (!found.empty()) {
            QStringList digits = values(findAll(found.front().value, work.tb.postcodeDigits));
            work.noPostcodeWritten = work.noPostcodeWritten || digits.removeAll(NoPostcode) > 0;
            fill(zip, digits);
        }
    }
    if (!zip.text.isEmpty()) {
        replaceAll(work.w, QStringLiteral("(邮编:") + zip.text + QLatin1Char(')'), QStringLiteral(" "));
        replaceAll(work.w, QLatin1Char('(') + zip.text + QLatin1Char(')'), QStringLiteral(" "));
        replaceAll(work.w, QStringLiteral("邮编:") + zip.text, QStringLiteral(" "));
    }
}

// 12. Company, and the company taken off the street address where it stands there as a word of its own.
void takeCompany(Work& work)
{
    Recognition& r = work.r;
    QString& company = r.company.text;
    for (const Pattern& p : work.tb.company) {
        if (fill(r.company, values(work.find(p, &work.tb.companyValue)))) {
            const QString number = findOne(company, work.tb.houseNumber);
            if (!number.isEmpty()) {
                company = wt::after(company, number);
                // What stands in brackets after the house number is a landmark (文三路92号(近学院路口)), no company.
                if (company.startsWith(QLatin1Char('(')))
                    company.clear();
            }
            // A company in brackets after the name (王经理(青禾科技有限公司)) goes without its bracket.
            if (company.startsWith(QLatin1Char('(')))
                company = trimmed(QStringView(company).mid(1));
        }
    }
    company = withoutLeadingLabel(company);
    // A company found on the address line carries the whole region in front (湖南省长沙市岳麓区湖南大学); a company
    // that is named after its city (深圳市青隼电子商务有限公司) keeps it.
    if (r.province.text.size() >= 2 && r.city.text.size() >= 2 && company.startsWith(r.province.text) &&
        stripLeadingSeparators(company.mid(r.province.text.size())).startsWith(r.city.text))
        company = work.withRegion(company, false);
    if (isLabelWord(company))
        company.clear();
    // What is left after the region is only the kind of organisation (大学 of 赛罕区大学西路, a street): no company.
    if (textWidth(company) <= 4)
        company.clear();
    // Nor is what holds the street office the address runs through (小谷围街道大学城外环西路: the 大学 of 大学城).
    if (company.contains(QStringLiteral("街道")))
        company.clear();
    // A company standing as a word of its own in the address line, alone or with its department (青禾旗舰店售后部),
    // is no part of the street address; one inside it (湖南大学南校区) is.
    if (!company.isEmpty() && r.address.text != company) {
        QString& address = r.address.text;
        const qsizetype at = address.indexOf(company);
        const qsizetype end = at + company.size();
        qsizetype wordEnd = end;
        while (at >= 0 && !isSeparatorAt(address, wordEnd))
            ++wordEnd;
        const QStringView department = QStringView(address).mid(end, wordEnd - end);
        const bool isDepartment =
            department.size() >= 2 && department.size() <= 4 && QStringView(u"部处科").contains(department.back());
        if (at >= 0 && (at == 0 || isSeparatorAt(address, at - 1)) && (end == wordEnd || isDepartment))
            address.replace(at, wordEnd - at, QStringLiteral(" "));
        address = work.shownAddress(address);
    }
}

// 13. A street address where the patterns found none: the text beside the company, else the last text that looks
// like one.
void fallbackAddress(Work& work)
{
    Recognition& r = work.r;
    if (!r.company.text.isEmpty() && r.address.text.isEmpty()) {
        for (const QString& v : values(work.find(work.tb.companyAddress))) {
            if (v != r.phone.text && v != r.mobile.text && !isLabelWord(withoutLeadingLabel(v)))
                r.address.items << withoutLeadingLabel(v);
        }
    }
    if (r.address.items.isEmpty()) {
        for (const QString& v : values(work.find(work.tb.lastAddress))) {
            const QString item = withoutLeadingLabel(v);
            if (!item.isEmpty() && !isLabelWord(item) && !has(item, r.phone.text) && !has(item, r.mobile.text) &&
                !has(item, r.zip.text))
                r.address.items << item;
        }
        r.address.text = r.address.items.value(0);
        if (!r.address.text.isEmpty())
            r.address.text = work.shownAddress(r.address.text);
    }
}

// 14. A county left in the city list is the town.
void countyAsTown(Work& work)
{
    Recognition& r = work.r;
    if (r.town.text.isEmpty() && r.city.items.size() > 1 && r.city.items.at(1).contains(QChar(u'县')))
        r.town.text = r.city.items.at(1);
}

// Takes the address items that match off the list; when the chosen address was among them, the first item left is
// chosen (as shown).
template <typename Match> void dropAddressItems(Work& work, Match&& matches)
{
    Choice& address = work.r.address;
    bool chosenGone = false;
    for (qsizetype i = address.items.size() - 1; i >= 0; --i) {
        if (matches(address.items.at(i))) {
            chosenGone = chosenGone || address.text == address.items.at(i);
            address.items.removeAt(i);
        }
    }
    if (chosenGone)
        address.text = address.items.isEmpty() ? QString() : work.shownAddress(address.items.first());
}

// 15. Address items that hold a number or a mailbox are no street address.
void dropContactLines(Work& work)
{
    const Recognition& r = work.r;
    dropAddressItems(work, [&](const QString& item) {
        return has(item, r.phone.text) || has(item, r.mobile.text) || item.contains(QStringLiteral("电话号码")) ||
               item.contains(QStringLiteral("手机号码")) || item.contains(QStringLiteral("邮箱"));
    });
}

// 16. The telephone settled: the mobile when it holds the telephone, else a number with an extension found last.
void settlePhone(Work& work)
{
    Recognition& r = work.r;
    if (has(r.mobile.text, r.phone.text))
        r.phone.text = r.mobile.text;
    if (r.phone.text.isEmpty()) {
        fill(r.phone, values(work.find(work.tb.phoneAfter)));
    }
}

void dropTrailingComma(QString& s)
{
    const qsizetype c = s.indexOf(QLatin1Char(','));
    if (c >= 0 && c == s.size() - 1)
        s.chop(1);
}

// 17. Address clean-up: the postcode, the name in front, a trailing comma, a chat tail and labels go; the rest of
// the region line comes in front.
void cleanAddress(Work& work)
{
    Recognition& r = work.r;
    QString& address = r.address.text;
    for (const QString& zip : {r.zip.text, work.noPostcodeWritten ? NoPostcode : QString()}) {
        if (zip.isEmpty())
            continue;
        replaceAll(address, QLatin1Char('(') + zip + QLatin1Char(')'), QString());
        replaceAll(address, QLatin1Char(',') + zip, QString());
        replaceAll(address, zip, QString());
        address = work.shownAddress(address);
    }
    if (!r.name.text.isEmpty()) {
        if (address.startsWith(r.name.text))
            address = trimmed(QStringView(address).mid(r.name.text.size()));
    }
    for (QString& item : r.address.items)
        dropTrailingComma(item);
    dropTrailingComma(address);
    address = withoutTrailingLabel(withoutChatTail(address));
    // A town or street office written on the region line after the district stays with the street address.
    if (!work.regionLineRest.isEmpty() && !address.contains(work.regionLineRest) && work.regionLineRest != r.town.text)
        address = work.regionLineRest + address;
    if (!r.company.text.isEmpty() && address.isEmpty())
        address = r.company.text;
}

// 18. The last corrections.
void finish(Work& work)
{
    Recognition& r = work.r;
    if (r.city.text.isEmpty() && r.town.text.contains(QChar(u'市'))) {
        r.city.text = r.town.text;
        r.town.text.clear();
    }
    // Address items that start with the name and a bracket (李雷(先生) 广东省…) are the name's line, not an address
    // to offer. The box's first item is the address chosen: the widest, cleaned one stays chosen (taking the raw
    // first item instead would bring back the name and the region just taken off); only when the chosen one was
    // such a name line does the first remaining item take its place.
    if (!r.name.text.isEmpty()) {
        const QString nameBracket = r.name.text + QLatin1Char('(');
        const QString nameFullWidthBracket = r.name.text + QChar(u'（');
        dropAddressItems(work, [&](const QString& raw) {
            const QString item = trimmed(raw);
            return item.startsWith(nameBracket) || item.startsWith(nameFullWidthBracket);
        });
    }
    if (!r.address.text.isEmpty()) {
        r.address.items.removeAll(r.address.text);
        r.address.items.prepend(r.address.text);
    }
    if (r.company.text == QStringLiteral("物流公司") || r.company.text == QStringLiteral("未选物流公司"))
        r.company.text.clear();
}

// The chosen texts as the party's fields, with the destination made of the region.
ContactFields fieldsOf(const Recognition& r, const QString& remark)
{
    ContactFields f;
    f.company = r.company.text;
    f.name = r.name.text;
    f.phone = r.phone.text;
    f.mobile = r.mobile.text;
    f.zip = r.zip.text;
    f.country = r.country.text;
    f.province = r.province.text;
    f.city = r.city.text;
    f.district = r.town.text;
    f.address = r.address.text;
    f.remark = remark;
    f.destination = ContactRecognizer::destinationText(f.province, f.city, f.district);
    return f;
}

} // namespace

Recognition ContactRecognizer::recognize(const QString& adjusted) const
{
    const QString t = trimmed(adjusted);
    if (t.isEmpty())
        return {};
    Work work(adjusted, workText(t), m_options, m_goods);
    takeGoods(work);
    takeMobiles(work);
    takePhones(work);
    collectNames(work);
    takeCountry(work);
    readRegionFromTable(work);
    splitRegion(work);
    settleRegion(work);
    chooseName(work);
    chooseAddress(work);
    takePostcode(work);
    takeCompany(work);
    fallbackAddress(work);
    countyAsTown(work);
    dropContactLines(work);
    settlePhone(work);
    cleanAddress(work);
    finish(work);
    work.r.fields = fieldsOf(work.r, work.remark);
    return std::move(work.r);
}

} // namespace qsn
