/*
 * Reads and edits the province-city rows of DMTable2 (类型 省市, province in 一级代码, city in 二级代码, a
 * town list in 三级代码 that loadIndex splits at commas) and a few related lists, over the named
 * connection. Loaders give lists in Chinese order and an empty list on failure; editors return
 * Status or Result and run multi-step changes through inTransaction, passing on the first failing
 * step. The table may lack the town column: loadTownsByProvAndCity asks the user and runs a
 * registered hook, and applyExchange adds the column itself. loadIndex and recognizer turn the
 * rows into a RegionIndex and a ContactRecognizer.
 */
#include "core/address/RegionStore.h"

#include "core/common/Prompter.h"
#include "core/storage/ConfigStore.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <optional>

namespace qsn {

namespace {

// The 类型 value marking province-city rows; other kinds, such as 其他字符, share the table.
const QString Kind = QStringLiteral("省市");

// The distinct values of the first column, in Chinese order.
QStringList column(Result<QSqlQuery> q)
{
    QStringList out = textColumn(std::move(q)).valueOr({});
    out.removeDuplicates();
    RegionStore::sortChinese(out);
    return out;
}

// A function-local static holding the hook from setTownColumnUpgrade, shared by every RegionStore;
// an empty function means no hook.
std::function<void()>& townColumnUpgrade()
{
    static std::function<void()> upgrade;
    return upgrade;
}

// Removes only the first occurrence: 北京市 → 北京.
QString withoutFirst(QString text, QChar c)
{
    const qsizetype i = text.indexOf(c);
    if (i >= 0)
        text.remove(i, 1);
    return text;
}

Status tooLong(const QString& province, const QString& city)
{
    return Status::failure(
        QStringLiteral("%1-%2 的区县镇超过%3个字符，无法保存").arg(province, city).arg(RegionXml::MaxTownListChars));
}

} // namespace

RegionStore::RegionStore(QString connectionName) : m_connection(std::move(connectionName)) {}

void RegionStore::sortChinese(QStringList& names)
{
    // One collator for the program: building one loads the locale's rules.
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Chinese, QLocale::China)};
        // Numeric mode compares digit runs by value, so a name with 2 sorts before one with 10.
        c.setNumericMode(true);
        return c;
    }();
    // Stable, so names the collator finds equal keep their incoming order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

void RegionStore::setTownColumnUpgrade(std::function<void()> upgrade)
{
    townColumnUpgrade() = std::move(upgrade);
}

QStringList RegionStore::loadTownsByProvAndCity(const QString& province, const QString& city) const
{
    // Each pass either returns or has run the upgrade, and the next pass reads the towns again.
    for (;;) {
        auto towns = townsByProvAndCity(province, city);
        if (towns) {
            QStringList list = towns.value();
            sortChinese(list);
            return list;
        }
        // Only an error whose text names 三级代码 is taken as a missing column; any other failure
        // gives an empty list.
        if (!towns.error().contains(QStringLiteral("三级代码")))
            return {};
        if (!Prompter::instance().ask(QCoreApplication::translate("RegionStore", "镇区数据需要同步升级,现在升级吗？"),
                                      QCoreApplication::translate("RegionStore", "提示")))
            return {};
        // The program opens the region manager, which adds the column and synchronises; without one the column
        // is added here, so that a yes is never answered by the same question again and again.
        if (townColumnUpgrade())
            townColumnUpgrade()();
        // A fresh RegionStore on the same connection adds the column, since this method is const
        // and addTownColumn is not.
        if (!hasTownColumn() && !RegionStore(m_connection).addTownColumn())
            return {};
    }
}

QSqlDatabase RegionStore::db() const
{
    return Database::connection(m_connection);
}

QStringList RegionStore::loadProvinces() const
{
    return column(runSql(db(),
                         QStringLiteral("SELECT DISTINCT 一级代码 FROM DMTable2 WHERE trim(类型) = :k "
                                        "ORDER BY 一级代码"),
                         {{QStringLiteral(":k"), Kind}}));
}

