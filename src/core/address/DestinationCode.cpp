/*
 * Builds the short destination text printed on a waybill from a province, city and town, and joins
 * or splits a party's phone numbers. code runs regionText, which drops the first 省 and shortens
 * autonomous-region and prefecture names, and then bigArea, which decides from the text's width
 * whether the province stays in front. codeFromText splits a free text with SplitRegion and
 * rewrites it only when the text is exactly its region. addressWithRegion puts the region parts a
 * street address lacks in front of it.
 */
#include "core/address/DestinationCode.h"

#include "core/address/MatchAddress.h"
#include "core/address/WidthText.h"
#include "core/common/TextWidth.h"

#include <QStringList>

namespace qsn::DestinationCode {

namespace {

// Only the first occurrence is removed; without one the text comes back unchanged.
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
    // A town ending in 市 is appended to the city, e.g. 苏州市 and 昆山市 give 苏州市昆山市; any other town
    // gives the city alone.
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
    // A short area (under 14 width units) or a call with withProvince keeps the province in front
    // when it is narrow and not already in the area. A wider area instead has the province taken
    // out of it.
    const bool wanted = textWidth(area) < 14 || withProvince;
    if (wanted) {
        province = withoutFirst(province, kProvince);
        if (!province.isEmpty() && !area.contains(province) && textWidth(province) < 9)
            area = province + QLatin1Char(' ') + area;
    } else {
        // An area that is only its province has nothing to take out, so it is split into city and
        // district instead.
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
    // A comma can be left at the front once the province is removed.
    if (area.startsWith(QLatin1Char(',')))
        area.remove(0, 1);
    return area;
}

QString code(const QString& province, const QString& city, const QString& town, bool withProvince)
{
    const RegionText region = regionText(province, city, town);
    return bigArea(region.area, region.province, withProvince);
}

QString codeFromText(const QString& text, bool withProvince)
{
    QString t = text;
    for (const QChar comma : {QChar(u','), QChar(u'，'), QChar(u'、')})
        t.replace(comma, QLatin1Char(' '));
    t = t.simplified();
    if (t.isEmpty())
        return {};
    QString region = t;
    // The names are shortened before splitting, so the comparison below uses the shortened text.
    MatchAddress::ShortenAutonomousRegions(region);
    MatchAddress::ShortenAutonomousPrefectures(region);
    const MatchAddress::Region r = MatchAddress::SplitRegion(region);
    // Blanks are ignored in the comparison, so 广东省 深圳市 matches 广东省深圳市.
    const auto compact = [](QString s) {
        s.remove(QLatin1Char(' '));
        return s;
    };
    // Only a text that is its region and nothing more is rewritten.
    if (!r.city.trimmed().isEmpty() && compact(r.province + r.city + r.district) == compact(region))
        return code(r.province.trimmed(), r.city.trimmed(), r.district.trimmed(), withProvince);
    // Any other text comes back with its commas as blanks.
    return t;
}

namespace {
// A region name without its last 省 or 市, so that 北京 and 北京市 are one place.
QString placeOf(const QString& part)
{
    QString p = part.trimmed();
    if (p.endsWith(QChar(u'市')) || p.endsWith(QChar(u'省')))
        p.chop(1);
    return p;
}
} // namespace

QString addressWithRegion(const QString& province, const QString& city, const QString& town, const QString& address)
{
    const QString street = address.trimmed();
    QStringList prefix;
    for (const QString& raw : {province, city, town}) {
        const QString part = raw.trimmed();
        // A part the street already names is not repeated.
        if (part.isEmpty() || street.contains(part))
            continue;
        // A municipality is its own province and city: named once, in its longer form.
        if (!prefix.isEmpty() && placeOf(prefix.last()) == placeOf(part)) {
            // Only the previous entry is compared. Province 北京 and city 北京市 both reduce to 北京, so
            // only 北京市 is kept.
            if (part.size() > prefix.last().size())
                prefix.last() = part;
            continue;
        }
        prefix << part;
    }
    // With an empty prefix the leading blank is trimmed away.
    return QString(prefix.join(QLatin1Char(' ')) + QLatin1Char(' ') + street).trimmed();
}

QString mergeMobile(const QString& phone, const QString& mobile)
{
    if (mobile.isEmpty())
        return phone;
    if (phone.isEmpty())
        return mobile;
    // A mobile already inside the phone is not added again. Otherwise phone A and mobile B give
    // A\B.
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
