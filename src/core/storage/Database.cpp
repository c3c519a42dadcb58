/*
 * Opens the program's database, either the SQLite file in the program folder or a PostgreSQL
 * server named in the settings, and gives the rest of the program small helpers that run
 * statements and report failure through Result. Statement helpers pass program SQL through
 * prepareAndRun, which rewrites double-quoted names for a server and binds the values.
 * inTransaction in the header uses transactionOpen and the savepoint pair to nest work inside a
 * caller's transaction. The last functions check or quote table and column names before they are
 * placed into SQL text.
 */
#include "core/storage/Database.h"

#include "core/common/AppRoot.h"
#include "core/common/ErrorText.h"
#include "core/storage/BatchJournalTables.h"
#include "core/storage/DatabaseSettings.h"
#include "core/storage/WaybillNumberStore.h"
#include "core/storage/PrinterOffsetTable.h"
#include "core/storage/SearchIndex.h"
#include "core/storage/ServerConnection.h"
#include "core/storage/SqlFunctions.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>

namespace qsn {

QString Database::connectionString(const QString& databasePath)
{
    return QStringLiteral("SQLite;Data Source=%1;Mode=ReadWrite").arg(databasePath);
}

Result<QSqlDatabase> Database::open(const QString& databasePath, const QString& connectionName)
{
    const QFileInfo info(databasePath);
    if (!info.exists() || !info.isFile())
        return Result<QSqlDatabase>::failure(QStringLiteral("数据库文件不存在：%1").arg(databasePath));

    // Closing first lets a reopen under a name already in use point it at another file; the
    // registered connection is then reused rather than added twice.
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase old = QSqlDatabase::database(connectionName, false);
        old.close();
    }
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                             : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    // A URI with mode=rw opens an existing file only; SQLite would otherwise create an empty database.
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    db.setDatabaseName(url.toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    // QSQLITE_OPEN_URI is needed for the ?mode=rw suffix to be read as a URI option; the busy
    // timeout makes a statement wait up to 3000 ms for another writer's lock before failing.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=3000"));
    if (!db.open())
        return Result<QSqlDatabase>::failure(explainError(db.lastError().text()));
    // A file that is not a database opens fine and fails on first use: check it now.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QString err = explainError(probe.lastError().text());
        probe.finish();
        db.close();
        return Result<QSqlDatabase>::failure(err);
    }
    probe.finish();
    registerSqlFunctions(db);
    return db;
}

Result<QSqlDatabase> Database::openMain(const QString& connectionName)
{
    // An office's shared server, when the settings name one: its tables were made when the office moved onto it.
    if (const DatabaseSettings settings = DatabaseSettings::read(AppRoot::programSettingsFile()); settings.isServer())
        return ServerConnection::open(settings, connectionName);
    // The ensure steps below run only on the SQLite file; the server path has already returned.
    auto db = open(AppRoot::databaseFile(), connectionName);
    // A database from before the history's substring index gets it now (once). Without it searches still work,
    // only slower, so a failure here does not stop the program.
    if (db)
        (void)SearchIndex::ensure(db.value());
    // Likewise the batch print journal: without it a batch still prints, it only cannot record what it printed.
    if (db)
        (void)ensureBatchJournalTables(db.value());
    // And the per-printer corrections: without the table every printer prints uncorrected.
    if (db)
        (void)ensurePrinterOffsetTable(db.value());
    // And the waybill number ranges: without the table a batch can still take its numbers from the list.
    if (db)
        (void)WaybillNumberStore::ensureTable(db.value());
    return db;
}

void Database::close(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        // The handle lives in its own block so that no QSqlDatabase copy remains when
        // removeDatabase runs, which Qt requires for the connection to be removed cleanly.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase Database::connection(const QString& connectionName)
{
    // open=false: a closed connection is returned as it is, and an unknown name gives an invalid
    // QSqlDatabase.
    return QSqlDatabase::database(connectionName, false);
}

bool isServerConnection(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

QString serverStatement(const QString& sql)
{
    // The server's tables and columns were made with unquoted names, which it folds to lower case; a quoted name
    // ("CheckTypeID") must then be written as it folded. Texts between single quotes are values and stay as they are.
    QString out = sql;
    bool inText = false;
    bool inName = false;
    // Trace: SELECT "CheckTypeID" FROM t WHERE x = 'A"B' becomes SELECT "checktypeid" ..., the
    // double quote inside the text leaving inName untouched. Only ASCII letters are lowered, so
    // CJK names pass unchanged.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (inText) {
            if (c == QLatin1Char('\''))
                inText = false; // a doubled quote leaves and re-enters the text
        } else if (c == QLatin1Char('\'') && !inName) {
            inText = true;
        } else if (c == QLatin1Char('"')) {
            inName = !inName;
        } else if (inName && c.unicode() < 128) {
            out[i] = c.toLower();
        }
    }
    return out;
}

