/*
 * Builds lookup tables from region rows (province, city, towns) and uses them to read the
 * province, city and town an address names. The constructor fills hash maps keyed by a normalized
 * city name for the direct queries, then buildPlaceTables numbers each province and city and
 * stores every spelling of their names in tables sorted by the first two characters. findPlace
 * scans a text with nameAt, which binary-searches such a table for the longest spelling starting
 * at a position; chainAfterProvince and townAfterCity then read the levels below. All members are
 * written only during construction; the query methods are const.
 */
#include "core/address/RegionIndex.h"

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
        // Municipalities are stored without 市 and turned into their written form here, so 北京 rows
        // are listed under 北京市.
        const QString province = provinceAsWritten(r.province.trimmed());
        const QString city = r.city.trimmed();
        if (province.isEmpty() || city.isEmpty())
            continue;
        m_provinceKeys.insert(provinceKey(province));
        const QString key = cityKey(city);
        // A city key shared by several provinces collects each province once; a list with more
        // than one entry makes the name ambiguous for storedCityName and findCity.
        QStringList& provinces = m_cityProvinces[key];
        if (!provinces.contains(province))
            provinces << province;
        // The first stored spelling seen for a key wins: rows 长沙市 and later 长沙 both map key 长沙 to
        // 长沙市.
        if (!m_cityNames.contains(key))
            m_cityNames.insert(key, city);
        QStringList& towns = m_cityTowns[key];
        for (const QString& t : r.towns) {
            if (!towns.contains(t))
                towns << t;
        }
    }
    // Only cities known in a single province reach m_fullCityNames, so findCity never has to
    // choose a province.
    for (auto it = m_cityProvinces.cbegin(); it != m_cityProvinces.cend(); ++it) {
        const QString& name = m_cityNames.value(it.key());
        // Two-character names without their 市 occur in street names too often to be looked for.
        if (it.value().size() == 1 && name.size() >= 3)
            m_fullCityNames << name;
    }
    buildPlaceTables(rows);
    // Longer names first, so that 东莞市 is not beaten by a shorter name at the same place.
    std::sort(m_fullCityNames.begin(), m_fullCityNames.end(),
              [](const QString& a, const QString& b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
}

// ---- reading the region of an address

namespace {

quint32 keyOf(QChar a, QChar b)
{
    // Packs both UTF-16 units into one number, first character in the high half, so tables sort
    // and search by their first two characters with one integer comparison.
    return (quint32(a.unicode()) << 16) | b.unicode();
}

bool isGap(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('\t');
}

qsizetype skipGaps(QStringView text, qsizetype at)
{
    while (at < text.size() && isGap(text.at(at)))
        ++at;
    return at;
}

// A short spelling: the name without the given ending, when two characters or more remain.
QString without(const QString& name, QStringView ending)
{
    // E.g. 台山市 without 市 gives 台山; 沙市 would keep only one character and gives an empty string,
    // which addName drops.
    if (name.endsWith(ending) && name.size() - ending.size() >= 2)
        return name.left(name.size() - ending.size());
    return {};
}

} // namespace

void RegionIndex::addName(NameTable& table, const QString& text, int entry, int sub, bool shortForm)
{
    // Texts under two characters have no key and are never stored, which also drops empty short
    // forms.
    if (text.size() >= 2)
        table.push_back(Name{text, entry, sub, keyOf(text.at(0), text.at(1)), shortForm});
}

void RegionIndex::sortNames(NameTable& table)
{
    // Key ascending, then longer texts first, so nameAt meets the longest spelling with a given
    // start before its prefixes.
    std::sort(table.begin(), table.end(), [](const Name& a, const Name& b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.text.size() != b.text.size())
            return a.text.size() > b.text.size();
        if (a.text != b.text)
            return a.text < b.text;
        return a.entry != b.entry ? a.entry < b.entry : a.sub < b.sub;
    });
    // std::unique removes only adjacent repeats; the sort makes equal text, entry and sub
    // adjacent, so a province whose written form equals its key is stored once.
    table.erase(std::unique(table.begin(), table.end(),
                            [](const Name& a, const Name& b) {
                                return a.entry == b.entry && a.sub == b.sub && a.text == b.text;
                            }),
                table.end());
    table.shrink_to_fit();
}

