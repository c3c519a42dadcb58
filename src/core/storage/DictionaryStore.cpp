/*
 * Reads and edits DMTable rows on the connection named at construction, always with bound
 * parameters through runSql and scalar. storedValue is applied to every value before insert and
 * update, so a blank entry is saved as one space and never as an empty string. Each query reports
 * a failure through Result or Status. The only exception is loadDMListByName, which turns a
 * failure into an empty list. A dictionary name exists only through its rows, which is why addName
 * inserts a row with a blank value.
 */
#include "core/storage/DictionaryStore.h"

#include "core/storage/TableUpkeep.h"

#include <QSqlError>

namespace qsn {

namespace {
const QString kTable = QStringLiteral("DMTable");
}

QList<int> DictionaryStore::parseTypeIds(const QString& typeIds)
{
    QList<int> ids;
    // " 5, x,,0,5" gives {5, 0}. Empty parts are skipped, text that is not a number is dropped,
    // and the repeated 5 is kept once, in first-seen order.
    const auto parts = typeIds.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        bool ok = false;
        const int id = p.trimmed().toInt(&ok);
        if (ok && !ids.contains(id))
            ids << id;
    }
    return ids;
}

QString DictionaryStore::storedValue(const QString& value)
{
    // Trimming is only used to decide that a value is blank. A non-blank value is stored as typed,
    // including surrounding spaces.
    return value.trimmed().isEmpty() ? QStringLiteral(" ") : value;
}

Result<QStringList> DictionaryStore::values(const QString& name, const QList<int>& typeIds) const
{
    // With no bill types no query is run, and the result is an empty list.
    if (typeIds.isEmpty())
        return QStringList();
    QList<Binding> bindings{{QStringLiteral(":n"), name}};
    QStringList placeholders;
    for (int id : typeIds) {
        // There is one placeholder per identifier. {5, 0} gives :t0 and :t1, joined into "IN
        // (:t0,:t1)". Numbering by the list's size keeps each name unique.
        placeholders << QStringLiteral(":t%1").arg(placeholders.size());
        bindings << Binding{placeholders.last(), id};
    }
    auto q = runSql(
        db(),
        QStringLiteral("SELECT DISTINCT DMValue, CheckTypeId FROM DMTable WHERE DMName = :n AND CheckTypeId IN (%1) "
                       "ORDER BY CheckTypeId DESC, DMValue")
            .arg(placeholders.join(QLatin1Char(','))),
        bindings);
    if (!q)
        return Result<QStringList>::failure(q.error());
    QStringList list;
    while (q.value().next())
        list << q.value().value(0).toString();
    return list;
}

QStringList DictionaryStore::loadDMListByName(const QString& name, const QString& typeIds) const
{
    return values(name, parseTypeIds(typeIds)).valueOr({});
}

Result<QStringList> DictionaryStore::names(int typeId) const
{
    return TableUpkeep::distinctValues(kTable, QStringLiteral("DMName"), db(), {{QStringLiteral("CheckTypeId"), typeId}},
                                    QStringLiteral("DMName"));
}

Result<QStringList> DictionaryStore::namesOrCommon(int typeId) const
{
    auto own = names(typeId);
    // The common names are used only when the type's own query succeeded with no rows and the type
    // is not already 0. A failed query is passed on as is.
    if (!own || !own.value().isEmpty() || typeId == 0)
        return own;
    return names(0);
}

Result<bool> DictionaryStore::hasName(int typeId, const QString& name) const
{
    auto v = scalar(db(), QStringLiteral("SELECT count(*) FROM DMTable WHERE CheckTypeId = :t AND DMName = :n"),
                    {{QStringLiteral(":t"), typeId}, {QStringLiteral(":n"), name}});
    if (!v)
        return Result<bool>::failure(v.error());
    return v.value().toInt() > 0;
}

Status DictionaryStore::addName(int typeId, const QString& name) const
{
    // The empty value becomes one blank through storedValue, so the new name gets one visible row.
    auto id = addValue(name, typeId, QString());
    return id ? Status() : Status::failure(id.error());
}

Result<QList<DictEntry>> DictionaryStore::entries(const QString& name, int typeId, bool includeCommon) const
{
    const QString sql =
        includeCommon
            ? QStringLiteral(
                  "SELECT ID, DMName, DMValue, CheckTypeId FROM DMTable WHERE DMName = :n AND CheckTypeId IN (:t, 0) "
                  "ORDER BY DMValue ASC, ID")
            : QStringLiteral(
                  "SELECT ID, DMName, DMValue, CheckTypeId FROM DMTable WHERE DMName = :n AND CheckTypeId = :t "
                  "ORDER BY DMValue ASC, ID");
    auto q = runSql(db(), sql, {{QStringLiteral(":n"), name}, {QStringLiteral(":t"), typeId}});
    if (!q)
        return Result<QList<DictEntry>>::failure(sql + QLatin1Char('\n') + q.error());
    QList<DictEntry> list;
    while (q.value().next())
        list << DictEntry{q.value().value(0).toLongLong(), q.value().value(1).toString(), q.value().value(2).toString(),
                          q.value().value(3).toInt()};
    return list;
}

Result<qint64> DictionaryStore::addValue(const QString& name, int typeId, const QString& value) const
{
    auto q = runSql(
        db(), QStringLiteral("INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES (:n, :v, :t)"),
        {{QStringLiteral(":n"), name}, {QStringLiteral(":v"), storedValue(value)}, {QStringLiteral(":t"), typeId}});
    if (!q)
        return Result<qint64>::failure(q.error());
    // The ID is the one the driver reports for the insert.
    return q.value().lastInsertId().toLongLong();
}

Status DictionaryStore::updateValue(qint64 id, const QString& value) const
{
    auto q = runSql(db(), QStringLiteral("UPDATE DMTable SET DMValue = :v WHERE ID = :id"),
                    {{QStringLiteral(":v"), storedValue(value)}, {QStringLiteral(":id"), id}});
    if (!q)
        return Status::failure(q.error());
    // No affected row means no row had that ID, and this is reported as a failure rather than as
    // success.
    if (q.value().numRowsAffected() < 1)
        return Status::failure(QStringLiteral("字典内容不存在"));
    return {};
}

Status DictionaryStore::removeValue(qint64 id) const
{
    auto q = runSql(db(), QStringLiteral("DELETE FROM DMTable WHERE ID = :id"), {{QStringLiteral(":id"), id}});
    if (!q)
        return Status::failure(q.error());
    if (q.value().numRowsAffected() < 1)
        return Status::failure(QStringLiteral("字典内容不存在"));
    return {};
}

} // namespace qsn
