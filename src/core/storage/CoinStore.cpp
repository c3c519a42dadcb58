/*
 * Reads and changes the currency rows of the coins table on one named connection, each method
 * running one statement through runSql or scalar and passing a database error on as the Result's
 * failure. Every write goes through change, which also turns a statement that touched no row into
 * the kNoSuchCoin failure. The two free look-ups at the end build a store on the main connection
 * and reduce any failure to empty text.
 */
#include "core/storage/CoinStore.h"

namespace qsn {

namespace {
const QString kNoSuchCoin = QStringLiteral("没有找到该币种");
}

Result<QList<Coin>> CoinStore::list() const
{
    // rowid breaks ties, so coins of equal order keep the order they were inserted in; a coin
    // moved up once (order 1) lists above every coin still at 0.
    auto q = runSql(db(), QStringLiteral("SELECT 币种, 缩写, 顺序 FROM coins ORDER BY 顺序 DESC, rowid"));
    if (!q)
        return Result<QList<Coin>>::failure(q.error());
    QList<Coin> coins;
    while (q.value().next())
        coins << Coin{q.value().value(0).toString(), q.value().value(1).toString(), q.value().value(2).toInt()};
    return coins;
}

Result<QString> CoinStore::codeByName(const QString& name) const
{
    // With no matching row scalar yields an invalid QVariant, whose toString is empty, so an
    // unknown name gives success with empty text rather than a failure.
    auto v =
        scalar(db(), QStringLiteral("SELECT 缩写 FROM coins WHERE 币种 = :n LIMIT 1"), {{QStringLiteral(":n"), name}});
    if (!v)
        return Result<QString>::failure(v.error());
    return v.value().toString();
}

Result<QString> CoinStore::nameByCode(const QString& code) const
{
    auto v =
        scalar(db(), QStringLiteral("SELECT 币种 FROM coins WHERE 缩写 = :c LIMIT 1"), {{QStringLiteral(":c"), code}});
    if (!v)
        return Result<QString>::failure(v.error());
    return v.value().toString();
}

Result<bool> CoinStore::nameExists(const QString& name) const
{
    auto v = scalar(db(), QStringLiteral("SELECT count(*) FROM coins WHERE 币种 = :n"), {{QStringLiteral(":n"), name}});
    if (!v)
        return Result<bool>::failure(v.error());
    return v.value().toInt() > 0;
}

Result<bool> CoinStore::codeExists(const QString& code, const QString& exceptName) const
{
    // coalesce keeps rows with a NULL name in the count: without it NULL <> :n is NULL and such a
    // row would never count as another currency using the code.
    auto v =
        exceptName.isEmpty()
            ? scalar(db(), QStringLiteral("SELECT count(*) FROM coins WHERE 缩写 = :c"), {{QStringLiteral(":c"), code}})
            : scalar(db(), QStringLiteral("SELECT count(*) FROM coins WHERE 缩写 = :c AND coalesce(币种, '') <> :n"),
                     {{QStringLiteral(":c"), code}, {QStringLiteral(":n"), exceptName}});
    if (!v)
        return Result<bool>::failure(v.error());
    return v.value().toInt() > 0;
}

Status CoinStore::change(const QString& sql, const QList<Binding>& bindings) const
{
    auto q = runSql(db(), sql, bindings);
    if (!q)
        return Status::failure(q.error());
    // Also catches an UPDATE or DELETE that matched no name; resetOrder on an empty table ends
    // here too.
    if (q.value().numRowsAffected() < 1)
        return Status::failure(kNoSuchCoin);
    return {};
}

Status CoinStore::add(const QString& name, const QString& code) const
{
    return change(QStringLiteral("INSERT INTO coins (币种, 缩写, 顺序) VALUES (:n, :c, 0)"),
                  {{QStringLiteral(":n"), name}, {QStringLiteral(":c"), code}});
}

Status CoinStore::remove(const QString& name) const
{
    return change(QStringLiteral("DELETE FROM coins WHERE 币种 = :n"), {{QStringLiteral(":n"), name}});
}

Status CoinStore::setCode(const QString& name, const QString& code) const
{
    return change(QStringLiteral("UPDATE coins SET 缩写 = :c WHERE 币种 = :n"),
                  {{QStringLiteral(":c"), code}, {QStringLiteral(":n"), name}});
}

Status CoinStore::moveUp(const QString& name) const
{
    // A NULL order counts as 0, so it becomes 1 here and -1 in moveDown.
    return change(QStringLiteral("UPDATE coins SET 顺序 = coalesce(顺序, 0) + 1 WHERE 币种 = :n"),
                  {{QStringLiteral(":n"), name}});
}

Status CoinStore::moveDown(const QString& name) const
{
    return change(QStringLiteral("UPDATE coins SET 顺序 = coalesce(顺序, 0) - 1 WHERE 币种 = :n"),
                  {{QStringLiteral(":n"), name}});
}

Status CoinStore::resetOrder() const
{
    return change(QStringLiteral("UPDATE coins SET 顺序 = 0"), {});
}

QString getMoneyCodeByName(const QString& name)
{
    // valueOr({}) gives the same empty text for a database error and for a missing row.
    return CoinStore().codeByName(name).valueOr({});
}

QString getMoneyNameByCode(const QString& code)
{
    return CoinStore().nameByCode(code).valueOr({});
}

} // namespace qsn
