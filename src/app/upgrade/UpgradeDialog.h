#pragma once

#include "core/upgrade/DatabaseUpgrade.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;

namespace Ui {
class UpgradeDialog;
}

namespace qsn {

// The upgrade window: release notes, an environment test, and the upgrade of the database on the given connection
// from its current version to the program's, with a progress bar. It closes itself when the upgrade has run.
class UpgradeDialog final : public QDialog
{
    Q_OBJECT
public:
    UpgradeDialog(QString currentVersion, QString connectionName, QWidget* parent = nullptr);
    ~UpgradeDialog() override;

    // Where the copy of the database made before the upgrade is (shown to the user).
    void setBackupPath(const QString& path);
    // Opens the region manager after the upgrade when the town lists need synchronising.
    void setRegionSyncOpener(std::function<void()> opener) { m_regionSyncOpener = std::move(opener); }

    QString currentVersion() const { return m_currentVersion; }
    const UpgradeReport& report() const { return m_report; }
    // A step failed (and was rolled back): the program ends.
    bool upgradeFailed() const { return !m_report.failedStep.isEmpty(); }

    // ---- the buttons
    void envTest();
    void startUpdate();

    // ---- progress
    void ProgressBarInit(int maximum);
    void ProgressBarGrow(int n, const QString& text = {});
    void ProgressBarEnd();

private:
    void write2NewVersionNumber(const QString& version);

    std::unique_ptr<::Ui::UpgradeDialog> m_ui;
    QLabel* m_statusText = nullptr; // panel 1 of the status bar
    QString m_currentVersion;
    QString m_connection;
    std::function<void()> m_regionSyncOpener;
    UpgradeReport m_report;
};

} // namespace qsn
