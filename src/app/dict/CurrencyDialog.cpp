/*
 * Edits the currency list over a named database connection. Two combo boxes list names and codes
 * at the same indexes. The add, delete, change-code and move buttons go through the store and then
 * reload or update the lists, and each reports its outcome in a message box. loadCoins keeps the
 * chosen name across reloads. The connection is opened after the signals are wired and closed in
 * the destructor.
 */
#include "app/dict/CurrencyDialog.h"

#include "ui_CurrencyDialog.h"

#include "core/common/Prompter.h"

namespace qsn {

namespace {

// Messages here are joined with \r; each \r is turned into a line break before display.
void say(const QString& text, const QString& caption)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Prompter::instance().message(shown, caption, Prompter::Icon::Information);
}

// A failure message with the database's own words when there are any.
QString withReason(const QString& message, const Status& s)
{
    // Without database text the plain message is used, so no empty second line appears.
    return s.error().isEmpty() ? message : message + QStringLiteral("\r") + s.error();
}

} // namespace

CurrencyDialog::CurrencyDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CurrencyDialog>()), m_store(connectionName)
{
    ui->setupUi(this);
    connect(ui->cb_biz, &QComboBox::activated, this, &CurrencyDialog::nameChosen);
    connect(ui->cb_bzCode, &QComboBox::activated, this, &CurrencyDialog::codeChosen);
    connect(ui->btadd, &QPushButton::clicked, this, &CurrencyDialog::btaddClick);
    connect(ui->btdel, &QPushButton::clicked, this, &CurrencyDialog::btdelClick);
    connect(ui->btmod, &QPushButton::clicked, this, &CurrencyDialog::btmodClick);
    connect(ui->btMoveUp, &QPushButton::clicked, this, [this] { moveCoin(true); });
    connect(ui->btMoveDown, &QPushButton::clicked, this, [this] { moveCoin(false); });
    connect(ui->btReset, &QPushButton::clicked, this, &CurrencyDialog::btResetClick);
    connect(ui->btMoneyCode, &QPushButton::clicked, this, [this] {
        auto code = m_store.codeByName(chosenName());
        say(code ? code.value() : code.error(), tr("提示"));
    });
    connect(ui->btMoneyName, &QPushButton::clicked, this, [this] {
        auto name = m_store.nameByCode(ui->cb_bzCode->currentText());
        say(name ? name.value() : name.error(), tr("提示"));
    });
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::accept);

    // If opening fails, the error is shown and loadCoins is skipped, which leaves both lists
    // empty.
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
    // The connection is closed whether or not opening succeeded.
    Database::close(connectionName);
}

QString CurrencyDialog::chosenName() const
{
    // No selection gives an empty name, which the buttons treat as nothing chosen.
    return ui->cb_biz->currentIndex() < 0 ? QString() : ui->cb_biz->currentText();
}

void CurrencyDialog::loadCoins()
{
    // The chosen name is read before the lists are cleared and looked up again afterwards. A moved
    // currency therefore stays selected at its new index, while a name that is gone leaves nothing
    // chosen.
    const QString keep = chosenName();
    auto coins = m_store.list();
    ui->cb_biz->clear();
    ui->cb_bzCode->clear();
    if (!coins) {
        say(tr("币种读取失败！") + QStringLiteral("\r") + coins.error(), tr("错误"));
        return;
    }
    for (const Coin& c : coins.value()) {
        ui->cb_biz->addItem(c.name);
        ui->cb_bzCode->addItem(c.code);
    }
    const int index = keep.isEmpty() ? -1 : ui->cb_biz->findText(keep);
    ui->cb_biz->setCurrentIndex(index);
    ui->cb_bzCode->setCurrentIndex(index);
}

// Choosing in either box moves the other box to the same index, relying on both lists being filled
// in the same order. It also copies the name and code into the edit fields.
void CurrencyDialog::nameChosen(int index)
{
    ui->cb_bzCode->setCurrentIndex(index);
    ui->ed_bz->setText(ui->cb_biz->itemText(index));
    ui->ed_jm->setText(ui->cb_bzCode->itemText(index));
}

void CurrencyDialog::codeChosen(int index)
{
    ui->cb_biz->setCurrentIndex(index);
    ui->ed_bz->setText(ui->cb_biz->itemText(index));
    ui->ed_jm->setText(ui->cb_bzCode->itemText(index));
}

void CurrencyDialog::btaddClick()
{
    const QString name = ui->ed_bz->text().trimmed();
    const QString code = ui->ed_jm->text().trimmed();
    if (name.isEmpty()) {
        say(tr("请填写要添加的币种名称！"), tr("输入不完整"));
        return;
    }
    if (code.isEmpty()) {
        say(tr("请填写要添加的币种简码！"), tr("输入不完整"));
        return;
    }
    auto nameTaken = m_store.nameExists(name);
    // The code is checked only if the name check worked; a failed name check is carried forward as
    // the failure, so one message covers both.
    auto codeTaken = nameTaken ? m_store.codeExists(code) : Result<bool>::failure(nameTaken.error());
    if (!codeTaken) {
        say(tr("添加失败！") + QStringLiteral("\r") + codeTaken.error(), tr("失败"));
        return;
    }
    // A taken name is reported ahead of a taken code.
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
    ui->ed_bz->clear();
    ui->ed_jm->clear();
    loadCoins();
}

void CurrencyDialog::btmodClick()
{
    const int index = ui->cb_biz->currentIndex();
    const QString name = chosenName().trimmed();
    if (index < 0 || name.isEmpty()) {
        say(tr("请先选中要修改的币种名称！"), tr("提示"));
        return;
    }
    // Only the code may change here; an edited name is put back and nothing is saved.
    if (ui->ed_bz->text().trimmed() != name) {
        say(tr("修改不能改变币种名称！"), tr("提示"));
        ui->ed_bz->setText(name);
        return;
    }
    const QString code = ui->ed_jm->text().trimmed();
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
    // On success only the code entry is updated in place, with no reload, so the selection stays.
    ui->cb_bzCode->setItemText(index, code);
    say(tr("币种\"") + name + tr("\"修改成功！"), tr("成功"));
}

void CurrencyDialog::moveCoin(bool up)
{
    const QString name = chosenName();
    if (name.isEmpty()) {
        say(tr("请先选中要移动的币种名称！"), tr("提示"));
        return;
    }
    // A successful move reloads, and loadCoins reselects the currency by name at its new place.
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
    // Resetting the order needs no selection.
    const Status s = m_store.resetOrder();
    if (!s) {
        say(withReason(tr("顺序重置失败！"), s), tr("失败"));
        return;
    }
    say(tr("顺序重置成功！"), tr("成功"));
    loadCoins();
}

} // namespace qsn
