/*
 * Reads and changes the rows of the ReceiverList table: filtered and sorted listing, lookups by
 * ID, inserts, cell and column rewrites, group moves, deletes, print marks, and the filling of
 * 快递单号 and 大头笔. Every method reaches the database through db() and the shared helpers runSql,
 * intColumn, textColumn, countChanged and inTransaction. Caller texts go in as bound values, and
 * column names are put into SQL text only after they are checked against columns(). The order of
 * columns() matters: ID sits at index 0, and each method that writes a caller-named column refuses
 * index 0. Destination codes take two calls, proposeCodes to compute them and writeCodes to store
 * the ones not already set.
 */
#include "core/records/ReceiverListStore.h"

#include "core/address/DestinationCode.h"
#include "core/address/MatchAddress.h"
#include "core/records/NumberSeries.h"
#include "core/storage/DictionaryStore.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

namespace qsn {

namespace {

// Used where the table name is passed on (list and rowWriter); the other statements name the table
// in their SQL text.
const QString kTable = QStringLiteral("ReceiverList");

// Columns whose values are amounts or counts: they sort as numbers.
bool sortsAsNumber(const QString& column)
{
    // ID is in the set, but list handles an ID sort before it asks this set.
    static const QSet<QString> numeric = {
        QStringLiteral("ID"),     QStringLiteral("件数"),   QStringLiteral("重量"),   QStringLiteral("费用"),
        QStringLiteral("体积"),   QStringLiteral("手续费"), QStringLiteral("保价金额"), QStringLiteral("保价费"),
        QStringLiteral("运费"),   QStringLiteral("加急费"), QStringLiteral("包装费"), QStringLiteral("送货费"),
        QStringLiteral("其他费"), QStringLiteral("代收金额")};
    // Case-sensitive lookup, so only the exact column spelling sorts numerically; any other column
    // sorts with the collator.
    return numeric.contains(column);
}

// Formats the ids as decimal integers joined by commas, for splicing into an IN (...) list. An
// empty list gives an empty string, so callers must guard that case (proposeCodes does).
QString idList(const QList<qint64>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace

// Index 0 must stay ID: usableColumns, insert, rowWriter, updateCell and fillColumn treat index 0
// as not writable or already present, and every name they splice into SQL comes from this list.
const QStringList& ReceiverListStore::columns()
{
    static const QStringList cols = {
        QStringLiteral("ID"),       QStringLiteral("全称"),     QStringLiteral("联系人"),   QStringLiteral("电话"),
        QStringLiteral("手机"),     QStringLiteral("国家"),     QStringLiteral("省"),       QStringLiteral("市"),
        QStringLiteral("镇区"),     QStringLiteral("地址"),     QStringLiteral("邮编"),     QStringLiteral("目的站"),
        QStringLiteral("大头笔"),   QStringLiteral("内件说明"), QStringLiteral("件数"),     QStringLiteral("重量"),
        QStringLiteral("费用"),     QStringLiteral("备注"),     QStringLiteral("体积"),     QStringLiteral("代收金额"),
        QStringLiteral("金额大写1"), QStringLiteral("手续费"),  QStringLiteral("保价金额"), QStringLiteral("保价费"),
        QStringLiteral("运费"),     QStringLiteral("加急费"),   QStringLiteral("包装费"),   QStringLiteral("送货费"),
        QStringLiteral("其他费"),   QStringLiteral("自定义3"),  QStringLiteral("自定义4"),  QStringLiteral("自定义5"),
        QStringLiteral("快递单号"), QStringLiteral("批打分组"), QStringLiteral("打印时间")};
    return cols;
}

// Case-insensitive, unlike the indexOf lookups elsewhere in this code, which need the exact
// spelling.
bool ReceiverListStore::isColumn(const QString& name)
{
    return columns().contains(name, Qt::CaseInsensitive);
}

QStringList ReceiverListStore::usableColumns(const QStringList& wanted)
{
    // ID always comes first, so each returned row carries its key.
    QStringList out{QStringLiteral("ID")};
    for (const QString& w : wanted) {
        const QString name = w.trimmed();
        const qsizetype at = columns().indexOf(name);
        // at > 0 drops unknown names (-1) and ID (0, already added); the contains check drops
        // repeats. Example: {" 电话", "ID", "x", "电话"} gives {"ID", "电话"}.
        if (at > 0 && !out.contains(columns().at(at)))
            out << columns().at(at);
    }
    // A list holding only ID counts as no usable choice, and list then selects every column.
    return out.size() > 1 ? out : QStringList{};
}

bool ReceiverListStore::isAllGroups(const QString& group)
{
    const QString g = group.trimmed();
    // An empty name and either of the two named all-groups entries mean no group filter.
    return g.isEmpty() || g == kAllPrintGroups || g == kAllPrintListsOld;
}

Result<QList<QSqlRecord>> ReceiverListStore::list(const ReceiverFilter& f) const
{
    const QStringList cols = usableColumns(f.columns).isEmpty() ? columns() : usableColumns(f.columns);
    QStringList parts;
    QList<Binding> bindings;
    // The group is compared after trimming, as the stored value must equal it exactly.
    if (!isAllGroups(f.group)) {
        parts << QStringLiteral("批打分组 = :grp");
        bindings << Binding{QStringLiteral(":grp"), f.group.trimmed()};
    }
    const QString key = f.keyword.trimmed();
    if (!key.isEmpty()) {
        QStringList alternatives;
        // Each field must be a known column before its name goes into the SQL; one unknown field
        // fails the whole listing. An empty or all-separator field text adds no keyword condition.
        for (const QString& field : f.fields.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (!isColumn(field.trimmed()))
                return Result<QList<QSqlRecord>>::failure(QStringLiteral("未知的查询字段: ") + field);
            // The per-field tests are joined with OR and all share the one :key binding.
            alternatives << (f.equal ? QStringLiteral("(%1 = :key)").arg(field.trimmed())
                                     : QStringLiteral("(%1 LIKE :key ESCAPE '\\')").arg(field.trimmed()));
        }
        if (!alternatives.isEmpty()) {
            parts << QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
            // For a contains-search the escaped keyword is wrapped in %, so it may occur anywhere;
            // the ESCAPE clause makes backslash the escape character.
            bindings << Binding{QStringLiteral(":key"),
                                f.equal ? key : QString(QLatin1Char('%') + likeLiteral(key) + QLatin1Char('%'))};
        }
    }
    // An empty sort column means ID.
    const QString sort = f.sortColumn.trimmed().isEmpty() ? QStringLiteral("ID") : f.sortColumn.trimmed();
    if (!isColumn(sort))
        return Result<QList<QSqlRecord>>::failure(QStringLiteral("未知的排序列: ") + sort);

    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), kTable);
    if (!parts.isEmpty())
        sql += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    // SQL always returns rows by ID; every other order is made in memory afterwards, so the stable
    // sort below can keep ID order for ties.
    sql += QStringLiteral(" ORDER BY ID");
    auto q = runSql(db(), sql, bindings);
    if (!q)
        return Result<QList<QSqlRecord>>::failure(q.error());
    QList<QSqlRecord> rows;
    while (q.value().next())
        rows << q.value().record();

