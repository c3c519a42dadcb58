#pragma once

#include "core/common/Result.h"

#include <QString>

namespace qsn {

// The kinds of item a bill type holds beside text and tick boxes (CKControl.CtlType as stored).
enum class ItemKind { Text, CheckBox, Image, Barcode, QrCode, Line, Rect, Label };

// The kind of a stored CtlType; an unknown or empty kind is text, as it always printed.
ItemKind itemKindOf(const QString& ctlType);
// The stored CtlType of a kind.
QString ctlTypeOf(ItemKind kind);

enum class Symbology { Code128, Code39, Ean13, Qr };
enum class QrLevel { L, M, Q, H };

// The parameters of a barcode, QR code, line or box. They live in the item's FitParam column, which only text items
// use (for their character pitch), as "key=value" pairs joined by ';':
//   sym=code128|code39|ean13   the barcode's symbology (default code128)
//   hrt=1|0                    the human-readable digits under the bars (default 1)
//   rot=0|90|180|270           clockwise rotation of a barcode or QR code within its box (default 0)
//   ecc=L|M|Q|H                a QR code's error-correction level (default M)
//   lw=N                       a line's or box's line width in 0.1 mm (default 3)
//   src=NAME                   the waybill field (CtlName) a barcode or QR code takes its value from; without it the
//                              item's own field, or its fixed text (InitValue)
// Keys are read without regard to case; an unknown key is kept when the options are written back.
struct ItemOptions
{
    Symbology symbology = Symbology::Code128;
    bool humanReadable = true;
    int rotation = 0;
    QrLevel qrLevel = QrLevel::M;
    int lineWidth = 3;
    QString source;  // the field the value comes from; empty: none
    QString unknown; // pairs this version does not know, as read

    bool operator==(const ItemOptions&) const = default;

    // Reads the stored text; a value out of range is an error naming it (the designer shows it).
    static Result<ItemOptions> parse(const QString& text);
    QString toString() const;
};

} // namespace qsn
