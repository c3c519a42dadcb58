#include "address/RegionIndex.h"

namespace qsn {

namespace {

const char16_t* const Municipalities[] = {u"北京", u"天津", u"上海", u"重庆"};

const char16_t* const AutonomousRegionWords[] = {
    u"壮族自治区", u"维吾尔族自治区", u"维吾尔自治区", u"回族自治区", u"自治区", u"特别行政区",
};

} // namespace

RegionIndex::RegionIndex(const QList<Row>& rows)
{
    for (const Row& r : rows) {
        const QString province = provinceAsWritten(r.province.trimmed());
        const QString city = r.city.trimmed();
        if (province.isEmpty() || city.isEmpty())
            continue;
        m_provinceKeys.insert(provinceKey(province));
        const QString key = cityKey(city);
        QStringList& provinces = m_cityProvinces[key];
        if (!provinces.contains(province))
            provinces << province;
        if (!m_cityNames.contains(key))
            m_cityNames.insert(key, city);
    }
}

QString RegionIndex::cityKey(const QString& name)
{
    QString key = name.trimmed();
    if (key.size() > 2 && key.endsWith(QChar(u'市')))
        key.chop(1);
    return key;
}

QString RegionIndex::provinceKey(const QString& name)
{
    QString key = name.trimmed();
    for (const char16_t* word : AutonomousRegionWords) {
        const QStringView w(word);
        if (key.endsWith(w)) {
            key.chop(w.size());
            break;
        }
    }
    if (key.size() > 2 && (key.endsWith(QChar(u'省')) || key.endsWith(QChar(u'市'))))
        key.chop(1);
    return key;
}

QString RegionIndex::provinceAsWritten(const QString& stored)
{
    for (const char16_t* m : Municipalities) {
        if (stored == QStringView(m))
            return stored + QChar(u'市');
    }
    return stored;
}

QStringList RegionIndex::provincesOfCity(const QString& city) const
{
    if (city.trimmed().isEmpty())
        return {};
    return m_cityProvinces.value(cityKey(city));
}

QString RegionIndex::storedCityName(const QString& city) const
{
    const QString key = cityKey(city);
    if (m_cityProvinces.value(key).size() != 1)
        return {};
    return m_cityNames.value(key);
}

bool RegionIndex::isProvince(const QString& name) const
{
    return !name.trimmed().isEmpty() && m_provinceKeys.contains(provinceKey(name));
}

} // namespace qsn
