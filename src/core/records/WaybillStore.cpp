/*
 * Saves and reads waybills in dataKDDTable keyed by 流水号, and writes waybill numbers there or,
 * through ReceiverListStore, into ReceiverList. save puts column names into SQL only from
 * columns(), so record keys outside that list are dropped, and it converts values through
 * storedValue; load turns the stored 寄件日期 text back into a date-time. setNumbers runs setNumber
 * for each row inside one transaction on this store's connection, and ReceiverListStore is built
 * on that same connection name.
 */
#include "core/records/WaybillStore.h"

#include "core/records/ReceiverListStore.h"
#include "core/storage/SqlFunctions.h"

#include <QDateTime>
#include <QSqlRecord>

namespace qsn {

// The only source of column names that save writes into SQL text; its order sets the order of the
// INSERT and UPDATE column lists.
const QStringList& WaybillStore::columns()
{
    static const QStringList c = {
        QStringLiteral("寄件单位"), QStringLiteral("寄件地址"), QStringLiteral("寄件国家"), QStringLiteral("始发站"),
        QStringLiteral("寄件省"),   QStringLiteral("寄件市县"), QStringLiteral("寄件镇区"), QStringLiteral("寄件联系人"),
        QStringLiteral("寄件电话"), QStringLiteral("寄方手机"), QStringLiteral("寄方邮编"), QStringLiteral("寄件日期"),
        QStringLiteral("寄件时间"), QStringLiteral("收件单位"), QStringLiteral("收件地址"), QStringLiteral("目的站"),
        QStringLiteral("收件国家"), QStringLiteral("收件省"),   QStringLiteral("收件市县"), QStringLiteral("收件联系人"),
        QStringLiteral("收件电话"), QStringLiteral("收方手机"), QStringLiteral("收件镇区"), QStringLiteral("收方邮编"),
        QStringLiteral("物品内容"), QStringLiteral("备注"),     QStringLiteral("件数"),     QStringLiteral("重量"),
        QStringLiteral("总费用"),   QStringLiteral("票据标题"), QStringLiteral("快递帐号"), QStringLiteral("其他选项"),
        QStringLiteral("快递单号"), QStringLiteral("加急费"),   QStringLiteral("手续费"),   QStringLiteral("包装费"),
        QStringLiteral("运费"),     QStringLiteral("其他费"),   QStringLiteral("体积"),     QStringLiteral("送货费"),
        QStringLiteral("金额大写1"), QStringLiteral("保价金额"), QStringLiteral("保价费"),  QStringLiteral("自定义1"),
        QStringLiteral("自定义2"),  QStringLiteral("自定义3"),  QStringLiteral("自定义4"),  QStringLiteral("自定义5"),
        QStringLiteral("代收金额"), QStringLiteral("大头笔"),
    };
    return c;
}

namespace {
// 寄件日期 becomes sortableDateTime text, or NULL when the value is not a valid date-time; any other
// column becomes text, with a null value stored as an empty string.
QVariant storedValue(const QString& column, const QVariant& v)
{
    if (column == QStringLiteral("寄件日期")) {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QVariant(sortableDateTime(dt)) : QVariant();
    }
    return v.isNull() ? QVariant(QString()) : QVariant(v.toString());
}
} // namespace

Result<bool> WaybillStore::exists(int recordId) const
{
    // An id of zero or below is taken as new without a query, so save inserts.
    if (recordId <= 0)
        return false;
    auto v = scalar(Database::connection(m_connection), QStringLiteral("SELECT count(*) FROM dataKDDTable WHERE 流水号 = :id"),
                    {{QStringLiteral(":id"), recordId}});
    if (!v)
        return Result<bool>::failure(v.error());
    return v.value().toInt() > 0;
}

Result<int> WaybillStore::save(int recordId, const WaybillRecord& record) const
{
    auto present = exists(recordId);
    if (!present)
        return Result<int>::failure(present.error());
    QList<Binding> bindings;
    QStringList names, marks, sets;
    int i = 0;
    for (const QString& c : columns()) {
        if (!record.contains(c))
            continue;
        // Placeholders are numbered only for columns the record holds: a record with 寄件单位 and 备注
        // binds :v0 and :v1.
        const QString mark = QStringLiteral(":v%1").arg(i++);
        names << quoteIdentifier(c);
        marks << mark;
        sets << quoteIdentifier(c) + QStringLiteral(" = ") + mark;
        bindings.append({mark, storedValue(c, record.value(c))});
    }
    const QSqlDatabase db = Database::connection(m_connection);
    if (present.value()) {
        // :id is appended after the value bindings, so it never clashes with the :vN names.
        bindings.append({QStringLiteral(":id"), recordId});
        auto q = runSql(db, QStringLiteral("UPDATE dataKDDTable SET %1 WHERE 流水号 = :id").arg(sets.join(QStringLiteral(", "))),
                        bindings);
        if (!q)
            return Result<int>::failure(q.error());
        return recordId;
    }
    auto q = runSql(db, QStringLiteral("INSERT INTO dataKDDTable (%1) VALUES (%2)").arg(names.join(','), marks.join(',')),
                    bindings);
    if (!q)
        return Result<int>::failure(q.error());
    // An id that is not stored, for example 0 or a deleted row, gives a new row, and the new 流水号
    // is returned instead of recordId.
    return q.value().lastInsertId().toInt();
}

// Every column of the row is read, including ones outside columns().
Result<WaybillRecord> WaybillStore::load(int recordId) const
{
    auto q = runSql(Database::connection(m_connection), QStringLiteral("SELECT * FROM dataKDDTable WHERE 流水号 = :id"),
                    {{QStringLiteral(":id"), recordId}});
    if (!q)
        return Result<WaybillRecord>::failure(q.error());
    if (!q.value().next())
        return Result<WaybillRecord>::failure(QStringLiteral("没有这张快递单：") + QString::number(recordId));
    WaybillRecord r;
    const QSqlRecord rec = q.value().record();
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        QVariant v = q.value().value(i);
        // Stored text that does not parse in this form leaves an invalid QDateTime in the record.
        if (name == QStringLiteral("寄件日期"))
            v = QDateTime::fromString(sortableDateTime(v.toString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        r.insert(name, v);
    }
    return r;
}

Status WaybillStore::setNumber(const QString& table, int id, const QString& number) const
{
    // Only the length in characters is checked: 24 passes and 25 fails; an empty number passes.
    if (number.size() > kNumberLength)
        return Status::failure(QStringLiteral("快递单号不能超过24个数字或字母：") + number);
    Result<int> changed = 0;
    // The table name is matched case-insensitively; any other name, including an empty one, goes
    // to dataKDDTable.
    if (table.compare(QLatin1String("ReceiverList"), Qt::CaseInsensitive) == 0) {
        changed = ReceiverListStore(m_connection).setNumber(id, number);
    } else {
        auto q = runSql(Database::connection(m_connection),
                        QStringLiteral("UPDATE dataKDDTable SET 快递单号 = :n WHERE 流水号 = :id"),
                        {{QStringLiteral(":n"), number}, {QStringLiteral(":id"), id}});
        changed = q ? Result<int>(q.value().numRowsAffected()) : Result<int>::failure(q.error());
    }
    if (!changed)
        return Status::failure(changed.error());
    // Zero changed rows means the id has no row, which is reported as an error.
    if (changed.value() < 1)
        return Status::failure(QStringLiteral("记录 %1 不存在").arg(id));
    return {};
}

WaybillStore::SeriesResult WaybillStore::setNumbers(const QString& table, const QList<int>& ids,
                                                    const QStringList& numbers,
                                                    const std::function<void(int)>& progress) const
{
    SeriesResult result;
    // Numbers beyond ids.size() are ignored; too few numbers fail before anything is written.
    if (numbers.size() < ids.size()) {
        result.error = QStringLiteral("单号数量不足");
        return result;
    }
    int done = 0;
    const Status s = inTransaction(Database::connection(m_connection), [&]() -> Status {
        for (qsizetype k = 0; k < ids.size(); ++k) {
            const Status one = setNumber(table, ids.at(k), numbers.at(k));
            if (!one.ok())
                return Status::failure(QStringLiteral("第%1条（%2）：").arg(k + 1).arg(numbers.at(k)) + one.error());
            ++done;
            if (progress)
                progress(done);
        }
        return {};
    });
    // written stays 0 on failure, even though progress may already have reported the rows written
    // before it.
    if (s.ok())
        result.written = done;
    else
        result.error = s.error();
    return result;
}

} // namespace qsn
