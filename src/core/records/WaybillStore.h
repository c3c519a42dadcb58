#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>

#include <functional>

namespace qsn {

// A saved waybill: column of dataKDDTable → value (texts as typed; 寄件日期 a date-time).
using WaybillRecord = QHash<QString, QVariant>;

// The history table of saved waybills.
class WaybillStore final
{
public:
    explicit WaybillStore(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName)) {}

    // Characters a waybill number (快递单号) holds.
    static constexpr int kNumberLength = 24;

    // The columns a waybill form writes, in table order.
    static const QStringList& columns();

    // Inserts when the id is not a stored row, otherwise updates that row; returns the record's 流水号.
    Result<int> save(int recordId, const WaybillRecord& record) const;
    Result<bool> exists(int recordId) const;
    // Fails when the row does not exist.
    Result<WaybillRecord> load(int recordId) const;
    // Writes a waybill number into dataKDDTable (by 流水号) or ReceiverList (by ID); fails when there is no such row
    // or the number is longer than the column.
    Status setNumber(const QString& table, int id, const QString& number) const;
    // Writes numbers[k] into the row ids[k], all in one transaction: every number is written, or none. progress is
    // called after each row with the count so far.
    struct SeriesResult
    {
        int written = 0; // numbers that are now stored
        QString error;   // empty on success
        bool ok() const { return error.isEmpty(); }
    };
    SeriesResult setNumbers(const QString& table, const QList<int>& ids, const QStringList& numbers,
                            const std::function<void(int)>& progress = {}) const;

private:
    QString m_connection;
};

} // namespace qsn
