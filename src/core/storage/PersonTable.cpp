/*
 * Looks up and adds address-book rows of ckPersonalInfoTable on the connection named at
 * construction. findByNameAndContact picks one of two queries depending on whether a contact is
 * given, and it reports "no row" as 0 rather than as a failure. insert binds every field of
 * PersonEntry and returns the ID of the new row.
 */
#include "core/storage/PersonTable.h"

namespace qsn {

Result<int> PersonTable::findByNameAndContact(const QString& name, const QString& contact) const
{
    const QSqlDatabase db = Database::connection(m_connection);
    // With an empty contact, any row with this full name matches, whatever its contact. LIMIT 1
    // keeps one row when several match.
    auto v = contact.isEmpty()
                 ? scalar(db, QStringLiteral("SELECT ID FROM ckPersonalInfoTable WHERE 全称 = :n LIMIT 1"),
                          {{QStringLiteral(":n"), name}})
                 : scalar(db,
                          QStringLiteral("SELECT ID FROM ckPersonalInfoTable WHERE 全称 = :n AND 联系人 = :c LIMIT 1"),
                          {{QStringLiteral(":n"), name}, {QStringLiteral(":c"), contact}});
    if (!v)
        return Result<int>::failure(v.error());
    // An invalid value means no row matched, and it becomes 0.
    return v.value().isValid() ? v.value().toInt() : 0;
}

Result<int> PersonTable::insert(const PersonEntry& e) const
{
    auto q = runSql(Database::connection(m_connection),
                    QStringLiteral("INSERT INTO ckPersonalInfoTable (全称, 省, 市, 镇区, 地址, 国家, 手机, 电话, 联系人, "
                                   "邮编, 单位类型) VALUES (:n, :p, :c, :d, :a, :co, :m, :t, :l, :z, :u)"),
                    {{QStringLiteral(":n"), e.name},
                     {QStringLiteral(":p"), e.province},
                     {QStringLiteral(":c"), e.city},
                     {QStringLiteral(":d"), e.district},
                     {QStringLiteral(":a"), e.address},
                     {QStringLiteral(":co"), e.country},
                     {QStringLiteral(":m"), e.mobile},
                     {QStringLiteral(":t"), e.phone},
                     {QStringLiteral(":l"), e.contact},
                     {QStringLiteral(":z"), e.postcode},
                     {QStringLiteral(":u"), e.unitType}});
    if (!q)
        return Result<int>::failure(q.error());
    // Anything other than exactly one inserted row counts as a failure.
    if (q.value().numRowsAffected() != 1)
        return Result<int>::failure(QStringLiteral("没有插入数据"));
    return q.value().lastInsertId().toInt();
}

} // namespace qsn
