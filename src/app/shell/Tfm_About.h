/*
 * A dialog built from the generated form class Ui::Tfm_About, held through a pointer.
 */
#pragma once

#include <QDialog>

namespace Ui {
class Tfm_About;
}

namespace qsn {

class Tfm_About final : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_About(QWidget* parent = nullptr);
    ~Tfm_About() override;

private:
    Ui::Tfm_About* ui;
};

} // namespace qsn
