#pragma once

#include "core/storage/BillItem.h"

#include <QHash>
#include <QList>
#include <QString>

namespace qsn {

// A print font as stored with an item: face, size in points, style and colour (0x00BBGGRR, red in the low byte).
struct FontSpec
{
    QString face = QStringLiteral("宋体");
    int pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int color = 0;
    bool operator==(const FontSpec&) const = default;
};

// One text placed on the page, in device units of the print surface (origin at the printable area's corner).
struct PositionedText
{
    int x = 0;
    int y = 0;
    QString text;
    FontSpec font;
    QString item; // the item it belongs to
    int rotation = 0; // degrees clockwise about the top-left corner: 0, 90, 180 or 270
};

// A filled black rectangle in device units of the print surface: a bar of a barcode, a module of a QR code, an edge
// of a box.
struct PositionedRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    QString item; // the item it belongs to
    bool operator==(const PositionedRect&) const = default;
};

// A straight line in device units of the print surface, drawn with a black pen of the given width (device units,
// flat ends), centred on the line.
struct PositionedLine
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    int width = 1;
    QString item; // the item it belongs to; empty for the ruler page's lines
    bool operator==(const PositionedLine&) const = default;
};

// The print parameters of one item of a bill type are its CKControl row, as every reader of it sees it.
using PrintItemSpec = BillItem;

// An entry of the print list: the waybill category's printable catalogue rows in order.
struct CatalogueEntry
{
    QString name; // CtlName
    QString kind; // "TEXT", "CHECKBOX", "IMAGE"; empty means TEXT
};

// Everything the page layout needs to know about one bill type.
struct BillPrintData
{
    int typeId = 0;
    QString typeName;
    QString describe;
    int xMove = 0; // 0.1 mm
    int yMove = 0;
    int paperWidth = 2300; // 0.1 mm
    int paperHeight = 1270;
    bool landscape = false;
    QString imageFile;
    QList<CatalogueEntry> printList;
    QHash<QString, BillItem> items; // by upper-case CtlName

    const BillItem* item(const QString& name) const
    {
        auto it = items.constFind(name.toUpper());
        return it == items.constEnd() ? nullptr : &*it;
    }
};

} // namespace qsn