    // For ID the SQL order is already right; descending only needs a reversal.
    if (sort == QLatin1String("ID")) {
        if (f.descending)
            std::reverse(rows.begin(), rows.end());
        return rows;
    }
    // Texts in Chinese (pinyin) order, amounts as numbers; equal values keep the order of their IDs.
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode compares digit runs by value, so "a2" sorts before "a10".
    collator.setNumericMode(true);
    const bool numeric = sortsAsNumber(sort);
    const bool descending = f.descending;
    // The sort column may not be among the listed ones: then the rows keep their ID order.
    if (rows.isEmpty() || rows.first().indexOf(sort) < 0)
        return rows;
    std::stable_sort(rows.begin(), rows.end(), [&](const QSqlRecord& a, const QSqlRecord& b) {
        const QString x = a.value(sort).toString().trimmed();
        const QString y = b.value(sort).toString().trimmed();
        int c = 0;
        if (numeric) {
            // A text that is not a number converts to 0, so such values sort together with zero.
            const double dx = x.toDouble(), dy = y.toDouble();
            c = dx < dy ? -1 : dx > dy ? 1 : 0;
        } else {
            c = collator.compare(x, y);
        }
        // Ties return false both ways, so stable_sort keeps them in ascending ID order even when
        // descending.
        return descending ? c > 0 : c < 0;
    });
    return rows;
}

Result<std::optional<QSqlRecord>> ReceiverListStore::row(qint64 id) const
{
    // Selects every column; an empty optional means no row has this ID, which is not an error.
    auto q = runSql(db(), QStringLiteral("SELECT * FROM ReceiverList WHERE ID = :id"), {{QStringLiteral(":id"), id}});
    if (!q)
        return Result<std::optional<QSqlRecord>>::failure(q.error());
    if (!q.value().next())
        return std::optional<QSqlRecord>{};
    return std::optional<QSqlRecord>{q.value().record()};
}

Result<qint64> ReceiverListStore::countAll() const
{
    return intValue(db(), QStringLiteral("SELECT count(*) FROM ReceiverList"));
}

// Returns every column except ID as text per row, keyed by ID. IDs with no row are simply absent,
// and a repeated ID yields one entry.
Result<QHash<int, QHash<QString, QString>>> ReceiverListStore::texts(const QList<int>& ids) const
{
    using Rows = QHash<int, QHash<QString, QString>>;
    Rows rows;
    rows.reserve(ids.size());
    // Bound ids in chunks, well below SQLite's limit of bound values per statement.
    constexpr qsizetype chunk = 200;
    // Example: 450 ids run as three statements of 200, 200 and 50 bound values.
    for (qsizetype from = 0; from < ids.size(); from += chunk) {
        const QList<int> part = ids.mid(from, chunk);
        QStringList marks;
        QList<Binding> bindings;
        for (qsizetype i = 0; i < part.size(); ++i) {
            // Placeholder names restart at :i0 in each chunk, since each chunk is its own
            // statement.
            marks << QStringLiteral(":i%1").arg(i);
            bindings.append({marks.last(), part.at(i)});
        }
        auto q = runSql(db(),
                        QStringLiteral("SELECT * FROM ReceiverList WHERE ID IN (%1)").arg(marks.join(QLatin1Char(','))),
                        bindings);
        if (!q)
            return Result<Rows>::failure(q.error());
        QSqlQuery& query = q.value();
        const QSqlRecord record = query.record();
        // The ID column is looked up by name rather than assumed to be first, since the select
        // uses *.
        const int idColumn = record.indexOf(QStringLiteral("ID"));
        while (query.next()) {
            QHash<QString, QString> row;
            for (int c = 0; c < record.count(); ++c) {
                if (c != idColumn)
                    row.insert(record.fieldName(c), query.value(c).toString());
            }
            rows.insert(query.value(idColumn).toInt(), row);
        }
    }
    return rows;
}

Result<QList<int>> ReceiverListStore::ids(const QString& group) const
{
    // An empty group means every row; the group text is compared as given, untrimmed.
    return group.isEmpty()
               ? intColumn(db(), QStringLiteral("SELECT ID FROM ReceiverList ORDER BY ID"))
               : intColumn(db(), QStringLiteral("SELECT ID FROM ReceiverList WHERE 批打分组 = :g ORDER BY ID"),
                           {{QStringLiteral(":g"), group}});
}

Result<QStringList> ReceiverListStore::groups() const
{
    // Groups stored on rows come first, trimmed, blank ones left out, in SQLite's ordering of the
    // column.
    auto used = textColumn(db(), QStringLiteral("SELECT DISTINCT trim(批打分组) FROM ReceiverList "
                                                 "WHERE trim(coalesce(批打分组, '')) <> '' ORDER BY 1"));
    if (!used)
        return used;
    QStringList out;
    for (const QString& g : used.value())
        if (!out.contains(g))
            out << g;
    // Dictionary entries follow, appended only when new, so a group defined but not yet used still
    // appears.
    const QStringList dict = DictionaryStore(m_connection).loadDMListByName(QStringLiteral("批打分组"), QStringLiteral("0"));
    for (const QString& v : dict) {
        const QString g = v.trimmed();
        if (!g.isEmpty() && !out.contains(g))
            out << g;
    }
    return out;
}

Result<int> ReceiverListStore::moveToGroup(const QList<qint64>& ids, const QString& group) const
{
    // Passing any all-groups name (or an empty one) clears the group: the rows get an empty 批打分组.
    const QString g = isAllGroups(group) ? QString() : group.trimmed();
    return updateEach(db(), QStringLiteral("UPDATE ReceiverList SET 批打分组 = :g WHERE ID = :key"), ids,
                      {{QStringLiteral(":g"), g}});
}

// Keys must match a column name exactly and may not be ID; the first unknown key fails before
// anything is written.
Result<qint64> ReceiverListStore::insert(const QHash<QString, QString>& values) const
{
    QStringList names;
    QStringList marks;
    QList<Binding> bindings;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const qsizetype at = columns().indexOf(it.key());
        if (at <= 0)
            return Result<qint64>::failure(QStringLiteral("未知的列: ") + it.key());
        names << columns().at(at);
        // Marks are numbered in the same pass that appends the names, so each value lands in its
        // own column whatever the hash order.
        marks << QStringLiteral(":v%1").arg(bindings.size());
        bindings << Binding{marks.last(), it.value().trimmed()};
    }
    // An empty hash still adds a row, filled with the table's defaults.
    const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO ReceiverList DEFAULT VALUES")
                                        : QStringLiteral("INSERT INTO ReceiverList (%1) VALUES (%2)")
                                              .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    auto q = runSql(db(), sql, bindings);
    if (!q)
        return Result<qint64>::failure(q.error());
    // The returned ID is the new row's key, taken from the driver's last insert id.
    return q.value().lastInsertId().toLongLong();
}

