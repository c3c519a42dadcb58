#pragma once

#include "core/common/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qsn {

// The region exchange file (XML, UTF-8):
//   <earth>
//     <country name="中国">
//       <prov name="湖南省"> <city name="长沙市"> <towns>岳麓区,长沙县</towns> </city> </prov>
//     </country>
//     <update> <item action="delete">湖南省-长沙市-长沙县</item> </update>
//   </earth>
// The reader takes the first "country" element under the root, every child element of it as a province, every child
// of a province as a city and the text of a city's first child element as its towns; element names below the country
// are not checked.
struct RegionCity
{
    QString name;
    QStringList towns; // trimmed, without empty or repeated entries, sorted
};

struct RegionProvince
{
    QString name;
    QList<RegionCity> cities;
};

// A "delete" instruction of the update section: a province and city (the city is deleted) or a province, city and
// town (the town is deleted from the city's list).
struct RegionDeletion
{
    QString province;
    QString city;
    QString town; // empty: delete the city
};

struct RegionExchange
{
    QList<RegionProvince> provinces;
    QList<RegionDeletion> deletions;
};

namespace RegionXml {

// A town list longer than this many characters cannot be stored.
inline constexpr int MaxTownListChars = 255;

// Reads and checks a whole exchange file. It is refused, with a message naming the fault, when it is not well-formed
// XML, its root is not "earth", it has no country, a province or city has no name, or a city's town list is longer
// than MaxTownListChars. Delete instructions with other than two or three parts are ignored.
Result<RegionExchange> read(const QString& path);
Result<RegionExchange> parse(const QByteArray& xml);

// Writes an exchange file (tab indentation, towns only for cities that have some) through an atomic save.
Status write(const QString& path, const RegionExchange& data);

// A comma-separated list as it is stored: entries trimmed, empty and repeated ones dropped, sorted.
QStringList townList(const QString& text);
QString joinTowns(const QStringList& towns);

} // namespace RegionXml

} // namespace qsn
