#pragma once

#include "core/common/Prompter.h"
#include "core/sheets/MatchRules.h"
#include "core/sheets/SheetImport.h"
#include "core/sheets/SheetReader.h"
#include "core/storage/ConfigStore.h"
#include "core/storage/Database.h"

namespace qsn::test {

// Imports a shop's spreadsheet into a group of the batch list as the import dialog does: columns bound by the
// stored title rules, the default options, no duplicate test (the prompter must answer Yes to going on without one).
inline Result<ImportResult> importOrders(const QString& file, const QString& group, ConfigStore& config,
                                         Prompter& prompter)
{
    auto sheet = SheetReader::read(file);
    if (!sheet)
        return Result<ImportResult>::failure(sheet.error());
    const QSqlDatabase db = Database::connection();
    const ColumnBinding binding =
        MatchRules::autoNewMatchProperty(MatchRules::listColumns(sheet.value().titles),
                                         MatchRules::LoadAllConstColumnPair(db), ImportTarget::Receivers, false);
    ImportOptions options = ImportOptions::defaults(ImportTarget::Receivers, config);
    options.group = group;
    return SheetImport(db, prompter).run(sheet.value(), binding, options);
}

} // namespace qsn::test
