#pragma once

#include "core/common/IniFile.h"
#include "core/common/Result.h"

#include <QString>

#include <memory>
#include <optional>

namespace qsn {

// The two settings files of the program folder: config/config.ini (section Config: version, list options and the
// log entries) and Config.ini (remembered window sizes and grid layouts, one section per form).
class ProgramSettings final
{
public:
    static inline const QString section = QStringLiteral("Config");

    QString getINIConfigByname(const QString& name) const;
    // Writes the key and saves the file at once.
    Status setINIConfigByname(const QString& name, const QString& value);

    // Saves the user settings file opened before, if any, then opens Config.ini again and keeps it.
    IniFile& OpenUserIniFile();
    IniFile* userIniFile() { return m_userIni.get(); }
    Status flushUserIniFile() const;
    void forgetUserIniFile() { m_userIni.reset(); }

    // An existing ini file, or nothing when the file does not exist.
    static std::optional<IniFile> OpenAnIniFile(const QString& path);

    // Log entries: key "<key>D<day>" (LogApp) and "<day>-<tick>" (the reason the program ended), value "info:…".
    Status logApp(const QString& key, const QString& message, int dayOfMonth);
    Status logTermination(const QString& reason, int dayOfMonth, int tickCount);

private:
    std::unique_ptr<IniFile> m_userIni;
};

} // namespace qsn
