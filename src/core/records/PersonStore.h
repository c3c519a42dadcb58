#pragma once

#include "core/common/Result.h"
#include "core/records/Person.h"
#include "core/storage/Database.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace qsn {

// What the address book lists. Every text is trimmed; an empty one does not filter.
struct PersonFilter
{
    QString keyword;
    // An entry of PersonStore::searchFields(): one column, or several joined by "|".
    QString fields = QStringLiteral("联系人|全称|电话|手机|助记码");
    bool equal = false; // the keyword equals a field instead of being contained in it
    QString group;      // 分组; "所有分组" or empty: every group
    QString unitType;   // 单位类型: 发件单位, 收件单位 or empty for both
    QString sortColumn = QStringLiteral("全称");
    bool descending = true;
};

// The group filter's entry for every group.
inline const QString kAllGroups = QStringLiteral("所有分组");

// How a save went.
struct PersonSaveResult
{
    enum class Kind {
        UpdatedById,    // the row with the entry's ID was changed
        UpdatedByMatch, // no ID; the row with the same 全称, 联系人 and 电话 was changed
        Inserted,       // a new row
    };
    Kind kind;
    int id;
};

// The address book of ckPersonalInfoTable. Typed texts are bound values; a typed % or _ is found literally.
// Every change of several rows runs in one transaction.
class PersonStore final
{
public:
    explicit PersonStore(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName)) {}

    // The search field entries of the address book, first the default.
    static const QStringList& searchFields();
    // The columns of the table in their order, ID first (the columns the list shows and sorts by).
    static const QStringList& columns();
    // An error text when the filter cannot be run (unknown search field or sort column); empty otherwise.
    static QString check(const PersonFilter& filter);

    // Every column of the rows the filter lets through, in Chinese order of the sort column.
    Result<QList<QSqlRecord>> list(const PersonFilter& filter) const;
    // The IDs of the rows the filter lets through.
    Result<QList<int>> listIds(const PersonFilter& filter) const;
    Result<qint64> countAll() const;
    // The entry with this ID; an error when there is none.
    Result<Person> byId(int id) const;

    // Saves the editor's fields (trimmed): by ID when the entry has one and its row exists, otherwise the row with
    // the same 全称, 联系人 and 电话 is updated, or a new row is added. A row that vanished since it was opened is
    // added again as a new row.
    Result<PersonSaveResult> save(const Person& person) const;

    // Makes the entry the one default sender (group 默认寄件人, type 发件单位) and takes the mark from every other
    // entry, in one transaction: on any failure, a missing entry included, nothing changes.
    Status setDefaultSender(int id) const;
    // The default sender, if there is one.
    Result<std::optional<Person>> defaultSender() const;
    // Sets the unit type of the entries; returns how many rows changed.
    Result<int> setUnitType(const QList<int>& ids, const QString& unitType) const;
    // Deletes the entries; returns how many rows were deleted. All or nothing.
    Result<int> remove(const QList<int>& ids) const;
    // Deletes every entry of a unit type, or every entry when it is empty; returns how many were deleted.
    Result<int> removeAll(const QString& unitType) const;

    // The distinct company names of a unit type (of every entry when empty), in Chinese order; errors give an empty
    // list.
    QStringList loadCompanyList(const QString& unitType) const;
    // The group names in use, in Chinese order.
    Result<QStringList> usedGroups() const;

private:
    struct Where
    {
        QString sql;
        QList<Binding> bindings;
    };
    static Where where(const PersonFilter& filter);

    QString m_connection;
};

} // namespace qsn