Result<RowWriter> ReceiverListStore::rowWriter(const QStringList& names) const
{
    // All names are checked before the writer is built, so a bad name never reaches prepare; ID is
    // refused like an unknown name.
    for (const QString& name : names) {
        if (columns().indexOf(name) <= 0)
            return Result<RowWriter>::failure(QStringLiteral("未知的列: ") + name);
    }
    RowWriter writer(db(), kTable, names);
    if (const Status s = writer.prepare(); !s)
        return Result<RowWriter>::failure(s.error());
    return writer;
}

// Unlike groups(), values are returned untrimmed and without the dictionary entries.
Result<QStringList> ReceiverListStore::groupsInUse() const
{
    return textColumn(db(), QStringLiteral("SELECT DISTINCT 批打分组 FROM ReceiverList "
                                           "WHERE ifnull(批打分组, '') <> '' ORDER BY 批打分组"));
}

Status ReceiverListStore::forEachParty(
    const std::function<void(const QString& name, const QString& contact, const QString& phone)>& visit) const
{
    // Rows are visited in the order the query returns them, with the three texts trimmed.
    auto q = runSql(db(), QStringLiteral("SELECT 全称, 联系人, 电话 FROM ReceiverList"));
    if (!q)
        return Status::failure(q.error());
    QSqlQuery& query = q.value();
    while (query.next())
        visit(query.value(0).toString().trimmed(), query.value(1).toString().trimmed(),
              query.value(2).toString().trimmed());
    return {};
}

