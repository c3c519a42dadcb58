#pragma once

#include "core/storage/Database.h"

#include <QDialog>

namespace Ui {
class PasswordDialog;
}

namespace qsn {

// Changes the login password: the old one once, the new one twice. An empty new password removes the password.
// Three wrong old passwords close the dialog.
class PasswordDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr, QString connectionName = Database::mainConnection);
    ~PasswordDialog() override;

    int wrongOldCount() const { return m_wrongOld; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btModifyClick();

    Ui::PasswordDialog* ui;
    QString m_connection;
    int m_wrongOld = 0;
};

} // namespace qsn
