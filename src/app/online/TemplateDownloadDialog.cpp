/*
 * Runs the three steps of fetching templates from the service site. The list step fills the grid
 * from the TemplateDownload service's rows, the download step updates each row as the service
 * reports on it, and the import step unpacks each downloaded archive and imports its packages into
 * the database connection. The service does the network work and reports back through signals,
 * which this form turns into grid cells, log lines and progress bar moves. m_busy stops a step
 * from starting twice, and m_closing keeps the handlers from showing messages once the form is
 * being cancelled.
 */
#include "app/online/TemplateDownloadDialog.h"

#include "ui_TemplateDownloadDialog.h"

#include "core/common/AppRoot.h"
#include "core/common/Prompter.h"
#include "core/common/ServiceSite.h"
#include "core/online/TemplateDownload.h"
#include "core/storage/Database.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>

namespace qsn {

namespace {

// Grid columns in order. ColUrl and ColFile stay hidden and only hold data, and ColumnCount is the
// number of columns.
enum Column { ColId, ColName, ColSize, ColState, ColUrl, ColFile, ColumnCount };

} // namespace

TemplateDownloadDialog::TemplateDownloadDialog(QWidget* parent, QString connectionName)
    : QDialog(parent), ui(new Ui::TemplateDownloadDialog), m_service(new TemplateDownload(this)),
      m_connection(connectionName.isEmpty() ? Database::mainConnection : std::move(connectionName))
{
    ui->setupUi(this);
    setupDownloadGrid();

    // Activity while no byte count is known: the bar runs on and starts over.
    m_timer2.setObjectName(QStringLiteral("Timer2"));
    m_timer2.setInterval(100);
    // Each 100 ms tick moves the bar on by 5 and wraps past the maximum. With a maximum of 100 it
    // goes 0, 5, …, 100, and the next tick gives 105, so it starts again at 0: about one sweep
    // every two seconds.
    connect(&m_timer2, &QTimer::timeout, this, [this] {
        QProgressBar* bar = ui->ProgressBar1;
        const int next = bar->value() + 5;
        bar->setValue(next > bar->maximum() ? 0 : next);
    });

    connect(ui->btDownInfoList, &QPushButton::clicked, this, &TemplateDownloadDialog::startList);
    connect(ui->btDownFile, &QPushButton::clicked, this, &TemplateDownloadDialog::startDownloads);
    connect(ui->btNext, &QPushButton::clicked, this, &TemplateDownloadDialog::runImport);
    connect(ui->btCancel, &QPushButton::clicked, this, &TemplateDownloadDialog::reject);
    // Double-clicking any log line copies the whole log to the clipboard, one line per entry.
    connect(ui->ListBox1, &QListWidget::itemDoubleClicked, this, [this] {
        QStringList lines;
        for (int i = 0; i < ui->ListBox1->count(); ++i)
            lines << ui->ListBox1->item(i)->text();
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    });

    connect(m_service, &TemplateDownload::listFinished, this, &TemplateDownloadDialog::onListFinished);
    connect(m_service, &TemplateDownload::note, this, &TemplateDownloadDialog::log);
    // The service numbers rows from 0, and the message shows them from 1.
    connect(m_service, &TemplateDownload::rowStarted, this, [this](int row) {
        beginPhase(tr("下载第%1个模版文件.").arg(row + 1));
        setCell(row, ColState, tr("下载中"));
    });
    connect(m_service, &TemplateDownload::progress, this, [this](int, qint64 received, qint64 total) {
        QProgressBar* bar = ui->ProgressBar1;
        // With an unknown total (0 or less), the bar is left to the timer and only the byte counts
        // are shown.
        if (total > 0) {
            m_timer2.stop();
            // The bar counts KiB so that large files stay within its range.
            bar->setMaximum(int(qMax<qint64>(1, total / 1024)));
            bar->setValue(int(qMin(received, total) / 1024));
        }
        setMessage(tr("下载进度(%1/%2)").arg(received).arg(total));
    });
    connect(m_service, &TemplateDownload::rowFinished, this, &TemplateDownloadDialog::onRowFinished);
    connect(m_service, &TemplateDownload::downloadsFinished, this, &TemplateDownloadDialog::onDownloadsFinished);
}

TemplateDownloadDialog::~TemplateDownloadDialog()
{
    delete ui;
}

void TemplateDownloadDialog::setupDownloadGrid()
{
    QTableWidget* grid = ui->StringGrid1;
    // clear() also drops the header labels, so they are set again below each time the grid is
    // rebuilt.
    grid->clear();
    grid->setRowCount(0);
    grid->setColumnCount(ColumnCount);
    grid->setHorizontalHeaderLabels(
        {tr("ID"), tr("模版名字"), tr("大小"), tr("状态"), QStringLiteral("url"), QStringLiteral("file")});
    grid->verticalHeader()->setVisible(false);
    const int widths[] = {40, 250, 60, 80};
    // Only the first four columns get widths; the hidden ones keep theirs.
    for (int c = 0; c < 4; ++c) {
        grid->setColumnHidden(c, false);
        grid->setColumnWidth(c, widths[c]);
    }
    grid->setColumnHidden(ColUrl, true);
    grid->setColumnHidden(ColFile, true);
}

void TemplateDownloadDialog::say(const QString& text)
{
    Prompter::instance().message(text, windowTitle());
}

void TemplateDownloadDialog::log(const QString& text)
{
    ui->ListBox1->addItem(text);
    ui->ListBox1->scrollToBottom();
}

void TemplateDownloadDialog::setMessage(const QString& text)
{
    ui->lbMessage->setText(text);
    ui->lbMessage->setToolTip(text);
}

void TemplateDownloadDialog::beginPhase(const QString& text)
{
    ui->panelProcess->setVisible(true);
    ui->ProgressBar1->setMaximum(100);
    ui->ProgressBar1->setValue(0);
    setMessage(text.isEmpty() ? tr("开始") : text);
    m_timer2.start();
}

void TemplateDownloadDialog::endPhase(const QString& text)
{
    ui->ProgressBar1->setValue(ui->ProgressBar1->maximum());
    setMessage(text.isEmpty() ? tr("结束") : text);
    m_timer2.stop();
}

void TemplateDownloadDialog::setBusy(bool busy)
{
    m_busy = busy;
    // Leaving busy re-enables only the list button and the resume option. Whether downloading or
    // importing may follow is decided by the finishing handler of each step.
    if (busy) {
        ui->btDownInfoList->setEnabled(false);
        ui->btDownFile->setEnabled(false);
        ui->btNext->setEnabled(false);
        ui->cfgAutoResume->setEnabled(false);
    } else {
        ui->btDownInfoList->setEnabled(true);
        ui->cfgAutoResume->setEnabled(true);
    }
}

void TemplateDownloadDialog::setCell(int row, int column, const QString& text)
{
    QTableWidget* grid = ui->StringGrid1;
    // Rows outside the grid are ignored, so a report for a row the grid no longer has does
    // nothing.
    if (row < 0 || row >= grid->rowCount())
        return;
    auto* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
    // Any text holding the failure word is painted red and all other text black, so a cell turns
    // black again when it is later rewritten.
    item->setForeground(text.contains(QStringLiteral("失败")) ? QBrush(Qt::red) : QBrush(Qt::black));
}

// ------------------------------------------------------------------------------------------------- list step

void TemplateDownloadDialog::startList()
{
    // A call while a step runs is ignored. openTemplateDownload calls this directly, before the
    // window is shown.
    if (m_busy)
        return;
    ui->ListBox1->clear();
    setupDownloadGrid();
    setBusy(true);
    beginPhase(tr("下载模版文件.."));
    // On a false return, the form is restored here at once rather than in onListFinished.
    if (!m_service->requestList(m_ids)) {
        setBusy(false);
        endPhase();
    }
}

void TemplateDownloadDialog::onListFinished(bool ok, const QString& message)
{
    endPhase();
    setBusy(false);
    const auto& rows = m_service->rows();
    QTableWidget* grid = ui->StringGrid1;
    // The grid is rebuilt from the service's rows even when the list failed, showing whatever rows
    // the service holds.
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const TemplateListEntry& e = rows.at(i).entry;
        setCell(i, ColId, QString::number(i + 1));
        setCell(i, ColName, e.checkType);
        setCell(i, ColSize, e.fsize);
        setCell(i, ColState, tr("未下载"));
        setCell(i, ColUrl, e.urlFile);
        setCell(i, ColFile, QString());
    }
    ui->btNext->setEnabled(false);
    // Downloading is offered only for a successful, non-empty list. Otherwise the message is
    // logged and, unless the form is closing, shown.
    if (ok && !rows.isEmpty()) {
        ui->btDownFile->setEnabled(true);
        return;
    }
    ui->btDownFile->setEnabled(false);
    log(message);
    if (!m_closing)
        say(message);
}

