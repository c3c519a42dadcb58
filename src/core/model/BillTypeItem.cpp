/*
 * Reads and writes one BillItem through a BillTypeRepository built on the object's connection for
 * each call.
 */
#include "core/model/BillTypeItem.h"

#include "core/storage/BillTypeRepository.h"

namespace qsn {

bool BillTypeItem::isItemTable(const QString& table)
{
    return BillTypeRepository::isItemTable(table);
}

int BillTypeItem::reload()
{
    if (m_item.id <= 0 || !isItemTable(m_table))
        return -1;
    auto row = BillTypeRepository(m_connection).itemById(m_table, m_item.id);
    // A failed read gives -1; a read that found no row gives an empty value, so 0.
    if (!row)
        return -1;
    if (!row.value())
        return 0;
    m_item = *row.value();
    return 1;
}

Status BillTypeItem::save() const
{
    return BillTypeRepository(m_connection).saveItem(m_table, m_item);
}

} // namespace qsn
