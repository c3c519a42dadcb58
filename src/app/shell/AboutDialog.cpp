/*
 * Shows the four-part version, the path of the running executable and the service site (a not-set
 * text when the site is empty); OK closes the dialog.
 */
#include "app/shell/AboutDialog.h"

#include "ui_AboutDialog.h"

#include "core/common/AppRoot.h"
#include "core/common/ServiceSite.h"
#include "core/common/TextUtil.h"

#include <QCoreApplication>

namespace qsn {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    ui->lbVersion->setText(tr("版本：V%1").arg(getVersionText(4)));
    ui->lbPath->setText(tr("软件路径:") + QCoreApplication::applicationFilePath());
    const QString site = ServiceSite::address();
    ui->lbSite->setText(tr("官方网站：") + (site.isEmpty() ? tr("未设置") : site));
    connect(ui->btOK, &QPushButton::clicked, this, &QDialog::accept);
}

AboutDialog::~AboutDialog()
{
    // ui is a raw pointer owned by the dialog, so it is deleted by hand.
    delete ui;
}

} // namespace qsn
