#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class NumberRangeDialog;
}

namespace qsn {

// Enters a waybill number range a courier gave the shop: the first number, how many, and the check digit rule.
// OK stores it; a range that is wrong or shares numbers with a stored one is refused with the reason, and the
// dialog stays open.
class NumberRangeDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit NumberRangeDialog(QWidget* parent = nullptr, QString connectionName = QString());
    ~NumberRangeDialog() override;

    // The stored range's id after OK; 0 before.
    int rangeId() const { return m_rangeId; }

    void accept() override;

private:
    void showPreview();

    std::unique_ptr<Ui::NumberRangeDialog> ui;
    QString m_connection;
    int m_rangeId = 0;
};

} // namespace qsn
