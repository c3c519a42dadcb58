#pragma once

#include "common/Result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace qsn {

// The substring index of the waybill history. Every searchable column of dataKDDTable is cut into the overlapping
// pairs of characters of its text (ASCII letters folded to lower case, as LIKE compares them); an FTS5 table keeps,
// per pair, the rows that hold it, and triggers keep it in step with every insert, update and delete. A search for a
// text of two or more characters first asks the index for the rows holding all of its pairs, then confirms each with
// the plain LIKE or = comparison, so that the rows found are exactly those the plain statement finds.
class SearchIndex final
{
public:
    SearchIndex() = delete;

    // The columns of dataKDDTable the index covers.
    static const QStringList& columns();
    static bool covers(const QString& column) { return columns().contains(column); }

    // Creates the index, the running totals and their triggers when the database has none yet, filling them from
    // the rows already there (one transaction each). Registers nothing: the connection must have the program's SQL functions.
    static Status ensure(const QSqlDatabase& db);
    static bool exists(const QSqlDatabase& db);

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
