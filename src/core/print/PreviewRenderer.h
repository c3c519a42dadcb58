#pragma once

#include "core/print/PageLayout.h"

#include <QImage>

namespace qsn {

// A picture of the printed page: the template picture stretched over the paper, the texts, symbols and boxes on top
// exactly where the print engine puts them, at a chosen resolution.
class PreviewRenderer final
{
public:
    static QImage render(const BillPrintData& bill, const QImage& templatePicture, const FieldSource& fields, int dpi,
                         QStringList* failedItems = nullptr);
};

} // namespace qsn
