#pragma once

#include "core/records/HistoryQuery.h"

#include <QDialog>

#include <functional>

class QMenu;
class QLabel;
class QSqlQueryModel;

namespace Ui {
class HistoryWindow;
}

class QTimer;

namespace qsn {

class MainWindow;

// The waybill history: filters, date presets, the listed rows with their charge sum, reopening a waybill in the
// waybill form, write-backs of number, remark, charge and state, deletes and export.
class HistoryWindow final : public QDialog
{
    Q_OBJECT
public:
    explicit HistoryWindow(MainWindow* mainWindow, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Opens a saved waybill (bill type name, record id) in the waybill form; true when it was opened.
    void setWaybillOpener(std::function<bool(const QString& typeDescribe, int id)> opener)
    {
        m_openWaybill = std::move(opener);
    }
    // Asks for the file an export goes to (empty: cancelled).
    void setExportFileChooser(std::function<QString(const QString& suggested)> chooser)
    {
        m_chooseExportFile = std::move(chooser);
    }

    // ---- commands (the buttons and the grid's menu call these)
    void btQurClick();
    void btAllClick(bool query = true);
    void applyDatePreset(const QString& preset);
    void openCurrent();
    void inputNumbers();
    void inputColumn(const QString& column);
    void setState(const QString& state);
    void deleteSelected();
    void deleteListed();
    void deleteAll();
    bool exportListed();
    void refresh();

    HistoryFilter currentFilter() const;
    // Record ids of the selected rows in list order, or of the current row when none is selected.
    QList<int> selectedIds(bool currentWhenNone) const;
    int listedCount() const { return int(m_summary.listed); }
    QSqlQueryModel* model() const { return m_model; }
    QMenu* gridMenu() const { return m_menu; }

private:
    void buildPresetsAndLists();
    void buildMenu();
    void fieldChosen();
    void runQuery(bool force);
    void showTotals();
    void colourFilters(const HistoryFilter& f);
    QStringList listColumns() const;
    int idOfRow(int row) const;
    QString valueOfRow(int row, const QString& column) const;
    void setStatus(int panel, const QString& text);

    Ui::HistoryWindow* ui;
    MainWindow* m_main;
    HistoryQuery m_query;
    QSqlQueryModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
    QLabel* m_panels[4] = {};
    QString m_lastStatement;
    QString m_sortColumn = QStringLiteral("流水号");
    HistorySummary m_summary;
    HistoryFilter m_listedFilter; // the filter of the rows on the list
    QTimer* m_typingPause = nullptr; // queries once typing in a filter pauses
    bool m_deletedAll = false;
    std::function<bool(const QString&, int)> m_openWaybill;
    std::function<QString(const QString&)> m_chooseExportFile;
};

} // namespace qsn
