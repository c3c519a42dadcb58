/*
 * Copies every program table between an SQLite file and a PostgreSQL server and proves that the
 * copy matches. copy lists the source's tables with tables and computes a TableCheck for each with
 * check. Then, inside one transaction on the target, it prepares the schema (createServerTables
 * with toPostgres for a server, the ensure functions for a file), empties and refills each table
 * through fill, moves identity sequences past the copied ids, and runs check again on the target.
 * The column kinds from columnsOf decide both how values are written (targetValue) and how they
 * are compared (canonical), so both databases reduce the same data to the same text.
 */
#include "core/storage/DatabaseCopy.h"

#include "core/common/ErrorText.h"
#include "core/storage/BatchJournalTables.h"
#include "core/storage/Database.h"
#include "core/storage/PrinterOffsetTable.h"
#include "core/storage/WaybillNumberStore.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

namespace qsn {

namespace {

// The three value classes that the copy and the check tell apart; anything not recognised as a
// whole or real number is handled as text.
enum class Kind { Integer, Real, Text };

// One column as read from a database's catalogue: its name as that database reports it, and the
// kind derived from its declared type.
struct Column
{
    QString name;
    Kind kind = Kind::Text;
};

// The tables a database keeps for itself, and the history's search index with its change log and totals.
bool isOwnTable(const QString& name)
{
    // Matched by prefix on the lower-cased name, so 'SQLITE_sequence' and 'Pg_x' are both left
    // out.
    const QString n = name.toLower();
    return n.startsWith(QLatin1String("sqlite_")) || n.startsWith(QLatin1String("kdd_")) ||
           n.startsWith(QLatin1String("pg_")) || n.startsWith(QLatin1String("sql_"));
}

// INT is looked for first, so 'BIGINT' and 'INTEGER' are Integer and 'DOUBLE PRECISION' or 'FLOAT'
// are Real, while 'DATETIME', 'VARCHAR(20)' and 'NUMERIC' fall through to Text.
Kind kindOfSqliteType(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Kind::Integer;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Kind::Real;
    return Kind::Text;
}

// Compares information_schema's data_type spelling exactly; citext and any other type,
// user-defined ones included, count as Text, and unlike the SQLite mapping numeric here is Real.
Kind kindOfServerType(const QString& type)
{
    if (type == QLatin1String("bigint") || type == QLatin1String("integer") || type == QLatin1String("smallint"))
        return Kind::Integer;
    if (type == QLatin1String("double precision") || type == QLatin1String("real") || type == QLatin1String("numeric"))
        return Kind::Real;
    return Kind::Text;
}

// Returns the table's columns in declared order. It fails on an unknown table (no rows) or on any
// column name that is not a plain identifier, since names are later pasted into SQL unquoted.
Result<QList<Column>> columnsOf(const QSqlDatabase& db, const QString& table)
{
    QList<Column> columns;
    if (DatabaseCopy::isServer(db)) {
        // PostgreSQL folds unquoted names to lower case, so the table name is lowered before it is
        // compared with table_name.
        auto q = runSql(db,
                        QStringLiteral("SELECT column_name, data_type, is_identity FROM information_schema.columns "
                                       "WHERE table_schema = current_schema() AND table_name = :t ORDER BY ordinal_position"),
                        {{QStringLiteral(":t"), table.toLower()}});
        if (!q)
            return Result<QList<Column>>::failure(q.error());
        while (q.value().next()) {
            // The order column the server's copy of a table without its own id gets is no column of the program's
            // (a column the program named RowID is).
            const QString name = q.value().value(0).toString();
            if (name != QLatin1String("rowid") || q.value().value(2).toString() != QLatin1String("YES"))
                columns.append({name, kindOfServerType(q.value().value(1).toString())});
        }
    } else {
        if (!isPlainIdentifier(table))
            return Result<QList<Column>>::failure(QStringLiteral("表名不合规：%1").arg(table));
        auto q = runSql(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
        if (!q)
            return Result<QList<Column>>::failure(q.error());
        // table_info yields one row per column: field 1 is its name and field 2 its declared type.
        while (q.value().next())
            columns.append({q.value().value(1).toString(), kindOfSqliteType(q.value().value(2).toString())});
    }
    if (columns.isEmpty())
        return Result<QList<Column>>::failure(QStringLiteral("数据库里没有表 %1").arg(table));
    for (const Column& c : columns) {
        if (!isPlainIdentifier(c.name))
            return Result<QList<Column>>::failure(QStringLiteral("表 %1 的列名不合规：%2").arg(table, c.name));
    }
    return columns;
}

// A value as both databases give it back: whole numbers without a type's own form (PostgreSQL's bigint reads as an
// unsigned number), an empty text in a number column as no value.
QString canonical(const QVariant& v, Kind kind)
{
    // NULL becomes the two-character marker \N, so a NULL and an empty text hash differently.
    // Examples: an Integer value read as '007' becomes '7', a Real 0.1 becomes
    // '0.10000000000000001' (17 significant digits keep every double distinct), and a value that
    // does not parse keeps its text.
    if (v.isNull())
        return QStringLiteral("\\N");
    switch (kind) {
    case Kind::Integer: {
        const QString text = v.toString();
        if (text.isEmpty())
            return QStringLiteral("\\N");
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        return ok ? QString::number(n) : text;
    }
    case Kind::Real: {
        const QString text = v.toString();
        if (text.isEmpty())
            return QStringLiteral("\\N");
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok ? QString::number(d, 'g', 17) : text;
    }
    case Kind::Text:
        break;
    }
    return v.toString();
}

// Joins the names with ', ' for a SELECT or INSERT column list; columnsOf has already checked them
// as plain identifiers, which is why they go in unquoted.
QString columnList(const QList<Column>& columns)
{
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    return names.join(QStringLiteral(", "));
}

// The value written to the target: an empty text in a number column is no value; a text that is no number there is
// refused rather than turned into something else.
Result<QVariant> targetValue(const QVariant& v, const Column& column)
{
    // Text columns keep the value untrimmed, but number columns trim first: ' 12 ' is written as
    // the integer 12, and '3.5' in an Integer column is refused because toLongLong rejects it.
    if (v.isNull())
        return QVariant();
    if (column.kind == Kind::Text)
        return QVariant(v.toString());
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return QVariant();
    bool ok = false;
    if (column.kind == Kind::Integer) {
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return QVariant(n);
    } else {
        const double d = text.toDouble(&ok);
        if (ok)
            return QVariant(d);
    }
    return Result<QVariant>::failure(QStringLiteral("列 %1 应为数字，却是“%2”").arg(column.name, v.toString()));
}

// The functions the program's statements use beside the database's own, as the file has them (SqlFunctions):
// val, cdate and ucase, SQLite's ifnull, instr and total.
const char* const kServerFunctions[] = {
    // The number at the start of a text: blanks skipped anywhere, full-width digits read as digits, 0 without one.
    R"sql(CREATE OR REPLACE FUNCTION val(t text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE
    m text;
BEGIN
    IF t IS NULL THEN
        RETURN NULL;
    END IF;
    m := substring(translate(t, '０１２３４５６７８９．' || E' \t\u3000', '0123456789.')
                   FROM '^[+-]?[0-9]*(?:\.[0-9]*)?');
    IF m IS NULL OR m !~ '[0-9]' THEN
        RETURN 0;
    END IF;
    RETURN m::double precision;
END
$f$)sql",
    R"sql(CREATE OR REPLACE FUNCTION val(n double precision) RETURNS double precision LANGUAGE sql IMMUTABLE
AS $f$ SELECT n $f$)sql",
    // A date or date-time text in the sortable form yyyy-MM-dd HH:mm:ss, NULL when it is not one.
    R"sql(CREATE OR REPLACE FUNCTION cdate(t text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE
    m text[];
    s text := btrim(t);
BEGIN
    IF s IS NULL OR s = '' THEN
        RETURN NULL;
    END IF;
    m := regexp_match(s, '^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$');
    IF m IS NULL THEN
        m := regexp_match(s, '^(\d{4})年(\d{1,2})月(\d{1,2})日$');
    END IF;
    IF m IS NULL THEN
        m := regexp_match(s, '^(\d{4})(\d{2})(\d{2})$');
    END IF;
    IF m IS NULL THEN
        RETURN NULL;
    END IF;
    BEGIN
        RETURN to_char(make_timestamp(m[1]::int, m[2]::int, m[3]::int, coalesce(m[4], '0')::int,
                                      coalesce(m[5], '0')::int, coalesce(m[6], '0')::int),
                       'YYYY-MM-DD HH24:MI:SS');
    EXCEPTION WHEN others THEN
        RETURN NULL;
    END;
END
$f$)sql",
    "CREATE OR REPLACE FUNCTION ucase(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT upper(t) $f$",
    "CREATE OR REPLACE FUNCTION ifnull(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT coalesce(a, b) $f$",
    "CREATE OR REPLACE FUNCTION ifnull(a bigint, b bigint) RETURNS bigint LANGUAGE sql IMMUTABLE "
    "AS $f$ SELECT coalesce(a, b) $f$",
    "CREATE OR REPLACE FUNCTION instr(t text, part text) RETURNS integer LANGUAGE sql IMMUTABLE "
    "AS $f$ SELECT strpos(t, part) $f$",
    // COLLATE NOCASE of the program's statements: a comparison that ignores letter case (on the server for every
    // script, not only for ASCII as SQLite does).
    "CREATE COLLATION IF NOT EXISTS nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false)",
    // SQLite's total(): the sum as a real number, 0 over no rows.
    "CREATE OR REPLACE AGGREGATE total(double precision) (SFUNC = float8pl, STYPE = double precision, INITCOND = '0')",
};

