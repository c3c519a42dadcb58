#pragma once

#include "core/records/PersonStore.h"
#include "core/storage/Database.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSqlRecord>

#include <memory>

class QMenu;
class QStandardItemModel;
class QTabBar;

namespace Ui {
class AddressBookWindow;
}

namespace qsn {

class MainWindow;

// Where a picked entry goes: a form and the names of its controls that receive the entry's values.
struct PersonPickTarget
{
    QPointer<QWidget> form;
    // Column name (全称, 联系人, 电话, 手机, 省, 市, 镇区, 地址, 邮编, 国家, 扩展信息) → control name; absent or empty:
    // not sent.
    QHash<QString, QString> controls;
    QString destinationControl;     // receives the destination text; empty: not sent
    bool addressWithRegion = false; // the form has no province and city boxes: the address carries them
    bool destinationWithProvince = false;
    bool batch = false; // several entries can be added to the form's list at once
};

// The address book: lists, searches, edits and deletes entries (management mode), or hands a chosen entry to the
// form that asked for it (pick mode).
class AddressBookWindow final : public QDialog
{
    Q_OBJECT
public:
    enum Tab { SenderTab = 0, ReceiverTab = 1, AllTab = 2 };

    // mainWindow (may be null) opens the dictionary manager and repairs the database after clearing everything.
    explicit AddressBookWindow(MainWindow* mainWindow, QWidget* parent = nullptr,
                              QString connectionName = Database::mainConnection);
    ~AddressBookWindow() override;

    // ---- pick mode, set before the window is shown
    void setPickMode(bool pick);
    bool isPickMode() const { return m_pickMode; }
    void clearPickTarget();
    void setPickTarget(const PersonPickTarget& target);
    // Chooses the tab; it lists that tab's entries.
    void setTab(Tab tab);
    Tab tab() const;

    // ---- what the window shows
    QTabBar* tabBar() const { return m_tabs; }
    // The record of a listed row (columns by name).
    QSqlRecord rowRecord(int row) const { return m_rows.value(row); }
    int rowCount() const { return int(m_rows.size()); }
    // The ID of the current row, 0 without one.
    int currentId() const;
    QList<int> selectedIds() const;
    const PersonFilter& lastFilter() const { return m_lastFilter; }

    // ---- commands
    void btQurClick();
    void btQurAllClick();
    void btInsertClick();
    void btEditClick();
    void btSetDefaultClick();
    void setUnitTypeOfSelected(const QString& unitType);
    void deleteSelected();
    void deleteListed();
    void deleteAll();
    // Double-click: picks in pick mode, opens the editor otherwise.
    void rowDoubleClicked(int row);
    // Writes the row's values into the target form and presses its button _btSelectAction. False when nothing was
    // picked.
    bool pickRow(int row);
    // In management mode: the entry goes to the open waybill form, as sender or receiver by its type.
    bool handToWaybillForm(int row);
    // Batch pick: every selected row, or every listed row, then the target's button _btRefreash.
    void addSelectedToBatch();
    void addAllToBatch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Deletes the entries, says how many went and lists again.
    void removeRows(const QList<int>& ids);
    void tabChanged(int index);
    void runQuery(const PersonFilter& filter);
    void reloadGroups();
    void updateCounts();
    void updateCaption();
    void updateDeleteMenu();
    void updateUnitTypeActions();
    void openEditor(int id);
    void sortBy(int section);
    bool writeControl(const QString& controlName, const QString& value);
    void clickTarget(const QString& buttonName);
    int addToBatch(const QList<int>& rows);
    QString baseCaption() const;

    std::unique_ptr<Ui::AddressBookWindow> ui;
    MainWindow* m_main;
    QString m_connection;
    QTabBar* m_tabs = nullptr;
    QStandardItemModel* m_model = nullptr;
    QMenu* m_deleteMenu = nullptr;
    QMenu* m_rowMenu = nullptr;
    QList<QSqlRecord> m_rows;
    PersonFilter m_lastFilter;
    QString m_sortColumn = QStringLiteral("全称");
    bool m_descending = true;
    bool m_pickMode = false;
    bool m_tabSetting = false;
    QString m_caption;
    PersonPickTarget m_target;
};

} // namespace qsn
