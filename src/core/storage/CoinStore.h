#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QList>
#include <QString>

namespace qsn {

struct Coin
{
    QString name;  // 币种
    QString code;  // 缩写
    int order = 0; // 顺序: lists show the highest first
};

// The currencies of the coins table. Every change reports a failure when it changes no row.
class CoinStore final
{
public:
    explicit CoinStore(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName)) {}

    // Highest order first; rows of equal order in the order they were stored.
    Result<QList<Coin>> list() const;

    // The code of a currency name / the name of a code; empty when there is none.
    Result<QString> codeByName(const QString& name) const;
    Result<QString> nameByCode(const QString& code) const;
    Result<bool> nameExists(const QString& name) const;
    // Whether another currency than exceptName already uses the code.
    Result<bool> codeExists(const QString& code, const QString& exceptName = QString()) const;

    Status add(const QString& name, const QString& code) const; // order 0
    Status remove(const QString& name) const;
    Status setCode(const QString& name, const QString& code) const;
    Status moveUp(const QString& name) const;   // order + 1
    Status moveDown(const QString& name) const; // order - 1
    Status resetOrder() const;                  // every order 0

private:
    Status change(const QString& sql, const QList<Binding>& bindings) const;
    QSqlDatabase db() const { return Database::connection(m_connection); }
    QString m_connection;
};

// The main window's look-ups on its own connection; empty when there is no such currency or on error.
QString getMoneyCodeByName(const QString& name);
QString getMoneyNameByCode(const QString& code);

} // namespace qsn
