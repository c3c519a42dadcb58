/*
 * Opens a ReceiverListStore on the stored connection name for each call and forwards the row load
 * and the id query to it.
 */
#include "core/batch/ReceiverRows.h"

#include "core/records/ReceiverListStore.h"

namespace qsn {

Result<QHash<int, ReceiverRow>> ReceiverRows::load(const QList<int>& ids) const
{
    return ReceiverListStore(m_connection).texts(ids);
}

Result<QList<int>> ReceiverRows::ids(const QString& group) const
{
    return ReceiverListStore(m_connection).ids(group);
}

} // namespace qsn
