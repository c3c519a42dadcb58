#pragma once

#include <QDialog>

namespace Ui {
class ValueInputDialog;
}

namespace qsn {

// The single-value input dialog. The value kind limits what can be typed: "INT"/"INTEGER" digits only (at most
// 7), "FLOAT"/"REAL"/"DOUBLE" digits and one ".", anything else free text.
class ValueInputDialog final : public QDialog
{
    Q_OBJECT
public:
    ValueInputDialog(const QString& title, const QString& tip, const QString& returnType, const QString& defaultValue,
                   QWidget* parent = nullptr);
    ~ValueInputDialog() override;

    enum class Kind { Text, Integer, Float };
    Kind kind() const { return m_kind; }
    // The accepted value (trimmed); empty when cancelled.
    QString value() const { return m_value; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btOKClick();
    void btCancelClick();

    Ui::ValueInputDialog* ui;
    Kind m_kind = Kind::Text;
    QString m_value;
};

} // namespace qsn
