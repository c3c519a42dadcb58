/*
 * Changes the login password held behind the connection named at construction. The modify button
 * checks that the two new entries agree, checks the old password through UserStore, and then
 * stores the new one. Each failure shows a message and leaves the dialog open, except the third
 * wrong old password, which closes it with reject; success clears the fields and accepts.
 */
#include "app/shell/PasswordDialog.h"

#include "core/common/Prompter.h"
#include "core/records/UserStore.h"

#include "ui_PasswordDialog.h"

#include <QPushButton>

namespace qsn {

PasswordDialog::PasswordDialog(QWidget* parent, QString connectionName)
    : QDialog(parent), ui(new Ui::PasswordDialog), m_connection(std::move(connectionName))
{
    ui->setupUi(this);
    connect(ui->btModify, &QPushButton::clicked, this, &PasswordDialog::btModifyClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QDialog::reject);
}

PasswordDialog::~PasswordDialog()
{
    delete ui;
}

void PasswordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->LabeledEdit1->setFocus();
}

void PasswordDialog::btModifyClick()
{
    Prompter& prompter = Prompter::instance();
    // Both new entries are trimmed before they are compared and stored, so an entry of only spaces
    // sets an empty password. The old password is passed on untrimmed.
    const QString newPassword = ui->lePassword1->text().trimmed();
    if (newPassword != ui->lePassword2->text().trimmed()) {
        prompter.message(tr("密码两次输入不一致！"), tr("提示"));
        return;
    }
    const UserStore users(m_connection);
    // The old password is judged as the login judges it, so that whatever logs in also changes the password.
    const auto matches = users.checkPassword(ui->LabeledEdit1->text());
    // A failed check (converting to false, with an error text) means the database could not
    // answer; value() false means it answered and the old password is wrong.
    if (!matches) {
        prompter.message(tr("密码修改失败！数据库连接异常！") + QLatin1Char('\n') + matches.error(), tr("错误"),
                         Prompter::Icon::Error);
        return;
    }
    if (!matches.value()) {
        prompter.message(tr("旧密码不正确，请重新输入！"), tr("提示"));
        ui->LabeledEdit1->setFocus();
        ui->LabeledEdit1->selectAll();
        // The count is kept for the dialog's lifetime and is not reset by a later right answer; on
        // the third wrong old password (3 > 2) both messages show and the dialog is rejected.
        if (++m_wrongOld > 2) {
            prompter.message(tr("多次旧密码不正确，请稍候再试！"), tr("提示"));
            reject();
        }
        return;
    }
    if (Status s = users.setPassword(newPassword); !s.ok()) {
        prompter.message(tr("密码修改失败！数据库连接异常！") + QLatin1Char('\n') + s.error(), tr("错误"),
                         Prompter::Icon::Error);
        return;
    }
    // The typed passwords are cleared before the success message and accept, so they do not stay
    // in the widgets.
    ui->LabeledEdit1->clear();
    ui->lePassword1->clear();
    ui->lePassword2->clear();
    prompter.message(newPassword.isEmpty() ? tr("密码已经置空！") : tr("新密码修改成功！"), tr("提示"));
    accept();
}

} // namespace qsn
