#include "model/BillTypeService.h"

#include <QSqlQuery>

namespace qsn {

namespace {

QStringList names(const QString& connectionName, const QString& sql, const QList<Binding>& bindings)
{
    return textColumn(runSql(Database::connection(connectionName), sql, bindings)).valueOr({});
}

} // namespace

Result<QStringList> BillTypeService::commonDescriptions(const QString& category) const
{
    return textColumn(Database::connection(m_connection),
                      QStringLiteral("SELECT TypeDescribe FROM CKTypeTable WHERE IsCommon = '是' AND TypeFirstName = :c "
                                     "GROUP BY TypeDescribe ORDER BY max(IsDefault = '默认') DESC, max(ShowOrd) DESC "
                                     "LIMIT 30"),
                      {{QStringLiteral(":c"), category}});
}

Result<int> BillTypeService::idByDescription(const QString& category, const QString& describe) const
{
    auto v = scalar(Database::connection(m_connection),
                    QStringLiteral("SELECT CheckTypeID FROM CKTypeTable WHERE TypeFirstName = :c AND TypeDescribe = :d "
                                   "ORDER BY ShowOrd DESC LIMIT 1"),
                    {{QStringLiteral(":c"), category}, {QStringLiteral(":d"), describe}});
    if (!v)
        return Result<int>::failure(v.error());
    return v.value().isValid() ? v.value().toInt() : 0;
}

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
