#pragma once

#include "core/common/Result.h"
#include "core/print/PrinterCorrection.h"
#include "core/storage/Database.h"

#include <QList>

namespace qsn {

// The whole-page offsets of a bill type (CKTypeTable XMove, YMove, HVPrint).
struct TypeOffset
{
    int typeId = 0;
    int xMove = 0;
    int yMove = 0;
    int hvPrint = 0; // 0 portrait, 1 landscape
    bool operator==(const TypeOffset&) const = default;
};

// Offsets at both levels: the per-printer correction (table PrinterOffset, by print queue name without regard to
// case) and the bill types' own offsets when one value is applied to all of them.
class PrintOffsetStore final
{
public:
    explicit PrintOffsetStore(QString connectionName = Database::mainConnection)
        : m_connection(std::move(connectionName))
    {}

    // The printer's correction; the identity for a printer without one (and for an empty name: a PDF file).
    Result<PrinterCorrection> printerCorrection(const QString& printerName) const;
    Status savePrinterCorrection(const QString& printerName, const PrinterCorrection& correction);
    // Back to printing uncorrected on that printer.
    Status removePrinterCorrection(const QString& printerName);

    // Every bill type's offsets, by id.
    Result<QList<TypeOffset>> typeOffsets() const;
    // Sets every bill type to the same offsets in one transaction. Returns the values before, for undo; fails
    // (changing nothing) when there is no bill type to change.
    Result<QList<TypeOffset>> applyToAllTypes(int xMove, int yMove, int hvPrint);
    // Writes saved values back in one transaction.
    Status restoreTypeOffsets(const QList<TypeOffset>& saved);

private:
    QString m_connection;
};

} // namespace qsn
