/*
 * Reads and writes the per-printer corrections in table PrinterOffset, and every bill type's
 * whole-page offsets through BillTypeRepository, on the named database connection. applyToAllTypes
 * and restoreTypeOffsets each run inside one transaction. The list applyToAllTypes returns can be
 * passed to restoreTypeOffsets to put every type back.
 */
#include "core/print/PrintOffsetStore.h"

#include "core/storage/BillTypeRepository.h"

#include <QSqlQuery>

namespace qsn {

Result<PrinterCorrection> PrintOffsetStore::printerCorrection(const QString& printerName) const
{
    // A blank name gives the identity without touching the database.
    if (printerName.trimmed().isEmpty())
        return PrinterCorrection{};
    // A database opened without the upgrade step may lack the table: no printer has a correction there.
    auto present = scalar(Database::connection(m_connection),
                          QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                         "name = 'PrinterOffset'"));
    // A failed query is an error; only a successful count of zero means the table is absent.
    if (!present)
        return Result<PrinterCorrection>::failure(present.error());
    if (present.value().toInt() == 0)
        return PrinterCorrection{};
    // The name is trimmed here as in save and remove, so "Printer " and "Printer" match the same
    // row.
    auto q = runSql(Database::connection(m_connection),
                    QStringLiteral("SELECT X, Y, ScaleX, ScaleY FROM PrinterOffset WHERE PrinterName = :name"),
                    {{QStringLiteral(":name"), printerName.trimmed()}});
    if (!q)
        return Result<PrinterCorrection>::failure(q.error());
    // When no row matches, c keeps its defaults; only the first row is read.
    PrinterCorrection c;
    if (q.value().next()) {
        c.offsetX = q.value().value(0).toInt();
        c.offsetY = q.value().value(1).toInt();
        // A scale that is missing or not positive would make everything print at the corner: it stays 1.
        const double sx = q.value().value(2).toDouble();
        const double sy = q.value().value(3).toDouble();
        // A NULL or zero column reads as 0.0 and becomes 1.0; 1.02 is kept as it is.
        c.scaleX = sx > 0 ? sx : 1.0;
        c.scaleY = sy > 0 ? sy : 1.0;
    }
    return c;
}

Status PrintOffsetStore::savePrinterCorrection(const QString& printerName, const PrinterCorrection& c)
{
    if (printerName.trimmed().isEmpty())
        return Status::failure(QStringLiteral("请选择票据打印机！"));
    // Written as a negated conjunction so that a NaN scale is refused too, since every comparison
    // with NaN is false.
    if (!(c.scaleX > 0 && c.scaleY > 0))
        return Status::failure(QStringLiteral("缩放必须大于 0。"));
    // ON CONFLICT(PrinterName) needs a unique key on that column; saving again under the same name
    // overwrites all four values instead of adding a row.
    auto q = runSql(Database::connection(m_connection),
                    QStringLiteral("INSERT INTO PrinterOffset (PrinterName, X, Y, ScaleX, ScaleY) VALUES (:name, :x, "
                                   ":y, :sx, :sy) ON CONFLICT(PrinterName) DO UPDATE SET X = excluded.X, "
                                   "Y = excluded.Y, ScaleX = excluded.ScaleX, ScaleY = excluded.ScaleY"),
                    {{QStringLiteral(":name"), printerName.trimmed()},
                     {QStringLiteral(":x"), c.offsetX},
                     {QStringLiteral(":y"), c.offsetY},
                     {QStringLiteral(":sx"), c.scaleX},
                     {QStringLiteral(":sy"), c.scaleY}});
    if (!q)
        return Status::failure(q.error());
    return {};
}

Status PrintOffsetStore::removePrinterCorrection(const QString& printerName)
{
    // Removing a name that has no row succeeds and changes nothing.
    auto q = runSql(Database::connection(m_connection),
                    QStringLiteral("DELETE FROM PrinterOffset WHERE PrinterName = :name"),
                    {{QStringLiteral(":name"), printerName.trimmed()}});
    if (!q)
        return Status::failure(q.error());
    return {};
}

Result<QList<TypeOffset>> PrintOffsetStore::typeOffsets() const
{
    auto types = BillTypeRepository(m_connection).allTypes();
    if (!types)
        return Result<QList<TypeOffset>>::failure(types.error());
    QList<TypeOffset> rows;
    for (const BillTypeRow& t : std::as_const(types.value())) {
        // HVPrint: "1" is landscape, anything else (empty included) portrait.
        rows.append({t.id, t.xMove, t.yMove, t.hvPrint.trimmed() == QLatin1String("1") ? 1 : 0});
    }
    // The rows come in the order allTypes gives them.
    return rows;
}

Result<QList<TypeOffset>> PrintOffsetStore::applyToAllTypes(int xMove, int yMove, int hvPrint)
{
    QSqlDatabase db = Database::connection(m_connection);
    QList<TypeOffset> before;
    // The old offsets are read inside the same transaction as the update, so the returned list
    // matches exactly what was overwritten.
    Status s = inTransaction(db, [&]() -> Status {
        auto old = typeOffsets();
        if (!old)
            return Status::failure(old.error());
        before = old.value();
        // Any hvPrint other than 1 is stored as portrait (0).
        auto q = BillTypeRepository(m_connection).setAllOffsets(xMove, yMove, hvPrint == 1 ? 1 : 0);
        if (!q)
            return Status::failure(q.error());
        // When no row changed, the step fails with an empty error text, and the caller gets a
        // failure whose message is empty.
        if (q.value() < 1)
            return Status::failure(QString());
        return {};
    });
    if (!s)
        return Result<QList<TypeOffset>>::failure(s.error());
    return before;
}

Status PrintOffsetStore::restoreTypeOffsets(const QList<TypeOffset>& saved)
{
    QSqlDatabase db = Database::connection(m_connection);
    return inTransaction(db, [&]() -> Status {
        const BillTypeRepository types(m_connection);
        // The first failing write ends the loop with its status; an empty list writes nothing and
        // succeeds.
        for (const TypeOffset& t : saved) {
            if (const Status s = types.setOffsets(t.typeId, t.xMove, t.yMove, t.hvPrint); !s)
                return s;
        }
        return {};
    });
}

} // namespace qsn
