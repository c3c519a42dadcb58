#pragma once

#include "core/common/Result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace qsn {

// Table helper for the upkeep of older databases: probe, add and widen columns, count rows, list distinct values.
// Table names must be tables of the program (isKnownTable) and column names plain identifiers; anything else is
// refused before any SQL is built.
class TableUpkeep final
{
public:
    TableUpkeep() = delete;

    // Maps a type word as older databases spell it: text/string -> varchar, numeric/number -> long,
    // integer -> int; any other word is returned in lower case.
    static QString mapTypeWord(const QString& typeWord);

    // Yes when the table exists and has the column (letter case ignored). No for a missing table or on any error.
    static bool existsColumn(const QString& table, const QString& column, const QSqlDatabase& db);

    // Adds a column. typeWord as mapTypeWord reads it; width is used for varchar (empty means 50). Text columns
    // compare without regard to case like the rest of the schema. With a default value (a number or a text) the
    // rows already there get it too; without one they hold NULL.
    static Status addColumn(const QString& table, const QString& column, const QSqlDatabase& db,
                            const QString& width = QString(), const QString& typeWord = QStringLiteral("text"),
                            const QVariant& defaultValue = QVariant());

    // Changes the declared type of an existing column (widening a text column, or making it a number), keeping
    // every row, index and the autonumber position. The table is rebuilt inside one transaction; on any failure
    // nothing changes.
    static Status alterColumn(const QString& table, const QString& column, const QSqlDatabase& db,
                              const QString& width = QString(), const QString& typeWord = QStringLiteral("text"));

    // The declared type of a column as the schema states it ("VARCHAR(24)"); empty when there is no such column.
    static QString declaredType(const QString& table, const QString& column, const QSqlDatabase& db);

    // Number of rows; -1 on error.
    static int countRows(const QString& table, const QSqlDatabase& db);

    // An equality condition: column = value.
    using Condition = std::pair<QString, QVariant>;

    // The distinct values of a column, where every condition holds, ordered by orderBy (nothing: the database's
    // order). A failure is an error, never a shortened list.
    static Result<QStringList> distinctValues(const QString& table, const QString& column, const QSqlDatabase& db,
                                              const QList<Condition>& conditions = {},
                                              const QString& orderBy = QString(),
                                              Qt::SortOrder order = Qt::AscendingOrder);

private:
    static QString columnDefinition(const QString& column, const QString& width, const QString& typeWord);
};

} // namespace qsn
