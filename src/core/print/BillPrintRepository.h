#pragma once

#include "core/common/Result.h"
#include "core/print/PrintTypes.h"
#include "core/storage/Database.h"

namespace qsn {

// Reads what printing needs of a bill type: its row, the category's print list and the type's items.
class BillPrintRepository final
{
public:
    explicit BillPrintRepository(QString connectionName = Database::mainConnection)
        : m_connection(std::move(connectionName))
    {
    }

    // Fails with an empty error text when the bill type has no row, with the database's text on a database error.
    Result<BillPrintData> load(int typeId) const;
    Result<int> typeIdByName(const QString& typeNameOrDescribe) const;
    // The print orientation text of a bill type: empty when there is no row, "0" when the lookup fails.
    QString getHXPaperIn(int typeId) const;
    // The check mark of a bill type: its own dictionary value, else the common one, else "√"; never longer than 2.
    Result<QString> checkMark(int typeId) const;

private:
    QString m_connection;
};

} // namespace qsn
