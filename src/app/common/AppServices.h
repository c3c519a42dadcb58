#pragma once

#include "core/storage/ConfigStore.h"
#include "core/storage/ProgramSettings.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

class QWidget;

namespace qsn {

// The services every window of the desktop program uses, made once in main() and handed to each window: the
// settings (the database's configuration table and the program's ini files), window places and grid columns,
// messages and links, the number series of waybill numbers, and the user who is logged in.
class AppServices final : public QObject
{
    Q_OBJECT
public:
    explicit AppServices(QObject* parent = nullptr);
    ~AppServices() override;

    // ---- settings
    ConfigStore& config() { return m_config; }
    ProgramSettings& settings() { return m_settings; }
    QString getConfigByname(const QString& name) const { return m_config.getConfigByname(name); }
    void setConfigByname(const QString& name, const QString& value) { m_config.setConfigByname(name, value); }
    QString getTempString(const QString& name) const { return m_config.getTempString(name); }
    void setTempString(const QString& name, const QString& value) { m_config.setTempString(name, value); }
    QString getINIConfigByname(const QString& name) const { return m_settings.getINIConfigByname(name); }
    // Writes an ini value; says so when the file cannot be written.
    void setINIConfigByname(const QString& name, const QString& value);

    // ---- window places
    // A window opens at the size (and, when it still fits on the screen, the place) it had when it was closed.
    void restorePlace(QWidget* window);
    void savePlace(QWidget* window);

    // ---- messages and links
    // Shows a message (askYesNo: asks, true for Yes). Line breaks of any kind are shown as such.
    bool alert(const QString& text, const QString& caption, bool askYesNo = false);
    // The value typed into the value-input dialog; empty when cancelled.
    QString askValue(const QString& title, const QString& tip, const QString& returnType, const QString& defaultValue);
    // Opens a local file or folder with the desktop's handler.
    bool openLocalFile(const QString& path, const QString& parameters = {});
    // Opens a page of the service site; any other address is replaced by the site's error page.
    bool openUrl(const QString& url, const QString& parameters = {});
    // The product, version and platform as query items for the site's pages.
    QString productInfoUrlParam() const;
    // A line of the program's log (kept by the day the program started).
    void log(const QString& key, const QString& message);

    // ---- the number series
    // Asks for a waybill number (one record) or the first of a series (several records) and writes them into the
    // records of the table (dataKDDTable by 流水号, ReceiverList by ID). Returns how many numbers were written.
    int assignWaybillNumbers(const QList<int>& ids, const QString& suggested, const QString& table);

    // ---- the user
    QString currentUser() const { return m_user; }
    void setCurrentUser(const QString& name);

private:
    ConfigStore m_config;
    ProgramSettings m_settings;
    QString m_user;
    QDate m_startDate;
};

} // namespace qsn