Result<int> ReceiverListStore::setNumber(qint64 id, const QString& number) const
{
    auto q = runSql(db(), QStringLiteral("UPDATE ReceiverList SET 快递单号 = :n WHERE ID = :id"),
                    {{QStringLiteral(":n"), number}, {QStringLiteral(":id"), id}});
    if (!q)
        return Result<int>::failure(q.error());
    // The affected count is 0 when no row has the ID; fillNumbers relies on that to detect a
    // vanished row.
    return q.value().numRowsAffected();
}

Status ReceiverListStore::updateCell(qint64 id, const QString& column, const QString& value) const
{
    // The column is matched exactly; ID and unknown names are refused before any SQL is built.
    const qsizetype at = columns().indexOf(column);
    if (at <= 0)
        return Status::failure(QStringLiteral("不能修改的列: ") + column);
    auto q = runSql(db(), QStringLiteral("UPDATE ReceiverList SET %1 = :v WHERE ID = :id").arg(columns().at(at)),
                    {{QStringLiteral(":v"), value}, {QStringLiteral(":id"), id}});
    if (!q)
        return Status::failure(q.error());
    // A missing row is reported as a failure here, unlike setNumber, which returns 0.
    if (q.value().numRowsAffected() == 0)
        return Status::failure(QStringLiteral("调用错误，找不到记录，编号=") + QString::number(id));
    return {};
}