// Runs each definition in array order and stops at the first one the server rejects; CREATE OR
// REPLACE and IF NOT EXISTS let a later copy run them again on the same server.
Status createServerFunctions(const QSqlDatabase& to)
{
    for (const char* definition : kServerFunctions) {
        if (auto q = runDefinition(to, QString::fromUtf8(definition)); !q)
            return Status::failure(QStringLiteral("无法在服务器上建立函数：%1").arg(q.error()));
    }
    return Status();
}

Status createServerTables(const QSqlDatabase& from, const QSqlDatabase& to, const QStringList& tables)
{
    // citext backs the CITEXT columns that toPostgres produces; both extensions are created before
    // any table that could need them.
    for (const char* extension : {"citext", "pg_trgm"}) {
        if (auto q = runDefinition(to, QStringLiteral("CREATE EXTENSION IF NOT EXISTS %1").arg(QLatin1String(extension))); !q)
            return Status::failure(QStringLiteral("无法在服务器上启用 %1：%2").arg(QLatin1String(extension), q.error()));
    }
    if (Status made = createServerFunctions(to); !made)
        return made;
    auto existing = DatabaseCopy::tables(to);
    if (!existing)
        return Status::failure(existing.error());
    for (const QString& table : tables) {
        // An existing table is matched without case because the server reports unquoted names in
        // lower case; it keeps its definition and is only refilled.
        if (existing.value().contains(table, Qt::CaseInsensitive))
            continue;
        // ORDER BY type DESC puts 'table' before 'index', so each index is created after its
        // table; indexes that SQLite builds itself have no sql and are left out.
        auto definitions = textColumn(from, QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = :t AND sql IS "
                                                           "NOT NULL AND type IN ('table', 'index') ORDER BY type DESC"),
                                      {{QStringLiteral(":t"), table}});
        if (!definitions)
            return Status::failure(definitions.error());
        for (const QString& definition : definitions.value()) {
            if (auto q = runDefinition(to, DatabaseCopy::toPostgres(definition)); !q)
                return Status::failure(QStringLiteral("无法在服务器上建立表 %1：%2").arg(table, q.error()));
        }
    }
    return Status();
}

