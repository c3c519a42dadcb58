#pragma once

#include "core/print/PageLayout.h"

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

namespace qsn {

// What may keep a barcode or QR code of a laid-out page from scanning, for the designer to show and for the print
// side or the command line to report.
enum class SymbolProblem {
    Refused,      // the value cannot be carried (or the item cannot be drawn at all): nothing is printed
    NarrowBars,   // the narrowest bar or module is under 0.25 mm at the page's resolution
    QuietZoneCut, // another item or the paper's edge covers the light margin the symbol needs
    NoSource,     // the field the value comes from does not print: neither does the symbol
};

struct SymbolWarning
{
    QString item;
    SymbolProblem problem = SymbolProblem::Refused;
    QString reason; // for the user, in Chinese, without the item's name
    bool operator==(const SymbolWarning&) const = default;
};

namespace SymbolChecks {

// The narrowest bar a direct-thermal printer still prints reliably: 0.25 mm, two dots at 203 dpi.
constexpr int minModuleMicrons = 250;
// The resolution the checks are run at when no printer is known: the usual label printer.
constexpr int thermalDpi = 203;

// Whether a module this many dots wide is narrower than minModuleMicrons at this resolution.
bool tooNarrow(int moduleDots, int dpi);

// The warnings of a page laid out on a device of these metrics (its resolution gives the dots): refused shapes
// first, then each symbol's narrow bars and cut quiet zone. `paper` is the paper in device units; an empty
// rectangle skips the edge check. Texts are measured with the metrics. `nameOf` names the items that cover a quiet
// zone (by default their codes).
QList<SymbolWarning> check(const PageResult& page, const DeviceMetrics& metrics, const QRect& paper,
                           const std::function<QString(const QString&)>& nameOf = {});

// The bill type's barcodes and QR codes whose value comes from a field that gives nothing (hidden or missing), as
// the page layout leaves them out. `nameOf` names the fields (by default their codes).
QList<SymbolWarning> checkSources(const BillPrintData& bill, const FieldSource& fields,
                                  const std::function<QString(const QString&)>& nameOf = {});

} // namespace SymbolChecks

} // namespace qsn
