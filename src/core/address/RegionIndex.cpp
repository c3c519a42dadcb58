#include "address/RegionIndex.h"

#include <algorithm>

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
        QStringList& towns = m_cityTowns[key];
        for (const QString& t : r.towns) {
            if (!towns.contains(t))
                towns << t;
        }
    }
    for (auto it = m_cityProvinces.cbegin(); it != m_cityProvinces.cend(); ++it) {
        const QString& name = m_cityNames.value(it.key());
        // Two-character names without their 市 occur in street names too often to be looked for.
        if (it.value().size() == 1 && name.size() >= 3)
            m_fullCityNames << name;
    }
    // Longer names first, so that 东莞市 is not beaten by a shorter name at the same place.
    std::sort(m_fullCityNames.begin(), m_fullCityNames.end(),
              [](const QString& a, const QString& b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
}

QStringList RegionIndex::townsOf(const QString& city) const
{
    if (city.trimmed().isEmpty())
        return {};
    return m_cityTowns.value(cityKey(city));
}

RegionIndex::Found RegionIndex::findCity(QStringView text) const
{
    Found best;
    for (const QString& name : m_fullCityNames) {
        const qsizetype at = text.indexOf(name);
        if (at >= 0 && (best.position < 0 || at < best.position)) {
            best.position = at;
            best.city = name;
            best.province = m_cityProvinces.value(cityKey(name)).value(0);
        }
    }
    return best;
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