// ------------------------------------------------------------------------------------------------- download step

void TemplateDownloadDialog::startDownloads()
{
    if (m_busy)
        return;
    setBusy(true);
    beginPhase(tr("开始下载模版！"));
    // The resume choice is handed to the service before the downloads start; the checkbox is
    // disabled while busy.
    m_service->setAutoResume(ui->cfgAutoResume->isChecked());
    if (!m_service->startDownloads()) {
        endPhase();
        setBusy(false);
    }
}

void TemplateDownloadDialog::onRowFinished(int row)
{
    const TemplateDownload::Row& r = m_service->rows().at(row);
    // The bar is reset for the next row, whose byte counts replace this row's.
    ui->ProgressBar1->setValue(0);
    if (r.state == TemplateDownload::RowState::Downloaded) {
        setCell(row, ColFile, r.file);
        // The size is in whole KiB: 204800 bytes shows "200Kb", and 1500 bytes shows "1Kb".
        setCell(row, ColSize, QStringLiteral("%1Kb").arg(r.bytes / 1024));
        setCell(row, ColState, tr("下载成功"));
    } else {
        // A failed row has its file cell cleared and the reason put in the state cell's tooltip.
        setCell(row, ColFile, QString());
        setCell(row, ColState, tr("下载失败"));
        if (auto* item = ui->StringGrid1->item(row, ColState))
            item->setToolTip(r.message);
    }
}

