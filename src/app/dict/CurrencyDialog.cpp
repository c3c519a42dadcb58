#include "app/dict/CurrencyDialog.h"

#include "core/common/Prompter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qsn {

namespace {

void say(const QString& text, const QString& caption)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Prompter::instance().message(shown, caption, Prompter::Icon::Information);
}

// A failure message with the database's own words when there are any.
QString withReason(const QString& message, const Status& s)
{
    return s.error().isEmpty() ? message : message + QStringLiteral("\r") + s.error();
}

} // namespace

CurrencyDialog::CurrencyDialog(QWidget* parent) : QDialog(parent), m_store(connectionName)
{
    setObjectName(QStringLiteral("TfrmCom"));
    buildUi();
    auto opened = Database::openMain(connectionName);
    m_connected = opened.ok();
    if (!m_connected) {
        say(tr("币种读取失败！") + QStringLiteral("\r") + opened.error(), tr("错误"));
        return;
    }
    loadCoins();
}

CurrencyDialog::~CurrencyDialog()
{
    Database::close(connectionName);
}

void CurrencyDialog::buildUi()
{
    setWindowTitle(tr("币种设置"));
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    root->addLayout(grid);

    m_cbBiz = new QComboBox(this);
    m_cbBiz->setObjectName(QStringLiteral("cb_biz"));
    m_cbBzCode = new QComboBox(this);
    m_cbBzCode->setObjectName(QStringLiteral("cb_bzCode"));
    m_edBz = new QLineEdit(this);
    m_edBz->setObjectName(QStringLiteral("ed_bz"));
    m_edJm = new QLineEdit(this);
    m_edJm->setObjectName(QStringLiteral("ed_jm"));
    grid->addWidget(new QLabel(tr("币种名称："), this), 0, 0);
    grid->addWidget(m_cbBiz, 0, 1);
    grid->addWidget(new QLabel(tr("币种简码："), this), 0, 2);
    grid->addWidget(m_cbBzCode, 0, 3);
    grid->addWidget(new QLabel(tr("名称："), this), 1, 0);
    grid->addWidget(m_edBz, 1, 1);
    grid->addWidget(new QLabel(tr("简码："), this), 1, 2);
    grid->addWidget(m_edJm, 1, 3);

    auto* rows = new QGridLayout;
    root->addLayout(rows);
    auto button = [&](const QString& name, const QString& caption, int r, int c) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        rows->addWidget(b, r, c);
        return b;
    };
    auto* btadd = button(QStringLiteral("btadd"), tr("添加"), 0, 0);
    auto* btdel = button(QStringLiteral("btdel"), tr("删除"), 0, 1);
    auto* btmod = button(QStringLiteral("btmod"), tr("修改简码"), 0, 2);
    auto* btMoveUp = button(QStringLiteral("btMoveUp"), tr("上移"), 1, 0);
    auto* btMoveDown = button(QStringLiteral("btMoveDown"), tr("下移"), 1, 1);
    auto* btReset = button(QStringLiteral("btReset"), tr("重置顺序"), 1, 2);
    auto* btMoneyCode = button(QStringLiteral("btMoneyCode"), tr("查简码"), 2, 0);
    auto* btMoneyName = button(QStringLiteral("btMoneyName"), tr("查名称"), 2, 1);
    auto* btClose = button(QStringLiteral("btClose"), tr("关闭"), 2, 2);

    connect(m_cbBiz, &QComboBox::activated, this, &CurrencyDialog::nameChosen);
    connect(m_cbBzCode, &QComboBox::activated, this, &CurrencyDialog::codeChosen);
    connect(btadd, &QPushButton::clicked, this, &CurrencyDialog::btaddClick);
    connect(btdel, &QPushButton::clicked, this, &CurrencyDialog::btdelClick);
    connect(btmod, &QPushButton::clicked, this, &CurrencyDialog::btmodClick);
    connect(btMoveUp, &QPushButton::clicked, this, [this] { moveCoin(true); });
    connect(btMoveDown, &QPushButton::clicked, this, [this] { moveCoin(false); });
    connect(btReset, &QPushButton::clicked, this, &CurrencyDialog::btResetClick);
    connect(btMoneyCode, &QPushButton::clicked, this, [this] {
        auto code = m_store.codeByName(chosenName());
        say(code ? code.value() : code.error(), tr("提示"));
    });
    connect(btMoneyName, &QPushButton::clicked, this, [this] {
        auto name = m_store.nameByCode(m_cbBzCode->currentText());
        say(name ? name.value() : name.error(), tr("提示"));
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
}

QString CurrencyDialog::chosenName() const
{
    return m_cbBiz->currentIndex() < 0 ? QString() : m_cbBiz->currentText();
}

void CurrencyDialog::loadCoins()
{
    const QString keep = chosenName();
    auto coins = m_store.list();
    m_cbBiz->clear();
    m_cbBzCode->clear();
    if (!coins) {
        say(tr("币种读取失败！") + QStringLiteral("\r") + coins.error(), tr("错误"));
        return;
    }
    for (const Coin& c : coins.value()) {
        m_cbBiz->addItem(c.name);
        m_cbBzCode->addItem(c.code);
    }
    const int index = keep.isEmpty() ? -1 : m_cbBiz->findText(keep);
    m_cbBiz->setCurrentIndex(index);
    m_cbBzCode->setCurrentIndex(index);
}

void CurrencyDialog::nameChosen(int index)
{
    m_cbBzCode->setCurrentIndex(index);
    m_edBz->setText(m_cbBiz->itemText(index));
    m_edJm->setText(m_cbBzCode->itemText(index));
}

void CurrencyDialog::codeChosen(int index)
{
    m_cbBiz->setCurrentIndex(index);
    m_edBz->setText(m_cbBiz->itemText(index));
    m_edJm->setText(m_cbBzCode->itemText(index));
}

void CurrencyDialog::btaddClick()
{
    const QString name = m_edBz->text().trimmed();
    const QString code = m_edJm->text().trimmed();
    if (name.isEmpty()) {
        say(tr("请填写要添加的币种名称！"), tr("输入不完整"));
        return;
    }
    if (code.isEmpty()) {
        say(tr("请填写要添加的币种简码！"), tr("输入不完整"));
        return;
    }
    auto nameTaken = m_store.nameExists(name);
    auto codeTaken = nameTaken ? m_store.codeExists(code) : Result<bool>::failure(nameTaken.error());
    if (!codeTaken) {
        say(tr("添加失败！") + QStringLiteral("\r") + codeTaken.error(), tr("失败"));
        return;
    }
    if (nameTaken.value()) {
        say(tr("币种\"") + name + tr("\"已经存在！"), tr("存在的币种"));
        return;
    }
    if (codeTaken.value()) {
        say(tr("币种简码\"") + code + tr("\"已经存在！"), tr("存在的币种简码"));
        return;
    }
    const Status s = m_store.add(name, code);
    if (!s) {
        say(withReason(tr("添加失败！"), s), tr("失败"));
        return;
    }
    say(tr("新币种添加成功！"), tr("成功"));
    loadCoins();
}

void CurrencyDialog::btdelClick()
{
    const QString name = chosenName();
    if (name.isEmpty()) {
        say(tr("请先选中要删除的币种！"), tr("提示"));
        return;
    }
    const Status s = m_store.remove(name);
    if (!s) {
        say(withReason(tr("币种删除失败！"), s), tr("失败"));
        return;
    }
    say(tr("币种\"") + name + tr("\"删除成功！"), tr("成功"));
    m_edBz->clear();
    m_edJm->clear();
    loadCoins();
}

void CurrencyDialog::btmodClick()
{
    const int index = m_cbBiz->currentIndex();
    const QString name = chosenName().trimmed();
    if (index < 0 || name.isEmpty()) {
        say(tr("请先选中要修改的币种名称！"), tr("提示"));
        return;
    }
    if (m_edBz->text().trimmed() != name) {
        say(tr("修改不能改变币种名称！"), tr("提示"));
        m_edBz->setText(name);
        return;
    }
    const QString code = m_edJm->text().trimmed();
    if (code.isEmpty()) {
        say(tr("请输入新的币种简码！"), tr("提示"));
        return;
    }
    // Codes stay unique, so that a code names one currency.
    auto taken = m_store.codeExists(code, name);
    if (!taken) {
        say(tr("币种修改失败！") + QStringLiteral("\r") + taken.error(), tr("失败"));
        return;
    }
    if (taken.value()) {
        say(tr("币种简码\"") + code + tr("\"已经存在！"), tr("存在的币种简码"));
        return;
    }
    const Status s = m_store.setCode(name, code);
    if (!s) {
        say(withReason(tr("币种修改失败！"), s), tr("失败"));
        return;
    }
    m_cbBzCode->setItemText(index, code);
    say(tr("币种\"") + name + tr("\"修改成功！"), tr("成功"));
}

void CurrencyDialog::moveCoin(bool up)
{
    const QString name = chosenName();
    if (name.isEmpty()) {
        say(tr("请先选中要移动的币种名称！"), tr("提示"));
        return;
    }
    const Status s = up ? m_store.moveUp(name) : m_store.moveDown(name);
    if (!s) {
        say(withReason(up ? tr("显示顺序上移失败！") : tr("显示顺序下移失败！"), s), tr("失败"));
        return;
    }
    say(up ? tr("显示顺序上移成功！") : tr("显示顺序下移成功！"), tr("成功"));
    loadCoins();
}

void CurrencyDialog::btResetClick()
{
    const Status s = m_store.resetOrder();
    if (!s) {
        say(withReason(tr("顺序重置失败！"), s), tr("失败"));
        return;
    }
    say(tr("顺序重置成功！"), tr("成功"));
    loadCoins();
}

} // namespace qsn
