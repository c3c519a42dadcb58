#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qsn {

// One value of a dictionary as the dictionary manager shows it.
struct DictEntry
{
    qint64 id = 0;
    QString name;   // DMName
    QString value;  // DMValue
    int typeId = 0; // CheckTypeId; 0 serves every bill type
};

// The dictionaries of DMTable: named lists of values behind the drop-down lists, common to all bill types
// (CheckTypeId 0) or belonging to one. A value is never stored empty: a single blank stands for it.
class DictionaryStore final
{
public:
    explicit DictionaryStore(QString connectionName = Database::mainConnection)
        : m_connection(std::move(connectionName))
    {}

    // "5,0" -> {5, 0}; parts that are not whole numbers are left out.
    static QList<int> parseTypeIds(const QString& typeIds);
    // What is stored for a typed value: the value itself, or one blank for an empty one.
    static QString storedValue(const QString& value);

    // The values of a dictionary for the given bill types, the values of higher identifiers first (a bill type's
    // own values before the common ones of 0), alphabetically within one bill type. A value present for two of the
    // bill types is listed twice.
    Result<QStringList> values(const QString& name, const QList<int>& typeIds) const;
    // The same for the identifiers as text ("5,0"); an empty list when the dictionary cannot be read.
    QStringList loadDMListByName(const QString& name, const QString& typeIds) const;

    // Dictionary names of one bill type in name order.
    Result<QStringList> names(int typeId) const;
    // The names the manager lists: those of the bill type, or the common ones when the bill type has none.
    Result<QStringList> namesOrCommon(int typeId) const;
    Result<bool> hasName(int typeId, const QString& name) const;
    // Adds a dictionary name with one blank value.
    Status addName(int typeId, const QString& name) const;

    // The values of a dictionary for one bill type, with the common ones too when includeCommon; by value.
    Result<QList<DictEntry>> entries(const QString& name, int typeId, bool includeCommon) const;
    // Returns the new row's ID.
    Result<qint64> addValue(const QString& name, int typeId, const QString& value) const;
    Status updateValue(qint64 id, const QString& value) const;
    Status removeValue(qint64 id) const;

private:
    QSqlDatabase db() const { return Database::connection(m_connection); }
    QString m_connection;
};

} // namespace qsn
