#pragma once

#include "core/storage/Database.h"
#include "core/storage/DictionaryStore.h"

#include <QDialog>

#include <memory>

class QStandardItemModel;

namespace Ui {
class DictionaryManager;
}

namespace qsn {

// The dictionary manager: the names and values of the dictionaries of one bill type (or of all, identifier 0).
// Values are stored as soon as an edit is committed; an emptied value is stored as one blank.
class DictionaryManager final : public QDialog
{
    Q_OBJECT
public:
    explicit DictionaryManager(QWidget* parent = nullptr, const QString& connectionName = Database::mainConnection);
    ~DictionaryManager() override;

    // The caption of the bill-type entry that stands for all bill types.
    static QString allTypesEntry();
    // "all" or empty: 0; otherwise the number (0 when it is not one).
    static int typeIdFromText(const QString& typeId);

    // Opens the manager modally on a bill type ("all" or empty for all) with a dictionary to preselect; a name
    // that the bill type does not have yet is added with one blank value.
    static void gotoDictManage(QWidget* parent, const QString& typeId, const QString& name);

    // Applied when the dialog is shown.
    void setCurrentCheckTypeId(int id) { m_checkTypeId = id; }
    int currentCheckTypeId() const { return m_checkTypeId; }
    void setPreselectName(const QString& name) { m_preselect = name; }

    // The dictionary name selected in the list; empty when none.
    QString selectedName() const;

    // Stores any value still open in an editor.
    void commitPendingEdit();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void fillCheckTypes();
    void billTypeChosen(int index);
    void loadNames(const QString& select = QString());
    void loadValues();
    bool addName(const QString& typed);
    void btAddClick();
    void btNewContentClick();
    void editCurrentValue();
    void deleteCurrentValue();
    void storeItem(int row);

    std::unique_ptr<Ui::DictionaryManager> ui;
    DictionaryStore m_store;
    QString m_connection;
    int m_checkTypeId = 0;
    QString m_preselect;
    bool m_filling = false;
    QStandardItemModel* m_model = nullptr;
};

} // namespace qsn
