#pragma once

#include "core/common/Result.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace qsn {

// The program's database file and its connections. A connection is opened read-write on an existing file only:
// a missing file is an error, never silently created.
class Database final
{
public:
    // Names of the two connections the main window owns.
    static inline const QString mainConnection = QStringLiteral("ADOConnection1");
    static inline const QString auxConnection = QStringLiteral("ADOConnection2");

    // A readable description of what a connection opens (shown in messages and logs).
    static QString connectionString(const QString& databasePath);

    // Opens (or reopens) the named connection on an existing database file.
    static Result<QSqlDatabase> open(const QString& databasePath, const QString& connectionName);
    // Opens the main database of the program folder under the given connection name.
    static Result<QSqlDatabase> openMain(const QString& connectionName = mainConnection);
    static void close(const QString& connectionName);
    static QSqlDatabase connection(const QString& connectionName = mainConnection);
};

// Whether a connection is to a PostgreSQL server (otherwise it is the SQLite file).
bool isServerConnection(const QSqlDatabase& db);
// A statement of the program as the server must read it: names in double quotes folded to lower case, as the
// server folds the unquoted names its tables were made with. runSql and its kind apply it themselves.
QString serverStatement(const QString& sql);

using Binding = std::pair<QString, QVariant>;
using Bindings = std::initializer_list<Binding>;

// Prepares and runs one statement with bound values (":name" placeholders). The error text names the statement's
// failure as the database reported it.
// The same for a result read once from start to end: rows are not kept after they are read, so that a walk over a
// large table needs the memory of one row.
Result<QSqlQuery> runForwardSql(const QSqlDatabase& db, const QString& sql, const QList<Binding>& bindings);
Result<QSqlQuery> runSql(const QSqlDatabase& db, const QString& sql, Bindings bindings = {});
Result<QSqlQuery> runSql(const QSqlDatabase& db, const QString& sql, const QList<Binding>& bindings);

// A statement without values run as it stands: a server cannot prepare statements that define tables, indexes or
// extensions. The SQL text is the program's own, never outside input.
Result<QSqlQuery> runDefinition(const QSqlDatabase& db, const QString& sql);

// The first column of the first row, or an invalid value when there is no row.
Result<QVariant> scalar(const QSqlDatabase& db, const QString& sql, Bindings bindings = {});

// The first column of every row as text: of a statement, or of a query already run.
Result<QStringList> textColumn(const QSqlDatabase& db, const QString& sql, Bindings bindings = {});
Result<QStringList> textColumn(Result<QSqlQuery> query);
// The same as whole numbers (ids, counts).
Result<QList<int>> intColumn(const QSqlDatabase& db, const QString& sql, Bindings bindings = {});
Result<QList<int>> intColumn(Result<QSqlQuery> query);
// The first column of the first row as a whole number, 0 when there is no row or it is NULL (a count, a largest id).
Result<qint64> intValue(const QSqlDatabase& db, const QString& sql, Bindings bindings = {});

// Whether the connection is inside a transaction that is still open.
bool transactionOpen(const QSqlDatabase& db);
// A savepoint inside the open transaction: its name, or empty when it could not be set.
QString beginSavepoint(const QSqlDatabase& db);
// Releases the savepoint, after undoing everything since it when keep is false.
bool endSavepoint(const QSqlDatabase& db, const QString& name, bool keep);

// Runs a function inside one transaction: committed when it returns success, rolled back otherwise. Called while a
// transaction is already open on the connection (a service used by a larger change, such as one upgrade step), the
// work runs under a savepoint instead: a failure undoes only the work's own changes, and the outer transaction
// decides about the rest.
template <typename F>
Status inTransaction(QSqlDatabase db, F&& work)
{
    if (transactionOpen(db)) {
        const QString name = beginSavepoint(db);
        if (name.isEmpty())
            return Status::failure(QStringLiteral("无法开始事务"));
        Status s = std::forward<F>(work)();
        if (!endSavepoint(db, name, s.ok()) && s.ok())
            return Status::failure(QStringLiteral("提交失败"));
        return s;
    }
    if (!db.transaction())
        return Status::failure(QStringLiteral("无法开始事务"));
    Status s = std::forward<F>(work)();
    if (!s.ok()) {
        db.rollback();
        return s;
    }
    if (!db.commit()) {
        db.rollback();
        return Status::failure(QStringLiteral("提交失败"));
    }
    return s;
}

// One statement with its bound values.
struct Statement
{
    QString sql;
    QList<Binding> bindings;
};

// Runs the statements in order inside one transaction and returns how many rows they changed in all; the first
// failure undoes every change and is returned.
Result<int> countChanged(const QSqlDatabase& db, const QList<Statement>& statements);

// Runs one statement for each key inside one transaction, the key bound to ":key" beside the other values, and
// returns how many rows the statements changed in all; the first failure undoes every change and is returned.
Result<int> updateEach(const QSqlDatabase& db, const QString& sql, const QVariantList& keys,
                       const QList<Binding>& others = {});
template <typename T>
Result<int> updateEach(const QSqlDatabase& db, const QString& sql, const QList<T>& keys,
                       const QList<Binding>& others = {})
{
    QVariantList values;
    values.reserve(keys.size());
    for (const T& key : keys)
        values << QVariant::fromValue(key);
    return updateEach(db, sql, values, others);
}

// Adds many rows of texts through one INSERT prepared once, within the caller's transaction (an import). Table and
// column names come from the caller's fixed lists. The error texts are the database's own.
class RowWriter final
{
public:
    RowWriter(const QSqlDatabase& db, const QString& table, const QStringList& columns);

    Status prepare();
    // Adds one row, its texts in the order of the columns; an empty text is stored as an empty text, not as NULL.
    // Returns the new row's ID.
    Result<qint64> add(const QStringList& values);
    // Lets go of the statement, before the transaction ends.
    void finish() { m_insert.finish(); }

private:
    QSqlQuery m_insert;
    QString m_sql;
};

// Escapes the wild cards of LIKE so that a typed % or _ matches literally (use with ESCAPE '\').
QString likeLiteral(const QString& text);

// Table and column names never come from outside input: only names from a fixed list pass.
bool isKnownTable(const QString& name);
// A column name that is safe to put into SQL text between double quotes (letters, digits, CJK, underscore).
bool isPlainIdentifier(const QString& name);
QString quoteIdentifier(const QString& name);

} // namespace qsn
