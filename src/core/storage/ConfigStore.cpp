/*
 * Keeps configuration values in configtable on the main connection and named temporary texts in
 * DMTable2 rows of type 临时串 on the auxiliary one, falling back to the main connection when the
 * auxiliary one is not open. Both setters follow the same pattern: update the matching rows, and
 * insert one only when none changed, both steps in one transaction. loadSystemOptions builds its
 * flags from getConfigByname, so a missing key or an unreadable database gives each option its
 * default.
 */
#include "core/storage/ConfigStore.h"

namespace qsn {

ConfigStore::ConfigStore(QString connectionName, QString tempConnectionName)
    : m_connection(std::move(connectionName)), m_tempConnection(std::move(tempConnectionName))
{
}

QSqlDatabase ConfigStore::db() const
{
    return Database::connection(m_connection);
}

QSqlDatabase ConfigStore::tempDb() const
{
    QSqlDatabase d = Database::connection(m_tempConnection);
    // The fallback lets temporary texts be read and written when only the main database is open.
    return d.isOpen() ? d : db();
}

QString ConfigStore::getConfigByname(const QString& name) const
{
    // Name matching ignores surrounding blanks and letter case, so " Version " finds a row stored
    // as "version"; the value is trimmed too, which turns a stored single blank back into empty
    // text.
    auto v = scalar(db(), QStringLiteral("SELECT cvalue FROM configtable WHERE trim(cname) = :name COLLATE NOCASE LIMIT 1"),
                    {{QStringLiteral(":name"), name.trimmed()}});
    return v ? v.value().toString().trimmed() : QString();
}

bool ConfigStore::setConfigByname(const QString& name, const QString& value)
{
    const QString key = name.trimmed();
    if (key.isEmpty())
        return false;
    const QString stored = value.isEmpty() ? QStringLiteral(" ") : value;
    const Status s = inTransaction(db(), [&]() -> Status {
        auto upd = runSql(db(), QStringLiteral("UPDATE configtable SET cvalue = :v WHERE trim(cname) = :n COLLATE NOCASE"),
                          {{QStringLiteral(":v"), stored}, {QStringLiteral(":n"), key}});
        if (!upd)
            return Status::failure(upd.error());
        // When any row matched, every one of them got the value and no insert runs; otherwise the
        // new row keeps the trimmed name.
        if (upd.value().numRowsAffected() > 0)
            return {};
        auto ins = runSql(db(), QStringLiteral("INSERT INTO configtable (cvalue, cname) VALUES (:v, :n)"),
                          {{QStringLiteral(":v"), stored}, {QStringLiteral(":n"), key}});
        return ins ? Status() : Status::failure(ins.error());
    });
    return s.ok();
}

QString ConfigStore::getTempString(const QString& name) const
{
    auto v = scalar(tempDb(),
                    QStringLiteral("SELECT 三级代码 FROM DMTable2 WHERE 类型 = '临时串' AND 一级代码 = :n LIMIT 1"),
                    {{QStringLiteral(":n"), name}});
    if (!v)
        return {};
    QString text = v.value().toString();
    // Only carriage returns are dropped, so "a\r\nb" reads back as "a\nb"; unlike config values
    // the text is not trimmed.
    text.remove(QLatin1Char('\r'));
    return text;
}

bool ConfigStore::setTempString(const QString& name, const QString& value)
{
    const QString stored = value.isEmpty() ? QStringLiteral(" ") : value;
    QSqlDatabase d = tempDb();
    const Status s = inTransaction(d, [&]() -> Status {
        auto upd = runSql(d, QStringLiteral("UPDATE DMTable2 SET 三级代码 = :v WHERE 类型 = '临时串' AND 一级代码 = :n"),
                          {{QStringLiteral(":v"), stored}, {QStringLiteral(":n"), name}});
        if (!upd)
            return Status::failure(upd.error());
        if (upd.value().numRowsAffected() > 0)
            return {};
        auto ins = runSql(d, QStringLiteral("INSERT INTO DMTable2 (三级代码, 一级代码, 类型) VALUES (:v, :n, '临时串')"),
                          {{QStringLiteral(":v"), stored}, {QStringLiteral(":n"), name}});
        return ins ? Status() : Status::failure(ins.error());
    });
    return s.ok();
}

SystemOptions ConfigStore::loadSystemOptions() const
{
    // Options compare the trimmed stored text exactly: "no" or an empty value leaves an option on.
    const auto isNo = [this](const QString& key) { return getConfigByname(key) == QLatin1String("NO"); };
    SystemOptions o;
    o.showPrinterDialog = !isNo(ConfigKey::showPrinterDialog);
    o.useSystemImageBg = !isNo(ConfigKey::useSystemImageBg);
    // needPassword is the one option that stays off unless the text is exactly "YES".
    o.needPassword = getConfigByname(ConfigKey::needPassword) == QLatin1String("YES");
    o.useDefaultSender = !isNo(ConfigKey::useDefaultSender);
    o.autoCheckVersion = !isNo(ConfigKey::autoCheckVersion);
    return o;
}

} // namespace qsn
