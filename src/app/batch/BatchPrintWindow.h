#pragma once

#include "core/batch/OverflowCheck.h"
#include "core/batch/ReceiverToWaybill.h"
#include "core/records/ReceiverListStore.h"

#include <QPointer>
#include <QSet>
#include <QSqlRecord>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QStandardItemModel;

namespace Ui {
class BatchPrintWindow;
}

namespace qsn {

class PrintService;
class MainWindow;
class WaybillDocument;

// The batch list: the receivers to print one waybill each for, with the sender of the waybill form. The list is
// kept in ReceiverList; the form lists it by group and keyword, adds rows (address book, spreadsheet, pasted text,
// typing), fills columns, numbers and destination codes, and prints the listed or selected rows as one document.
class BatchPrintWindow final : public QWidget
{
    Q_OBJECT
public:
    BatchPrintWindow(WaybillDocument* waybillForm, MainWindow* mainWindow, PrintService& printing, QWidget* parent = nullptr);
    ~BatchPrintWindow() override;

    // ---- the list
    // Lists a group (empty or 全部分组: every row) with the keyword filter and the order of the form.
    bool loadList(const QString& group);
    void reloadGroups();
    QString currentGroup() const;
    int listedCount() const { return int(m_rows.size()); }
    QSqlRecord listedRow(int row) const { return m_rows.value(row); }
    // IDs in the order of the list.
    QList<qint64> listedIds() const;
    QList<qint64> selectedIds() const;
    // Receiver columns whose values reach the waybill: shown in the grid and not its first column.
    QSet<QString> columnSwitches() const;

    // ---- commands
    int moveToGroup(const QList<qint64>& ids, const QString& group);
    void selectAction(); // _btSelectAction: adds the row buffer to the list
    void btFromAddrClick();
    void btFromExcelClick() { importSpreadsheet({}); }
    // The spreadsheet import into the list's current group; a file given is read at once.
    void importSpreadsheet(const QString& file);
    void btFromStrClick();
    // Many contacts pasted at once (Ctrl+V on the list): each is recognised, the results shown for review, and the
    // rows the user keeps are added to the list. Returns the rows added.
    int pasteContacts(const QString& text);
    void btFromWriteClick();
    void btFillColumnClick();
    void btModifyFieldClick();
    enum class MatchScope { Selected, Listed, All, Empty };
    void matchArea(MatchScope scope);
    void fillNumbers(bool allListed);
    void deleteSelected();
    void deleteListed();
    void clearAll();
    void exportList();

    // ---- printing, one document for all rows, with the sender and bill type of the waybill form
    // Prints the rows in this order; continueRunId names the journal run they are the rest of (0: a new run).
    // False when nothing was printed.
    bool printRows(const QList<qint64>& ids, const QString& title, int continueRunId = 0);
    void btStartPrintAllClick();
    void btPrintSelectedClick();
    // Prints the rows of the last run that were not printed.
    void btContinuePrintClick();
    // After a paper jam: the first selected row and every row after it in the last run count as not printed.
    void markNotPrintedFromSelected();
    // Copies the selected row into the waybill form and shows the form.
    void previewSelected();
    // Copies a row into the waybill form's fields; false (with a message) when the row is gone.
    bool copyRowToForm(qint64 id);
    // Seams for tests: the progress of a print run (return false to cancel) instead of the progress dialog.
    void setProgressHook(std::function<bool(int done, int total)> hook) { m_progressHook = std::move(hook); }

    QString statusText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    // Lists the number ranges that have numbers left (and the one named), keeping or choosing the one named.
    void reloadNumberRanges(int current = 0);
    void updateStates();
    void setStatus(const QString& text);
    void rebuildFilterFields();
    void keywordFieldChanged();
    void fieldTargetChanged();
    void cellEdited(int row, int column);
    void showPopup(const QPoint& pos);
    void rebuildGroupMenu();
    QStringList visibleFieldNames() const;
    QStringList storedColumns() const;
    WaybillShape formShape() const;
    void updateContinueButton();
    bool confirmOverflow(const QList<qint64>& ids, const WaybillShape& shape);

    std::unique_ptr<Ui::BatchPrintWindow> ui;
    QPointer<WaybillDocument> m_form;
    MainWindow* m_main;
    PrintService& m_printService;
    ReceiverListStore m_store;
    QStandardItemModel* m_model = nullptr;
    QList<QSqlRecord> m_rows;
    QString m_group;
    bool m_loading = false;
    bool m_reloadPending = false;
    QLabel* m_panels[8] = {};
    QMenu* m_popup = nullptr;
    QMenu* m_groupMenu = nullptr;
    QMenu* m_matchMenu = nullptr;
    QMenu* m_numberMenu = nullptr;
    QMenu* m_deleteMenu = nullptr;
    QStringList m_groupCache;
    std::function<bool(int, int)> m_progressHook;
    bool m_printing = false;
};

} // namespace qsn
