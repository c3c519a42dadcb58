#pragma once

#include "core/storage/Database.h"

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qsn {

// The login panel that covers the main window while a password is required. Three wrong passwords end the program.
class LoginPanel final : public QFrame
{
    Q_OBJECT
public:
    explicit LoginPanel(QWidget* parent, QString connectionName = Database::mainConnection);

    // Shows the time of the last successful login.
    void loadUser();
    // One press of 登录.
    void btLoginClick();
    int pressCount() const { return m_presses; }

Q_SIGNALS:
    // The password was right: the window unlocks for that user.
    void loggedIn(const QString& user);
    // 退出, or the third wrong password.
    void exitRequested();

private:
    QString m_connection;
    int m_presses = 0;
    QLabel* m_lbLastlogin = nullptr;
    QLineEdit* m_leUserName = nullptr;
    QLineEdit* m_lePassword = nullptr;
    QPushButton* m_btLogin = nullptr;
    QPushButton* m_btExit = nullptr;
};

} // namespace qsn
