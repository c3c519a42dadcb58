#pragma once

#include "core/print/PrintTypes.h"
#include "core/print/PrinterCorrection.h"

#include <QHash>
#include <QRect>
#include <QStringList>

#include <functional>
#include <optional>

namespace qsn {

// What the page layout needs of the device: its resolution, the vertical offset of the printable area, and the
// average character width of a font (the width of its Latin characters, never one that counts Chinese glyphs).
class DeviceMetrics
{
public:
    virtual ~DeviceMetrics() = default;
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;
    virtual int physicalOffsetY() const { return 0; }
    virtual int averageCharWidth(const FontSpec& font) const = 0;
    // The width of a text in device units; by default its width units times the average character.
    virtual int textWidth(const FontSpec& font, const QString& text) const;
};

// The text of a field by item name, or nothing when the field is hidden or missing. For a tick box the source gives
// the check mark when ticked and an empty text otherwise.
using FieldSource = std::function<std::optional<QString>(const QString& name)>;

// How one item's value lies on the page: the texts as they print, how many lines it takes, and how far it
// reaches; for the check that a value fits its item's box before it prints.
struct ItemExtent
{
    bool printable = true; // false when the item's pitch is not a whole number
    QList<PositionedText> texts;
    int lineCount = 0; // the lines the value prints as
    int right = 0;     // device units: the right edge of the text that reaches furthest
    int linesFitting = 0; // the lines of the value's font the box holds at the item's pitch; 0 without a box height
};

// A barcode or QR code as it lies on the page, device units.
struct PlacedSymbol
{
    QString item;
    bool twoDimensional = false;
    int moduleDots = 0; // the narrowest bar or the module's side
    QRect bars;         // the dark modules' extent
    QRect quietZone;    // the bars with the light margin they need, which nothing else may cover
};

struct PageResult
{
    QList<PositionedText> texts;
    QList<PositionedRect> rects; // bars, modules and box edges, drawn under the texts
    QList<PositionedLine> lines; // line items
    QStringList failedItems; // items that could not be printed (bad pitch, a value its symbol cannot carry)
    QList<PlacedSymbol> symbols;         // every barcode and QR code drawn
    QHash<QString, QString> shapeErrors; // why a barcode, QR code, line or box was left out, by item
};

// One barcode, QR code, line, box or caption laid out, or why it cannot print.
struct ShapeLayout
{
    QString error; // empty when it prints
    QList<PositionedText> texts;
    QList<PositionedRect> rects;
    QList<PositionedLine> lines;
    int moduleDots = 0; // the width of a module of a barcode or QR code, device units
    QRect bars;         // a barcode's or QR code's dark modules, device units
    QRect quietZone;    // the same with its quiet zone
};

// Turns a bill type and its field values into positioned texts, exactly as they will be drawn.
// The font of the previously printed item carries over (the horizontal shift uses it), so one layout object serves
// one print document.
class PageLayout final
{
public:
    PageLayout(const DeviceMetrics& metrics, FontSpec initialFont = {});

    PageResult layoutPage(const BillPrintData& bill, const FieldSource& fields);

    // One item: value split at the separator (empty: no splitting), broken into lines, placed.
    // Returns false when the item cannot be printed (its pitch is not a whole number).
    bool layoutItem(const BillItem& item, int offsetX, int offsetY, const QString& separator,
                    const QString& value, QList<PositionedText>& out);

    // A barcode, QR code, line, box or caption item with this value (a caption prints its fixed text). A symbol is
    // drawn as filled rectangles whose modules are whole device units wide, the quiet zone kept inside the item's
    // box; a value its symbology cannot carry, or one too long for the box at one device unit a module, gives an
    // error and nothing to draw.
    ShapeLayout layoutShape(const BillItem& item, int offsetX, int offsetY, const QString& value);

    // Lays one item out at its own place (no offsets) as layoutItem does, and measures what it takes.
    ItemExtent measureItem(const BillItem& item, const QString& separator, const QString& value);

    // The font an item's value prints in when it takes this many lines: the broken-line size (never below 6 points)
    // for more than one line, else the item's size; the face 宋体 when the item names none.
    static FontSpec fontOf(const BillItem& item, int lineCount);
    // The distance between an item's lines, 0.1 mm.
    static int linePitchOf(const BillItem& item);
    // The height of a line of text of this point size, 0.1 mm.
    static int textHeightOf(int pointSize);
    // How many lines of this point size a box of this height (0.1 mm) holds at this line pitch; at least one.
    static int linesFitting(int boxHeight, int pointSize, int linePitch);

    // An item kind drawn by layoutShape (BARCODE, QRCODE, LINE, RECT, LABEL).
    static bool isShapeKind(const QString& kind);
    // A catalogue kind that prints as text (TEXT, or no kind).
    static bool isTextKind(const QString& kind);
    // The separator of a text item's lines, and a text value with its line ends turned into it.
    static QString textSeparator() { return QStringLiteral("##"); }
    static QString textItemValue(QString value);

    // The lines an item's value prints as (pieces at the separator, empty pieces skipped, each broken by width).
    static QStringList linesOf(const QString& value, const QString& separator, const QString& breakNum);

    int deviceX(int tenthMm, const FontSpec& shiftFont) const;
    int deviceY(int tenthMm) const;

    const FontSpec& currentFont() const { return m_lastFont; }

    // The printer's correction, applied to every position after the bill type's offsets (identity by default).
    void setCorrection(const PrinterCorrection& correction) { m_correction = correction; }
    const PrinterCorrection& correction() const { return m_correction; }

private:
    const DeviceMetrics& m_metrics;
    FontSpec m_lastFont;
    PrinterCorrection m_correction;
};

} // namespace qsn
