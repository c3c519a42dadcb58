/*
 * Shows the release notes for the stored version, lets the user check that the database file
 * exists, then runs DatabaseUpgrade on the named connection and reports the outcome. Start stays
 * disabled until envTest succeeds. startUpdate hands DatabaseUpgrade four callbacks that drive the
 * progress bar and the status panel. Each callback pumps events without user input so the window
 * repaints during the synchronous run. The resulting report decides whether the dialog rejects (a
 * step failed), stays open (refused) or accepts; the report stays readable afterwards through
 * report() and upgradeFailed().
 */
#include "app/upgrade/UpgradeDialog.h"

#include "ui_UpgradeDialog.h"

#include "core/common/AppRoot.h"
#include "core/common/Prompter.h"
#include "core/upgrade/ReleaseNotes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace qsn {

UpgradeDialog::UpgradeDialog(QString currentVersion, QString connectionName, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<::Ui::UpgradeDialog>()), m_currentVersion(std::move(currentVersion)),
      m_connection(std::move(connectionName))
{
    m_ui->setupUi(this);
    // The status text is a plain label added with stretch 1, so it fills the status bar; the
    // object name lets it be found by name.
    m_statusText = new QLabel(this);
    m_statusText->setObjectName(QStringLiteral("StatusPanel1"));
    m_ui->StatusBar1->addWidget(m_statusText, 1);
    m_ui->StatusBar1->setSizeGripEnabled(false);

    m_ui->lbTitle->setText(m_currentVersion + tr("升级新版本"));
    m_ui->ListBox1->addItems(ReleaseNotes::forUpgradeFrom(m_currentVersion));
    // Start is only enabled by a successful envTest.
    m_ui->btStartUpdate->setEnabled(false);

    connect(m_ui->btEnvTest, &QPushButton::clicked, this, &UpgradeDialog::envTest);
    connect(m_ui->btStartUpdate, &QPushButton::clicked, this, &UpgradeDialog::startUpdate);
    connect(m_ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

UpgradeDialog::~UpgradeDialog() = default;

void UpgradeDialog::setBackupPath(const QString& path)
{
    m_ui->Label4->setText(tr("新版本第一次运行修复升级:") + m_currentVersion + QStringLiteral("->") +
                          DatabaseUpgrade::programVersion() + QLatin1Char('\n') + tr("升级前的数据库已备份到：") +
                          QDir::toNativeSeparators(path));
}

void UpgradeDialog::envTest()
{
    // Disabled first, so a failed repeat test does not leave the button enabled from an earlier
    // success.
    m_ui->btStartUpdate->setEnabled(false);
    if (QFileInfo(AppRoot::databaseFile()).isFile()) {
        Prompter::instance().message(tr("检测环境OK了，请点击【开始升级】按钮~"), tr("提示"));
        m_ui->btStartUpdate->setEnabled(true);
    } else {
        Prompter::instance().message(tr("主程序数据文件无效，升级失败~"), tr("错误"), Prompter::Icon::Error);
    }
}

void UpgradeDialog::ProgressBarInit(int maximum)
{
    // qMax keeps the range at least 0..1: a range of 0..0 makes QProgressBar show a busy indicator
    // instead of a bar.
    m_ui->ProgressBar1->setRange(0, qMax(1, maximum));
    m_ui->ProgressBar1->setValue(0);
}

void UpgradeDialog::ProgressBarGrow(int n, const QString& text)
{
    QProgressBar* bar = m_ui->ProgressBar1;
    // The value is clamped to the maximum, e.g. value 9, maximum 10, n 3 gives 10, not 12.
    bar->setValue(qMin(bar->maximum(), bar->value() + n));
    // E.g. value 4 of 10 with text "tables" shows "进度:4/10 >> tables"; the " >> " part is left out
    // when text is empty.
    QString status = tr("进度:") + QString::number(bar->value()) + QLatin1Char('/') + QString::number(bar->maximum());
    if (!text.isEmpty())
        status += QStringLiteral(" >> ") + text;
    m_statusText->setText(status);
    // Everything runs on this thread: let the window paint between statements, without taking clicks.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void UpgradeDialog::ProgressBarEnd()
{
    QProgressBar* bar = m_ui->ProgressBar1;
    bar->setValue(bar->maximum());
    m_statusText->setText(tr("进度:") + QString::number(bar->maximum()) + QLatin1Char('/') +
                          QString::number(bar->maximum()) + tr("    升级完成！"));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void UpgradeDialog::write2NewVersionNumber(const QString& version)
{
    // The step has stored the version in the database and the settings file by now.
    m_currentVersion = version;
    // The bar is shown full before the modal message, which would otherwise block the repaint.
    ProgressBarEnd();
    Prompter::instance().message(tr("恭喜!成功升级到新版本[V%1],\r\r请重启软件[%2]")
                                     .arg(version, QDir::toNativeSeparators(QCoreApplication::applicationFilePath())),
                                 tr("提示"));
}

void UpgradeDialog::startUpdate()
{
    Prompter& prompter = Prompter::instance();
    // A refused version is reported before any button changes, so the window stays as it was.
    if (DatabaseUpgrade::isRefused(m_currentVersion)) {
        prompter.message(DatabaseUpgrade::refusedMessage(), tr("提示"), Prompter::Icon::Warning);
        return;
    }
    // All three buttons are off during the run; afterwards only the close button comes back, so
    // the upgrade cannot be started twice without a new environment test.
    m_ui->btStartUpdate->setEnabled(false);
    m_ui->btEnvTest->setEnabled(false);
    m_ui->BitBtn4->setEnabled(false);

    DatabaseUpgrade up(m_connection);
    // Init, step, version-written and keep-alive callbacks, each forwarding to this dialog so the
    // bar and status panel follow the run.
    up.setProgress({[this](int maximum) { ProgressBarInit(maximum); },
                    [this](int n, const QString& text) { ProgressBarGrow(n, text); },
                    [this](const QString& version) { write2NewVersionNumber(version); },
                    [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }});
    // The run is synchronous on this thread; the report is kept for report() and upgradeFailed().
    m_report = up.run();
    m_ui->BitBtn4->setEnabled(true);

    // A failed step rejects the dialog, and upgradeFailed() then reports true to the caller.
    if (!m_report.failedStep.isEmpty()) {
        prompter.message(m_report.error, tr("错误"), Prompter::Icon::Error);
        // The second notice is shown only when DatabaseUpgrade has one for this report.
        if (const QString notice = DatabaseUpgrade::stepFailureNotice(m_report); !notice.isEmpty())
            prompter.message(notice, tr("错误"), Prompter::Icon::Error);
        reject();
        return;
    }
    // On refusal the dialog stays open with the environment test enabled again; Start stays
    // disabled until that test passes.
    if (m_report.refused) {
        prompter.message(m_report.error, tr("提示"), Prompter::Icon::Warning);
        m_ui->btEnvTest->setEnabled(true);
        return;
    }
    if (m_report.regionSyncNeeded) {
        prompter.message(
            tr("V10.0新版支持镇区连选，需要同步升级省市镇区,点击【确定】后，请点击【同步青隼省市区】按钮!"),
            tr("提示"));
        // The opener is optional and is called only after the user has dismissed the message.
        if (m_regionSyncOpener)
            m_regionSyncOpener();
    }
    // The final message depends on whether the report's step list holds "D"; the dialog is
    // accepted either way.
    if (m_report.steps.contains(QStringLiteral("D")))
        prompter.message(tr("恭喜，升级成功啦！"), tr("提示"));
    else
        prompter.message(tr(":(,升级失败了，请正版软件用户联系在线客服咨询！"), tr("提示"), Prompter::Icon::Warning);
    accept();
}

} // namespace qsn
