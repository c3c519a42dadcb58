/*
 * Turns a HistoryFilter into SQL over dataKDDTable and runs it to list, stream, sum, edit and
 * delete waybills. Each entry point that takes a filter calls check first, then where. where feeds
 * each non-empty text to a Conditions builder that numbers its bound values :v0, :v1 and so on.
 * When the caller asks for the index and it is caught up, the builder puts a kdd_search MATCH
 * preselection in front of each match. select adds the column list, the sort and the paging, and
 * walk, rows and rowsWithoutIndex all go through it. Changes run through changeRows, one statement
 * per transaction, and report the affected row count.
 */
#include "core/records/HistoryQuery.h"

#include "core/records/WaybillStore.h"
#include "core/storage/SearchIndex.h"

#include <algorithm>

namespace qsn {

namespace {

// A contains-pattern: the likeLiteral form of the text between two %, meant for the LIKE … ESCAPE
// '\\' conditions built in match.
QString likePattern(const QString& text)
{
    return QLatin1Char('%') + likeLiteral(text) + QLatin1Char('%');
}

// Column names are checked against columnNames before they are quoted into a statement, both for
// the sort column and for requested columns.
bool isKnownColumn(const QString& c)
{
    return HistoryQuery::columnNames().contains(c);
}

// Builds the conditions with numbered placeholders.
class Conditions
{
public:
    // The index is used only when the caller asks for it and also found it present and caught up;
    // otherwise match builds plain comparisons only.
    explicit Conditions(bool useIndex, bool indexExists) : m_useIndex(useIndex && indexExists) {}

    // Names come from the count of bindings so far, so the first bound value is :v0 and the next
    // :v1. Each call yields a fresh name, even for a repeated value.
    QString bind(const QVariant& v)
    {
        const QString name = QStringLiteral(":v%1").arg(m_bindings.size());
        m_bindings.append({name, v});
        return name;
    }

    // text in any of the columns: equal, or containing it.
    void match(const QStringList& columns, const QString& text, bool equal)
    {
        QStringList parts;
        // One bound value serves every column. For sender abc, not exact, :v0 holds the pattern
        // %abc% and the condition reads (寄件单位 LIKE :v0 ESCAPE '\\' OR 寄件联系人 LIKE :v0 ESCAPE '\\'),
        // with the names quoted.
        const QString value = bind(equal ? text : likePattern(text));
        for (const QString& c : columns) {
            const QString q = quoteIdentifier(c);
            parts << (equal ? QStringLiteral("%1 = %2").arg(q, value) : QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(q, value));
        }
        QString condition = QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        // An equal text is also contained, so the index narrows both kinds; the comparison above decides.
        if (m_useIndex) {
            // An empty expression leaves the plain condition alone. Otherwise the expression is
            // bound after the value, so in the example above it becomes :v1, and a row must pass
            // both the index lookup on 流水号 and the comparison.
            const QString expr = SearchIndex::matchExpression(columns, text);
            if (!expr.isEmpty())
                condition = QStringLiteral("流水号 IN (SELECT rowid FROM kdd_search WHERE kdd_search MATCH %1) AND ")
                                .arg(bind(expr)) +
                            condition;
        }
        m_parts << condition;
    }

    void add(const QString& condition) { m_parts << condition; }

