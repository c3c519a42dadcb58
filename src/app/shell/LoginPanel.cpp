/*
 * Builds the login frame in code and checks the typed password through UserStore. loadUser is
 * meant to run when the panel is shown: it fills the last-login label and focuses the password.
 * Each press of 登录, or Enter in the password box, runs btLoginClick. That emits loggedIn on
 * success, or clicks 退出 once the press count has reached its limit. m_presses only ever grows, so
 * every press, including failed ones, counts toward that limit.
 */
#include "app/shell/LoginPanel.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/records/UserStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qsn {

namespace {
// Press count at which a wrong password ends the program.
constexpr int kMaxWrongPresses = 3;
}

LoginPanel::LoginPanel(QWidget* parent, QString connectionName) : QFrame(parent), m_connection(std::move(connectionName))
{
    setObjectName(QStringLiteral("panelLogin"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    // The main window centres the panel using this fixed size.
    setFixedSize(360, 210);
    auto* login = new QVBoxLayout(this);
    auto* lbTitle = new QLabel(tr("用户登录"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setAlignment(Qt::AlignCenter);
    lbTitle->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    login->addWidget(lbTitle);
    m_lbLastlogin = new QLabel(this);
    m_lbLastlogin->setObjectName(QStringLiteral("lbLastlogin"));
    login->addWidget(m_lbLastlogin);
    auto addRow = [&](const QString& caption, QLineEdit* edit) {
        auto* r = new QHBoxLayout;
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        r->addWidget(label);
        r->addWidget(edit, 1);
        login->addLayout(r);
    };
    // The user name box starts with the default account name.
    m_leUserName = new QLineEdit(tr("管理员"), this);
    m_leUserName->setObjectName(QStringLiteral("leUserName"));
    addRow(tr("输入用户名："), m_leUserName);
    m_lePassword = new QLineEdit(this);
    m_lePassword->setObjectName(QStringLiteral("lePassword"));
    m_lePassword->setEchoMode(QLineEdit::Password);
    addRow(tr("输入密码："), m_lePassword);
    auto* label1000 = new QLabel(tr("(默认密码为空)"), this);
    label1000->setObjectName(QStringLiteral("Label1000"));
    login->addWidget(label1000);
    auto* buttons = new QHBoxLayout;
    m_btLogin = new QPushButton(tr("登  录"), this);
    m_btLogin->setObjectName(QStringLiteral("btLogin"));
    m_btExit = new QPushButton(tr("退  出"), this);
    m_btExit->setObjectName(QStringLiteral("btExit"));
    buttons->addStretch();
    buttons->addWidget(m_btLogin);
    buttons->addWidget(m_btExit);
    login->addLayout(buttons);

    connect(m_btLogin, &QPushButton::clicked, this, &LoginPanel::btLoginClick);
    // Enter in the password box logs in the same way as the button.
    connect(m_lePassword, &QLineEdit::returnPressed, this, &LoginPanel::btLoginClick);
    connect(m_btExit, &QPushButton::clicked, this, &LoginPanel::exitRequested);
}

void LoginPanel::loadUser()
{
    const auto account = UserStore(m_connection).account();
    if (!account) {
        Prompter::instance().message(tr("数 据 库 查 询 失 败！"), tr("错误"), Prompter::Icon::Error);
        return;
    }
    // An empty stored time means no login has succeeded yet.
    const QString last = account.value().lastLogin.trimmed();
    m_lbLastlogin->setText(last.isEmpty() ? tr("还没有登录过系统！") : tr("最后登录成功的时间:") + last);
    m_lePassword->setFocus();
}

void LoginPanel::btLoginClick()
{
    // Counted before any check, so a press with an empty user name or a failed query also uses up
    // a try.
    ++m_presses;
    Prompter& prompter = Prompter::instance();
    if (m_leUserName->text().trimmed().isEmpty()) {
        prompter.message(tr("没有输入用户名！"), tr("提示"));
        return;
    }
    const UserStore users(m_connection);
    const auto account = users.account();
    // The password is checked only when the account could be read; otherwise the account's error
    // is carried into matches, so one failure branch covers both reads.
    const auto matches = account ? users.checkPassword(m_lePassword->text()) : Result<bool>::failure(account.error());
    if (!matches) {
        prompter.message(tr("数 据 库 查 询 失 败！"), tr("错误"), Prompter::Icon::Error);
        return;
    }
    // Set before the verdict, so the label is refreshed on a wrong password too.
    m_lbLastlogin->setText(tr("最后一次成功登录时间：") + account.value().lastLogin);
    if (!matches.value()) {
        prompter.message(tr("输入密码不") + tr("正确!"), tr("提示"));
        m_lePassword->clear();
        m_lePassword->setFocus();
        // A press without a user name counts too; once three presses are used up every wrong password ends.
        if (m_presses >= kMaxWrongPresses) {
            prompter.message(tr("对不起，你已经连续3次输入错误密码，请核实密码再试:("), tr("提示"));
            // Clicking the button emits exitRequested, just as a click by the user would.
            m_btExit->click();
        }
        return;
    }
    // On success the password box is cleared, and the login time is stored in yyyy-MM-dd HH:mm:ss
    // form.
    m_lePassword->clear();
    const QString now = Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A failure to store the login time is reported, but the login still goes ahead.
    if (Status s = users.recordLogin(now); !s.ok())
        prompter.message(tr("数 据 库 查 询 失 败！"), tr("错误"), Prompter::Icon::Error);
    Q_EMIT loggedIn(m_leUserName->text().trimmed());
}

} // namespace qsn
