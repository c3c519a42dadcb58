/*
 * Answers two address-book lookups on ckPersonalInfoTable, each a single bound query that returns
 * at most one row. An empty input returns nothing without running a query, and a query error is
 * passed up as a failure.
 */
#include "core/records/PartyLookup.h"

namespace qsn {

Result<std::optional<Person>> PartyLookup::byCompanyName(const QString& name) const
{
    using R = Result<std::optional<Person>>;
    const QString n = name.trimmed();
    if (n.isEmpty())
        return std::optional<Person>{};
    // COLLATE NOCASE in SQLite folds only ASCII letters, so letter case is ignored for Latin
    // letters. ORDER BY ID makes the earliest stored entry win.
    auto q = runSql(Database::connection(m_connection),
                    QStringLiteral("SELECT * FROM ckPersonalInfoTable WHERE trim(coalesce(全称, '')) = :n "
                                   "COLLATE NOCASE ORDER BY ID LIMIT 1"),
                    {{QStringLiteral(":n"), n}});
    if (!q)
        return R::failure(q.error());
    if (!q.value().next())
        return std::optional<Person>{};
    return std::optional<Person>{Person::fromRecord(q.value().record())};
}

Result<std::optional<QString>> PartyLookup::nameByShortcut(const QString& code) const
{
    using R = Result<std::optional<QString>>;
    QString c = code;
    c.replace(QLatin1Char('*'), QLatin1Char('%'));
    if (c.isEmpty())
        return std::optional<QString>{};
    const QSqlDatabase db = Database::connection(m_connection);
    Result<QSqlQuery> q = Result<QSqlQuery>::failure({});
    // Each piece between wild cards goes through likeLiteral on its own and is rejoined with %, so
    // in ab_* the _ stays a literal character and only the * becomes "any text".
    if (c.contains(QLatin1Char('%'))) {
        QStringList pieces = c.split(QLatin1Char('%'));
        for (QString& p : pieces)
            p = likeLiteral(p);
        q = runSql(db,
                   QStringLiteral("SELECT 全称 FROM ckPersonalInfoTable WHERE 助记码 LIKE :c ESCAPE '\\' "
                                  "ORDER BY length(助记码), ID LIMIT 1"),
                   {{QStringLiteral(":c"), pieces.join(QLatin1Char('%'))}});
    } else {
        q = runSql(db,
                   QStringLiteral("SELECT 全称 FROM ckPersonalInfoTable WHERE 助记码 = :c "
                                  "ORDER BY length(助记码), ID LIMIT 1"),
                   {{QStringLiteral(":c"), c}});
    }
    if (!q)
        return R::failure(q.error());
    if (!q.value().next())
        return std::optional<QString>{};
    return std::optional<QString>{q.value().value(0).toString()};
}

} // namespace qsn