const RegionIndex::Name* RegionIndex::nameAt(QStringView text, qsizetype at, const NameTable& table)
{
    // Two characters from at on are needed to form a key; at the last character or beyond nothing
    // matches.
    if (at + 1 >= text.size() || table.empty())
        return nullptr;
    const quint32 key = keyOf(text.at(at), text.at(at + 1));
    // lower_bound finds the first name with this key; the loop walks that run, longest first, and
    // returns the first spelling the text starts with.
    auto it = std::lower_bound(table.begin(), table.end(), key, [](const Name& n, quint32 k) { return n.key < k; });
    const QStringView rest = text.mid(at);
    for (; it != table.end() && it->key == key; ++it) {
        if (!rest.startsWith(it->text))
            continue;
        // A short name followed by another ending is a different place (库车 of 库车县 is not 库车市).
        if (it->shortForm && rest.size() > it->text.size() &&
            QStringView(u"市县区旗州盟镇乡").contains(rest.at(it->text.size())))
            continue;
        return &*it;
    }
    return nullptr;
}

void RegionIndex::buildPlaceTables(const QList<Row>& rows)
{
    m_cities.reserve(size_t(rows.size()));
    // Provinces and cities are numbered in order of first appearance; these numbers are the entry
    // values of the name tables and index m_provinces and m_cities.
    QHash<QString, int> provinceNumbers;
    QHash<QString, int> cityNumbers; // province + "|" + city
    for (const Row& r : rows) {
        const QString written = provinceAsWritten(r.province.trimmed());
        const QString city = r.city.trimmed();
        if (written.isEmpty() || city.isEmpty())
            continue;
        const QString key = provinceKey(written);
        int p = provinceNumbers.value(key, -1);
        if (p < 0) {
            p = int(m_provinces.size());
            provinceNumbers.insert(key, p);
            m_provinces.push_back(ProvinceEntry{written, {}, {}});
            // Both the written form and the key are registered, so 湖南省 and 湖南 lead to the same
            // province number.
            addName(m_provinceNames, written, p);
            addName(m_provinceNames, key, p);
        }
        // Cities are told apart per province, so one name under two provinces becomes two entries.
        const QString cityKeyText = key + QLatin1Char('|') + city;
        int c = cityNumbers.value(cityKeyText, -1);
        if (c < 0) {
            c = int(m_cities.size());
            cityNumbers.insert(cityKeyText, c);
            m_cities.push_back(CityEntry{p, city, {}, {}});
            m_provinces[size_t(p)].cities.push_back(c);
            ProvinceEntry& prov = m_provinces[size_t(p)];
            addName(prov.cityNames, city, c);
            for (const char16_t* ending : {u"市", u"地区", u"盟", u"州"})
                addName(prov.cityNames, without(city, QStringView(ending)), c, -1, true);
        }
        CityEntry& entry = m_cities[size_t(c)];
        entry.towns.reserve(entry.towns.size() + r.towns.size());
        entry.townNames.reserve(entry.townNames.size() + 2 * size_t(r.towns.size()));
        for (const QString& t : r.towns) {
            const QString town = t.trimmed();
            if (town.isEmpty() || entry.towns.contains(town))
                continue;
            // sub is the town's position in entry.towns, from which townAfterCity and findPlace
            // recover the stored town name.
            const int sub = int(entry.towns.size());
            entry.towns << town;
            addName(entry.townNames, town, c, sub);
            for (const char16_t* ending : {u"市", u"县"})
                addName(entry.townNames, without(town, QStringView(ending)), c, sub, true);
        }
    }
    // Names that only one place of the table has, for texts without a province.
    QHash<QString, int> cityCount;
    QHash<QString, int> townCount;
    const auto shortCityNames = [](const QString& city) {
        QStringList out;
        for (const char16_t* ending : {u"市", u"地区", u"盟", u"州"}) {
            const QString s = without(city, QStringView(ending));
            if (!s.isEmpty())
                out << s;
        }
        return out;
    };
    // Short forms are counted with full names, so a short spelling shared with any other city
    // counts above one and is left out.
    for (const CityEntry& c : m_cities) {
        ++cityCount[c.name];
        for (const QString& s : shortCityNames(c.name))
            ++cityCount[s];
        for (const QString& t : c.towns)
            ++townCount[t];
    }
    for (int c = 0; c < int(m_cities.size()); ++c) {
        const CityEntry& entry = m_cities[size_t(c)];
        if (entry.name.size() >= 3 && cityCount.value(entry.name) == 1)
            addName(m_uniqueCities, entry.name, c);
        // A city written short (杭州 西湖区) is read only with one of its towns after it.
        for (const QString& s : shortCityNames(entry.name)) {
            // A short city name equal to a province key is skipped, so the province reading is not
            // taken over by a city.
            if (cityCount.value(s) == 1 && !m_provinceKeys.contains(s))
                addName(m_uniqueCities, s, c, -1, true);
        }
        for (int t = 0; t < int(entry.towns.size()); ++t) {
            const QString& town = entry.towns.at(t);
            const QChar last = town.isEmpty() ? QChar() : town.back();
            // Only towns ending in 市, 县, 旗 or 区 qualify; cityCount excludes a town name that is
            // also some city's full or short name.
            const bool countyLevel =
                last == QChar(u'市') || last == QChar(u'县') || last == QChar(u'旗') || last == QChar(u'区');
            if (countyLevel && town.size() >= 3 && townCount.value(town) == 1 && cityCount.value(town) == 0)
                addName(m_uniqueTowns, town, c, t);
        }
    }
    // nameAt relies on lower_bound, so every table must be sorted before the first search.
    sortNames(m_provinceNames);
    sortNames(m_uniqueCities);
    sortNames(m_uniqueTowns);
    for (ProvinceEntry& p : m_provinces)
        sortNames(p.cityNames);
    for (CityEntry& c : m_cities)
        sortNames(c.townNames);
}

