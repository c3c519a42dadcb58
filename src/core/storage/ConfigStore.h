#pragma once

#include "core/storage/Database.h"

#include <QString>

namespace qsn {

// Keys of the system options in configtable.
namespace ConfigKey {
inline const QString showPrinterDialog = QStringLiteral("ShowPrinterDialog");
inline const QString useSystemImageBg = QStringLiteral("UseSystemImageBg");
inline const QString needPassword = QStringLiteral("进入系统需验证");
inline const QString useDefaultSender = QStringLiteral("启用默认寄件人");
inline const QString autoCheckVersion = QStringLiteral("自动检测软件新版本");
inline const QString version = QStringLiteral("version");
inline const QString defaultPrinter = QStringLiteral("defaultprinter");
// The offset last applied to every bill type from the printer library, "x,y" in 0.1 mm (empty: none).
inline const QString printerLibraryMove = QStringLiteral("PrinterLibraryMove");
} // namespace ConfigKey

// The five options of the 系统选项 menu as stored.
struct SystemOptions
{
    bool showPrinterDialog = true; // on unless "NO"
    bool useSystemImageBg = true;  // on unless "NO"
    bool needPassword = false;     // on only when "YES"
    bool useDefaultSender = true;  // on unless "NO"
    bool autoCheckVersion = true;  // on unless "NO"
};

// Name and value pairs of configtable, and the named temporary texts kept in DMTable2.
// Reads give empty text when the database cannot be used; writes are dropped then (the caller's default applies).
class ConfigStore final
{
public:
    explicit ConfigStore(QString connectionName = Database::mainConnection,
                         QString tempConnectionName = Database::auxConnection);

    QString getConfigByname(const QString& name) const;
    // An empty value is stored as a single blank, which reads back as empty. Returns whether it was stored.
    bool setConfigByname(const QString& name, const QString& value);

    QString getTempString(const QString& name) const;
    bool setTempString(const QString& name, const QString& value);

    SystemOptions loadSystemOptions() const;
    // "YES" / "NO" for an option key.
    bool setOption(const QString& key, bool on) { return setConfigByname(key, on ? QStringLiteral("YES") : QStringLiteral("NO")); }

private:
    QSqlDatabase db() const;
    QSqlDatabase tempDb() const;
    QString m_connection;
    QString m_tempConnection;
};

} // namespace qsn
