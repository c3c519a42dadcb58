#pragma once

#include "core/records/Person.h"
#include "core/storage/Database.h"

#include <QDialog>
#include <QHash>

#include <memory>

class QComboBox;
class QLineEdit;
class QWidget;

namespace Ui {
class PersonEditorDialog;
}

namespace qsn {

class MainWindow;

// The address-book entry editor: adds a new entry or changes one.
class PersonEditorDialog final : public QDialog
{
    Q_OBJECT
public:
    // mainWindow (may be null) opens the dictionary manager for the group box.
    explicit PersonEditorDialog(MainWindow* mainWindow, QWidget* parent = nullptr,
                             QString connectionName = Database::mainConnection);
    ~PersonEditorDialog() override;

    // Fills every field and keeps the entry's ID (0: the next save adds or matches an entry).
    void setPerson(const Person& person);
    // The fields as typed, with the kept ID.
    Person person() const;
    int personId() const { return m_id; }
    // Opens the editor on the stored entry with this ID; false (with a message) when it cannot be read.
    bool loadPerson(int id);

    // Saves the fields; true when the entry was stored.
    bool btSaveClick();
    void btClearClick();
    void btMultiAccountClick();

Q_SIGNALS:
    // An entry was stored (its ID set).
    void personSaved(const Person& person);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit(const QString& column) const;
    void fillProvinces();
    void fillCities();
    void fillTowns();
    void fillCountries();
    void fillGroups();
    void townLeft();

    std::unique_ptr<Ui::PersonEditorDialog> ui;
    MainWindow* m_main;
    QString m_connection;
    int m_id = 0;
    QHash<QString, QWidget*> m_fields; // column name → its field
};

} // namespace qsn