QStringList RegionStore::loadCitysByProvince(const QString& province) const
{
    const QString p = province.trimmed();
    if (p.isEmpty())
        return {};
    // A province without 省 is matched both without its first 市 and as written plus 省: 北京市 tries 北京
    // and 北京市省, 湖南 tries 湖南 and 湖南省.
    if (!p.contains(QChar(u'省'))) {
        const QString name = withoutFirst(p, QChar(u'市'));
        return column(
            runSql(db(),
                   QStringLiteral("SELECT DISTINCT 二级代码 FROM DMTable2 WHERE (一级代码 = :a OR 一级代码 = :b) "
                                  "AND trim(类型) = :k ORDER BY 二级代码"),
                   {{QStringLiteral(":a"), name},
                    {QStringLiteral(":b"), QString(name + QChar(u'省'))},
                    {QStringLiteral(":k"), Kind}}));
    }
    return column(
        runSql(db(),
               QStringLiteral("SELECT DISTINCT 二级代码 FROM DMTable2 WHERE 一级代码 = :a AND trim(类型) = :k "
                              "ORDER BY 二级代码"),
               {{QStringLiteral(":a"), p}, {QStringLiteral(":k"), Kind}}));
}

Result<QStringList> RegionStore::townsByProvAndCity(const QString& province, const QString& city) const
{
    const QString p = province.trimmed();
    const QString c = city.trimmed();
    // An empty province or city gives an empty list, not a failure.
    if (p.isEmpty() || c.isEmpty())
        return QStringList();
    Result<QSqlQuery> q =
        !p.contains(QChar(u'省'))
            ? runSql(db(),
                     QStringLiteral("SELECT DISTINCT 三级代码 FROM DMTable2 WHERE trim(类型) = :k AND "
                                    "(一级代码 = :a OR 一级代码 = :b) AND 二级代码 = :c ORDER BY 三级代码"),
                     {{QStringLiteral(":k"), Kind},
                      {QStringLiteral(":a"), withoutFirst(p, QChar(u'市'))},
                      {QStringLiteral(":b"), QString(p + QChar(u'省'))},
                      {QStringLiteral(":c"), c}})
            : runSql(db(),
                     QStringLiteral("SELECT DISTINCT 三级代码 FROM DMTable2 WHERE trim(类型) = :k AND "
                                    "一级代码 = :a AND 二级代码 = :c ORDER BY 三级代码"),
                     {{QStringLiteral(":k"), Kind}, {QStringLiteral(":a"), p}, {QStringLiteral(":c"), c}});
    if (!q)
        return Result<QStringList>::failure(q.error());
    // Only the first row's town list is read; no matching row gives an empty list.
    if (!q.value().next())
        return QStringList();
    return RegionXml::townList(q.value().value(0).toString());
}

QStringList RegionStore::loadCountrys() const
{
    return column(runSql(db(),
                         QStringLiteral("SELECT DISTINCT DMValue FROM DMTable WHERE DMName = :n ORDER BY DMValue"),
                         {{QStringLiteral(":n"), QStringLiteral("国家")}}));
}

Status RegionStore::setBigArea(const QString& id, const QString& text)
{
    const QString rowId = id.trimmed();
    // An empty id succeeds without writing anything.
    if (rowId.isEmpty())
        return {};
    if (text.size() > MaxBigAreaChars)
        return Status::failure(
            QCoreApplication::translate("RegionStore", "大头笔超过%1个字符，无法保存：").arg(MaxBigAreaChars) + text);
    bool isNumber = false;
    // The id must parse as a whole number and is bound as one.
    const qlonglong n = rowId.toLongLong(&isNumber);
    if (!isNumber)
        return Status::failure(QStringLiteral("流水ID无效：") + rowId);
    auto q = runSql(db(), QStringLiteral("UPDATE ReceiverList SET 大头笔 = :t WHERE ID = :id"),
                    {{QStringLiteral(":t"), text}, {QStringLiteral(":id"), n}});
    if (!q)
        return Status::failure(q.error());
    return {};
}

