#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qsn {

// The group selector's entry for every row of the list, and the older name of it that stored settings may hold.
inline const QString kAllPrintGroups = QStringLiteral("全部分组");
inline const QString kAllPrintListsOld = QStringLiteral("全部列表");

// What the batch list shows. Texts are trimmed; an empty keyword does not filter.
struct ReceiverFilter
{
    QString group;                   // 批打分组; empty or kAllPrintGroups: every row
    QString fields;                  // one column or several joined by "|"
    bool equal = false;              // the keyword equals a field instead of being contained in it
    QString keyword;
    QString sortColumn = QStringLiteral("ID");
    bool descending = false;
    QStringList columns;             // the columns to read; ID is always read first; empty: all
};

// A destination code worked out for one row: kept from the row, or derived from its address.
struct ProposedCode
{
    qint64 id = 0;
    QString code;
    QString address;
    bool kept = false; // the row already had a code
};

// The receiver list of the batch printing (table ReceiverList). Typed texts are bound values, column names pass
// only from the table's own list, and every change of several rows runs in one transaction.
class ReceiverListStore final
{
public:
    explicit ReceiverListStore(QString connectionName = Database::mainConnection)
        : m_connection(std::move(connectionName))
    {
    }

    // The columns of the table, ID first.
    static const QStringList& columns();
    static bool isColumn(const QString& name);
    // The stored column list of the grid intersected with the real columns (ID always first); empty: all.
    static QStringList usableColumns(const QStringList& wanted);
    static bool isAllGroups(const QString& group);

    // The listed rows, in the order asked for (texts in Chinese order, ID and numbers numerically).
    Result<QList<QSqlRecord>> list(const ReceiverFilter& filter) const;
    Result<std::optional<QSqlRecord>> row(qint64 id) const;
    Result<qint64> countAll() const;
    // The rows with these ids that exist, by id, as column name → text (NULL read as empty, the ID column left
    // out); an id without a row is simply absent.
    Result<QHash<int, QHash<QString, QString>>> texts(const QList<int>& ids) const;
    // The ids of all rows (empty group) or of the rows whose 批打分组 is exactly the group, in ID order.
    Result<QList<int>> ids(const QString& group = QString()) const;

    // The group names: those used by rows, then those of the dictionary 批打分组 not used yet; trimmed, no empty one.
    Result<QStringList> groups() const;
    // Moves the rows into a group; returns how many rows changed.
    Result<int> moveToGroup(const QList<qint64>& ids, const QString& group) const;

    // Adds a row from column values (unknown columns are refused); returns its ID.
    Result<qint64> insert(const QHash<QString, QString>& values) const;
    // A writer of many rows with these columns (unknown columns are refused), prepared, for an import inside the
    // caller's transaction.
    Result<RowWriter> rowWriter(const QStringList& columns) const;
    // The group names rows use, as stored (not trimmed), in their order; for the import's group box.
    Result<QStringList> groupsInUse() const;
    // Visits the 全称, 联系人 and 电话 of every row, trimmed (the import's duplicate test).
    Status forEachParty(
        const std::function<void(const QString& name, const QString& contact, const QString& phone)>& visit) const;
    // Writes a waybill number (快递单号) on a row; returns how many rows changed (0: no such row).
    Result<int> setNumber(qint64 id, const QString& number) const;
    // Changes one cell; an error when the row is gone.
    Status updateCell(qint64 id, const QString& column, const QString& value) const;

    // Sets a column of every row of the group (all rows for no group) to the joined parts. A part is a text, or a
    // column when it starts with "@"; an empty part adds nothing. Returns how many rows changed.
    Result<int> fillColumn(const QString& target, const QStringList& parts, const QString& group) const;

    // Deletes rows; returns how many were deleted.
    Result<int> remove(const QList<qint64>& ids) const;
    // Deletes every row and starts the IDs at 1 again.
    Result<int> removeAll() const;
    // Marks rows as printed at that time (column 打印时间), so that the day's parcels can be found in the list.
    Status markPrinted(const QList<int>& ids, const QDateTime& when) const;

    // Consecutive waybill numbers for the rows in the given order from a first number. When a number is already
    // on a row of the list, askContinue(number) decides: true leaves this row as it is and goes on with the next
    // row and number, false stops. Numbers written before a question are kept whatever is answered.
    struct NumberRun
    {
        int written = 0;
        QString lastNumber; // the number where the run stopped (or the last one written)
        bool stopped = false;
        QString error;
    };
    NumberRun fillNumbers(const QList<qint64>& ids, const QString& first,
                          const std::function<bool(const QString& number)>& askContinue) const;

    // Which rows take part in a destination code run.
    enum class CodeScope { Rows, All, Empty };
    // The destination codes of the rows (for Rows: the given IDs in that order): a row's own code is kept,
    // otherwise it is derived from the address, or else from province, city and town.
    Result<QList<ProposedCode>> proposeCodes(CodeScope scope, const QList<qint64>& ids = {}) const;
    // Writes derived codes (kept ones are left alone); returns how many rows changed.
    Result<int> writeCodes(const QList<ProposedCode>& codes) const;

    // The destination code of a row from its parts, as the address book hand-over makes it: province, city and
    // town joined by single blanks.
    static QString joinedRegion(const QString& province, const QString& city, const QString& town);
    // A code derived from an address, else from the region fields.
    static QString deriveCode(const QString& address, const QString& province, const QString& city,
                              const QString& town);

private:
    QSqlDatabase db() const { return Database::connection(m_connection); }
    QString m_connection;
};

} // namespace qsn
