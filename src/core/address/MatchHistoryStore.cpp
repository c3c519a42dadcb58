/*
 * Reads the recognition form's pick lists from two tables and adds new remarks to the dictionary
 * table, always through the connection named at construction. load chooses one of three queries by
 * list kind, reads the first column and drops repeats. addRemark first counts matching dictionary
 * rows, so adding the same text twice returns false instead of inserting a second row.
 */
#include "core/address/MatchHistoryStore.h"

#include <QSqlQuery>

namespace qsn {

QStringList MatchHistoryStore::load(List list) const
{
    const QSqlDatabase db = Database::connection(m_connection);
    // Dictionary breaks out of the switch to the shared dictionary query after it; Goods and
    // Remarks return from inside the switch.
    Result<QSqlQuery> q = [&] {
        switch (list) {
        case List::Goods:
            return runSql(db,
                          QStringLiteral("SELECT DISTINCT 物品内容 FROM dataKDDTable WHERE trim(物品内容) <> '' "
                                         "ORDER BY 流水号 DESC LIMIT :n"),
                          {{QStringLiteral(":n"), MaxItems}});
        case List::Remarks:
            return runSql(db,
                          QStringLiteral("SELECT DISTINCT 备注 FROM dataKDDTable WHERE trim(备注) <> '' "
                                         "ORDER BY 流水号 DESC LIMIT :n"),
                          {{QStringLiteral(":n"), MaxItems}});
        case List::Dictionary:
            break;
        }
        return runSql(db,
                      QStringLiteral("SELECT DISTINCT DMValue FROM DMTable WHERE DMName IN ('附注内容', '备注', "
                                     "'物品内容') AND trim(DMValue) <> '' LIMIT :n"),
                      {{QStringLiteral(":n"), MaxItems}});
    }();
    // A failed query gives an empty list rather than an error.
    QStringList out = textColumn(std::move(q)).valueOr({});
    out.removeDuplicates();
    return out;
}

Result<bool> MatchHistoryStore::addRemark(const QString& remark)
{
    const QSqlDatabase db = Database::connection(m_connection);
    auto n =
        scalar(db,
               QStringLiteral("SELECT count(*) FROM DMTable WHERE CheckTypeId = 0 AND DMName IN ('附注内容', '备注', "
                              "'物品内容') AND DMValue = :v"),
               {{QStringLiteral(":v"), remark}});
    if (!n)
        return Result<bool>::failure(n.error());
    // A count above zero under any of the three names means the text is already there, so nothing
    // is inserted.
    if (n.value().toInt() > 0)
        return false;
    auto ins =
        runSql(db, QStringLiteral("INSERT INTO DMTable (CheckTypeId, DMName, DMValue) VALUES (0, '附注内容', :v)"),
               {{QStringLiteral(":v"), remark}});
    if (!ins)
        return Result<bool>::failure(ins.error());
    return true;
}

} // namespace qsn
