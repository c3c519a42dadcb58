#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QList>
#include <QString>

namespace qsn {

// One entry of the field catalogue (NameDict): an item a bill category may have.
struct CatalogueItem
{
    QString category; // CheckTypeName
    QString code;     // CtlName, upper case
    QString label;    // CtlLabel
    QString data;     // CtlData: sample text
    QString type;     // CtlType: TEXT or CHECKBOX
    int printItem = 1;
    int showOrd = 0;
};

// The field catalogue rows the program relies on by name.
class FieldCatalogue final
{
public:
    FieldCatalogue() = delete;

    // The items the program adds to the waybill category when they are missing: the fee and extra fields, the
    // sorting code, the tick boxes DEFCHECK0 to DEFCHECK12 (sample text √0 to √12) and 自定义3 to 自定义5.
    static QList<CatalogueItem> systemItems();

    // Adds every system item that has no row of the same category and code (letter case ignored), in one
    // transaction; returns how many were added.
    static Result<int> addMissingSystemItems(const QString& connectionName = Database::mainConnection);
};

} // namespace qsn
