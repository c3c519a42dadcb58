/*
 * Stores waybill number ranges in WaybillNoRange and gives their numbers out. Rows become
 * WaybillNumberRange values through kColumns and rangeOf, which must keep the same column order.
 * addRange checks a new range against every stored one with sharesNumbers before it inserts. claim
 * moves Used forward inside a transaction with a guarded UPDATE. assignToRows finds the receiver
 * rows without a number, claims exactly that many inside the same transaction and writes them in
 * id order.
 */
#include "core/storage/WaybillNumberStore.h"

#include <QDateTime>
#include <QSqlQuery>

namespace qsn {

namespace {

// The order here is the index order rangeOf reads with value(0) to value(5).
const QString kColumns = QStringLiteral("RangeID, Prefix, StartSerial, Total, CheckRule, Used");

WaybillNumberRange rangeOf(const QSqlQuery& q)
{
    WaybillNumberRange r;
    r.id = q.value(0).toInt();
    r.prefix = q.value(1).toString();
    r.startSerial = q.value(2).toString();
    r.total = q.value(3).toInt();
    // A stored rule name that is not known reads as None instead of failing.
    r.rule = checkDigitRuleOf(q.value(4).toString()).value_or(CheckDigitRule::None);
    r.used = q.value(5).toInt();
    return r;
}

// The numbers of a range, read without their letters as whole numbers, lie in [from, to): the serials themselves,
// or with a check digit each serial times ten plus a digit.
struct Span
{
    quint64 from, to;
};
Span spanOf(const WaybillNumberRange& r)
{
    // Example: rule none, start 100, total 5 gives [100, 105). With a check digit it gives [1000,
    // 1050), because 100 followed by any digit lies in 1000 to 1009.
    const quint64 start = r.startSerial.toULongLong();
    if (r.rule == CheckDigitRule::None)
        return {start, start + quint64(r.total)};
    return {start * 10, (start + quint64(r.total)) * 10};
}

// Whether two ranges may give the same number: the same letters, numbers of the same length and overlapping spans.
// A range without check digit and one with can give the same text, and so can two rules over the same serials.
bool sharesNumbers(const WaybillNumberRange& a, const WaybillNumberRange& b)
{
    const auto length = [](const WaybillNumberRange& r) {
        return r.startSerial.size() + (r.rule == CheckDigitRule::None ? 0 : 1);
    };
    // Letters compare without case, like the Prefix column's NOCASE collation. Numbers of
    // different lengths can never be the same text.
    if (a.prefix.compare(b.prefix, Qt::CaseInsensitive) != 0 || length(a) != length(b))
        return false;
    const Span x = spanOf(a), y = spanOf(b);
    // Half-open spans overlap when each starts before the other ends. Example: none over 1000 to
    // 1004 and mod7 over 100 to 104 both have length 4; their spans [1000, 1005) and [1000, 1050)
    // overlap, so the add is refused.
    return x.from < y.to && y.from < x.to;
}

} // namespace

Status WaybillNumberStore::ensureTable(const QSqlDatabase& db)
{
    auto q =
        runSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS WaybillNoRange (RangeID INTEGER PRIMARY KEY "
                                  "AUTOINCREMENT, Prefix VARCHAR(6) COLLATE NOCASE, StartSerial VARCHAR(18), "
                                  "Total INTEGER NOT NULL, CheckRule VARCHAR(10), Used INTEGER NOT NULL DEFAULT 0, "
                                  "CreatedAt TEXT)"));
    // An existing table is left as it is; only a missing one is created.
    return q ? Status() : Status::failure(q.error());
}

Result<int> WaybillNumberStore::addRange(const WaybillNumberRange& range) const
{
    // Every stored range is read for the comparison, and a failed read refuses the add.
    auto stored = ranges();
    if (!stored)
        return Result<int>::failure(stored.error());
    for (const WaybillNumberRange& r : std::as_const(stored.value())) {
        if (sharesNumbers(r, range))
            return Result<int>::failure(
                QStringLiteral("号段与已有号段重叠：%1 至 %2").arg(r.numberAt(0), r.numberAt(r.total - 1)));
    }
    auto q =
        runSql(db(),
               QStringLiteral("INSERT INTO WaybillNoRange (Prefix, StartSerial, Total, CheckRule, Used, CreatedAt) "
                              "VALUES (:p, :s, :t, :r, 0, :c)"),
               {{QStringLiteral(":p"), range.prefix},
                {QStringLiteral(":s"), range.startSerial},
                {QStringLiteral(":t"), range.total},
                {QStringLiteral(":r"), checkDigitRuleName(range.rule)},
                {QStringLiteral(":c"), QDateTime::currentDateTime().toString(Qt::ISODate)}});
    if (!q)
        return Result<int>::failure(q.error());
    // The new RangeID is the insert id the driver reports.
    return q.value().lastInsertId().toInt();
}

