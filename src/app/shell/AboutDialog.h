/*
 * Declares the about dialog, which owns its generated form through a raw pointer.
 */
#pragma once

#include <QDialog>

namespace Ui {
class AboutDialog;
}

namespace qsn {

class AboutDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

private:
    Ui::AboutDialog* ui;
};

} // namespace qsn