    // Parts are joined with AND, so every filter must hold; no parts gives an empty text, which
    // callers append as no condition at all.
    QString sql() const { return m_parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_parts.join(QStringLiteral(" AND ")); }
    const QList<Binding>& bindings() const { return m_bindings; }

private:
    bool m_useIndex;
    QStringList m_parts;
    QList<Binding> m_bindings;
};

} // namespace

// Trailing zeros are chopped only after a decimal point, so 120 stays 120. Traces: 12.50 gives
// 12.5 and 3.00 gives 3. A tiny negative such as -0.001 formats as -0.00, chops to -0 and is shown
// as 0.
QString HistorySummary::sumText() const
{
    // Whole yuan without decimals, otherwise as many decimals as needed (at most two).
    QString t = QString::number(sum, 'f', 2);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

// Built once on first use. 对方已签收 is appended only when the store's column list lacks it, so it is
// listed exactly once.
const QStringList& HistoryQuery::columnNames()
{
    static const QStringList c = [] {
        QStringList all{QStringLiteral("流水号")};
        all << WaybillStore::columns();
        if (!all.contains(QStringLiteral("对方已签收")))
            all << QStringLiteral("对方已签收");
        return all;
    }();
    return c;
}

const QStringList& HistoryQuery::keywordFields()
{
    static const QStringList f = {
        QStringLiteral("票据标题"), QStringLiteral("物品内容"), QStringLiteral("快递单号"), QStringLiteral("对方已签收"),
        QStringLiteral("备注"),     QStringLiteral("收件单位|收件联系人|收件电话|收方手机"),
        QStringLiteral("寄件单位|寄件联系人|寄件电话"), QStringLiteral("收件电话|收方手机"), QStringLiteral("收件电话"),
        QStringLiteral("收方手机"), QStringLiteral("收件联系人"), QStringLiteral("收件单位"), QStringLiteral("收件地址"),
        QStringLiteral("收件省"),   QStringLiteral("收件市县"), QStringLiteral("收件镇区"),
    };
    return f;
}

// A blank keyword skips the field test, so any field text is accepted when nothing is searched.
// The sort column is always checked, and the dates only when both are set.
QString HistoryQuery::check(const HistoryFilter& filter)
{
    if (!filter.keyword.trimmed().isEmpty() && !keywordFields().contains(filter.field))
        return QStringLiteral("没有这个查询列：") + filter.field;
    if (!isKnownColumn(filter.sortColumn))
        return QStringLiteral("没有这个排序列：") + filter.sortColumn;
    if (filter.from && filter.to && *filter.to < *filter.from)
        return QStringLiteral("日期选择有误:\"") + filter.from->toString(QStringLiteral("yyyy-MM-dd")) +
               QLatin1Char('>') + filter.to->toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('"');
    return {};
}

// Because of the && order, catchUp runs only when useIndex is true, so the paths without the index
// never touch it.
HistoryQuery::Where HistoryQuery::where(const HistoryFilter& f, bool useIndex) const
{
    const QSqlDatabase db = Database::connection(m_connection);
    // The index answers only once it holds every change, including those other programs made to the file.
    Conditions c(useIndex, useIndex && SearchIndex::exists(db) && SearchIndex::catchUp(db).ok());
    if (const QString n = f.number.trimmed(); !n.isEmpty())
        c.match({QStringLiteral("快递单号")}, n, f.exact);
    if (const QString s = f.sender.trimmed(); !s.isEmpty())
        c.match({QStringLiteral("寄件单位"), QStringLiteral("寄件联系人")}, s, f.exact);
    if (const QString r = f.receiver.trimmed(); !r.isEmpty())
        c.match({QStringLiteral("收件单位"), QStringLiteral("收件联系人")}, r, f.exact);
    // Dates are bound as texts with a time of day, the start of the from day and the end of the to
    // day, so both days are included when the stored texts are compared.
    if (f.from)
        c.add(QStringLiteral("寄件日期 >= ") + c.bind(QString(f.from->toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"))));
    if (f.to)
        c.add(QStringLiteral("寄件日期 <= ") + c.bind(QString(f.to->toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"))));
    // The field may name several columns joined by |, each compared with the same bound value; the
    // field itself was validated by check before where is reached.
    if (const QString k = f.keyword.trimmed(); !k.isEmpty())
        c.match(f.field.split(QLatin1Char('|')), k, f.keywordEqual);
    return {c.sql(), c.bindings()};
}

Result<QSqlQuery> HistoryQuery::select(const HistoryFilter& f, const QStringList& columns, int limit, int offset,
                                       bool useIndex, bool forwardOnly) const
{
    // Requested columns are validated and quoted one by one; an unknown one fails the call before
    // any statement runs, and an empty list selects *.
    if (const QString e = check(f); !e.isEmpty())
        return Result<QSqlQuery>::failure(e);
    QStringList cols;
    for (const QString& c : columns) {
        if (!isKnownColumn(c))
            return Result<QSqlQuery>::failure(QStringLiteral("没有这个列：") + c);
        cols << quoteIdentifier(c);
    }
    const Where w = where(f, useIndex);
    QString sql = QStringLiteral("SELECT %1 FROM dataKDDTable%2 ORDER BY %3 DESC")
                      .arg(cols.isEmpty() ? QStringLiteral("*") : cols.join(QLatin1Char(',')), w.sql,
                           quoteIdentifier(f.sortColumn));
    // Rows with the same sort value keep a stable order.
    if (f.sortColumn != QStringLiteral("流水号"))
        sql += QStringLiteral(", 流水号 DESC");
    // Paging values are bound after the filter's bindings. A negative limit leaves the statement
    // unpaged and ignores offset; a negative offset is raised to 0.
    QList<Binding> b = w.bindings;
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT :limit OFFSET :offset");
        b.append({QStringLiteral(":limit"), limit});
        b.append({QStringLiteral(":offset"), qMax(0, offset)});
    }
    // forwardOnly picks runForwardSql, which is how walk streams; every other path gets runSql.
    return forwardOnly ? runForwardSql(Database::connection(m_connection), sql, b)
                       : runSql(Database::connection(m_connection), sql, b);
}

// Lists with the index, unpaged and forward only, reading one text per requested column of each
// row into a reused list. A false from the callback ends the loop early and still returns success;
// only a failed select is an error.
Status HistoryQuery::walk(const HistoryFilter& filter, const QStringList& columns,
                          const std::function<bool(const QStringList&)>& row) const
{
    auto q = select(filter, columns, -1, 0, true, true);
    if (!q)
        return Status::failure(q.error());
    QSqlQuery& query = q.value();
    QStringList values;
    while (query.next()) {
        values.clear();
        for (int c = 0; c < columns.size(); ++c)
            values << query.value(c).toString();
        if (!row(values))
            break;
    }
    return {};
}

Result<QSqlQuery> HistoryQuery::rows(const HistoryFilter& filter, const QStringList& columns, int limit, int offset) const
{
    return select(filter, columns, limit, offset, true);
}

Result<QSqlQuery> HistoryQuery::rowsWithoutIndex(const HistoryFilter& filter, const QStringList& columns) const
{
    return select(filter, columns, -1, 0, false);
}

// Built like the listing but without the index and without paging. Each placeholder is then
// replaced by its value as a quoted text, with every single quote doubled.
QString HistoryQuery::statementText(const HistoryFilter& f) const
{
    if (!check(f).isEmpty())
        return {};
    const Where w = where(f, false);
    QString sql = QStringLiteral("SELECT * FROM dataKDDTable%1 ORDER BY %2 DESC").arg(w.sql, quoteIdentifier(f.sortColumn));
    // Longest placeholders first, so that :v1 does not eat into :v10.
    QList<Binding> b = w.bindings;
    // Sorting by placeholder length, longest first, replaces :v10 before :v1; replacing :v1 first
    // would leave a stray 0 after the value written into :v10.
    std::sort(b.begin(), b.end(), [](const Binding& x, const Binding& y) { return x.first.size() > y.first.size(); });
    for (const Binding& binding : b) {
        QString v = binding.second.toString();
        v.replace(QLatin1Char('\''), QStringLiteral("''"));
        sql.replace(binding.first, QLatin1Char('\'') + v + QLatin1Char('\''));
    }
    return sql;
}

namespace {

// The ids are joined by commas, for example 3, 7 and 12 as 3,7,12, for an IN list.
QString idList(const QList<int>& ids)
{
    QStringList out;
    for (int id : ids)
        out << QString::number(id);
    return out.join(QLatin1Char(','));
}

} // namespace

namespace {

// Runs one changing statement in a transaction; the rows it changed.
Result<int> changeRows(QSqlDatabase db, const QString& sql, const QList<Binding>& bindings)
{
    // changed is written inside the transaction lambda and returned only when inTransaction
    // reports success; otherwise its error is returned instead of a count.
    int changed = 0;
    const Status s = inTransaction(db, [&]() -> Status {
        auto q = runSql(db, sql, bindings);
        if (!q)
            return Status::failure(q.error());
        changed = q.value().numRowsAffected();
        return {};
    });
    if (!s.ok())
        return Result<int>::failure(s.error());
    return changed;
}

} // namespace

// Only the three listed columns pass. The check comes before the empty-id test, so a wrong column
// is an error even with no ids. No ids gives 0 without touching the database.
Result<int> HistoryQuery::setColumn(const QList<int>& ids, const QString& column, const QString& value) const
{
    static const QStringList writable = {QStringLiteral("备注"), QStringLiteral("总费用"), QStringLiteral("对方已签收")};
    if (!writable.contains(column))
        return Result<int>::failure(QStringLiteral("不能补录这一列：") + column);
    if (ids.isEmpty())
        return 0;
    // Ids are integers formatted by us, so the list goes into the statement as text.
    return changeRows(Database::connection(m_connection),
                      QStringLiteral("UPDATE dataKDDTable SET %1 = :v WHERE 流水号 IN (%2)").arg(quoteIdentifier(column), idList(ids)),
                      {{QStringLiteral(":v"), value}});
}

Result<int> HistoryQuery::deleteRows(const QList<int>& ids) const
{
    if (ids.isEmpty())
        return 0;
    return changeRows(Database::connection(m_connection),
                      QStringLiteral("DELETE FROM dataKDDTable WHERE 流水号 IN (%1)").arg(idList(ids)), {});
}

// Deletes what the list shows for this filter, using the index when it is caught up; a filter with
// no conditions has no WHERE and deletes every row.
Result<int> HistoryQuery::deleteListed(const HistoryFilter& f) const
{
    if (const QString e = check(f); !e.isEmpty())
        return Result<int>::failure(e);
    const Where w = where(f, true);
    return changeRows(Database::connection(m_connection), QStringLiteral("DELETE FROM dataKDDTable%1").arg(w.sql),
                      w.bindings);
}

// A default filter has no conditions and the default sort column 流水号, so check passes and
// deleteListed removes the whole table.
Result<int> HistoryQuery::deleteAll() const
{
    return deleteListed({});
}

// Fast path first: with no conditions and a caught-up index, the single totals row answers both
// counts and the sum. Otherwise the filtered table gives the listed count and the sum. The
// whole-table count then comes from the totals row when it can be read, else from count(*).
Result<HistorySummary> HistoryQuery::summary(const HistoryFilter& f) const
{
    if (const QString e = check(f); !e.isEmpty())
        return Result<HistorySummary>::failure(e);
    const QSqlDatabase db = Database::connection(m_connection);
    const Where w = where(f, true);
    // The whole history: its running totals, without reading every row, once they hold every change.
    if (w.sql.isEmpty() && SearchIndex::exists(db) && SearchIndex::catchUp(db).ok()) {
        auto t = runSql(db, QStringLiteral("SELECT rows, fees FROM kdd_totals WHERE id = 1"));
        if (t && t.value().next()) {
            HistorySummary s;
            s.listed = s.total = t.value().value(0).toLongLong();
            s.sum = t.value().value(1).toDouble();
            return s;
        }
    }
    // Rows whose 总费用 is null or blank add nothing. SQLite's total() gives 0.0 rather than NULL
    // when no row is valued, so sum stays 0.
    const QString valued = QStringLiteral("总费用 IS NOT NULL AND trim(总费用) <> ''");
    auto q = runSql(db,
                    QStringLiteral("SELECT count(*), total(CASE WHEN %1 THEN val(总费用) END) FROM dataKDDTable%2")
                        .arg(valued, w.sql),
                    w.bindings);
    if (!q)
        return Result<HistorySummary>::failure(q.error());
    HistorySummary s;
    if (q.value().next()) {
        s.listed = q.value().value(0).toLongLong();
        s.sum = q.value().value(1).toDouble();
    }
    auto totals = SearchIndex::exists(db) && SearchIndex::catchUp(db).ok()
                      ? scalar(db, QStringLiteral("SELECT rows FROM kdd_totals WHERE id = 1"))
                      : Result<QVariant>(QVariant());
    // An invalid value means the totals row was not read (index absent, behind, or the read
    // failed), so the real count decides.
    auto all = totals && totals.value().isValid() ? totals : scalar(db, QStringLiteral("SELECT count(*) FROM dataKDDTable"));
    if (!all)
        return Result<HistorySummary>::failure(all.error());
    s.total = all.value().toLongLong();
    return s;
}

} // namespace qsn
