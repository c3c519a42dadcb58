#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"
#include "core/storage/WaybillNumberRange.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace qsn {

// The waybill number ranges (table WaybillNoRange) and the numbers given out of them. A number is given once: each
// claim moves the range's count of used numbers on with a conditional UPDATE inside one transaction, so two desks
// claiming at the same moment (on a shared database too) never get the same number; the one that comes second fails
// and may claim again. Numbers claimed are never returned to the range, even when the labels they were for are not
// printed.
class WaybillNumberStore final
{
public:
    explicit WaybillNumberStore(QString connectionName = Database::mainConnection)
        : m_connection(std::move(connectionName))
    {}

    // Creates the table when an older database lacks it.
    static Status ensureTable(const QSqlDatabase& db);

    // Stores a new range and returns its id. Refused when it could give a number a stored range gives: the same
    // letters and length, and overlapping serials (a range without check digit is compared with the serials and
    // check digits of the other, whatever its rule).
    Result<int> addRange(const WaybillNumberRange& range) const;
    Result<std::optional<WaybillNumberRange>> range(int id) const;
    // Every range, newest first.
    Result<QList<WaybillNumberRange>> ranges() const;

    // The next count numbers of the range, given out for good.
    Result<QStringList> claim(int rangeId, int count) const;

    // Gives each receiver row (ReceiverList) of these ids that has no waybill number the next number of the range,
    // in the order of the ids, in one transaction with the claim: either every such row gets its number or none
    // does and the range is untouched. Rows that already have a number keep it, so a run that was cancelled and is
    // continued prints the numbers its rows were given. Returns how many rows got a number.
    Result<int> assignToRows(int rangeId, const QList<int>& rowIds) const;

private:
    QSqlDatabase db() const { return Database::connection(m_connection); }
    QString m_connection;
};

} // namespace qsn
