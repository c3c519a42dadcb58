#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace qsn {

// SQL functions the program's statements use besides SQLite's own:
//   val(text)   the number at the start of a text (blanks skipped, 0 when there is none), for sums of typed amounts;
//   cdate(text) a date or date-time text in the sortable form yyyy-MM-dd HH:mm:ss, NULL when it is not a date;
//   ucase(text) upper case, like upper();
//   qsn_grams(text) the terms of the history's substring index (SearchIndex).
void registerSqlFunctions(const QSqlDatabase& db);

// The same conversions for C++ callers, so that code and SQL agree.
double leadingNumber(const QString& text);
QString sortableDateTime(const QString& text);
QString sortableDateTime(const QDateTime& dt);

} // namespace qsn
