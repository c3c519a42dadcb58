#pragma once

#include <QSqlRecord>
#include <QString>
#include <QStringList>

class QTextStream;

namespace qsn::cli {

// The value after an option ("--home DIR"); empty when the option or its value is missing.
QString optionValue(const QStringList& args, const QString& name);

// Points the command at its data: the program folder of --home when given (home), else where the program keeps
// its data by default (the program folder, or installed, the user's data folder, filled from the shipped data on
// first use). False with a message on err when the user's data folder cannot be made.
bool useDataFolder(const QString& home, QTextStream& err);

// One database row as a JSON object on one line: keys in column order, the id column as a number, NULL as null,
// every other value as text.
QString recordJsonLine(const QSqlRecord& record, const QString& idColumn);

} // namespace qsn::cli
