#pragma once

#include "core/common/Result.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace qsn {

// Moving an office's data between the embedded SQLite file and a shared PostgreSQL server, either way.
//
// Every table of the program is copied (the history's search index is not: each database keeps its own), inside one
// transaction on the target: on a server without the tables they are made first, from the file's own definitions
// turned into PostgreSQL's dialect. Then every table is checked on the target against the source before the
// transaction commits: the number of rows, the sum of every whole-number column, and a digest of every value of
// every row. A difference undoes the whole copy.
class DatabaseCopy final
{
public:
    // What one table holds, as both sides must agree on it.
    struct TableCheck
    {
        QString table;
        qint64 rows = 0;
        QStringList sums;  // "column=sum" of each whole-number column
        QByteArray digest; // independent of the order of the rows

        bool operator==(const TableCheck& o) const
        {
            return table.compare(o.table, Qt::CaseInsensitive) == 0 && rows == o.rows && sums == o.sums &&
                   digest == o.digest;
        }
    };

    struct Options
    {
        // A target that already holds waybills is refused unless this is set (its rows are then replaced).
        bool replaceWaybills = false;
        // Called as rows are copied; returning false cancels (nothing is written then).
        std::function<bool(const QString& table, qint64 done, qint64 total)> progress;
    };

    // Copies every table of from into to. Both connections are open; the target's tables are emptied and filled.
    static Result<QList<TableCheck>> copy(const QSqlDatabase& from, const QSqlDatabase& to, const Options& options);

    // The check of one table on one database.
    static Result<TableCheck> check(const QSqlDatabase& db, const QString& table);

    // The program's tables a database holds (not the search index, not the database's own tables).
    static Result<QStringList> tables(const QSqlDatabase& db);

    // A table definition of the SQLite file in PostgreSQL's dialect: whole numbers as bigint, the row id as an
    // identity column, texts that compare without letter case as citext, no length limits (SQLite keeps none).
    static QString toPostgres(const QString& sqliteDefinition);

    static bool isServer(const QSqlDatabase& db);
};

} // namespace qsn
