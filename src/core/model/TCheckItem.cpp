/*
 * Reads and writes one print item, held as loose fields, against a CKControl-style table on a
 * named connection. reload selects the row by ID with SELECT *, refuses it when any required
 * column is absent, and fills optional ones from defaults. save finds an existing row by type and
 * code, then updates it or inserts a new one inside a transaction. Both first check that the table
 * name is one of the two item tables, since that name is spliced into the SQL text.
 */
#include "model/TCheckItem.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qsn {

namespace {

// These are the columns a row must have for reload to accept it. CtlName and the optional columns
// are left out because they get fallbacks.
const QStringList& requiredColumns()
{
    static const QStringList columns = {
        QStringLiteral("CheckTypeID"), QStringLiteral("CtlCName"),  QStringLiteral("CtlFontName"),
        QStringLiteral("BreakNum"),    QStringLiteral("InitValue"), QStringLiteral("CtlX"),
        QStringLiteral("CtlY"),        QStringLiteral("CtlW"),      QStringLiteral("CtlH"),
        QStringLiteral("Bold"),        QStringLiteral("UnderLine"), QStringLiteral("SrcX"),
        QStringLiteral("SrcY"),        QStringLiteral("SrcH"),      QStringLiteral("SrcW"),
    };
    return columns;
}

} // namespace

bool TCheckItem::isItemTable(const QString& table)
{
    // Case is ignored, so "ckcontrol" passes; any other name is rejected before it reaches SQL
    // text.
    return table.compare(QLatin1String("CKControl"), Qt::CaseInsensitive) == 0 ||
           table.compare(QLatin1String("_CKControl"), Qt::CaseInsensitive) == 0;
}

int TCheckItem::reload()
{
    if (m_id <= 0 || !isItemTable(m_table))
        return -1;
    // The table name is quoted as an identifier, while the ID is bound as a parameter.
    auto q = runSql(Database::connection(m_connection),
                    QStringLiteral("SELECT * FROM %1 WHERE ID = :id").arg(quoteIdentifier(m_table)),
                    {{QStringLiteral(":id"), m_id}});
    if (!q)
        return -1;
    QSqlQuery& query = q.value();
    // Only the first matching row is read.
    if (!query.next())
        return 0;
    const QSqlRecord rec = query.record();
    // Checked before any field is assigned, so a rejected row leaves the object unchanged.
    for (const QString& column : requiredColumns()) {
        if (rec.indexOf(column) < 0)
            return -1;
    }
    // Looks a column up by name and gives the fallback when the table lacks it. An absent column
    // with no fallback yields an invalid QVariant, which reads as 0 or empty.
    auto value = [&](const char* column, const QVariant& fallback = QVariant()) {
        const int i = rec.indexOf(QLatin1String(column));
        return i < 0 ? fallback : query.value(i);
    };
    m_checkTypeID = value("CheckTypeID").toInt();
    // CtlName is treated as optional here, so a table without it loads with an empty code. Unlike
    // setCtlName, the value read is not upper-cased.
    m_ctlName = value("CtlName", QString()).toString();
    m_ctlCName = value("CtlCName").toString();
    m_ctlFontName = value("CtlFontName").toString();
    m_fitParam = value("FitParam", QString()).toString();
    m_breakNum = value("BreakNum").toString();
    m_ctlType = value("CtlType", QStringLiteral("TEXT")).toString();
    m_initValue = value("InitValue").toString();
    m_ctlX = value("CtlX").toInt();
    m_ctlY = value("CtlY").toInt();
    m_ctlW = value("CtlW").toInt();
    m_ctlH = value("CtlH").toInt();
    m_ctlFontSize = value("CtlFontSize", 10).toInt();
    m_breakFontSize = value("BreakFontSize", 9).toInt();
    m_bold = value("Bold").toInt();
    m_italic = value("Italic", 0).toInt();
    m_underLine = value("UnderLine").toInt();
    m_align = value("Align", 0).toInt();
    m_srcX = value("SrcX").toInt();
    m_srcY = value("SrcY").toInt();
    m_srcH = value("SrcH").toInt();
    m_srcW = value("SrcW").toInt();
    m_ctlLH = value("CtlLH", 45).toInt();
    m_needShow = value("NeedShow", 1).toInt();
    m_needPrint = value("NeedPrint", 1).toInt();
    return 1;
}

