#pragma once

#include "print/PrintTypes.h"
#include "print/PrinterCorrection.h"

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

struct PageResult
{
    QList<PositionedText> texts;
    QStringList failedItems; // items that could not be printed (bad pitch)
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
