#pragma once

#include "core/batch/ReceiverToWaybill.h"
#include "core/common/Result.h"
#include "core/print/PageLayout.h"
#include "core/storage/Database.h"

namespace qsn {

struct OverflowIssue
{
    int rowId = 0;
    QString item;    // the waybill field
    QString caption; // its caption on the bill type (CtlCName), when it has one
    QString reason;  // in words for the user
};

// Before a batch prints: the rows whose text will not fit its item's box on the bill type (CKControl CtlW × CtlH,
// tenths of a millimetre) — a line that runs past the box's right edge, or more lines than the box is high. Every
// text is placed by the page layout exactly as it prints (line breaks, pitch, alignment, the start two average
// characters into the box) and measured with the font's own glyph widths on the device, so that a long address
// the engine wraps inside its box counts as fitting.
class OverflowCheck final
{
public:
    OverflowCheck(const BillPrintData& bill, const DeviceMetrics& metrics);

    // The fields of one row's page that overflow.
    QList<OverflowIssue> checkRow(int rowId, const WaybillValues& values, const WaybillShape& shape) const;
    // The rows with these ids, in this order (ids without a row are left out).
    Result<QList<OverflowIssue>> checkRows(const QList<int>& ids, const QSet<QString>& shownColumns,
                                           const WaybillShape& shape,
                                           const QString& connectionName = Database::mainConnection) const;

private:
    const BillPrintData& m_bill;
    const DeviceMetrics& m_metrics;
    QSet<QString> m_textItems; // upper-case names of the printed text items
};

} // namespace qsn
