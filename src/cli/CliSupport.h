#pragma once

#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace qsn::cli {

// The value after an option ("--home DIR"); empty when the option or its value is missing.
QString optionValue(const QStringList& args, const QString& name);

// One database row as a JSON object on one line: keys in column order, the id column as a number, NULL as null,
// every other value as text.
QString recordJsonLine(const QSqlRecord& record, const QString& idColumn);

} // namespace qsn::cli