QList<std::pair<QString, QString>> RegionStore::loadReplacements() const
{
    QList<std::pair<QString, QString>> out;
    // Rows of kind 其他字符 are text replacements, kept in insertion order by rowid; rows with an
    // empty source are skipped below.
    auto q = runSql(db(), QStringLiteral("SELECT 一级代码, 二级代码 FROM DMTable2 WHERE 类型 = :k ORDER BY rowid"),
                    {{QStringLiteral(":k"), QStringLiteral("其他字符")}});
    if (!q)
        return out;
    while (q.value().next()) {
        const QString from = q.value().value(0).toString();
        if (!from.isEmpty())
            out.append({from, q.value().value(1).toString()});
    }
    return out;
}

ContactRecognizer RegionStore::recognizer(QList<TextRewrite>* rewrites) const
{
    RecognizeOptions options;
    options.regions = loadIndex();
    // Both arguments are the same connection name; checkContainSS is on only when stored exactly
    // as checked.
    const ConfigStore config(m_connection, m_connection);
    options.aheadText = config.getConfigByname(QStringLiteral("MatchAHead")).trimmed();
    options.containProvinceCity = config.getConfigByname(QStringLiteral("checkContainSS")) == QLatin1String("checked");
    // Replacements are loaded only when the caller passes a list for them.
    if (rewrites)
        *rewrites = loadReplacements();
    return ContactRecognizer(std::move(options));
}

