#include "batch/ReceiverRows.h"

#include <QSqlRecord>

namespace qsn {

Result<QHash<int, ReceiverRow>> ReceiverRows::load(const QList<int>& ids) const
{
    const QSqlDatabase db = Database::connection(m_connection);
    QHash<int, ReceiverRow> rows;
    rows.reserve(ids.size());
    // Bound ids in chunks, well below SQLite's limit of bound values per statement.
    constexpr qsizetype chunk = 200;
    for (qsizetype from = 0; from < ids.size(); from += chunk) {
        const QList<int> part = ids.mid(from, chunk);
        QStringList marks;
        QList<Binding> bindings;
        for (qsizetype i = 0; i < part.size(); ++i) {
            marks << QStringLiteral(":i%1").arg(i);
            bindings.append({marks.last(), part.at(i)});
        }
        auto q =
            runSql(db, QStringLiteral("SELECT * FROM ReceiverList WHERE ID IN (%1)").arg(marks.join(QLatin1Char(','))),
                   bindings);
        if (!q)
            return Result<QHash<int, ReceiverRow>>::failure(q.error());
        QSqlQuery& query = q.value();
        const QSqlRecord record = query.record();
        const int idColumn = record.indexOf(QStringLiteral("ID"));
        while (query.next()) {
            ReceiverRow row;
            for (int c = 0; c < record.count(); ++c) {
                if (c != idColumn)
                    row.insert(record.fieldName(c), query.value(c).toString());
            }
            rows.insert(query.value(idColumn).toInt(), row);
        }
    }
    return rows;
}

Result<QList<int>> ReceiverRows::ids(const QString& group) const
{
    const QSqlDatabase db = Database::connection(m_connection);
    return group.isEmpty()
               ? intColumn(db, QStringLiteral("SELECT ID FROM ReceiverList ORDER BY ID"))
               : intColumn(db, QStringLiteral("SELECT ID FROM ReceiverList WHERE 批打分组 = :g ORDER BY ID"),
                           {{QStringLiteral(":g"), group}});
}

} // namespace qsn
