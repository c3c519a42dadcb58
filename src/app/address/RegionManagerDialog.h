#pragma once

#include "core/address/RegionStore.h"

#include <QDialog>

#include <functional>
#include <memory>

class QTimer;

namespace Ui {
class RegionManagerDialog;
}

namespace qsn {

// The region manager: provinces, their cities and the cities' districts and towns; adding, renaming and deleting
// cities and towns; synchronising the whole table from the service site's region file; and hidden tools to export
// the table and to prepare town lists.
class RegionManagerDialog final : public QDialog
{
    Q_OBJECT
public:
    // With autoSync the first mouse movement over the window starts a synchronisation (database upgrade).
    explicit RegionManagerDialog(QWidget* parent = nullptr, bool autoSync = false);
    ~RegionManagerDialog() override;

    // Opens a page of the service site (the link to the region building centre); path like "/kdd/areabuild.htm".
    void setSitePageOpener(std::function<void(const QString& path)> opener) { m_openSitePage = std::move(opener); }

    // ---- commands (the buttons and links call these)
    void addCities();
    void editCity();
    void deleteCity();
    void addTowns();
    void editTown();
    void deleteTown();
    // Downloads the service site's region file and merges it into the table. True when it was applied.
    bool syncFromSite();
    // Merges an exchange file that is already on disk (the sync's second half). True when it was applied.
    bool syncFromFile(const QString& path);
    // Writes the whole table to Temp/areaXML.xml of the program folder.
    bool exportXml();
    // The town-list cleaner of the hidden tools: the text of MemoText, cleaned into MemoResult.
    void cleanText();

    void reloadProvinces();
    QString currentProvince() const;
    QString currentCity() const;
    QString currentTown() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wireUp();
    void provinceChanged();
    void cityChanged();
    void reloadCities(const QString& selectCity = {});
    void reloadTowns(const QString& selectTown = {});
    void setStatus(const QString& text);
    void message(const QString& text, const QString& caption = {});
    bool ask(const QString& text, const QString& caption);
    QString askValue(const QString& tip, const QString& defaultValue);

    std::unique_ptr<Ui::RegionManagerDialog> ui;
    RegionStore m_store;
    bool m_autoSync = false;
    bool m_autoSyncStarted = false;
    std::function<void(const QString&)> m_openSitePage;
    QTimer* m_timer = nullptr; // fetches the towns a moment after an old database got its town column
};

} // namespace qsn
