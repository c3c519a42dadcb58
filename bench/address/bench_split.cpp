// Times ExtractRegionText + SplitRegion, the work the batch list does once per receiver row, on one core.
// Usage: bench_split [splits]   (default 100000)

#include "core/address/MatchAddress.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// Receiver addresses as they arrive from order exports, spreadsheets and chat pastes.
const char* const Addresses[] = {
    "广东省深圳市南山区科技园南区深南大道9988号",
    ":广东省深圳市福田区华强北路1002号赛格广场45楼",
    "中国广东省广州市天河区天河路385号太古汇",
    "广东省 东莞市 长安镇 乌沙社区兴发南路18号",
    ":广东省中山市小榄镇升平中路8号",
    "广东省佛山市顺德区大良街道德和社区",
    "浙江省杭州市西湖区文三路90号东部软件园3号楼",
    "浙江省杭州市余杭区五常街道文一西路969号",
    "浙江省宁波市鄞州区钱湖北路188号",
    ":浙江省温州市苍南县灵溪镇人民大道",
    "浙江省金华市义乌市福田街道国际商贸城",
    "江苏省南京市鼓楼区中山北路30号",
    "江苏省苏州市工业园区星湖街328号",
    "江苏省无锡市江阴市澄江街道人民中路",
    "上海市浦东新区张江路88弄5号",
    "上海 上海市 徐汇区 漕溪北路88号圣爱大厦1203室",
    "北京市朝阳区建国路88号SOHO现代城",
    ":北京市海淀区中关村大街1号",
    "北京市市辖区东城区东直门南大街",
    "天津市滨海新区第二大街62号",
    "重庆市渝中区解放碑民族路188号",
    "山东省济南市市中区经十路100号",
    "山东省青岛市市南区香港中路10号",
    "山东省潍坊市寿光市圣城街道",
    "河南省郑州市金水区花园路",
    "河南省郑州市管城回族区紫荆山南路",
    "河南省省直辖县级行政单位济源市沁园街道",
    "湖北省武汉市洪山区珞喻路1037号",
    "湖北省恩施土家族苗族自治州恩施市舞阳大街",
    "湖北省仙桃市干河街道",
    "湖南省长沙市岳麓区麓山南路932号",
    "湖南省常德市津市市孟姜女大道",
    "四川省成都市武侯区人民南路四段",
    "四川省阿坝藏族羌族自治州汶川县映秀镇",
    "四川省凉山彝族自治州西昌市航天大道",
    "福建省厦门市思明区鹭江道8号",
    "福建省泉州市晋江市陈埭镇",
    "河北省石家庄市长安区中山东路",
    "河北省保定市南市区建设路",
    "安徽省合肥市高新技术开发区长江西路",
    "江西省南昌市红谷滩区丰和中大道",
    "辽宁省沈阳市和平区南京北街",
    "辽宁省丹东市宽甸满族自治县",
    "吉林省延边朝鲜族自治州延吉市河南街道光明街100号",
    "吉林省白山市长白朝鲜族自治县",
    "黑龙江省哈尔滨市南岗区西大直街92号",
    "陕西省西安市雁塔区小寨东路",
    "甘肃省临夏回族自治州东乡族自治县",
    "云南省西双版纳傣族自治州景洪市",
    "贵州省贵阳市观山湖区林城西路",
    "海南省琼海市嘉积镇",
    "广西壮族自治区南宁市西乡塘区大学东路100号",
    "宁夏回族自治区银川市金凤区",
    "西藏自治区拉萨市城关区北京中路",
    "新疆维吾尔自治区伊犁哈萨克自治州伊宁市解放路",
    "新疆维吾尔自治区阿克苏地区库车县",
    "内蒙古自治区呼伦贝尔市鄂伦春自治旗阿里河镇",
    "内蒙古自治区锡林郭勒盟锡林浩特市",
    "王小明，13812345678，，广东省 深圳市 南山区 粤海街道 科技南十二路2号创新软件园A栋5楼 ，518057",
    "收货人：李娜 手机：13912345678 所在地区：北京市朝阳区三里屯街道",
    "张伟 13912345678 浙江省杭州市西湖区文三路90号",
    "李雷 13800138000 广州市越秀区北京路238号名盛广场",
    "Room 1203, No. 88 Caoxi North Road",
};

} // namespace

int main(int argc, char** argv)
{
    // The first argument, read as a base-10 number, sets how many splits are timed; with no
    // argument it is 100000.
    const long splits = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    // The UTF-8 texts are turned into QStrings once, before timing, so decoding is not counted as
    // split work.
    QStringList addresses;
    for (const char* a : Addresses)
        addresses << QString::fromUtf8(a);

    // First use builds the tables and compiles the patterns; keep that out of the timing.
    qsizetype checksum =
        qsn::MatchAddress::SplitRegion(qsn::MatchAddress::ExtractRegionText(addresses.first())).province.size();

    QElapsedTimer timer;
    timer.start();
    // Each pass takes the next address in turn and wraps around; with the 63 addresses listed,
    // split 63 uses the first one again, so 100000 splits give each address about 1587 turns.
    for (long i = 0; i < splits; ++i) {
        const QString& address = addresses.at(i % addresses.size());
        // Each row goes through the same two steps as a batch row: pull the region text out of the
        // address, then split it into province, city and district.
        const qsn::MatchAddress::Region r =
            qsn::MatchAddress::SplitRegion(qsn::MatchAddress::ExtractRegionText(address));
        // Adding up the lengths of the parts keeps every result in use, and the printed sum lets
        // two runs on the same input be compared.
        checksum += r.province.size() + r.city.size() + r.district.size();
    }
    // The time is read straight after the loop, so the printing below is not counted.
    const qint64 ns = timer.nsecsElapsed();

    // For example, 100000 splits in 500000000 ns give 0.500 s, 200000 splits per second and 5.0 us
    // per split.
    const double seconds = ns / 1e9;
    // The qsizetype count is cast to long long to match %lld.
    std::printf("addresses: %lld distinct, %ld splits in %.3f s\n", static_cast<long long>(addresses.size()), splits,
                seconds);
    std::printf("%.0f splits per second, %.1f us per split (checksum %lld)\n", splits / seconds, ns / 1e3 / splits,
                static_cast<long long>(checksum));
    return 0;
}
