/*
 * Reads and writes the address book table ckPersonalInfoTable with bound values. Listing validates
 * a PersonFilter with check and builds its WHERE with where. It then reads every match ordered by
 * ID and sorts the rows in memory with a Chinese collator; listIds reuses that order. Saving trims
 * the entry and, in one transaction, updates it by ID, updates a matching entry or inserts it,
 * then moves the default-sender mark when the entry is in that group. The editor's columns are
 * bound as :v0 onward in the order of Person::editableColumns, which both the insert and the
 * update use.
 */
#include "core/records/PersonStore.h"

#include <QCollator>
#include <QLocale>
#include <QSqlRecord>

namespace qsn {

namespace {

const QString kTable = QStringLiteral("ckPersonalInfoTable");

// Sorts with the default settings of a China-locale collator (pinyin order), unlike the
// case-insensitive numeric collator that list sets up.
void sortChinese(QStringList& list)
{
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::sort(list.begin(), list.end(), collator);
}

QString placeholder(int i)
{
    return QStringLiteral(":v%1").arg(i);
}

// The bindings of the editor's columns, :v0 … in the order of Person::editableColumns().
QList<Binding> editableBindings(const Person& p)
{
    // Values come through Person::value by column name, so binding i always carries the value of
    // editable column i.
    QList<Binding> b;
    const QStringList& cols = Person::editableColumns();
    for (int i = 0; i < cols.size(); ++i)
        b << Binding{placeholder(i), p.value(cols.at(i))};
    return b;
}

// Column names are written unquoted from the fixed editor list; placeholder i lines up with
// binding i from editableBindings.
QString updateSetClause()
{
    QStringList sets;
    const QStringList& cols = Person::editableColumns();
    for (int i = 0; i < cols.size(); ++i)
        sets << cols.at(i) + QStringLiteral(" = ") + placeholder(i);
    return sets.join(QStringLiteral(", "));
}

} // namespace

const QStringList& PersonStore::searchFields()
{
    static const QStringList fields = {
        QStringLiteral("联系人|全称|电话|手机|助记码"),
        QStringLiteral("联系人"),
        QStringLiteral("全称"),
        QStringLiteral("地址"),
        QStringLiteral("省|市|镇区"),
        QStringLiteral("电话|手机"),
        QStringLiteral("邮编"),
        QStringLiteral("国家"),
        QStringLiteral("助记码"),
    };
    return fields;
}

// ID, then the editor's 14 columns, then columns the editor does not write. list selects exactly
// these, and its ID comparison relies on ID being column 0.
const QStringList& PersonStore::columns()
{
    static const QStringList cols = [] {
        QStringList list{QStringLiteral("ID")};
        list << Person::editableColumns();
        list << QStringLiteral("客户编码") << QStringLiteral("开户银行") << QStringLiteral("开户行账号")
             << QStringLiteral("开户行地址") << QStringLiteral("开户行行号") << QStringLiteral("识别号")
             << QStringLiteral("自定义1") << QStringLiteral("自定义2") << QStringLiteral("自定义3");
        return list;
    }();
    return cols;
}

// An empty sort column passes and means 全称 in list; a blank keyword lets any fields text through.
QString PersonStore::check(const PersonFilter& filter)
{
    if (!filter.keyword.trimmed().isEmpty() && !searchFields().contains(filter.fields))
        return QStringLiteral("未知的查询字段: ") + filter.fields;
    if (!filter.sortColumn.isEmpty() && !columns().contains(filter.sortColumn))
        return QStringLiteral("未知的排序列: ") + filter.sortColumn;
    return {};
}

PersonStore::Where PersonStore::where(const PersonFilter& f)
{
    Where w;
    QStringList parts;
    const QString key = f.keyword.trimmed();
    // The keyword is bound once as :key and every field refers to it; the fields, already checked
    // against searchFields, are written unquoted. Example: fields 电话|手机 and 138, not equal, give
    // ((电话 LIKE :key ESCAPE '\\') OR (手机 LIKE :key ESCAPE '\\')) with :key bound to the escaped
    // pattern around 138.
    if (!key.isEmpty()) {
        QStringList alternatives;
        const QStringList fields = f.fields.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        w.bindings << Binding{QStringLiteral(":key"),
                              f.equal ? key : QString(QLatin1Char('%') + likeLiteral(key) + QLatin1Char('%'))};
        for (const QString& field : fields) {
            alternatives << (f.equal ? QStringLiteral("(%1 = :key)").arg(field)
                                     : QStringLiteral("(%1 LIKE :key ESCAPE '\\')").arg(field));
        }
        parts << QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    const QString group = f.group.trimmed();
    // A group equal to kAllGroups adds no group condition.
    if (!group.isEmpty() && group != kAllGroups) {
        parts << QStringLiteral("分组 = :grp");
        w.bindings << Binding{QStringLiteral(":grp"), group};
    }
    const QString type = f.unitType.trimmed();
    if (!type.isEmpty()) {
        parts << QStringLiteral("单位类型 = :typ");
        w.bindings << Binding{QStringLiteral(":typ"), type};
    }
    if (!parts.isEmpty())
        w.sql = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return w;
}

Result<QList<QSqlRecord>> PersonStore::list(const PersonFilter& filter) const
{
    if (const QString problem = check(filter); !problem.isEmpty())
        return Result<QList<QSqlRecord>>::failure(problem);
    const Where w = where(filter);
    // The order by ID here is the tie order that the stable sort below keeps.
    auto q = runSql(
        Database::connection(m_connection),
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY ID").arg(columns().join(QStringLiteral(", ")), kTable, w.sql),
        w.bindings);
    if (!q)
        return Result<QList<QSqlRecord>>::failure(q.error());
    QList<QSqlRecord> rows;
    while (q.value().next())
        rows << q.value().record();

    // Texts in Chinese (pinyin) order, the ID as a number; equal values keep the order of their IDs.
    const QString sort = filter.sortColumn.isEmpty() ? QStringLiteral("全称") : filter.sortColumn;
    const bool byId = sort == QLatin1String("ID");
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const bool descending = filter.descending;
    std::stable_sort(rows.begin(), rows.end(), [&](const QSqlRecord& a, const QSqlRecord& b) {
        // IDs from column 0 are compared as numbers. Texts use a case-insensitive numeric
        // collator, so A2 sorts before A10. Descending flips the test rather than reversing the
        // rows, so equal values still keep ascending ID order.
        int c = byId ? (a.value(0).toLongLong() < b.value(0).toLongLong()   ? -1
                        : a.value(0).toLongLong() > b.value(0).toLongLong() ? 1
                                                                            : 0)
                     : collator.compare(a.value(sort).toString(), b.value(sort).toString());
        return descending ? c > 0 : c < 0;
    });
    return rows;
}

// Same filtering and sort as list, so the ids come in display order; a failed list is passed up.
Result<QList<int>> PersonStore::listIds(const PersonFilter& filter) const
{
    auto rows = list(filter);
    if (!rows)
        return Result<QList<int>>::failure(rows.error());
    QList<int> ids;
    for (const QSqlRecord& r : rows.value())
        ids << r.value(QStringLiteral("ID")).toInt();
    return ids;
}

Result<qint64> PersonStore::countAll() const
{
    return intValue(Database::connection(m_connection), QStringLiteral("SELECT count(*) FROM ckPersonalInfoTable"));
}

Result<Person> PersonStore::byId(int id) const
{
    auto q = runSql(Database::connection(m_connection),
                    QStringLiteral("SELECT * FROM ckPersonalInfoTable WHERE ID = :id"), {{QStringLiteral(":id"), id}});
    if (!q)
        return Result<Person>::failure(q.error());
    // A missing ID is a failure carrying the ID in its message, not an empty result.
    if (!q.value().next())
        return Result<Person>::failure(QStringLiteral("没有找到这个单位资料(ID=%1)").arg(id));
    return Person::fromRecord(q.value().record());
}

Result<PersonSaveResult> PersonStore::save(const Person& person) const
{
    // Works on the trimmed copy, so both the stored texts and the match keys below are free of
    // outer spaces.
    const Person p = person.trimmed();
    const QSqlDatabase db = Database::connection(m_connection);
    PersonSaveResult result{PersonSaveResult::Kind::Inserted, 0};

    const auto write = [&]() -> Status {
        int target = 0;
        // A positive ID that no longer exists leaves target at 0 and falls through to an insert,
        // which gets a new ID rather than the old one.
        if (p.ID > 0) {
            auto v = scalar(db, QStringLiteral("SELECT ID FROM ckPersonalInfoTable WHERE ID = :id"),
                            {{QStringLiteral(":id"), p.ID}});
            if (!v)
                return Status::failure(v.error());
            if (v.value().isValid()) {
                target = p.ID;
                result.kind = PersonSaveResult::Kind::UpdatedById;
            }
        } else {
            // Without an ID, an entry with the same 全称, 联系人 and 电话 is updated instead of
            // duplicated. coalesce makes NULL equal to empty text, and the lowest ID wins among
            // several matches.
            auto v = scalar(
                db,
                QStringLiteral("SELECT ID FROM ckPersonalInfoTable WHERE coalesce(全称, '') = :n AND "
                               "coalesce(联系人, '') = :c AND coalesce(电话, '') = :t ORDER BY ID LIMIT 1"),
                {{QStringLiteral(":n"), p.全称}, {QStringLiteral(":c"), p.联系人}, {QStringLiteral(":t"), p.电话}});
            if (!v)
                return Status::failure(v.error());
            if (v.value().isValid()) {
                target = v.value().toInt();
                result.kind = PersonSaveResult::Kind::UpdatedByMatch;
            }
        }
        QList<Binding> bindings = editableBindings(p);
        if (target > 0) {
            bindings << Binding{QStringLiteral(":id"), target};
            auto q =
                runSql(db, QStringLiteral("UPDATE ckPersonalInfoTable SET %1 WHERE ID = :id").arg(updateSetClause()),
                       bindings);
            if (!q)
                return Status::failure(q.error());
            // The update must touch exactly one row; any other count fails the transaction body.
            if (q.value().numRowsAffected() != 1)
                return Status::failure(QStringLiteral("没有更新任何记录"));
            result.id = target;
            return {};
        }
        QStringList names;
        for (int i = 0; i < Person::editableColumns().size(); ++i)
            names << placeholder(i);
        auto q =
            runSql(db,
                   QStringLiteral("INSERT INTO ckPersonalInfoTable (%1) VALUES (%2)")
                       .arg(Person::editableColumns().join(QStringLiteral(", ")), names.join(QStringLiteral(", "))),
                   bindings);
        if (!q)
            return Status::failure(q.error());
        if (q.value().numRowsAffected() != 1)
            return Status::failure(QStringLiteral("没有插入数据"));
        result.kind = PersonSaveResult::Kind::Inserted;
        // The new entry's ID comes from the insert, so the default-sender step gets the row just
        // written.
        result.id = q.value().lastInsertId().toInt();
        return {};
    };
    // An entry saved into the default sender's group becomes the one default sender as setDefaultSender makes it
    // so, the mark taken from every other entry, in the same transaction as the save.
    const Status s = inTransaction(db, [&]() -> Status {
        // setDefaultSender runs only after a successful write and gets the ID of the entry that
        // was written.
        Status w = write();
        if (w && p.分组 == Person::defaultSenderGroup)
            w = setDefaultSender(result.id);
        return w;
    });
    if (!s)
        return Result<PersonSaveResult>::failure(s.error());
    return result;
}

// First clears the mark from every other entry, then marks this one and sets its 单位类型 to the
// sender type. If the ID does not exist, no row is marked and the call fails from inside the same
// transaction as the clearing.
Status PersonStore::setDefaultSender(int id) const
{
    const QSqlDatabase db = Database::connection(m_connection);
    return inTransaction(db, [&]() -> Status {
        auto cleared =
            runSql(db, QStringLiteral("UPDATE ckPersonalInfoTable SET 分组 = '' WHERE 分组 = :d AND ID <> :id"),
                   {{QStringLiteral(":d"), Person::defaultSenderGroup}, {QStringLiteral(":id"), id}});
        if (!cleared)
            return Status::failure(cleared.error());
        auto set = runSql(db, QStringLiteral("UPDATE ckPersonalInfoTable SET 分组 = :d, 单位类型 = :t WHERE ID = :id"),
                          {{QStringLiteral(":d"), Person::defaultSenderGroup},
                           {QStringLiteral(":t"), Person::sender},
                           {QStringLiteral(":id"), id}});
        if (!set)
            return Status::failure(set.error());
        if (set.value().numRowsAffected() != 1)
            return Status::failure(QStringLiteral("没有找到这个单位资料(ID=%1)").arg(id));
        return {};
    });
}

// If several entries still carry the mark, the one with the lowest ID is taken.
Result<std::optional<Person>> PersonStore::defaultSender() const
{
    auto q = runSql(Database::connection(m_connection),
                    QStringLiteral("SELECT * FROM ckPersonalInfoTable WHERE 分组 = :d ORDER BY ID LIMIT 1"),
                    {{QStringLiteral(":d"), Person::defaultSenderGroup}});
    if (!q)
        return Result<std::optional<Person>>::failure(q.error());
    if (!q.value().next())
        return std::optional<Person>{};
    return std::optional<Person>{Person::fromRecord(q.value().record())};
}

// The statement filters on :key, which updateEach fills from the ids, while :t carries the new
// type for every row.
Result<int> PersonStore::setUnitType(const QList<int>& ids, const QString& unitType) const
{
    return updateEach(Database::connection(m_connection),
                      QStringLiteral("UPDATE ckPersonalInfoTable SET 单位类型 = :t WHERE ID = :key"), ids,
                      {{QStringLiteral(":t"), unitType}});
}

Result<int> PersonStore::remove(const QList<int>& ids) const
{
    return updateEach(Database::connection(m_connection),
                      QStringLiteral("DELETE FROM ckPersonalInfoTable WHERE ID = :key"), ids);
}

// An empty unitType deletes every entry, otherwise only the entries of that type; countChanged
// reports how many rows were removed.
Result<int> PersonStore::removeAll(const QString& unitType) const
{
    const Statement remove = unitType.isEmpty()
                                 ? Statement{QStringLiteral("DELETE FROM ckPersonalInfoTable"), {}}
                                 : Statement{QStringLiteral("DELETE FROM ckPersonalInfoTable WHERE 单位类型 = :t"),
                                             {{QStringLiteral(":t"), unitType}}};
    return countChanged(Database::connection(m_connection), {remove});
}

// A failed read gives an empty list, the same as no names. Names are distinct and sorted in pinyin
// order.
QStringList PersonStore::loadCompanyList(const QString& unitType) const
{
    const QSqlDatabase db = Database::connection(m_connection);
    auto names =
        unitType.isEmpty()
            ? textColumn(db, QStringLiteral("SELECT DISTINCT 全称 FROM ckPersonalInfoTable"))
            : textColumn(db, QStringLiteral("SELECT DISTINCT 全称 FROM ckPersonalInfoTable WHERE 单位类型 = :t"),
                         {{QStringLiteral(":t"), unitType}});
    if (!names)
        return {};
    QStringList list = names.value();
    sortChinese(list);
    return list;
}

// NULL and blank groups are left out. Unlike loadCompanyList, a failed read is passed up as the
// failure.
Result<QStringList> PersonStore::usedGroups() const
{
    auto groups = textColumn(
        Database::connection(m_connection),
        QStringLiteral("SELECT DISTINCT 分组 FROM ckPersonalInfoTable WHERE trim(coalesce(分组, '')) <> ''"));
    if (!groups)
        return groups;
    QStringList list = groups.value();
    sortChinese(list);
    return list;
}

} // namespace qsn
