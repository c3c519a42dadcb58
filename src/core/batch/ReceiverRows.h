#pragma once

#include "core/batch/ReceiverToWaybill.h"
#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QHash>
#include <QList>

namespace qsn {

// Reads rows of the receiver list for printing, through the list's store.
class ReceiverRows final
{
public:
    explicit ReceiverRows(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName))
    {}

    // The rows with these ids that exist, by id; an id without a row is simply absent.
    Result<QHash<int, ReceiverRow>> load(const QList<int>& ids) const;
    // The ids of all rows (empty group) or of one group (批打分组), in ID order.
    Result<QList<int>> ids(const QString& group = QString()) const;

private:
    QString m_connection;
};

} // namespace qsn