Result<int> ReceiverListStore::fillColumn(const QString& target, const QStringList& parts, const QString& group) const
{
    // The target may not be ID; every part is checked before the statement runs, so one bad part
    // changes nothing.
    const qsizetype at = columns().indexOf(target.trimmed());
    if (at <= 0)
        return Result<int>::failure(QStringLiteral("不能改写的列: ") + target);
    QStringList terms;
    QList<Binding> bindings;
    for (const QString& raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        // A part starting with @ names a source column (ID is allowed as a source); any other part
        // is literal text, bound as a value.
        if (part.startsWith(QLatin1Char('@'))) {
            const qsizetype col = columns().indexOf(part.mid(1).trimmed());
            if (col < 0)
                return Result<int>::failure(QStringLiteral("未知的列: ") + part.mid(1));
            // A row without a value in the column adds nothing, so the other parts still arrive.
            terms << QStringLiteral("coalesce(%1, '')").arg(columns().at(col));
        } else {
            const QString mark = QStringLiteral(":p%1").arg(bindings.size());
            terms << mark;
            bindings << Binding{mark, part};
        }
    }
    QString sql = QStringLiteral("UPDATE ReceiverList SET %1 = %2")
                      .arg(columns().at(at), terms.isEmpty() ? QStringLiteral("''") : terms.join(QStringLiteral(" || ")));
    // Without a group limit every row of the table is rewritten.
    if (!isAllGroups(group)) {
        sql += QStringLiteral(" WHERE 批打分组 = :grp");
        bindings << Binding{QStringLiteral(":grp"), group.trimmed()};
    }
    return countChanged(db(), {{sql, bindings}});
}

Result<int> ReceiverListStore::remove(const QList<qint64>& ids) const
{
    // In chunks, so that a long selection stays within the statement's limits.
    QList<Statement> chunks;
    // Example: 1200 ids become three DELETE statements of 500, 500 and 200. An empty list builds
    // no statement.
    for (qsizetype i = 0; i < ids.size(); i += 500)
        chunks.append({QStringLiteral("DELETE FROM ReceiverList WHERE ID IN (%1)").arg(idList(ids.mid(i, 500))), {}});
    return countChanged(db(), chunks);
}

Status ReceiverListStore::markPrinted(const QList<int>& ids, const QDateTime& when) const
{
    // An empty list succeeds without touching the database.
    if (ids.isEmpty())
        return {};
    // The time is stored as text in this fixed format.
    const QString time = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The chunks run in one transaction, so one failure leaves every 打印时间 as it was.
    return inTransaction(db(), [&]() -> Status {
        constexpr int chunk = 500;
        for (qsizetype i = 0; i < ids.size(); i += chunk) {
            QStringList numbers;
            for (int id : ids.mid(i, chunk))
                numbers << QString::number(id);
            // The ids are integers formatted here, so the list goes into the statement as text.
            auto q = runSql(db(), QStringLiteral("UPDATE ReceiverList SET 打印时间 = :t WHERE ID IN (%1)").arg(numbers.join(',')),
                            {{QStringLiteral(":t"), time}});
            if (!q)
                return Status::failure(q.error());
        }
        return {};
    });
}

