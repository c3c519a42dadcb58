/*
 * Reads and writes the program's two ini files through IniFile. The Config-section accessors open
 * the program settings file anew on each call and save at once on each write. The user settings
 * file instead stays open in m_userIni from OpenUserIniFile until flushUserIniFile or
 * forgetUserIniFile.
 */
#include "core/storage/ProgramSettings.h"

#include "core/common/AppRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qsn {

QString ProgramSettings::getINIConfigByname(const QString& name) const
{
    const IniFile ini(AppRoot::programSettingsFile());
    return ini.readString(section, name);
}

Status ProgramSettings::setINIConfigByname(const QString& name, const QString& value)
{
    const QString path = AppRoot::programSettingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    IniFile ini(path);
    ini.writeString(section, name, value);
    return ini.save();
}

IniFile& ProgramSettings::OpenUserIniFile()
{
    // Edits made to the file opened before are saved before it is replaced. A failed save is
    // ignored here.
    if (m_userIni)
        (void)m_userIni->save();
    m_userIni = std::make_unique<IniFile>(AppRoot::userSettingsFile());
    return *m_userIni;
}

Status ProgramSettings::flushUserIniFile() const
{
    if (!m_userIni)
        return Status::failure(QStringLiteral("用户配置文件未打开"));
    return m_userIni->save();
}

std::optional<IniFile> ProgramSettings::OpenAnIniFile(const QString& path)
{
    if (!QFile::exists(path))
        return std::nullopt;
    return IniFile(path);
}

Status ProgramSettings::logApp(const QString& key, const QString& message, int dayOfMonth)
{
    // Key "Start" on day 7 gives entry StartD7. The same key and day in a later month overwrite
    // it.
    return setINIConfigByname(key + QLatin1Char('D') + QString::number(dayOfMonth), QStringLiteral("info:") + message);
}

Status ProgramSettings::logTermination(const QString& reason, int dayOfMonth, int tickCount)
{
    // Day 7 with tick 12345 gives key "7-12345".
    return setINIConfigByname(QString::number(dayOfMonth) + QLatin1Char('-') + QString::number(tickCount),
                              QStringLiteral("info:") + reason);
}

} // namespace qsn
