#include "model/BillTypeService.h"

#include <QSqlQuery>

namespace qsn {

namespace {

QStringList names(const QString& connectionName, const QString& sql, const QList<Binding>& bindings)
{
    QStringList list;
    auto q = runSql(Database::connection(connectionName), sql, bindings);
    if (!q)
        return list;
    while (q.value().next())
        list << q.value().value(0).toString();
    return list;
}

} // namespace

QStringList BillTypeService::loadCheckTypeCommonFullNameList(const QString& category) const
{
    if (category.isEmpty())
        return names(m_connection,
                     QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE IsCommon = '是' ORDER BY ShowOrd DESC"),
                     {});
    return names(m_connection,
                 QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE IsCommon = '是' AND TypeFirstName = :c "
                                "ORDER BY ShowOrd DESC"),
                 {{QStringLiteral(":c"), category}});
}

QStringList BillTypeService::loadCheckTypeFullNameListByKey(const QString& category, const QString& key) const
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return loadCheckTypeFullNameList(category);
    const QString pattern = QLatin1Char('%') + likeLiteral(k) + QLatin1Char('%');
    if (category.isEmpty())
        return names(
            m_connection,
            QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE TypeName LIKE :k ESCAPE '\\' ORDER BY TypeName"),
            {{QStringLiteral(":k"), pattern}});
    return names(m_connection,
                 QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE TypeName LIKE :k ESCAPE '\\' "
                                "AND TypeFirstName = :c ORDER BY TypeName"),
                 {{QStringLiteral(":k"), pattern}, {QStringLiteral(":c"), category}});
}

QStringList BillTypeService::loadCheckTypeFullNameList(const QString& category) const
{
    if (category.isEmpty())
        return names(m_connection, QStringLiteral("SELECT TypeName FROM CKTypeTable ORDER BY TypeName"), {});
    return names(m_connection,
                 QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE TypeFirstName = :c ORDER BY TypeName"),
                 {{QStringLiteral(":c"), category}});
}

QString BillTypeService::loadCheckTypeIDByTypeName(const QString& name) const
{
    const QStringList ids =
        names(m_connection, QStringLiteral("SELECT CheckTypeID FROM CKTypeTable WHERE TypeName = :n"),
              {{QStringLiteral(":n"), name}});
    return ids.isEmpty() ? QStringLiteral("0") : ids.last();
}

QString BillTypeService::loadCheckTypeNameByID(const QString& id) const
{
    bool ok = false;
    const int n = id.trimmed().toInt(&ok);
    if (!ok)
        return {};
    const QStringList found =
        names(m_connection, QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE CheckTypeID = :id"),
              {{QStringLiteral(":id"), n}});
    return found.isEmpty() ? QString() : found.first();
}

} // namespace qsn