Result<int> ReceiverListStore::removeAll() const
{
    int removed = 0;
    // Both deletes run in one transaction, so the count is returned only when both succeed.
    const Status s = inTransaction(db(), [&]() -> Status {
        auto q = runSql(db(), QStringLiteral("DELETE FROM ReceiverList"));
        if (!q)
            return Status::failure(q.error());
        removed = q.value().numRowsAffected();
        // Removing the table's sqlite_sequence entry resets SQLite's AUTOINCREMENT counter for
        // ReceiverList.
        auto r = runSql(db(), QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'ReceiverList'"));
        if (!r)
            return Status::failure(r.error());
        return {};
    });
    if (!s)
        return Result<int>::failure(s.error());
    return removed;
}

ReceiverListStore::NumberRun ReceiverListStore::fillNumbers(const QList<qint64>& ids, const QString& first,
                                                           const std::function<bool(const QString&)>& askContinue) const
{
    NumberRun run;
    // The numbers already on the list, upper-cased as the column compares them.
    auto existing = textColumn(db(), QStringLiteral("SELECT upper(快递单号) FROM ReceiverList "
                                                     "WHERE coalesce(快递单号, '') <> ''"));
    // When the present numbers cannot be read, the run stops before any row is written.
    if (!existing) {
        run.stopped = true;
        run.error = existing.error();
        return run;
    }
    QSet<QString> taken(existing.value().cbegin(), existing.value().cend());

    QSqlDatabase d = db();
    // open records whether a transaction was actually begun; commit() only ends one that was, and
    // may be called more than once.
    bool open = d.transaction();
    auto commit = [&] {
        if (open)
            d.commit();
        open = false;
    };
    // The ids and the generated numbers are paired by position, and the run ends at the shorter
    // list.
    const QStringList numbers = numberSeries(first.trimmed(), int(ids.size()));
    for (qsizetype k = 0; k < ids.size() && k < numbers.size(); ++k) {
        const QString& number = numbers.at(k);
        // Set before the checks, so a stopped run reports the number it stopped at.
        run.lastNumber = number;
        if (taken.contains(number.toUpper())) {
            // Rows written so far are committed before the question, so they stay whatever the
            // answer is.
            commit();
            // When the caller chooses to go on, this row gets no number and the next row takes the
            // next number of the series; with no callback the run stops.
            if (askContinue && askContinue(number)) {
                open = d.transaction();
                continue;
            }
            // A stop at a taken number is not an error: run.error stays empty.
            run.stopped = true;
            return run;
        }
        const auto changed = setNumber(ids.at(k), number);
        // A row that affected nothing counts as an error as well; what was written before it is
        // committed.
        if (!changed || changed.value() == 0) {
            run.stopped = true;
            run.error =
                changed ? QStringLiteral("调用错误，找不到记录，编号=") + QString::number(ids.at(k)) : changed.error();
            commit();
            return run;
        }
        // Numbers written in this run join the set, so a series that repeats itself is caught too.
        taken.insert(number.toUpper());
        ++run.written;
    }
    commit();
    return run;
}

QString ReceiverListStore::joinedRegion(const QString& province, const QString& city, const QString& town)
{
    // Empty parts leave runs of spaces, which the loop folds. Example: "P", "", "T" gives "P  T",
    // then "P T"; three empty parts give "".
    QString text = province.trimmed() + QLatin1Char(' ') + city.trimmed() + QLatin1Char(' ') + town.trimmed();
    while (text.contains(QStringLiteral("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text.trimmed();
}

QString ReceiverListStore::deriveCode(const QString& address, const QString& province, const QString& city,
                                      const QString& town)
{
    // The region found in the address, else the row's own columns, as the waybill form writes a code.
    const QString found = MatchAddress::ExtractRegionText(QLatin1Char(':') + address).trimmed();
    if (!found.isEmpty())
        return DestinationCode::codeFromText(found, false);
    return DestinationCode::code(province, city, town, false);
}

Result<QList<ProposedCode>> ReceiverListStore::proposeCodes(CodeScope scope, const QList<qint64>& ids) const
{
    QString sql = QStringLiteral("SELECT ID, 省, 市, 镇区, 地址, 大头笔 FROM ReceiverList");
    // Empty limits the rows to those without a 大头笔, Rows to the given ids; any other scope takes
    // every row.
    if (scope == CodeScope::Empty)
        sql += QStringLiteral(" WHERE coalesce(大头笔, '') = ''");
    else if (scope == CodeScope::Rows)
        sql += QStringLiteral(" WHERE ID IN (%1)").arg(ids.isEmpty() ? QStringLiteral("NULL") : idList(ids));
    sql += QStringLiteral(" ORDER BY ID");
    auto q = runSql(db(), sql);
    if (!q)
        return Result<QList<ProposedCode>>::failure(q.error());
    QHash<qint64, ProposedCode> byId;
    QList<ProposedCode> out;
    while (q.value().next()) {
        ProposedCode c;
        // Value indexes follow the select list: 0 ID, 1 省, 2 市, 3 镇区, 4 地址, 5 大头笔.
        c.id = q.value().value(0).toLongLong();
        c.address = q.value().value(4).toString();
        const QString own = q.value().value(5).toString().trimmed();
        // A row that already has a code keeps it, and writeCodes skips it.
        c.kept = !own.isEmpty();
        c.code = c.kept ? own
                        : deriveCode(c.address, q.value().value(1).toString(), q.value().value(2).toString(),
                                     q.value().value(3).toString());
        if (scope == CodeScope::Rows)
            byId.insert(c.id, c);
        else
            out << c;
    }
    // For Rows, results follow the order of the given ids; ids without a row are dropped, and a
    // repeated id gives a repeated entry.
    if (scope == CodeScope::Rows)
        for (qint64 id : ids)
            if (byId.contains(id))
                out << byId.value(id);
    return out;
}

Result<int> ReceiverListStore::writeCodes(const QList<ProposedCode>& codes) const
{
    QList<Statement> updates;
    for (const ProposedCode& c : codes) {
        // Kept codes and blank codes produce no statement.
        if (c.kept || c.code.trimmed().isEmpty())
            continue;
        // The stored code is cut to its first 50 characters.
        updates.append({QStringLiteral("UPDATE ReceiverList SET 大头笔 = :c WHERE ID = :id"),
                        {{QStringLiteral(":c"), c.code.left(50)}, {QStringLiteral(":id"), c.id}}});
    }
    return countChanged(db(), updates);
}

} // namespace qsn