Result<std::optional<WaybillNumberRange>> WaybillNumberStore::range(int id) const
{
    using R = Result<std::optional<WaybillNumberRange>>;
    auto q =
        runSql(db(), QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM WaybillNoRange WHERE RangeID = :id"),
               {{QStringLiteral(":id"), id}});
    if (!q)
        return R::failure(q.error());
    // No such row is not an error: the result holds an empty optional, which callers must tell
    // apart from a failure.
    if (!q.value().next())
        return std::optional<WaybillNumberRange>();
    return std::optional<WaybillNumberRange>(rangeOf(q.value()));
}

Result<QList<WaybillNumberRange>> WaybillNumberStore::ranges() const
{
    auto q = runSql(db(), QStringLiteral("SELECT ") + kColumns +
                              QStringLiteral(" FROM WaybillNoRange ORDER BY RangeID DESC"));
    if (!q)
        return Result<QList<WaybillNumberRange>>::failure(q.error());
    QList<WaybillNumberRange> out;
    while (q.value().next())
        out << rangeOf(q.value());
    return out;
}

Result<QStringList> WaybillNumberStore::claim(int rangeId, int count) const
{
    QStringList numbers;
    // A count of zero or below gives an empty list without opening a transaction.
    if (count <= 0)
        return numbers;
    const Status s = inTransaction(db(), [&]() -> Status {
        auto found = range(rangeId);
        if (!found)
            return Status::failure(found.error());
        if (!found.value())
            return Status::failure(QStringLiteral("找不到号段：") + QString::number(rangeId));
        const WaybillNumberRange r = *found.value();
        // When too few numbers remain, the claim fails before any write, so the range stays as it
        // was.
        if (r.remaining() < count)
            return Status::failure(
                QStringLiteral("号段剩余%1个单号，不够%2个，请先添加新号段").arg(r.remaining()).arg(count));
        // Only the state read above may be moved on: a claim made meanwhile elsewhere changes Used, and this one
        // then changes no row and gives nothing.
        auto q =
            runSql(db(),
                   QStringLiteral("UPDATE WaybillNoRange SET Used = Used + :n WHERE RangeID = :id AND Used = :seen "
                                  "AND Used + :n2 <= Total"),
                   {{QStringLiteral(":n"), count},
                    {QStringLiteral(":id"), rangeId},
                    {QStringLiteral(":seen"), r.used},
                    {QStringLiteral(":n2"), count}});
        if (!q)
            return Status::failure(q.error());
        // No affected row means that Used changed after it was read, or that Total would be
        // passed; the body then returns a failure instead of numbers.
        if (q.value().numRowsAffected() != 1)
            return Status::failure(QStringLiteral("号段正被另一处取号，请重试"));
        // The numbers follow from the Used value that was read, so the list starts at
        // numberAt(used) and runs in order.
        for (int i = 0; i < count; ++i)
            numbers << r.numberAt(r.used + i);
        return {};
    });
    if (!s)
        return Result<QStringList>::failure(s.error());
    return numbers;
}

Result<int> WaybillNumberStore::assignToRows(int rangeId, const QList<int>& rowIds) const
{
    int assigned = 0;
    const Status s = inTransaction(db(), [&]() -> Status {
        QList<int> without;
        for (int id : rowIds) {
            // ifnull and trim make NULL and blank numbers read as empty. Only a valid value that
            // is empty puts the id in the list.
            auto no = scalar(db(), QStringLiteral("SELECT ifnull(trim(快递单号), '') FROM ReceiverList WHERE ID = :id"),
                             {{QStringLiteral(":id"), id}});
            if (!no)
                return Status::failure(no.error());
            if (no.value().isValid() && no.value().toString().isEmpty())
                without << id;
        }
        // Exactly one number is claimed per row that lacks one; with no such rows claim returns an
        // empty list without writing.
        auto numbers = claim(rangeId, int(without.size()));
        if (!numbers)
            return Status::failure(numbers.error());
        for (int i = 0; i < without.size(); ++i) {
            // numbers[i] goes to without[i], so numbers follow the order of the ids given. The
            // WHERE again requires an empty number, so a row filled since the check changes
            // nothing and the assignment fails.
            auto q = runSql(db(),
                            QStringLiteral("UPDATE ReceiverList SET 快递单号 = :no WHERE ID = :id AND "
                                           "ifnull(trim(快递单号), '') = ''"),
                            {{QStringLiteral(":no"), numbers.value().at(i)}, {QStringLiteral(":id"), without.at(i)}});
            if (!q)
                return Status::failure(q.error());
            if (q.value().numRowsAffected() != 1)
                return Status::failure(QStringLiteral("收件人记录已被修改，编号=") + QString::number(without.at(i)));
        }
        // assigned is set only after every row has been written; on any failure the method returns
        // the error, not a count.
        assigned = int(without.size());
        return {};
    });
    if (!s)
        return Result<int>::failure(s.error());
    return assigned;
}

} // namespace qsn