namespace {
Result<QSqlQuery> prepareAndRun(const QSqlDatabase& db, const QString& sql, const QList<Binding>& bindings,
                                bool forwardOnly)
{
    if (!db.isOpen())
        return Result<QSqlQuery>::failure(QStringLiteral("数据库连接未打开"));
    QSqlQuery q(db);
    // Forward-only must be set before the statement runs to take effect.
    q.setForwardOnly(forwardOnly);
    const bool server = isServerConnection(db);
    const QString statement = server ? serverStatement(sql) : sql;
    // A server prepares only statements that read or write rows; one without values runs there as it stands.
    if (server && bindings.isEmpty()) {
        if (!q.exec(statement))
            return Result<QSqlQuery>::failure(explainError(q.lastError().text()));
        return q;
    }
    if (!q.prepare(statement))
        return Result<QSqlQuery>::failure(explainError(q.lastError().text()));
    for (const Binding& b : bindings)
        q.bindValue(b.first, b.second);
    if (!q.exec())
        return Result<QSqlQuery>::failure(explainError(q.lastError().text()));
    return q;
}
} // namespace

Result<QSqlQuery> runSql(const QSqlDatabase& db, const QString& sql, const QList<Binding>& bindings)
{
    return prepareAndRun(db, sql, bindings, false);
}

Result<QSqlQuery> runForwardSql(const QSqlDatabase& db, const QString& sql, const QList<Binding>& bindings)
{
    return prepareAndRun(db, sql, bindings, true);
}

// Unlike runSql, the text is neither prepared nor rewritten by serverStatement, so a server sees
// the names exactly as written.
Result<QSqlQuery> runDefinition(const QSqlDatabase& db, const QString& sql)
{
    if (!db.isOpen())
        return Result<QSqlQuery>::failure(QStringLiteral("数据库连接未打开"));
    QSqlQuery q(db);
    if (!q.exec(sql))
        return Result<QSqlQuery>::failure(explainError(q.lastError().text()));
    return q;
}

Result<QSqlQuery> runSql(const QSqlDatabase& db, const QString& sql, Bindings bindings)
{
    // Copies the braced list so both overloads share one path.
    return runSql(db, sql, QList<Binding>(bindings));
}

Result<QVariant> scalar(const QSqlDatabase& db, const QString& sql, Bindings bindings)
{
    auto q = runSql(db, sql, bindings);
    if (!q)
        return Result<QVariant>::failure(q.error());
    // Only the first row is read; further rows are ignored.
    if (q.value().next())
        return q.value().value(0);
    return QVariant();
}

Result<QStringList> textColumn(const QSqlDatabase& db, const QString& sql, Bindings bindings)
{
    return textColumn(runSql(db, sql, bindings));
}

Result<QStringList> textColumn(Result<QSqlQuery> q)
{
    if (!q)
        return Result<QStringList>::failure(q.error());
    QStringList out;
    while (q.value().next())
        out << q.value().value(0).toString();
    return out;
}

Result<QList<int>> intColumn(const QSqlDatabase& db, const QString& sql, Bindings bindings)
{
    return intColumn(runSql(db, sql, bindings));
}

Result<QList<int>> intColumn(Result<QSqlQuery> q)
{
    if (!q)
        return Result<QList<int>>::failure(q.error());
    QList<int> out;
    while (q.value().next())
        out << q.value().value(0).toInt();
    return out;
}

Result<qint64> intValue(const QSqlDatabase& db, const QString& sql, Bindings bindings)
{
    auto v = scalar(db, sql, bindings);
    if (!v)
        return Result<qint64>::failure(v.error());
    // An invalid or NULL value converts to 0, which is how no row and a NULL aggregate both come
    // out as 0.
    return v.value().toLongLong();
}

Result<int> countChanged(const QSqlDatabase& db, const QList<Statement>& statements)
{
    int changed = 0;
    const Status s = inTransaction(db, [&]() -> Status {
        for (const Statement& statement : statements) {
            auto q = runSql(db, statement.sql, statement.bindings);
            if (!q)
                return Status::failure(q.error());
            // Rows of every statement add up: two updates changing 3 and 2 rows return 5.
            changed += q.value().numRowsAffected();
        }
        return {};
    });
    if (!s)
        return Result<int>::failure(s.error());
    return changed;
}

