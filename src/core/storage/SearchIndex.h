#pragma once

#include "core/common/Result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace qsn {

// The substring index of the waybill history. Every searchable column of dataKDDTable is cut into the overlapping
// pairs of characters of its text (ASCII letters folded to lower case, as LIKE compares them); an FTS5 table keeps,
// per pair, the rows that hold it. Plain SQL triggers (no function of this program, so that any SQLite client can
// still write the file) log every insert, delete and change into kdd_changes; catchUp() brings the index and the
// running totals up to date from that log, and every search does so before it asks the index. A search for a
// text of two or more characters first asks the index for the rows holding all of its pairs, then confirms each with
// the plain LIKE or = comparison, so that the rows found are exactly those the plain statement finds.
class SearchIndex final
{
public:
    SearchIndex() = delete;

    // The columns of dataKDDTable the index covers.
    static const QStringList& columns();
    static bool covers(const QString& column) { return columns().contains(column); }

    // Creates the index, the running totals and the change log with its triggers when the database lacks them
    // (replacing the triggers of earlier versions), filling them from the rows already there, then catches up
    // (one transaction). Registers nothing: the connection must have the program's SQL functions.
    static Status ensure(const QSqlDatabase& db);
    static bool exists(const QSqlDatabase& db);
    // Applies the logged changes to the index and the totals (one transaction), so that both match the table again,
    // whoever changed it.
    static Status catchUp(const QSqlDatabase& db);

    // The index terms of a text, separated by blanks (what the SQL function qsn_grams gives).
    static QString grams(QStringView text);
    // The distinct index terms a searched text must all be found with; empty when the text is shorter than two
    // characters (the index cannot narrow such a search).
    static QStringList termsOf(QStringView text);

    // An FTS5 MATCH expression for rows holding all terms of text in any of the given covered columns; empty when
    // the index cannot help (text too short, or a column not covered).
    static QString matchExpression(const QStringList& columnNames, QStringView text);

    static inline const QString table = QStringLiteral("kdd_search");
    // One row: the count of waybills and the sum of their charges (总费用 read as numbers), kept by triggers.
    static inline const QString totalsTable = QStringLiteral("kdd_totals");
};

} // namespace qsn