Status fill(const QSqlDatabase& from, const QSqlDatabase& to, const QString& table, const QList<Column>& columns,
            qint64 total, const DatabaseCopy::Options& options)
{
    // Every row of the target table is deleted first, so the target ends up with exactly the
    // source's rows.
    if (auto cleared = runSql(to, QStringLiteral("DELETE FROM %1").arg(table)); !cleared)
        return Status::failure(cleared.error());
    // Rows go over in the order they were added, which tables without an id of their own are read in.
    QString order = QStringLiteral(" ORDER BY rowid");
    // A server source has a rowid to sort by only when the table got the identity column that
    // toPostgres adds; otherwise no order is asked for.
    if (DatabaseCopy::isServer(from)) {
        auto hasRowid = intValue(from, QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = "
                                                      "current_schema() AND table_name = :t AND column_name = 'rowid' AND is_identity = 'YES'"),
                                 {{QStringLiteral(":t"), table.toLower()}});
        if (!hasRowid)
            return Status::failure(hasRowid.error());
        if (hasRowid.value() == 0)
            order.clear();
    }
    auto rows = runForwardSql(from, QStringLiteral("SELECT %1 FROM %2%3").arg(columnList(columns), table, order), {});
    if (!rows)
        return Status::failure(rows.error());
    QSqlQuery& source = rows.value();
    // Many rows a statement: the server answers each statement once, which is what takes the time over a network.
    const qsizetype perStatement = qMax<qsizetype>(1, 20000 / columns.size());
    // The placeholder group for one row, e.g. '(?,?,?)' for three columns, repeated once per
    // batched row in the prepared statement.
    QString oneRow = QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                     QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columnList(columns));
    QList<QVariantList> batch;
    qint64 done = 0;
    // Sends the gathered rows as one multi-row INSERT, binding values positionally row after row
    // to match the placeholders. The progress callback runs after each sent batch with the running
    // count, and a false answer turns into a failure.
    const auto flush = [&]() -> Status {
        if (batch.isEmpty())
            return Status();
        QSqlQuery insert(to);
        if (!insert.prepare(head + QStringList(batch.size(), oneRow).join(QLatin1Char(','))))
            return Status::failure(explainError(insert.lastError().text()));
        for (const QVariantList& row : std::as_const(batch)) {
            for (const QVariant& v : row)
                insert.addBindValue(v);
        }
        if (!insert.exec())
            return Status::failure(QStringLiteral("表 %1：%2").arg(table, explainError(insert.lastError().text())));
        done += batch.size();
        batch.clear();
        if (options.progress && !options.progress(table, done, total))
            return Status::failure(QStringLiteral("已取消"));
        return Status();
    };
    while (source.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            auto v = targetValue(source.value(i), columns.at(i));
            if (!v)
                return Status::failure(QStringLiteral("表 %1 第 %2 行：%3").arg(table).arg(done + batch.size() + 1).arg(v.error()));
            row << v.value();
        }
        batch << row;
        if (batch.size() >= perStatement) {
            if (Status s = flush(); !s)
                return s;
        }
    }
    // Sends the last partial batch; an empty table reaches here with no batch and reports no
    // progress.
    return flush();
}

