/*
 * Keeps the program's one login in UserTable, reading only the first row by rowid while the writes
 * touch every row. account and storedPassword read that row; checkPassword builds on
 * storedPassword and may call setPassword to replace a plain-text value with its hash. setPassword
 * inserts the default user only when the table is empty. hasUser falls back to the default user
 * for an empty table.
 */
#include "core/records/UserStore.h"

#include "core/common/PasswordHash.h"

namespace qsn {

namespace {
const QString kDefaultUser = QStringLiteral("管理员");
}

// An empty table gives kDefaultUser with hasPassword false and an empty lastLogin; a stored
// password of only blanks counts as none.
Result<UserStore::Account> UserStore::account() const
{
    auto q = runSql(Database::connection(m_connection),
                    QStringLiteral("SELECT 用户名, 密码, 最近登录时间 FROM UserTable ORDER BY rowid LIMIT 1"));
    if (!q)
        return Result<Account>::failure(q.error());
    Account a;
    if (q.value().next()) {
        a.userName = q.value().value(0).toString();
        a.hasPassword = !q.value().value(1).toString().trimmed().isEmpty();
        a.lastLogin = q.value().value(2).toString();
    } else {
        a.userName = kDefaultUser;
    }
    return a;
}

Result<QString> UserStore::storedPassword() const
{
    auto v = scalar(Database::connection(m_connection),
                    QStringLiteral("SELECT 密码 FROM UserTable ORDER BY rowid LIMIT 1"));
    if (!v)
        return Result<QString>::failure(v.error());
    return v.value().toString().trimmed();
}

Result<bool> UserStore::checkPassword(const QString& typed) const
{
    auto stored = storedPassword();
    if (!stored)
        return Result<bool>::failure(stored.error());
    const QString password = typed.trimmed();
    const QString& s = stored.value();
    // With nothing stored, only an empty or blank-only typed password matches.
    if (s.isEmpty())
        return password.isEmpty();
    if (PasswordHash::isHashed(s))
        return PasswordHash::verify(password, s);
    // Kept as plain text by an older version: compare exactly, then store the hash instead.
    if (s != password)
        return false;
    // The typed text equals the stored one here, so this stores its hash in place; if that write
    // fails, the check reports an error even though the password matched.
    if (Status st = setPassword(password); !st.ok())
        return Result<bool>::failure(st.error());
    return true;
}

Status UserStore::setPassword(const QString& password) const
{
    const QString p = password.trimmed();
    // An empty password is stored as an empty, non-null string, which account and checkPassword
    // read as "no password".
    const QString stored = p.isEmpty() ? QString(QLatin1String("")) : PasswordHash::make(p);
    QSqlDatabase db = Database::connection(m_connection);
    return inTransaction(db, [&]() -> Status {
        auto count = scalar(db, QStringLiteral("SELECT COUNT(*) FROM UserTable"));
        if (!count)
            return Status::failure(count.error());
        // Counting and writing run in one transaction, so the insert happens only for an empty
        // table; the UPDATE has no WHERE and sets the password on every row.
        auto q = count.value().toInt() > 0
                     ? runSql(db, QStringLiteral("UPDATE UserTable SET 密码 = :p"), {{QStringLiteral(":p"), stored}})
                     : runSql(db, QStringLiteral("INSERT INTO UserTable (用户名, 密码) VALUES (:u, :p)"),
                              {{QStringLiteral(":u"), kDefaultUser}, {QStringLiteral(":p"), stored}});
        return q ? Status() : Status::failure(q.error());
    });
}

Status UserStore::recordLogin(const QString& when) const
{
    // Without a WHERE, every row gets the time; on an empty table no row changes.
    auto q = runSql(Database::connection(m_connection), QStringLiteral("UPDATE UserTable SET 最近登录时间 = :t"),
                    {{QStringLiteral(":t"), when}});
    return q ? Status() : Status::failure(q.error());
}

Result<bool> UserStore::hasUser(const QString& name) const
{
    // The name is trimmed here, and the stored names are trimmed in SQL.
    const QString n = name.trimmed();
    auto v = scalar(Database::connection(m_connection),
                    QStringLiteral("SELECT COUNT(*) FROM UserTable WHERE trim(用户名) = :n"), {{QStringLiteral(":n"), n}});
    if (!v)
        return Result<bool>::failure(v.error());
    if (v.value().toInt() > 0)
        return true;
    // An empty table stands for the built-in administrator.
    auto all = scalar(Database::connection(m_connection), QStringLiteral("SELECT COUNT(*) FROM UserTable"));
    if (!all)
        return Result<bool>::failure(all.error());
    // With an empty table, " 管理员 " trims to kDefaultUser and gives true; once any row exists, only
    // a stored name counts.
    return all.value().toInt() == 0 && n.compare(kDefaultUser, Qt::CaseInsensitive) == 0;
}

} // namespace qsn
