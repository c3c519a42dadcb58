#pragma once

#include "core/print/PageLayout.h"
#include "core/templates/DesignerStore.h"

namespace qsn::DesignerPreview {

// The values the designer shows and its test page prints, by item name; items that do not print give nothing. A tick
// box prints the type's check mark, as a ticked box on the form does.
FieldSource values(const QList<DesignerItem>& items, const QString& checkMark);

// The first page exactly as the print engine lays it out for these values, without the bill type's overall offset
// (that corrects the printer's feed, not the form).
PageResult layout(const BillPrintData& bill, const FieldSource& values, const DeviceMetrics& metrics);

} // namespace qsn::DesignerPreview