// After rows with their own ids, the server's next id follows the largest one.
Status advanceIdentities(const QSqlDatabase& to, const QString& table)
{
    // Identity columns are looked up by the lowered table name. setval with is_called false makes
    // the next generated value exactly max+1: ids up to 57 give 58 next, and an empty table gives
    // 1.
    auto identities = textColumn(to,
                                 QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                                "current_schema() AND table_name = :t AND is_identity = 'YES'"),
                                 {{QStringLiteral(":t"), table.toLower()}});
    if (!identities)
        return Status::failure(identities.error());
    for (const QString& column : identities.value()) {
        auto q = runSql(to,
                        QStringLiteral("SELECT setval(pg_get_serial_sequence(:t, :c), coalesce(max(%1), 0) + 1, false) FROM %2")
                            .arg(column, table),
                        {{QStringLiteral(":t"), table.toLower()}, {QStringLiteral(":c"), column}});
        if (!q)
            return Status::failure(q.error());
    }
    return Status();
}

} // namespace

bool DatabaseCopy::isServer(const QSqlDatabase& db)
{
    // A PostgreSQL connection is recognised by Qt's QPSQL driver name; every other driver is
    // handled as the SQLite file.
    return db.driverName() == QLatin1String("QPSQL");
}

QString DatabaseCopy::toPostgres(const QString& sqliteDefinition)
{
    struct Rule
    {
        QRegularExpression pattern;
        QString replacement;
    };
    // The rules run in this order, each on the previous one's output. INTEGER PRIMARY KEY must be
    // rewritten before the plain INTEGER rule, and VARCHAR(n) becomes TEXT before TEXT COLLATE
    // NOCASE turns into CITEXT. Example: 'Name VARCHAR(40) COLLATE NOCASE' becomes 'Name TEXT
    // COLLATE NOCASE', then 'Name CITEXT'; a COLLATE NOCASE left on another type is dropped.
    static const QList<Rule> rules = {
        {QRegularExpression(QStringLiteral("\\bINTEGER\\s+PRIMARY\\s+KEY(\\s+AUTOINCREMENT)?"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")},
        {QRegularExpression(QStringLiteral("\\b(VARCHAR|CHAR|NVARCHAR)\\s*\\(\\s*\\d+\\s*\\)"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("TEXT")},
        {QRegularExpression(QStringLiteral("\\bTEXT\\s+COLLATE\\s+NOCASE\\b"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("CITEXT")},
        {QRegularExpression(QStringLiteral("\\s+COLLATE\\s+NOCASE\\b"), QRegularExpression::CaseInsensitiveOption), {}},
        {QRegularExpression(QStringLiteral("\\bINTEGER\\b"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("BIGINT")},
        {QRegularExpression(QStringLiteral("\\bREAL\\b"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("DOUBLE PRECISION")},
        {QRegularExpression(QStringLiteral("\\bDATETIME\\b"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("TEXT")},
    };
    QString sql = sqliteDefinition;
    for (const Rule& rule : rules)
        sql.replace(rule.pattern, rule.replacement);
    // A table without an id of its own is read in the order its rows were added (SQLite's rowid): the server gets
    // a column of that name.
    static const QRegularExpression createTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\b[^(]*\\("),
                                                QRegularExpression::CaseInsensitiveOption);
    // The column goes just after the first '(' of a CREATE TABLE whose text has no identity yet:
    // 'CREATE TABLE t (a TEXT)' becomes 'CREATE TABLE t (rowid BIGINT GENERATED BY DEFAULT AS
    // IDENTITY, a TEXT)'. Index definitions do not match and pass unchanged.
    if (const auto m = createTable.match(sql); m.hasMatch() && !sql.contains(QLatin1String("AS IDENTITY")))
        sql.insert(m.capturedEnd(), QStringLiteral("rowid BIGINT GENERATED BY DEFAULT AS IDENTITY, "));
    return sql;
}

Result<QStringList> DatabaseCopy::tables(const QSqlDatabase& db)
{
    // Both lists come sorted by name, which is the order in which copy goes through the tables; on
    // the server only ordinary tables of the current schema count.
    auto names = isServer(db)
                     ? textColumn(db, QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                                     "current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name"))
                     : textColumn(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    if (!names)
        return names;
    QStringList own;
    for (const QString& name : names.value()) {
        // A name that is not a plain identifier is dropped, since table names are later pasted
        // into SQL unquoted.
        if (!isOwnTable(name) && isPlainIdentifier(name))
            own << name;
    }
    return own;
}

Result<DatabaseCopy::TableCheck> DatabaseCopy::check(const QSqlDatabase& db, const QString& table)
{
    // The columns are this database's own, so two checks match only when both databases list the
    // same columns in the same order, with kinds that canonicalise alike.
    auto columns = columnsOf(db, table);
    if (!columns)
        return Result<TableCheck>::failure(columns.error());
    TableCheck result;
    result.table = table;
    // Counted and summed here, not by SQL: the two databases sum a column of mixed values differently.
    auto rows = runForwardSql(db, QStringLiteral("SELECT %1 FROM %2").arg(columnList(columns.value()), table), {});
    if (!rows)
        return Result<TableCheck>::failure(rows.error());
    QList<qlonglong> sums(columns.value().size(), 0);
    quint64 lowSum = 0;
    quint64 highSum = 0;
    while (rows.value().next()) {
        // Each value's canonical text is followed by the 0x1f separator, so ('ab','c') and
        // ('a','bc') hash differently.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (int i = 0; i < columns.value().size(); ++i) {
            hash.addData(canonical(rows.value().value(i), columns.value().at(i).kind).toUtf8());
            hash.addData(QByteArrayView("\x1f", 1));
        }
        // Whole-number sums use toLongLong, so a NULL or a non-numeric text adds 0.
        for (int i = 0; i < columns.value().size(); ++i) {
            if (columns.value().at(i).kind == Kind::Integer)
                sums[i] += rows.value().value(i).toLongLong();
        }
        ++result.rows;
        const QByteArray h = hash.result();
        // The first 16 bytes of each row's hash are added as two 64-bit numbers with wrap-around.
        // Addition does not depend on order, so the same rows read in any order give the same
        // digest.
        lowSum += qFromBigEndian<quint64>(h.constData());
        highSum += qFromBigEndian<quint64>(h.constData() + 8);
    }
    QByteArray digest(16, Qt::Uninitialized);
    qToBigEndian(lowSum, digest.data());
    qToBigEndian(highSum, digest.data() + 8);
    // The two sums are written big-endian and hex-encoded into a 32-character digest.
    result.digest = digest.toHex();
    for (int i = 0; i < columns.value().size(); ++i) {
        if (columns.value().at(i).kind == Kind::Integer)
            result.sums << QStringLiteral("%1=%2").arg(columns.value().at(i).name.toLower()).arg(sums.at(i));
    }
    return result;
}

Result<QList<DatabaseCopy::TableCheck>> DatabaseCopy::copy(const QSqlDatabase& from, const QSqlDatabase& to,
                                                           const Options& options)
{
    using R = Result<QList<TableCheck>>;
    // The source's own table list decides what is copied, and it must include dataKDDTable for the
    // source to count as the program's database.
    auto tables = DatabaseCopy::tables(from);
    if (!tables)
        return R::failure(tables.error());
    if (!tables.value().contains(QStringLiteral("dataKDDTable"), Qt::CaseInsensitive))
        return R::failure(QStringLiteral("源数据库不是本程序的数据库（没有历史单表 dataKDDTable）"));

    // The target's history is the one thing never replaced by accident.
    if (auto existing = DatabaseCopy::tables(to); existing && existing.value().contains(QStringLiteral("dataKDDTable"),
                                                                                        Qt::CaseInsensitive)) {
        // Only a non-empty dataKDDTable is protected; an empty one, or a target without one, is
        // overwritten without replaceWaybills. A failure to list the target's tables stops the
        // copy.
        auto waybills = intValue(to, QStringLiteral("SELECT count(*) FROM dataKDDTable"));
        if (!waybills)
            return R::failure(waybills.error());
        if (waybills.value() > 0 && !options.replaceWaybills)
            return R::failure(QStringLiteral("目标数据库里已有 %1 张历史快递单，没有复制。要用源数据库的数据替换它们，"
                                             "请确认后再加 --force。")
                                  .arg(waybills.value()));
    } else if (!existing) {
        return R::failure(existing.error());
    }

    // The source checks are taken before the transaction starts; they serve as the expected
    // values, and their row counts as the progress totals.
    QList<TableCheck> expected;
    for (const QString& table : tables.value()) {
        auto c = check(from, table);
        if (!c)
            return R::failure(c.error());
        expected << c.value();
    }

    QList<TableCheck> written;
    Status s = inTransaction(to, [&]() -> Status {
        // A server target gets its schema built from the SQLite source; copying between two
        // servers is refused inside the transaction.
        if (isServer(to)) {
            if (isServer(from))
                return Status::failure(QStringLiteral("两边都是数据库服务器：请用 PostgreSQL 自己的工具复制"));
            if (Status made = createServerTables(from, to, tables.value()); !made)
                return made;
        } else {
            // A file from before these tables gets them, as at the program's start.
            if (Status made = ensureBatchJournalTables(to); !made)
                return made;
            if (Status made = ensurePrinterOffsetTable(to); !made)
                return made;
            if (Status made = WaybillNumberStore::ensureTable(to); !made)
                return made;
        }
        for (int i = 0; i < tables.value().size(); ++i) {
            const QString& table = tables.value().at(i);
            auto columns = columnsOf(from, table);
            if (!columns)
                return Status::failure(columns.error());
            auto targetColumns = columnsOf(to, table);
            if (!targetColumns)
                return Status::failure(QStringLiteral("目标数据库缺少表 %1：请先把它升级到本程序的版本").arg(table));
            // The target's kinds decide how values are written.
            QList<Column> writeAs;
            // Each source column is written under the target's kind, so a text going into a target
            // number column is converted or refused by targetValue; a source column missing on the
            // target stops the copy.
            for (const Column& c : columns.value()) {
                const auto match = std::find_if(targetColumns.value().cbegin(), targetColumns.value().cend(),
                                                [&c](const Column& t) { return t.name.compare(c.name, Qt::CaseInsensitive) == 0; });
                if (match == targetColumns.value().cend())
                    return Status::failure(
                        QStringLiteral("目标数据库的表 %1 缺少列 %2：请先把它升级到本程序的版本").arg(table, c.name));
                writeAs.append({c.name, match->kind});
            }
            if (Status filled = fill(from, to, table, writeAs, expected.at(i).rows, options); !filled)
                return filled;
            // Only a server has identity sequences to move past the copied ids; on the file,
            // SQLite picks the next rowid itself.
            if (isServer(to)) {
                if (Status advanced = advanceIdentities(to, table); !advanced)
                    return advanced;
            }
            // The target is checked with its own column list, including any columns the source
            // lacks, and compared with TableCheck's equality; a mismatch returns a failure from
            // the transaction function.
            auto c = check(to, table);
            if (!c)
                return Status::failure(c.error());
            if (!(c.value() == expected.at(i)))
                return Status::failure(QStringLiteral("复制后表 %1 与源数据库不一致（行数 %2 / %3），已撤销复制")
                                           .arg(table)
                                           .arg(c.value().rows)
                                           .arg(expected.at(i).rows));
            written << c.value();
        }
        return Status();
    });
    if (!s)
        return R::failure(s.error());
    // Holds the target's checks in the source's table order, and is returned only when the whole
    // transaction succeeded.
    return written;
}

} // namespace qsn
