#pragma once

#include "core/print/PrintOffsetStore.h"
#include "core/print/PrintSurface.h"
#include "core/print/PrinterLibrary.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class PrinterSettingsDialog;
}

namespace qsn {

class ConfigStore;

// The waybill printer: choosing and locking it, the reference page, the printer offset library (a local file,
// refreshed from the service site when one is configured) and applying one offset to every bill type, which can be
// undone once while the dialog is open.
class PrinterSettingsDialog final : public QDialog
{
    Q_OBJECT
public:
    PrinterSettingsDialog(ConfigStore& config, const QStringList& printers, QWidget* parent = nullptr);
    ~PrinterSettingsDialog() override;

    // Seams: the reference page's device and its setup dialog (false: cancelled), the download of the library,
    // opening a page of the service site, what happens once a printer is locked, the calibration dialog.
    using SurfaceFactory = std::function<std::unique_ptr<PrintSurface>(const QString& printer)>;
    void setSurfaceFactory(SurfaceFactory f) { m_surfaceFactory = std::move(f); }
    void setPrinterSetup(std::function<bool(PrintSurface&)> f) { m_printerSetup = std::move(f); }
    void setDownloader(std::function<bool(const QString& url, const QString& file, QString& error)> f)
    {
        m_download = std::move(f);
    }
    void setPageOpener(std::function<void(const QString& path, const QString& query)> f) { m_openPage = std::move(f); }
    void setPrinterLocked(std::function<void(const QString& printer)> f) { m_printerLocked = std::move(f); }
    void setCalibration(std::function<void(const QString& printer)> f);
    void setVersionText(const QString& version) { m_version = version; }
    // Preselects a printer (letter case ignored).
    void selectPrinter(const QString& printer);

    // The buttons' work.
    bool btLockClick();
    bool btTestClick();
    // Fills the grid from the local library file. Quiet (on opening): a missing or unreadable file is only named in
    // the status bar; otherwise it is reported and fetching is offered.
    bool fillGrid(bool quiet = false);
    bool btGetPrinterXMLFileClick();
    void selectCell(int row, int column);
    bool btApply2ALLClick();
    bool btUndoApplyClick();
    void openPrinterPositionPage();

    QString chosenPrinter() const;
    int gridRows() const;

private:
    Ui::PrinterSettingsDialog* ui;
    ConfigStore& m_config;
    QList<PrinterLibraryEntry> m_shown;
    std::optional<QList<TypeOffset>> m_undo;
    QString m_undoLibraryMove; // the library value recorded before the last apply
    SurfaceFactory m_surfaceFactory;
    std::function<bool(PrintSurface&)> m_printerSetup;
    std::function<bool(const QString&, const QString&, QString&)> m_download;
    std::function<void(const QString&, const QString&)> m_openPage;
    std::function<void(const QString&)> m_printerLocked;
    std::function<void(const QString&)> m_openCalibration;
    QString m_version;
};

} // namespace qsn
