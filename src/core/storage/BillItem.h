#pragma once

#include "core/common/Length.h"

#include <QString>

namespace qsn {

// One printable item of a bill type: a CKControl row (or a template package's _CKControl row). The model, the page
// layout and the designer all read it through BillTypeRepository, so an item has one meaning everywhere.
//
// The member initialisers are the values of columns an older table lacks. A column that is present but NULL reads as
// the page prints it: numbers as 0 (the layout turns a line pitch below 1 into 5 mm and a broken-line size below 6
// into 6 points), texts as empty, NeedShow and NeedPrint as set.
struct BillItem
{
    int id = 0;     // ID
    int typeId = 0; // CheckTypeID
    QString code;   // CtlName as stored
    QString caption; // CtlCName
    QString ctlType = QStringLiteral("TEXT"); // CtlType as stored: TEXT, CHECKBOX, IMAGE, BARCODE, QRCODE, LINE, RECT, LABEL
    QString initValue; // InitValue: the item's default value; a caption's text, a symbol's fixed value
    Length x, y, w, h; // CtlX, CtlY, CtlW, CtlH, stored in whole 0.1 mm; w × h is the item's box (w, h 0: not set yet)
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0; // the entry-form box in screen pixels
    Length lineHeight = Length::fromTenths(45); // CtlLH; below 0.1 mm prints 5 mm apart
    QString fitParam;    // fixed character pitch, 0.1 mm; empty for normal printing. A barcode, QR code, line or box
                         // keeps its parameters here instead (ItemOptions in core/print says how)
    QString breakNum;    // characters per line when it is a plain number; empty for no wrapping
    QString fontName;
    QString fontColor; // decimal colour number
    int fontSize = 10;
    int breakFontSize = 9;
    bool bold = false, italic = false, underline = false;
    int align = 0; // Align: 0 left, 1 centred, 2 right within the box width
    bool needShow = true;
    bool needPrint = true;
    int showOrd = 0;
};

} // namespace qsn
