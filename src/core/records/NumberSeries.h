#pragma once

#include <QStringList>

namespace qsn {

// Consecutive waybill numbers from a first one: the last run of digits counts up as a decimal text, leading zeros
// kept and the width growing when needed (AB0099CD → AB0099CD, AB0100CD, AB0101CD; 9 → 9, 10, 11). Any number of
// digits counts exactly. Empty when the first number holds no digit.
QStringList numberSeries(const QString& first, int count);

// Adds one to a text of decimal digits ("0099" → "0100", "99" → "100").
QString incrementDigits(const QString& digits);

} // namespace qsn
