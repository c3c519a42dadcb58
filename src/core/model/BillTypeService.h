#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QString>
#include <QStringList>

namespace qsn {

// The bill-type lists the main window hands to every form. Lists are empty when the database cannot be read.
class BillTypeService final
{
public:
    explicit BillTypeService(QString connectionName = Database::mainConnection)
        : m_connection(std::move(connectionName))
    {}

    // Full names of the commonly used types (of one category, or of all when category is empty), highest list order
    // first.
    QStringList loadCheckTypeCommonFullNameList(const QString& category = QString()) const;
    // Full names containing the key (trimmed; typed wild cards match themselves), of one category or all, by name.
    QStringList loadCheckTypeFullNameListByKey(const QString& category, const QString& key) const;
    // Full names of one category, or of all, by name.
    QStringList loadCheckTypeFullNameList(const QString& category = QString()) const;
    // The identifier of a full name as text; "0" when there is none or on error.
    QString loadCheckTypeIDByTypeName(const QString& name) const;
    // The full name of an identifier given as text; empty when there is none or the text is not a number.
    QString loadCheckTypeNameByID(const QString& id) const;

    // The descriptions of the common types of a category for the form's tabs: the default first, then by list
    // order, at most 30.
    Result<QStringList> commonDescriptions(const QString& category) const;
    // The type of a category with this description (the highest in the list order); 0 when none.
    Result<int> idByDescription(const QString& category, const QString& describe) const;

private:
    QString m_connection;
};

} // namespace qsn
