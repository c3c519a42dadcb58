#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace qsn {

// A read-only, in-memory view of the region table for the recognizer: which province a city belongs to. Built once
// from the table's rows; safe to share between threads once built.
class RegionIndex final
{
public:
    struct Row
    {
        QString province; // as stored: 湖南省, 北京, 内蒙古
        QString city;
        QStringList towns;
    };

    RegionIndex() = default;
    explicit RegionIndex(const QList<Row>& rows);

    bool isEmpty() const { return m_cityProvinces.isEmpty(); }

    // The provinces, as the splitter writes them (湖南省, 北京市, 内蒙古), that have a city of this name. The name is
    // also found without its last 市 (长沙 finds 长沙市). Empty when the city is unknown.
    QStringList provincesOfCity(const QString& city) const;
    // The city's name as stored (长沙 gives 长沙市) when exactly one province has it; empty otherwise.
    QString storedCityName(const QString& city) const;
    // Yes when the name is a province of the table in any usual spelling (湖南, 湖南省, 北京市, 广西壮族自治区 …).
    bool isProvince(const QString& name) const;
    // The towns of a city (any spelling of its province, the city with or without its last 市).
    QStringList townsOf(const QString& city) const;

    struct Found
    {
        qsizetype position = -1; // in the text searched
        QString city;            // as stored
        QString province;        // as written
    };
    // The leftmost full city name (as stored, e.g. 东莞市) of the table in a text that belongs to one province only;
    // position -1 when none occurs.
    Found findCity(QStringView text) const;

    // A region named in a text, found with the table.
    struct Place
    {
        qsizetype start = -1; // span of the names in the text searched; -1 when nothing was found
        qsizetype end = -1;
        QString province; // as the splitter writes it (湖南省, 北京市, 内蒙古)
        QString city;     // as stored
        QString town;     // as stored; empty when the text names none the table knows
    };
    // Reads the region at the front of an address as people write it: the province in full or short (河南, 广西),
    // then one of its cities in full or short (周口, 恩施州) or one of its county-level divisions (广东台山, 浙江省
    // 义乌市), then a division of that city (a district, county, town or functional zone such as 松山湖 or
    // 苏州工业园区); blanks and commas may stand between the names. Without a province, a city or a county-level
    // division that only one place of the table has fills the levels above it (义乌市 → 浙江省 金华市), and so does
    // a city written short when one of its towns follows (杭州 西湖区). The first place in the text where such a
    // chain of at least two names starts is taken.
    Place findPlace(QStringView text) const;

    // How the splitter writes a stored province: the municipalities take 市 (北京 → 北京市), others stay.
    static QString provinceAsWritten(const QString& stored);
    // The key under which a province is known: without 省, 市 and the autonomous-region words (广西壮族自治区 → 广西).
    static QString provinceKey(const QString& name);

private:
    static QString cityKey(const QString& name);
    struct Name
    {
        QString text;           // a way of writing it (full or short)
        int entry;              // province, city or town number
        int sub = -1;           // the town's number within its city (town tables only)
        quint32 key;            // the first two characters
        bool shortForm = false; // the name without its ending (台山 for 台山市)
    };
    // Spellings sorted by their first two characters, longest first among equal ones; built once, then searched.
    using NameTable = std::vector<Name>;
    void buildPlaceTables(const QList<Row>& rows);
    static void addName(NameTable& table, const QString& text, int entry, int sub = -1, bool shortForm = false);
    static void sortNames(NameTable& table);
    // The longest spelling of the table that the text has at position at; nullptr when none.
    static const Name* nameAt(QStringView text, qsizetype at, const NameTable& table);
    struct CityEntry
    {
        int province = -1;
        QString name;
        QStringList towns;
        NameTable townNames;
    };
    struct ProvinceEntry
    {
        QString written;
        std::vector<int> cities;
        NameTable cityNames;
    };
    // The city and town named from position at on, for a province already read; false when neither follows.
    bool chainAfterProvince(QStringView text, qsizetype at, int province, Place& place) const;
    // The town of a city named from position at on (blanks and commas skipped).
    void townAfterCity(QStringView text, qsizetype at, int city, Place& place) const;
    std::vector<ProvinceEntry> m_provinces;
    std::vector<CityEntry> m_cities;
    NameTable m_provinceNames;
    NameTable m_uniqueCities;                    // full city names that one province has (three characters or more)
    NameTable m_uniqueTowns;                     // county-level names (市, 县, 旗, 区) that one city has
    QHash<QString, QStringList> m_cityProvinces; // city key → provinces as written
    QHash<QString, QString> m_cityNames;         // city key → stored name (first seen)
    QHash<QString, QStringList> m_cityTowns;     // city key → towns
    QStringList m_fullCityNames;                 // stored names of cities found in one province only
    QSet<QString> m_provinceKeys;
};

} // namespace qsn
