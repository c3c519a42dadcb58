#pragma once

#include "core/address/ContactRecognizer.h"
#include "core/address/RegionIndex.h"
#include "core/address/RegionXml.h"
#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qsn {

// The region table: rows of DMTable2 with 类型 '省市', one per city, holding the province (一级代码), the city or
// county (二级代码) and the sorted, comma-separated districts and towns of that city (三级代码, at most 255
// characters). A province exists only through its cities. Also the country list, the user's text rewrites for the
// recognizer and the destination texts (大头笔) of the batch list.
class RegionStore final
{
public:
    explicit RegionStore(QString connectionName = Database::mainConnection);

    // ---- lists for the province, city and town boxes; database errors give empty lists
    QStringList loadProvinces() const;
    // The province is trimmed. A name without 省 loses its first 市 and finds the cities stored under it with and
    // without 省 (北京市 → 北京 and 北京省; 湖南 → 湖南 and 湖南省); a name with 省 is looked up as it is.
    QStringList loadCitysByProvince(const QString& province) const;
    // The towns of a city, split from its row's list. The error names the column 三级代码 when it is missing.
    Result<QStringList> townsByProvAndCity(const QString& province, const QString& city) const;
    // The towns of a city for a pick list. When the table lacks the 三级代码 column the user is asked (through the
    // prompter) whether to upgrade; on yes the upgrade set with setTownColumnUpgrade runs (or, without one, the
    // column is added) and the towns are read again; on no the list is empty.
    QStringList loadTownsByProvAndCity(const QString& province, const QString& city) const;
    // What a yes to the upgrade question does: the program opens the region manager.
    static void setTownColumnUpgrade(std::function<void()> upgrade);
    QStringList loadCountrys() const;
    // The 大头笔 column holds 50 characters.
    static constexpr int MaxBigAreaChars = 50;
    // Stores a destination text for a batch-list row; an empty (trimmed) id changes nothing; a text longer than
    // the column is refused.
    Status setBigArea(const QString& id, const QString& text);

    // The user's text rewrites for the recognizer (类型 '其他字符': 一级代码 is replaced by 二级代码), in table
    // order.
    QList<std::pair<QString, QString>> loadReplacements() const;
    // Every region row, for the recognizer's city → province lookups.
    RegionIndex loadIndex() const;
    // The recognizer as the user set it up: the region table, the goods prefix word (MatchAHead), whether the street
    // address keeps its region (checkContainSS), and the user's text rewrites.
    ContactRecognizer recognizer(QList<TextRewrite>* rewrites) const;

    // ---- the region manager; names are looked up exactly as listed (province without any rewriting)
    bool hasTownColumn() const;
    Status addTownColumn();
    QStringList citiesOfProvince(const QString& province) const;

    struct AddCount
    {
        int added = 0;
        int existing = 0;
    };
    // Adds the cities of a typed answer ("株洲市，攸县 ,株洲市": full-width commas and quotes allowed); cities
    // that exist already are counted, not added again.
    Result<AddCount> addCities(const QString& province, const QString& answer);
    // Renames a city; refused when the province has a city of the new name already.
    Status renameCity(const QString& province, const QString& oldName, const QString& newName);
    // Deletes a city with its towns; the number of rows deleted.
    Result<int> deleteCity(const QString& province, const QString& city);
    // Adds the towns of a typed answer to the city's list (creating the city row when it is missing).
    Status addTowns(const QString& province, const QString& city, const QString& answer);
    // Renames a town in the city's list; refused when the list holds the new name already.
    Status renameTown(const QString& province, const QString& city, const QString& oldName, const QString& newName);
    Status deleteTown(const QString& province, const QString& city, const QString& town);

    // Sorts names for a list box in Chinese (pinyin) order.
    static void sortChinese(QStringList& names);

    // The typed answer of the add commands: full-width commas as ",", quotes removed, trimmed.
    static QString cleanAnswer(const QString& answer);

    // ---- exchange
    // The whole table in the exchange form (provinces and cities as loadProvinces / loadCitysByProvince list them).
    RegionExchange exportAll(const std::function<void(const QString&)>& progress = {}) const;
    // Merges an exchange file into the table in one transaction: cities with towns get their towns added, cities
    // without towns are added when missing, then the delete instructions run. With clearFirst every region row is
    // deleted first. Any failure leaves the table as it was.
    Status applyExchange(const RegionExchange& data, bool clearFirst,
                         const std::function<void(const QString&)>& progress = {});

private:
    QSqlDatabase db() const;
    Result<bool> cityExists(const QSqlDatabase& d, const QString& province, const QString& city) const;
    // The city's row list; nothing when there is no row.
    Result<std::optional<QStringList>> cityTowns(const QSqlDatabase& d, const QString& province,
                                                 const QString& city) const;
    Status storeTowns(const QSqlDatabase& d, const QString& province, const QString& city, const QStringList& towns);
    Status insertCity(const QSqlDatabase& d, const QString& province, const QString& city, const QStringList& towns);
    static Result<int> deleteCityIn(const QSqlDatabase& d, const QString& province, const QString& city);
    Status mergeTowns(const QSqlDatabase& d, const QString& province, const QString& city, const QStringList& newTowns);
    QString m_connection;
};

} // namespace qsn