void RegionIndex::townAfterCity(QStringView text, qsizetype at, int city, Place& place) const
{
    const qsizetype from = skipGaps(text, at);
    // Only this city's own towns are tried; when none follows, place keeps its town and end.
    if (const Name* t = nameAt(text, from, m_cities[size_t(city)].townNames)) {
        place.town = m_cities[size_t(city)].towns.at(t->sub);
        place.end = from + t->text.size();
    }
}

bool RegionIndex::chainAfterProvince(QStringView text, qsizetype at, int province, Place& place) const
{
    const ProvinceEntry& prov = m_provinces[size_t(province)];
    const qsizetype from = skipGaps(text, at);
    // A city right after the province is taken before any county-level town is tried; a following
    // town extends the end.
    if (const Name* c = nameAt(text, from, prov.cityNames)) {
        place.province = prov.written;
        place.city = m_cities[size_t(c->entry)].name;
        place.town.clear();
        place.end = from + c->text.size();
        townAfterCity(text, place.end, c->entry, place);
        return true;
    }
    // A county-level division named right after its province (广东台山, 浙江省义乌市).
    const Name* best = nullptr;
    // Every city of the province is tried and the longest matching town kept; on equal length the
    // city met first stays.
    for (const int c : prov.cities) {
        const Name* t = nameAt(text, from, m_cities[size_t(c)].townNames);
        if (t && (!best || t->text.size() > best->text.size()))
            best = t;
    }
    if (!best)
        return false;
    place.province = prov.written;
    place.city = m_cities[size_t(best->entry)].name;
    place.town = m_cities[size_t(best->entry)].towns.at(best->sub);
    place.end = from + best->text.size();
    return true;
}

