#pragma once

#include "core/common/Result.h"
#include "core/records/Person.h"
#include "core/storage/Database.h"

#include <optional>

namespace qsn {

// The address-book lookups of the waybill form while a sender or receiver is typed. Typed texts are bound values.
class PartyLookup final
{
public:
    explicit PartyLookup(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName)) {}

    // The entry whose trimmed 全称 equals the trimmed name (letter case ignored). Of several entries with that name
    // the one stored first is taken, so the same name always gives the same entry.
    Result<std::optional<Person>> byCompanyName(const QString& name) const;

    // The 全称 a typed shortcut code stands for. "*" and "%" stand for any text (ab* finds codes that begin with ab);
    // every other character, "_" included, is itself. Without a wild card the code must equal 助记码. Of several
    // matches the one with the shortest code is taken (then the one stored first). Nothing when no code matches.
    Result<std::optional<QString>> nameByShortcut(const QString& code) const;

private:
    QString m_connection;
};

} // namespace qsn
