#pragma once

#include "core/common/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace qsn::cli {

// The largest field values file read: a waybill's values fit in a few kilobytes.
inline constexpr qint64 maxFieldValuesBytes = 4 * 1024 * 1024;

// Field values from the text of a JSON object: item name (any case) → text; numbers and booleans as text. Keys are
// stored in upper case. fileName only names the file in the message.
Result<QHash<QString, QString>> parseFieldValues(const QByteArray& json, const QString& fileName);

} // namespace qsn::cli
