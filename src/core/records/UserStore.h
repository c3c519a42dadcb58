#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QString>

namespace qsn {

// The program's single login, kept in the first row of UserTable. The password is stored as a salted, slow hash;
// an empty stored value means "no password". A password an older version kept as plain text is still accepted,
// once, and is replaced by its hash at that moment. Typed passwords never reach an SQL statement.
class UserStore final
{
public:
    explicit UserStore(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName)) {}

    struct Account
    {
        QString userName;  // 用户名
        QString lastLogin; // 最近登录时间
        bool hasPassword = false;
    };
    // The first row; an empty table reads as the built-in administrator without a password.
    Result<Account> account() const;

    // Whether the typed password (blanks around it ignored) is the login password. A plain-text password that
    // matches is rehashed in place.
    Result<bool> checkPassword(const QString& typed) const;

    // Sets the login password (blanks around it ignored); an empty one removes the password.
    Status setPassword(const QString& password) const;

    // Writes the time of a successful login.
    Status recordLogin(const QString& when) const;

    // Whether a row of this user name exists (letter case ignored, as user names are compared everywhere).
    Result<bool> hasUser(const QString& name) const;

private:
    Result<QString> storedPassword() const;
    QString m_connection;
};

} // namespace qsn
