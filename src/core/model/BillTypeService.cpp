/*
 * Forwards each bill-type query to a BillTypeRepository opened on the service's connection. The
 * plain-list and text methods turn failed reads into empty lists or strings, while the two Result
 * methods pass errors through.
 */
#include "core/model/BillTypeService.h"

#include "core/storage/BillTypeRepository.h"

namespace qsn {

Result<QStringList> BillTypeService::commonDescriptions(const QString& category) const
{
    return BillTypeRepository(m_connection).commonDescriptions(category);
}

Result<int> BillTypeService::idByDescription(const QString& category, const QString& describe) const
{
    return BillTypeRepository(m_connection).idByDescription(category, describe);
}

QStringList BillTypeService::loadCheckTypeCommonFullNameList(const QString& category) const
{
    return BillTypeRepository(m_connection).commonTypeNames(category).valueOr({});
}

QStringList BillTypeService::loadCheckTypeFullNameListByKey(const QString& category, const QString& key) const
{
    // A blank key, even one of only spaces, falls back to the full list instead of searching for
    // an empty string.
    const QString k = key.trimmed();
    if (k.isEmpty())
        return loadCheckTypeFullNameList(category);
    return BillTypeRepository(m_connection).typeNamesContaining(k, category).valueOr({});
}

QStringList BillTypeService::loadCheckTypeFullNameList(const QString& category) const
{
    return BillTypeRepository(m_connection).typeNames(category).valueOr({});
}

QString BillTypeService::loadCheckTypeIDByTypeName(const QString& name) const
{
    const QStringList ids = BillTypeRepository(m_connection).idsByTypeName(name).valueOr({});
    // When several types share the name, the last identifier returned wins; e.g. ids {"3","7"}
    // gives "7".
    return ids.isEmpty() ? QStringLiteral("0") : ids.last();
}

QString BillTypeService::loadCheckTypeNameByID(const QString& id) const
{
    bool ok = false;
    // Surrounding spaces are allowed, so " 12 " reads as 12; "12a" fails and gives an empty name.
    const int n = id.trimmed().toInt(&ok);
    if (!ok)
        return {};
    auto type = BillTypeRepository(m_connection).typeById(n);
    // Empty both when the read fails and when no type has that ID.
    return type && type.value() ? type.value()->typeName : QString();
}

} // namespace qsn