Status TCheckItem::save() const
{
    // Checked outside the transaction, so an unknown table fails without touching the database.
    if (!isItemTable(m_table))
        return Status::failure(QStringLiteral("不是打印项目表：") + m_table);
    const QString table = quoteIdentifier(m_table);
    const QSqlDatabase db = Database::connection(m_connection);
    return inTransaction(db, [&]() -> Status {
        // LIMIT 1 means that if several rows share this type and code, only one of them is
        // updated.
        auto existing =
            scalar(db, QStringLiteral("SELECT ID FROM %1 WHERE CheckTypeID = :t AND CtlName = :n LIMIT 1").arg(table),
                   {{QStringLiteral(":t"), m_checkTypeID}, {QStringLiteral(":n"), m_ctlName}});
        if (!existing)
            return Status::failure(existing.error());
        // An invalid value is taken as no matching row, which selects INSERT; any valid ID selects
        // UPDATE.
        const bool update = existing.value().isValid();
        const QString sql =
            update
                ? QStringLiteral("UPDATE %1 SET CheckTypeID = :t, CtlName = :n, CtlCName = :cn, CtlFontName = :font, "
                                 "FitParam = :fit, BreakNum = :brk, CtlType = :type, InitValue = :init, Italic = :it, "
                                 "Bold = :bold, UnderLine = :ul, CtlX = :x, CtlY = :y, CtlH = :h, CtlW = :w, "
                                 "CtlFontSize = :fs, BreakFontSize = :bfs, Align = :al, SrcX = :sx, SrcY = :sy, "
                                 "SrcH = :sh, SrcW = :sw, CtlLH = :lh, NeedShow = :show, NeedPrint = :print "
                                 "WHERE ID = :id")
                      .arg(table)
                : QStringLiteral("INSERT INTO %1 (CheckTypeID, CtlName, CtlCName, CtlFontName, FitParam, BreakNum, "
                                 "CtlType, InitValue, Italic, Bold, UnderLine, CtlX, CtlY, CtlH, CtlW, CtlFontSize, "
                                 "BreakFontSize, Align, SrcX, SrcY, SrcH, SrcW, CtlLH, NeedShow, NeedPrint) VALUES "
                                 "(:t, :n, :cn, :font, :fit, :brk, :type, :init, :it, :bold, :ul, :x, :y, :h, :w, :fs, "
                                 ":bfs, :al, :sx, :sy, :sh, :sw, :lh, :show, :print)")
                      .arg(table);
        // Both statements use the same parameter names, so one list serves either. ID and ShowOrd
        // are not bound, so an update leaves them as they were.
        QList<Binding> bindings = {
            {QStringLiteral(":t"), m_checkTypeID},
            {QStringLiteral(":n"), m_ctlName},
            {QStringLiteral(":cn"), m_ctlCName},
            {QStringLiteral(":font"), m_ctlFontName},
            {QStringLiteral(":fit"), m_fitParam},
            {QStringLiteral(":brk"), m_breakNum},
            {QStringLiteral(":type"), m_ctlType},
            {QStringLiteral(":init"), m_initValue},
            {QStringLiteral(":it"), m_italic},
            {QStringLiteral(":bold"), m_bold},
            {QStringLiteral(":ul"), m_underLine},
            {QStringLiteral(":x"), m_ctlX},
            {QStringLiteral(":y"), m_ctlY},
            {QStringLiteral(":h"), m_ctlH},
            {QStringLiteral(":w"), m_ctlW},
            {QStringLiteral(":fs"), m_ctlFontSize},
            {QStringLiteral(":bfs"), m_breakFontSize},
            {QStringLiteral(":al"), m_align},
            {QStringLiteral(":sx"), m_srcX},
            {QStringLiteral(":sy"), m_srcY},
            {QStringLiteral(":sh"), m_srcH},
            {QStringLiteral(":sw"), m_srcW},
            {QStringLiteral(":lh"), m_ctlLH},
            {QStringLiteral(":show"), m_needShow},
            {QStringLiteral(":print"), m_needPrint},
        };
        // :id appears only in the UPDATE text, so it is bound only then.
        if (update)
            bindings << Binding{QStringLiteral(":id"), existing.value()};
        auto q = runSql(db, sql, bindings);
        return q ? Status() : Status::failure(q.error());
    });
}

} // namespace qsn