RegionIndex::Place RegionIndex::findPlace(QStringView text) const
{
    Place place;
    if (m_provinces.empty())
        return place;
    // The first position where a province name is followed by a city or county ends the search; a
    // province name with nothing usable after it is passed over.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (const Name* p = nameAt(text, i, m_provinceNames)) {
            if (chainAfterProvince(text, i + p->text.size(), p->entry, place)) {
                place.start = i;
                return place;
            }
        }
    }
    // Without a province: a city with one of its towns after it wins over a city named alone earlier (a company
    // named after its city stands in front of the address).
    Place alone;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (const Name* c = nameAt(text, i, m_uniqueCities)) {
            const CityEntry& city = m_cities[size_t(c->entry)];
            Place found;
            found.start = i;
            found.end = i + c->text.size();
            found.province = m_provinces[size_t(city.province)].written;
            found.city = city.name;
            townAfterCity(text, found.end, c->entry, found);
            // A city followed by one of its towns returns at once, even after an earlier city
            // named alone.
            if (!found.town.isEmpty())
                return found;
            // A short city spelling with no town after it is ignored, so 杭州 alone is not taken as
            // a place.
            if (c->shortForm)
                continue;
            if (alone.start < 0)
                alone = found;
            // Jumps past the city name so its characters are not read again; the loop's ++i makes
            // the next start found.end.
            i = found.end - 1;
            continue;
        }
        if (const Name* t = nameAt(text, i, m_uniqueTowns)) {
            const CityEntry& city = m_cities[size_t(t->entry)];
            place.start = i;
            place.end = i + t->text.size();
            place.province = m_provinces[size_t(city.province)].written;
            place.city = city.name;
            place.town = city.towns.at(t->sub);
            // When the county lies in the city already seen alone, the earlier span (without town)
            // is kept; otherwise the county wins.
            return alone.start >= 0 && alone.city == place.city ? alone : place;
        }
    }
    // Either the first city seen alone or an empty Place with start -1.
    return alone;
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
    // Each full name is searched over the whole text; the smallest position wins, and on a tie the
    // earlier name of the longest-first order stays.
    for (const QString& name : m_fullCityNames) {
        const qsizetype at = text.indexOf(name);
        if (at >= 0 && (best.position < 0 || at < best.position)) {
            best.position = at;
            best.city = name;
            // m_fullCityNames holds single-province cities only, so the first province is the only
            // one.
            best.province = m_cityProvinces.value(cityKey(name)).value(0);
        }
    }
    return best;
}

QString RegionIndex::cityKey(const QString& name)
{
    QString key = name.trimmed();
    // The size test keeps two-character names whole: 沙市 stays 沙市 while 长沙市 becomes 长沙.
    if (key.size() > 2 && key.endsWith(QChar(u'市')))
        key.chop(1);
    return key;
}

QString RegionIndex::provinceKey(const QString& name)
{
    QString key = name.trimmed();
    // Only the first matching word is cut; the longer regional words stand before the bare 自治区, so
    // 新疆维吾尔自治区 becomes 新疆.
    for (const char16_t* word : AutonomousRegionWords) {
        const QStringView w(word);
        if (key.endsWith(w)) {
            key.chop(w.size());
            break;
        }
    }
    // Then 省 or 市 is cut once when more than two characters remain: 湖南省 → 湖南, 北京市 → 北京.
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
    // A name under no province or under several gives an empty string.
    if (m_cityProvinces.value(key).size() != 1)
        return {};
    return m_cityNames.value(key);
}

bool RegionIndex::isProvince(const QString& name) const
{
    return !name.trimmed().isEmpty() && m_provinceKeys.contains(provinceKey(name));
}

} // namespace qsn
