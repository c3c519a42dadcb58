#pragma once

#include <QList>
#include <QString>

namespace qsn {

// Background colours offered for the input boxes of the waybill form. A colour number holds red in its lowest byte,
// then green, then blue (0x00BBGGRR), the form in which colours are stored.
struct InputColor
{
    QString name;
    int color = 0;
};

// 军绿
inline constexpr int defaultInputColor = 12181401;

// The colours in the order the form's colour box lists them.
const QList<InputColor>& inputColors();

// The parts of a colour number, each 0-255, and the colour number of red, green and blue (each cut to 0-255).
int bgrRed(int color);
int bgrGreen(int color);
int bgrBlue(int color);
int toBgr(int red, int green, int blue);

} // namespace qsn
