/*
 * A modal dialog that asks for one value in an editable combo box and filters keys by a kind taken
 * from a type string. The constructor sets the kind and installs the dialog as the event filter of
 * the combo's line edit. eventFilter swallows rejected keys and shows a hint. btOKClick stores the
 * trimmed text on accept, while btCancelClick clears it.
 */
#include "app/common/ValueInputDialog.h"

#include "ui_ValueInputDialog.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace qsn {

ValueInputDialog::ValueInputDialog(const QString& title, const QString& tip, const QString& returnType,
                               const QString& defaultValue, QWidget* parent)
    : QDialog(parent), ui(new Ui::ValueInputDialog)
{
    ui->setupUi(this);
    setWindowTitle(title.isEmpty() ? tr("用户输入") : title);
    ui->lbTip->setText(tip.isEmpty() ? tr("请输入:") : tip);
    // The type is compared trimmed and upper-cased, so " int " and "Integer" both give
    // Kind::Integer. Any other string leaves Kind::Text, for which no key is filtered.
    const QString type = returnType.trimmed().toUpper();
    if (type == QLatin1String("INT") || type == QLatin1String("INTEGER")) {
        m_kind = Kind::Integer;
        // The integer kind offers preset counts and caps typing at 7 characters.
        ui->edtValue->addItems({"2", "5", "10", "20", "25", "30", "50", "100", "200", "500", "1000"});
        ui->edtValue->lineEdit()->setMaxLength(7);
    } else if (type == QLatin1String("FLOAT") || type == QLatin1String("REAL") || type == QLatin1String("DOUBLE")) {
        m_kind = Kind::Float;
    }
    // NoInsert keeps typed values out of the preset list.
    ui->edtValue->setInsertPolicy(QComboBox::NoInsert);
    ui->edtValue->setEditText(defaultValue);
    ui->edtValue->lineEdit()->installEventFilter(this);
    connect(ui->btOK, &QPushButton::clicked, this, &ValueInputDialog::btOKClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &ValueInputDialog::btCancelClick);
    // OK is not a default button, so Return in the edit does not accept the dialog; the filter
    // moves focus to OK instead.
    ui->btOK->setAutoDefault(false);
    ui->btOK->setDefault(false);
}

ValueInputDialog::~ValueInputDialog()
{
    delete ui;
}

bool ValueInputDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edtValue->lineEdit()) {
        // A double click selects the whole text and is consumed.
        if (event->type() == QEvent::MouseButtonDblClick) {
            ui->edtValue->lineEdit()->selectAll();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                ui->btOK->setFocus();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                btCancelClick();
                return true;
            }
            const QString text = key->text();
            // Keys with no text, plus the editing, cursor and Tab keys, always pass through; only
            // the other keys are checked against the kind.
            const bool control = text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                                 key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                                 key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
                                 key->key() == Qt::Key_Tab;
            if (!control && m_kind == Kind::Integer) {
                // The integer kind allows only a single ASCII digit per key press.
                if (!(text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'))) {
                    ui->lbMessage->setText(tr("青隼提示：只能输入数字,谢谢！"));
                    return true;
                }
            } else if (!control && m_kind == Kind::Float) {
                const bool digit = text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
                const QLineEdit* le = ui->edtValue->lineEdit();
                // The dot check looks at the text without the selection, since typing replaces it.
                // With "1.5" fully selected, "." is allowed; with no selection, selectionStart is
                // -1 and is treated as 0 with nothing removed.
                const QString rest = le->text().remove(le->selectionStart() < 0 ? 0 : le->selectionStart(),
                                                       le->selectedText().size());
                const bool dot = text == QLatin1String(".") && !rest.contains(QLatin1Char('.'));
                if (!digit && !dot) {
                    ui->lbMessage->setText(tr("青隼提示:只能输入数字及点(如: 12.5 )！"));
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ValueInputDialog::btOKClick()
{
    const QString text = ui->edtValue->currentText().trimmed();
    // An empty value after trimming keeps the dialog open with a hint.
    if (text.isEmpty()) {
        ui->lbMessage->setText(tr("请输入正确的值，不能为空"));
        return;
    }
    m_value = text;
    accept();
}

void ValueInputDialog::btCancelClick()
{
    m_value.clear();
    reject();
}

} // namespace qsn