Result<int> updateEach(const QSqlDatabase& db, const QString& sql, const QVariantList& keys,
                       const QList<Binding>& others)
{
    QList<Statement> statements;
    statements.reserve(keys.size());
    for (const QVariant& key : keys) {
        // Each statement gets its own copy of others plus :key; for keys {4, 7} two statements
        // run, the first with :key = 4, the second with :key = 7.
        statements.append({sql, others});
        statements.last().bindings.append({QStringLiteral(":key"), key});
    }
    return countChanged(db, statements);
}

RowWriter::RowWriter(const QSqlDatabase& db, const QString& table, const QStringList& columns) : m_insert(db)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    // Placeholders are positional: columns a,b,c give INSERT INTO table (a,b,c) VALUES (?,?,?),
    // and add binds values by index in the same order.
    m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    if (isServerConnection(db))
        m_sql = serverStatement(m_sql);
}

// Must succeed before add; add only binds and runs the statement prepared here.
Status RowWriter::prepare()
{
    if (!m_insert.prepare(m_sql))
        return Status::failure(m_insert.lastError().text());
    return {};
}

Result<qint64> RowWriter::add(const QStringList& values)
{
    for (int v = 0; v < values.size(); ++v)
        m_insert.bindValue(v, values.at(v).isNull() ? QStringLiteral("") : values.at(v));
    if (!m_insert.exec())
        return Result<qint64>::failure(m_insert.lastError().text());
    return m_insert.lastInsertId().toLongLong();
}

bool transactionOpen(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return false;
    const QVariant v = db.driver()->handle();
    // Only a SQLite driver handle is read; any other driver, such as a server connection, reports
    // no open transaction, so inTransaction starts its own transaction there.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* handle = *static_cast<sqlite3* const*>(v.constData());
    // SQLite leaves autocommit mode while a BEGIN is in effect, so 0 means a transaction is open.
    return handle && sqlite3_get_autocommit(handle) == 0;
}

QString beginSavepoint(const QSqlDatabase& db)
{
    // The process-wide counter gives each savepoint a distinct name, qsn_sp1 then qsn_sp2 and so
    // on, so nested savepoints do not share a name.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("qsn_sp%1").arg(++counter);
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SAVEPOINT ") + name) ? name : QString();
}

bool endSavepoint(const QSqlDatabase& db, const QString& name, bool keep)
{
    QSqlQuery q(db);
    bool ok = true;
    // ROLLBACK TO undoes the work but leaves the savepoint on the stack, so RELEASE must follow in
    // both cases; the result is false when either step fails.
    if (!keep)
        ok = q.exec(QStringLiteral("ROLLBACK TO ") + name);
    return q.exec(QStringLiteral("RELEASE ") + name) && ok;
}

QString likeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Example: 50%_a becomes 50\%\_a, which matches only that literal text when the query says
        // ESCAPE '\'.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool isKnownTable(const QString& name)
{
    static const QStringList tables = {
        QStringLiteral("CKTypeTable"), QStringLiteral("CKControl"),    QStringLiteral("NameDict"),
        QStringLiteral("DMTable"),     QStringLiteral("DMTable2"),     QStringLiteral("ckPersonalInfoTable"),
        QStringLiteral("ReceiverList"), QStringLiteral("dataKDDTable"), QStringLiteral("UserTable"),
        QStringLiteral("configtable"), QStringLiteral("coins"),        QStringLiteral("MatchColumn"),
        QStringLiteral("_CKTypeTable"), QStringLiteral("_CKControl"),  QStringLiteral("_Config"),
    };
    // Case-insensitive, so configTable passes as well as configtable.
    return tables.contains(name, Qt::CaseInsensitive);
}

bool isPlainIdentifier(const QString& name)
{
    // The first character may not be a digit; the CJK range is U+4E00 to U+9FA5, and names over 64
    // characters fail.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_\\x{4e00}-\\x{9fa5}][A-Za-z0-9_\\x{4e00}-\\x{9fa5}]*$"));
    return !name.isEmpty() && name.size() <= 64 && re.match(name).hasMatch();
}

QString quoteIdentifier(const QString& name)
{
    QString n = name;
    // Doubling embedded quotes keeps the name one identifier: a"b becomes "a""b".
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace qsn
