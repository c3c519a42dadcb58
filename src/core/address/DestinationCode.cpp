#include "address/DestinationCode.h"

#include "address/MatchAddress.h"
#include "address/WidthText.h"
#include "common/TextWidth.h"

#include <QStringList>

namespace qsn::DestinationCode {

namespace {

QString withoutFirst(QString text, const QString& part)
{
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

const QString kProvince = QStringLiteral("省");

} // namespace

QString destinationSite(const QString& city, const QString& town)
{
    const QString c = city.trimmed();
    const QString t = town.trimmed();
    return t.endsWith(QStringLiteral("市")) ? c + t : c;
}

RegionText regionText(const QString& province, const QString& city, const QString& town)
{
    QString p = withoutFirst(province.trimmed(), kProvince);
    MatchAddress::ShortenAutonomousRegions(p);
    QString c = city.trimmed();
    MatchAddress::ShortenAutonomousPrefectures(c);
    return {QStringLiteral("%1 %2 %3").arg(p, c, town.trimmed()), p};
}

QString bigArea(const QString& areaText, const QString& provinceText, bool withProvince)
{
    QString area = areaText.trimmed();
    QString province = provinceText.trimmed();
    const bool wanted = textWidth(area) < 14 || withProvince;
    if (wanted) {
        province = withoutFirst(province, kProvince);
        if (!province.isEmpty() && !area.contains(province) && textWidth(province) < 9)
            area = province + QLatin1Char(' ') + area;
    } else {
        if (area == province)
            province.clear();
        if (!province.isEmpty()) {
            province = withoutFirst(province, kProvince);
            if (!province.isEmpty())
                area = withoutFirst(area, province);
        } else {
            const MatchAddress::Region r = MatchAddress::SplitRegion(area);
            if (!r.city.isEmpty() || !r.district.isEmpty())
                area = r.city + QLatin1Char(' ') + r.district;
        }
    }
    const int at = WidthText::pos(area, kProvince);
    if (at >= 1 && at <= 7)
        area = withoutFirst(area, kProvince);
    area = area.trimmed();
    if (area.startsWith(QLatin1Char(',')))
        area.remove(0, 1);
    return area;
}

QString addressWithRegion(const QString& province, const QString& city, const QString& town, const QString& address)
{
    QStringList prefix;
    for (const QString& part : {province, city, town}) {
        if (!part.isEmpty() && !address.contains(part))
            prefix << part;
    }
    return QString(prefix.join(QLatin1Char(' ')) + QLatin1Char(' ') + address).trimmed();
}

QString mergeMobile(const QString& phone, const QString& mobile)
{
    if (mobile.isEmpty())
        return phone;
    if (phone.isEmpty())
        return mobile;
    if (phone.contains(mobile))
        return phone;
    return phone + QLatin1Char('\\') + mobile;
}

QString unmergeMobile(const QString& phone, const QString& mobile)
{
    if (mobile.isEmpty())
        return phone;
    return withoutFirst(phone, QLatin1Char('\\') + mobile);
}

} // namespace qsn::DestinationCode