void TemplateDownloadDialog::onDownloadsFinished(int downloaded, bool cancelled)
{
    endPhase(tr("下载结束！"));
    setBusy(false);
    // After a cancel, or while the form is closing, neither a message nor the import follows.
    if (cancelled || m_closing)
        return;
    // With nothing downloaded, the download button stays on for another try and the import button
    // stays off.
    if (downloaded == 0) {
        ui->btNext->setEnabled(false);
        ui->btDownFile->setEnabled(true);
        say(tr("下载模版失败，请检查电脑是否可以正常联网(%1)!").arg(m_service->siteHost()));
        return;
    }
    ui->btNext->setEnabled(true);
    ui->btDownFile->setEnabled(true);
    say(tr("成功下载%1个模版,点击【OK】按钮开始导入模版！").arg(downloaded));
    // The setBusy(false) above is what lets runImport pass its busy check and start at once.
    runImport();
}

// ------------------------------------------------------------------------------------------------- import step

void TemplateDownloadDialog::runImport()
{
    if (m_busy)
        return;
    setBusy(true);
    QStringList packages;
    const auto& rows = m_service->rows();
    for (int i = 0; i < rows.size(); ++i) {
        // Rows with no file were not downloaded and are skipped.
        if (rows.at(i).file.isEmpty())
            continue;
        beginPhase(tr("解压第%1个模版文件.").arg(i + 1));
        setMessage(tr("正在解压.."));
        auto outcome = m_service->unpack(rows.at(i).file);
        if (!outcome) {
            log(tr("解压失败：") + outcome.error());
            // Selecting the last log line brings the unpack error into view.
            ui->ListBox1->setCurrentRow(ui->ListBox1->count() - 1);
        } else {
            for (const QString& refused : outcome.value().refused)
                log(tr("解压失败：") + refused);
            // One archive may yield several package files. Refused entries are logged but do not
            // stop the rest.
            packages << TemplateDownload::packageFiles(outcome.value());
        }
        endPhase(tr("解压结束！"));
    }

    QTableWidget* grid = ui->StringGrid1;
    // The grid switches to one row per package file, and setColumnCount(3) drops the hidden url
    // and file columns.
    grid->clear();
    grid->setColumnCount(3);
    for (int c = 0; c < 3; ++c)
        grid->setColumnHidden(c, false);
    grid->setHorizontalHeaderLabels({tr("序号"), tr("模版/文件"), tr("状态")});
    grid->setRowCount(int(packages.size()));
    for (int i = 0; i < packages.size(); ++i) {
        setCell(i, 0, QString::number(i + 1));
        setCell(i, 1, QFileInfo(packages.at(i)).fileName());
        setCell(i, 2, tr("准备导入"));
    }

    QStringList errors;
    for (int i = 0; i < packages.size(); ++i) {
        beginPhase(tr("导入第 %1 个模版文件.").arg(i + 1));
        const auto result = TemplateDownload::importPackageFile(packages.at(i), m_connection, AppRoot::path());
        // Imported type names build up in m_importedTypes across the packages, and its size is
        // what importedCount and openTemplateDownload return.
        m_importedTypes << result.imported;
        setCell(i, 2, result.ok() ? tr("导入成功") : tr("导入失败"));
        // A package can report an error and still have imported some types. The error goes both to
        // the log and to the closing summary.
        if (!result.error.isEmpty()) {
            errors << QFileInfo(packages.at(i)).fileName() + QStringLiteral("：") + result.error;
            log(errors.last());
        }
    }
    endPhase(tr("导入结束！"));
    setBusy(false);
    QString text = m_importedTypes.isEmpty()
                       ? tr("本次导入模版失败了,请稍候重试或咨询青隼客服~")
                       : tr("本次成功联网导入%1个模版,请重开软件后使用新票据模板填开~").arg(m_importedTypes.size());
    if (!errors.isEmpty())
        text += QStringLiteral("\n\n") + errors.join(QLatin1Char('\n'));
    say(text);
    // The form closes after the summary whether or not anything was imported.
    accept();
}

void TemplateDownloadDialog::reject()
{
    // m_closing is set before cancel(), so any finishing signals the cancel raises do not show
    // messages.
    m_closing = true;
    m_service->cancel();
    QDialog::reject();
}

int openTemplateDownload(QWidget* parent, const QString& templateIds)
{
    if (!ServiceSite::isConfigured()) {
        Prompter::instance().message(ServiceSite::notConfiguredMessage(), QObject::tr("青隼软件升级-模版"),
                                     Prompter::Icon::Warning);
        return 0;
    }
    TemplateDownloadDialog form(parent);
    form.setTemplateIds(templateIds);
    // The list step starts before the window is shown. Its button is then hidden, since the list
    // has already been asked for.
    form.startList();
    if (auto* button = form.findChild<QWidget*>(QStringLiteral("btDownInfoList")))
        button->setVisible(false);
    form.exec();
    // exec() returns once the form closes, either after the import or on a cancel.
    return form.importedCount();
}

} // namespace qsn