RegionIndex RegionStore::loadIndex() const
{
    QList<RegionIndex::Row> rows;
    // Without the column the query leaves 三级代码 out, so rows still load, with empty town lists.
    const bool withTowns = hasTownColumn();
    auto q =
        runSql(db(),
               withTowns ? QStringLiteral("SELECT 一级代码, 二级代码, 三级代码 FROM DMTable2 WHERE trim(类型) = :k")
                         : QStringLiteral("SELECT 一级代码, 二级代码 FROM DMTable2 WHERE trim(类型) = :k"),
               {{QStringLiteral(":k"), Kind}});
    // A failed query gives an empty index, whose isEmpty is true.
    if (!q)
        return {};
    while (q.value().next()) {
        RegionIndex::Row r;
        r.province = q.value().value(0).toString();
        r.city = q.value().value(1).toString();
        if (withTowns) // the stored lists are clean; the index drops repeated names itself
            r.towns = q.value().value(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        rows << r;
    }
    return RegionIndex(rows);
}

bool RegionStore::hasTownColumn() const
{
    // Read from the table's record on each call, so it follows the current schema.
    return db().record(QStringLiteral("DMTable2")).contains(QStringLiteral("三级代码"));
}

Status RegionStore::addTownColumn()
{
    // Once the column exists, a repeated call does nothing and succeeds.
    if (hasTownColumn())
        return {};
    auto q = runSql(db(), QStringLiteral("ALTER TABLE DMTable2 ADD COLUMN 三级代码 VARCHAR(255) COLLATE NOCASE"));
    if (!q)
        return Status::failure(q.error());
    return {};
}

QStringList RegionStore::citiesOfProvince(const QString& province) const
{
    return column(
        runSql(db(),
               QStringLiteral("SELECT DISTINCT 二级代码 FROM DMTable2 WHERE trim(类型) = :k AND 一级代码 = :p "
                              "ORDER BY 二级代码"),
               {{QStringLiteral(":k"), Kind}, {QStringLiteral(":p"), province}}));
}

// Turns full-width commas into ASCII ones and strips both quote marks, so 'A'，'B' becomes A,B.
QString RegionStore::cleanAnswer(const QString& answer)
{
    QString a = answer;
    a.replace(QStringLiteral("，"), QStringLiteral(","));
    a.remove(QLatin1Char('\''));
    a.remove(QLatin1Char('"'));
    return a.trimmed();
}

// Compares trimmed columns, so stored names with surrounding blanks still count.
Result<bool> RegionStore::cityExists(const QSqlDatabase& d, const QString& province, const QString& city) const
{
    auto n = scalar(d,
                    QStringLiteral("SELECT count(*) FROM DMTable2 WHERE trim(类型) = :k AND trim(一级代码) = :p AND "
                                   "trim(二级代码) = :c"),
                    {{QStringLiteral(":k"), Kind}, {QStringLiteral(":p"), province}, {QStringLiteral(":c"), city}});
    if (!n)
        return Result<bool>::failure(n.error());
    return n.value().toInt() > 0;
}

Result<std::optional<QStringList>> RegionStore::cityTowns(const QSqlDatabase& d, const QString& province,
                                                          const QString& city) const
{
    using R = Result<std::optional<QStringList>>;
    auto q = runSql(d,
                    QStringLiteral("SELECT 三级代码 FROM DMTable2 WHERE trim(类型) = :k AND trim(一级代码) = :p AND "
                                   "trim(二级代码) = :c ORDER BY rowid"),
                    {{QStringLiteral(":k"), Kind}, {QStringLiteral(":p"), province}, {QStringLiteral(":c"), city}});
    if (!q)
        return R::failure(q.error());
    // No row gives an empty optional, which callers tell apart from an existing city without
    // towns.
    if (!q.value().next())
        return R(std::optional<QStringList>());
    return R(std::optional<QStringList>(RegionXml::townList(q.value().value(0).toString())));
}

Status RegionStore::storeTowns(const QSqlDatabase& d, const QString& province, const QString& city,
                               const QStringList& towns)
{
    // The towns are joined and passed through townList before joinTowns, and the length limit
    // applies to the resulting text.
    const QString text = RegionXml::joinTowns(RegionXml::townList(towns.join(QLatin1Char(','))));
    if (text.size() > RegionXml::MaxTownListChars)
        return tooLong(province, city);
    auto q =
        runSql(d,
               QStringLiteral("UPDATE DMTable2 SET 三级代码 = :t WHERE trim(类型) = :k AND trim(一级代码) = :p AND "
                              "trim(二级代码) = :c"),
               {{QStringLiteral(":t"), text},
                {QStringLiteral(":k"), Kind},
                {QStringLiteral(":p"), province},
                {QStringLiteral(":c"), city}});
    if (!q)
        return Status::failure(q.error());
    return {};
}

Status RegionStore::insertCity(const QSqlDatabase& d, const QString& province, const QString& city,
                               const QStringList& towns)
{
    const QString text = RegionXml::joinTowns(RegionXml::townList(towns.join(QLatin1Char(','))));
    if (text.size() > RegionXml::MaxTownListChars)
        return tooLong(province, city);
    auto q =
        runSql(d, QStringLiteral("INSERT INTO DMTable2 (类型, 一级代码, 二级代码, 三级代码) VALUES (:k, :p, :c, :t)"),
               {{QStringLiteral(":k"), Kind},
                {QStringLiteral(":p"), province},
                {QStringLiteral(":c"), city},
                {QStringLiteral(":t"), text.isEmpty() ? QVariant() : QVariant(text)}});
    if (!q)
        return Status::failure(q.error());
    return {};
}

Status RegionStore::mergeTowns(const QSqlDatabase& d, const QString& province, const QString& city,
                               const QStringList& newTowns)
{
    // A city not yet stored is inserted with the new towns; otherwise new names are appended after
    // the stored ones, skipping names already present.
    auto existing = cityTowns(d, province, city);
    if (!existing)
        return Status::failure(existing.error());
    if (!existing.value())
        return insertCity(d, province, city, newTowns);
    QStringList towns = *existing.value();
    for (const QString& t : newTowns) {
        if (!towns.contains(t))
            towns << t;
    }
    return storeTowns(d, province, city, towns);
}

Result<RegionStore::AddCount> RegionStore::addCities(const QString& province, const QString& answer)
{
    AddCount count;
    const QString cleaned = cleanAnswer(answer);
    const QStringList names = RegionXml::townList(cleaned);
    QSqlDatabase d = db();
    // All names are checked and inserted in one transaction; the first failing step's status is
    // returned and no count comes back.
    const Status s = inTransaction(d, [&]() -> Status {
        for (const QString& name : names) {
            auto exists = cityExists(d, province, name);
            if (!exists)
                return Status::failure(exists.error());
            if (exists.value()) {
                // Names already stored count as existing and are not inserted again.
                ++count.existing;
                continue;
            }
            if (Status ins = insertCity(d, province, name, {}); !ins)
                return ins;
            ++count.added;
        }
        return {};
    });
    if (!s)
        return Result<AddCount>::failure(s.error());
    return count;
}

Status RegionStore::renameCity(const QString& province, const QString& oldName, const QString& newName)
{
    const QString to = cleanAnswer(newName);
    // An empty name or one containing a comma is refused.
    if (to.isEmpty() || to.contains(QLatin1Char(',')))
        return Status::failure(QStringLiteral("请输入有效的二级城市或县名！"));
    // Renaming to the same name succeeds without touching the table.
    if (to == oldName.trimmed())
        return {};
    QSqlDatabase d = db();
    auto exists = cityExists(d, province, to);
    if (!exists)
        return Status::failure(exists.error());
    if (exists.value())
        return Status::failure(QStringLiteral("【%1】已经有名为【%2】的市县，不能重名！").arg(province, to));
    auto q =
        runSql(d,
               QStringLiteral("UPDATE DMTable2 SET 二级代码 = :n WHERE trim(类型) = :k AND trim(一级代码) = :p AND "
                              "trim(二级代码) = :o"),
               {{QStringLiteral(":n"), to},
                {QStringLiteral(":k"), Kind},
                {QStringLiteral(":p"), province},
                {QStringLiteral(":o"), oldName.trimmed()}});
    if (!q)
        return Status::failure(q.error());
    // No row matched the old name, so it is reported as not found rather than as success.
    if (q.value().numRowsAffected() <= 0)
        return Status::failure(QStringLiteral("没有找到市县【%1】").arg(oldName));
    return {};
}

Result<int> RegionStore::deleteCity(const QString& province, const QString& city)
{
    return deleteCityIn(db(), province, city);
}

Result<int> RegionStore::deleteCityIn(const QSqlDatabase& d, const QString& province, const QString& city)
{
    auto q = runSql(d,
                    QStringLiteral("DELETE FROM DMTable2 WHERE trim(类型) = :k AND trim(一级代码) = :p AND "
                                   "trim(二级代码) = :c"),
                    {{QStringLiteral(":k"), Kind}, {QStringLiteral(":p"), province}, {QStringLiteral(":c"), city}});
    if (!q)
        return Result<int>::failure(q.error());
    // The number of rows removed, zero when the city was not stored.
    return q.value().numRowsAffected();
}

Status RegionStore::addTowns(const QString& province, const QString& city, const QString& answer)
{
    const QStringList towns = RegionXml::townList(cleanAnswer(answer));
    QSqlDatabase d = db();
    // The town list is read and rewritten inside one transaction.
    return inTransaction(d, [&] { return mergeTowns(d, province, city, towns); });
}

Status RegionStore::renameTown(const QString& province, const QString& city, const QString& oldName,
                               const QString& newName)
{
    const QString to = cleanAnswer(newName);
    if (to.isEmpty() || to.contains(QLatin1Char(',')))
        return Status::failure(QStringLiteral("请输入有效的区县镇名称！"));
    QSqlDatabase d = db();
    return inTransaction(d, [&]() -> Status {
        auto existing = cityTowns(d, province, city);
        if (!existing)
            return Status::failure(existing.error());
        if (!existing.value())
            return Status::failure(QStringLiteral("没有找到市县【%1】").arg(city));
        QStringList towns = *existing.value();
        // Checked only after the city is found, so a same-name rename of a missing city still
        // fails.
        if (to == oldName.trimmed())
            return {};
        if (towns.contains(to))
            return Status::failure(QStringLiteral("【%1】已经有名为【%2】的区县镇，不能重名！").arg(city, to));
        // The old name is removed and the new one appended, so a renamed town moves to the end; a
        // missing old name just adds the new one.
        towns.removeAll(oldName.trimmed());
        towns << to;
        return storeTowns(d, province, city, towns);
    });
}

Status RegionStore::deleteTown(const QString& province, const QString& city, const QString& town)
{
    QSqlDatabase d = db();
    return inTransaction(d, [&]() -> Status {
        auto existing = cityTowns(d, province, city);
        if (!existing)
            return Status::failure(existing.error());
        // A city that is not stored is not an error here.
        if (!existing.value())
            return {};
        QStringList towns = *existing.value();
        towns.removeAll(town.trimmed());
        return storeTowns(d, province, city, towns);
    });
}

RegionExchange RegionStore::exportAll(const std::function<void(const QString&)>& progress) const
{
    RegionExchange out;
    const QStringList provinces = loadProvinces();
    for (const QString& p : provinces) {
        RegionProvince prov{p, {}};
        const QStringList cities = loadCitysByProvince(p);
        for (const QString& c : cities) {
            // The towns as stored (the file keeps the table's own order; no question is asked while exporting).
            RegionCity city{c, townsByProvAndCity(p, c).valueOr({})};
            if (progress)
                progress(QStringLiteral("building ") + p + QLatin1Char('-') + c + QLatin1Char('-') +
                         RegionXml::joinTowns(city.towns));
            prov.cities << city;
        }
        out.provinces << prov;
    }
    return out;
}

Status RegionStore::applyExchange(const RegionExchange& data, bool clearFirst,
                                  const std::function<void(const QString&)>& progress)
{
    QSqlDatabase d = db();
    // The column is added before the transaction starts; if that fails, no row is touched.
    if (!hasTownColumn()) {
        if (Status s = addTownColumn(); !s)
            return s;
    }
    return inTransaction(d, [&]() -> Status {
        // clearFirst removes every 省市 row before any city of the exchange is written.
        if (clearFirst) {
            auto q =
                runSql(d, QStringLiteral("DELETE FROM DMTable2 WHERE trim(类型) = :k"), {{QStringLiteral(":k"), Kind}});
            if (!q)
                return Status::failure(q.error());
        }
        for (const RegionProvince& p : data.provinces) {
            for (const RegionCity& c : p.cities) {
                // Cities with towns are merged into stored lists; cities without towns are only
                // inserted when missing, so this loop never removes a stored town.
                if (!c.towns.isEmpty()) {
                    if (Status s = mergeTowns(d, p.name, c.name, c.towns); !s)
                        return s;
                } else {
                    auto exists = cityExists(d, p.name, c.name);
                    if (!exists)
                        return Status::failure(exists.error());
                    if (!exists.value()) {
                        if (Status s = insertCity(d, p.name, c.name, {}); !s)
                            return s;
                    }
                }
                if (progress)
                    progress(QStringLiteral("同步对比: ") + p.name + QLatin1Char('-') + c.name + QLatin1Char('-') +
                             RegionXml::joinTowns(c.towns));
            }
        }
        // Deletions run after all additions: an entry without a town removes the whole city,
        // otherwise only that town leaves its list, and a missing city is skipped.
        for (const RegionDeletion& del : data.deletions) {
            if (del.town.isEmpty()) {
                auto n = deleteCityIn(d, del.province, del.city);
                if (!n)
                    return Status::failure(n.error());
            } else {
                auto existing = cityTowns(d, del.province, del.city);
                if (!existing)
                    return Status::failure(existing.error());
                if (existing.value()) {
                    QStringList towns = *existing.value();
                    towns.removeAll(del.town);
                    if (Status s = storeTowns(d, del.province, del.city, towns); !s)
                        return s;
                }
            }
        }
        return {};
    });
}

} // namespace qsn
