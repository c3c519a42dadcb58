/*
 * Lets the user lock a waybill printer, print a ruler reference page, browse a library of printer
 * offsets, and apply one entry to every bill type with one-step undo. The library is read from a
 * local file that can be fetched from the service site. ConfigStore holds the locked printer and
 * the last applied library move as "x,y", which PrintOffsetDialog reads. m_shown holds the entries
 * in the grid in row order, so the row from cellClicked indexes it directly. m_undo keeps what
 * applyToAllTypes returned until a restore clears it. The download callback gets a default here,
 * and the other callbacks stay empty unless they are set.
 */
#include "app/print/PrinterSettingsDialog.h"

#include "ui_PrinterSettingsDialog.h"

#include "core/common/Prompter.h"
#include "core/common/ServiceSite.h"
#include "core/online/Downloader.h"
#include "core/print/RulerPage.h"
#include "printer/PrinterSurface.h"
#include "core/storage/ConfigStore.h"

#include <QFile>
#include <QUrlQuery>

namespace qsn {

namespace {

const QStringList kColumns = {"序号",     "品牌",     "打印机型号", "打印驱动", "打印右移",
                              "打印下移", "打印方向", "备注提示",   "预览地址"};
// Pixel widths of the nine columns, indexed by column number in the constructor loop, so the order
// must match kColumns.
const int kWidths[] = {30, 55, 100, 120, 60, 60, 60, 270, 50};

} // namespace

PrinterSettingsDialog::PrinterSettingsDialog(ConfigStore& config, const QStringList& printers, QWidget* parent)
    : QDialog(parent), ui(new Ui::PrinterSettingsDialog), m_config(config)
{
    ui->setupUi(this);
    m_download = [](const QString& url, const QString& file, QString& error) {
        return Downloader::DownloadToFile(url, file, error);
    };
    // The instructions describe the page 【打印修正参考页】 prints: rulers along the top and the left whose numbers
    // are the distance from the paper's edge, and the crosshair A at a known place.
    const QString cross = QString::number(RulerPage::kCrossInset / 10);
    // The sign follows the formula: a cross measured 32 mm from the left with 30 expected gives
    // (30 − 32) × 10 = -20.
    ui->Label5->setText(
        tr("操作方法：\n\n第一步：放入1张A4白纸到打印机，点击按钮【打印修正参考页】；\n\n"
           "第二步：取打印出来的纸。上边和左边的标尺上的数字是该刻度应在的离纸边的距离（毫米）。用直尺量出"
           "十字A的中心离纸左边和离纸上边的距离，它应在离左边%1毫米、离上边%1毫米处；\n\n"
           "第三步：打印右移 =（%1 − 量得的离左边毫米数）× 10，打印下移 =（%1 − 量得的离上边毫米数）× 10"
           "（单位0.1毫米）。\n\n(如：十字A的中心离纸左边32毫米、离上边28毫米，则打印右移为：-20，打印下移为：20。)")
            .arg(cross));
    ui->StringGrid1->setColumnCount(kColumns.size());
    ui->StringGrid1->setHorizontalHeaderLabels(kColumns);
    for (int i = 0; i < kColumns.size(); ++i)
        ui->StringGrid1->setColumnWidth(i, kWidths[i]);
    ui->StringGrid1->verticalHeader()->hide();
    ui->StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    ui->StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->btCalibrate->setEnabled(false);
    ui->btCalibrate->setToolTip(tr("尚未提供"));

    ui->cb_YouPrinters->addItems(printers);
    // With no printers, a message is shown and locking is disabled; the grid is still filled.
    if (printers.isEmpty()) {
        Prompter::instance().message(tr("没有检测到打印机！请安装打印机并重启动本软件！"), tr("提示"));
        ui->btLock->setEnabled(false);
    }
    // Preselects the stored default printer by a case-insensitive match; with no match, the combo
    // box keeps its first entry.
    selectPrinter(m_config.getConfigByname(ConfigKey::defaultPrinter).trimmed());

    connect(ui->btLock, &QPushButton::clicked, this, [this] { btLockClick(); });
    connect(ui->btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
    connect(ui->btQurPrinter, &QPushButton::clicked, this, [this] { fillGrid(); });
    connect(ui->edtKey, &QLineEdit::returnPressed, this, [this] { fillGrid(); });
    connect(ui->btAllPrinter, &QPushButton::clicked, this, [this] {
        ui->edtKey->clear();
        fillGrid();
    });
    connect(ui->btGetPrinterXMLFile, &QPushButton::clicked, this, [this] { btGetPrinterXMLFileClick(); });
    connect(ui->StringGrid1, &QTableWidget::cellClicked, this, [this](int r, int c) { selectCell(r, c); });
    connect(ui->btApply2ALL, &QPushButton::clicked, this, [this] { btApply2ALLClick(); });
    connect(ui->btUndoApply, &QPushButton::clicked, this, [this] { btUndoApplyClick(); });
    connect(ui->Label25, &QLabel::linkActivated, this, [this] { openPrinterPositionPage(); });
    connect(ui->btCalibrate, &QPushButton::clicked, this, [this] {
        if (m_openCalibration)
            m_openCalibration(chosenPrinter());
    });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Quiet on the first fill: a missing or unreadable library goes to the status bar instead of
    // message boxes.
    fillGrid(true);
}

PrinterSettingsDialog::~PrinterSettingsDialog()
{
    delete ui;
}

void PrinterSettingsDialog::setCalibration(std::function<void(const QString& printer)> f)
{
    m_openCalibration = std::move(f);
    // Calibration also needs at least one printer in the list.
    ui->btCalibrate->setEnabled(bool(m_openCalibration) && ui->cb_YouPrinters->count() > 0);
    ui->btCalibrate->setToolTip(m_openCalibration ? tr("打印校准页，量出这台打印机的偏移和缩放") : tr("尚未提供"));
}

void PrinterSettingsDialog::selectPrinter(const QString& printer)
{
    if (printer.isEmpty())
        return;
    for (int i = 0; i < ui->cb_YouPrinters->count(); ++i) {
        if (ui->cb_YouPrinters->itemText(i).compare(printer, Qt::CaseInsensitive) == 0) {
            ui->cb_YouPrinters->setCurrentIndex(i);
            return;
        }
    }
}

QString PrinterSettingsDialog::chosenPrinter() const
{
    return ui->cb_YouPrinters->currentText();
}

int PrinterSettingsDialog::gridRows() const
{
    return ui->StringGrid1->rowCount();
}

bool PrinterSettingsDialog::btLockClick()
{
    const QString printer = chosenPrinter();
    if (printer.isEmpty()) {
        Prompter::instance().message(tr("请选择票据打印机！"), tr("提示"));
        return false;
    }
    // The printer is written to the config before m_printerLocked is notified, so the callback
    // sees the stored value.
    m_config.setConfigByname(ConfigKey::defaultPrinter, printer);
    if (m_printerLocked)
        m_printerLocked(printer);
    Prompter::instance().message(tr("默认票据打印机设置成功！"), tr("提示"));
    return true;
}

bool PrinterSettingsDialog::btTestClick()
{
    Prompter& prompter = Prompter::instance();
    const QString remark = ui->memoRemark->toPlainText();
    // The remark of the last selected library entry is quoted, so the user checks that printer's
    // settings.
    if (!prompter.ask(tr("你确认打印机的挡板等设置【") + remark + tr("】准备好了吗？") + QStringLiteral("\n\n") +
                          tr("点击[是]继续打印测试页，点击[否]放弃打印！"),
                      tr("确认")))
        return false;
    const QString printer = chosenPrinter();
    // Without a surface factory there is no device, and the user is told to install a printer.
    std::unique_ptr<PrintSurface> surface = m_surfaceFactory ? m_surfaceFactory(printer) : nullptr;
    if (!surface) {
        Prompter::instance().message(tr("你需要安装打印机才能打印！"), tr("错误"), Prompter::Icon::Error);
        return false;
    }
    // The reference page is an A4 sheet upright, whatever the last bill type's orientation was.
    const RulerPage page = RulerPage::forPaper(2100, 2970, false);
    // Only a real printer gets the A4 page configured before its setup callback runs.
    if (auto* real = dynamic_cast<PrinterSurface*>(surface.get()))
        real->configurePage(page.paperWidth(), page.paperHeight(), false);
    // A cancelled setup ends the test without printing and without a message.
    if (m_printerSetup && !m_printerSetup(*surface))
        return false;
    // Printed as waybills print on this printer, so that what is read off it applies to them.
    const PrinterCorrection correction = PrintOffsetStore().printerCorrection(surface->printerName()).valueOr({});
    const Status s = page.print(*surface, tr("青隼测试页"), correction);
    if (!s) {
        prompter.message(tr("打印出错，请检查打印机是否可用！") + QLatin1Char('\n') + s.error(), tr("提示"));
        return false;
    }
    return true;
}

bool PrinterSettingsDialog::fillGrid(bool quiet)
{
    Prompter& prompter = Prompter::instance();
    // The grid and m_shown are cleared together, so a failure leaves both empty and row indexes
    // stay consistent.
    ui->StringGrid1->setRowCount(0);
    m_shown.clear();
    const QString file = PrinterLibrary::localFile();
    QString error;
    if (!QFile::exists(file)) {
        error = tr("提示:本地打印机参考数据源不存在，请点击按钮") + QLatin1Char('"') + ui->btGetPrinterXMLFile->text() +
                QLatin1Char('"') + tr("！");
    } else if (auto entries = PrinterLibrary::readFile(file); !entries) {
        error = entries.error();
    } else {
        m_shown = PrinterLibrary::search(entries.value(), ui->edtKey->text());
    }
    if (!error.isEmpty()) {
        // Quiet mode shows the error only in the status bar and never offers a download.
        if (quiet) {
            ui->StatusBar1->showMessage(error);
            return false;
        }
        prompter.message(tr("获取数据源失败：") + error, tr("提示"));
        // Fetching is offered only where there is a site to fetch from.
        if (ServiceSite::isConfigured() && prompter.ask(tr("是否现在联网获取官方打印机参考数据？"), tr("同步提示")))
            btGetPrinterXMLFileClick();
        return false;
    }
    // Row r shows m_shown[r], and the first column numbers rows from 1.
    ui->StringGrid1->setRowCount(int(m_shown.size()));
    for (int r = 0; r < m_shown.size(); ++r) {
        const PrinterLibraryEntry& e = m_shown.at(r);
        const QStringList cells = {QString::number(r + 1),
                                   e.brand,
                                   e.typeName,
                                   e.drivers,
                                   e.offsetX,
                                   e.offsetY,
                                   e.direct,
                                   e.remark,
                                   e.viewUrl};
        for (int c = 0; c < cells.size(); ++c)
            ui->StringGrid1->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    return true;
}

bool PrinterSettingsDialog::btGetPrinterXMLFileClick()
{
    Prompter& prompter = Prompter::instance();
    if (!ServiceSite::isConfigured()) {
        prompter.message(ServiceSite::notConfiguredMessage(), tr("提示"));
        return false;
    }
    // The key is cleared so that the grid filled after a successful download is searched with an
    // empty key.
    ui->edtKey->clear();
    const QString caption = ui->btGetPrinterXMLFile->text();
    // The download call blocks, so the button shows the busy caption and stays disabled until it
    // returns, then gets its caption back.
    ui->btGetPrinterXMLFile->setText(tr("【正在同步,请稍后...】"));
    ui->btGetPrinterXMLFile->setEnabled(false);
    QString error;
    bool ok = false;
    const QString download = PrinterLibrary::downloadFile();
    // The download file is removed before the fetch and again afterwards, so an old file is never
    // installed and none is left behind.
    QFile::remove(download);
    if (!m_download(ServiceSite::page(PrinterLibrary::sitePath()).toString(), download, error)) {
        error = tr("下载失败,") + error;
    } else if (Status s = PrinterLibrary::install(download, PrinterLibrary::localFile()); !s) {
        error = s.error();
    } else {
        ok = true;
    }
    QFile::remove(download);
    ui->btGetPrinterXMLFile->setText(caption);
    ui->btGetPrinterXMLFile->setEnabled(true);
    if (!ok) {
        prompter.message(tr("联网获取官方打印机参考数据失败:") + error, tr("提示"));
        // On failure, a site page is also opened when m_openPage is set.
        if (m_openPage)
            m_openPage(QStringLiteral("/f_khzx.asp"), QStringLiteral("rail=prtmatch.asp"));
        return false;
    }
    fillGrid();
    prompter.message(tr("联网获取官方打印机参考数据成功!"), tr("提示"));
    return true;
}

void PrinterSettingsDialog::selectCell(int row, int column)
{
    // The memo first shows the clicked column and row, and the entry's remark replaces it when the
    // row is valid.
    ui->memoRemark->setPlainText(QStringLiteral("select cell:") + QString::number(column) + QLatin1Char(',') +
                                 QString::number(row));
    // A row outside m_shown disables the apply button only if no direction is chosen.
    if (row < 0 || row >= m_shown.size()) {
        if (ui->cbUDirection->currentText().isEmpty())
            ui->btApply2ALL->setEnabled(false);
        return;
    }
    const PrinterLibraryEntry& e = m_shown.at(row);
    // Offsets that are not numbers become 0, and any direction other than 横向 is shown as 纵向.
    ui->edtUX->setValue(e.offsetX.trimmed().toInt());
    ui->edtUY->setValue(e.offsetY.trimmed().toInt());
    ui->cbUDirection->setCurrentText(e.direct.trimmed() == QStringLiteral("横向") ? QStringLiteral("横向")
                                                                                  : QStringLiteral("纵向"));
    ui->memoRemark->setPlainText(e.remark);
    ui->edtPrinterName->setText(e.brand + QLatin1Char('-') + e.typeName);
    ui->btApply2ALL->setEnabled(true);
}

bool PrinterSettingsDialog::btApply2ALLClick()
{
    Prompter& prompter = Prompter::instance();
    const QString printer = chosenPrinter();
    if (printer.isEmpty()) {
        prompter.message(tr("请选择你的票据打印机！"), tr("提示"));
        return false;
    }
    const int x = ui->edtUX->value();
    const int y = ui->edtUY->value();
    const QString direction = ui->cbUDirection->currentText().trimmed();
    prompter.message(tr("提示:应用将会影响系统所有模板的整体打印偏移!"), tr("提示"));
    if (!prompter.ask(tr("你确定要把该设置（右移:") + QString::number(x) + tr(",下移:") + QString::number(y) +
                          tr(",方向:") + direction + tr("）应用到所有单据模板吗？") + QStringLiteral("\n\n") +
                          tr("(如果仅仅是要修正某一个模板的偏移，请在模板的【整体偏移】模块设置)"),
                      tr("应用确认")))
        return false;
    // The direction is checked only after confirmation; an empty or unknown value stops before
    // anything is changed.
    int hv = 0;
    if (direction.isEmpty()) {
        prompter.message(tr("请选择打印方向！"), tr("提示"));
        return false;
    }
    if (direction == QStringLiteral("横向")) {
        prompter.message(tr("一般都是平推进纸纵向打印的，很少有打印快递单用横向的，请留意哦"), tr("提示"));
        hv = 1;
    } else if (direction != QStringLiteral("纵向")) {
        prompter.message(tr("打印方向选择不正确！"), tr("提示"));
        return false;
    }
    // applyToAllTypes returns the values from before the change, which undo restores.
    auto before = PrintOffsetStore().applyToAllTypes(x, y, hv);
    if (!before) {
        prompter.message(tr("应用所有单据模板失败！！") + before.error(), tr("提示"));
        return false;
    }
    m_undo = before.value();
    // Kept so that the offset dialog can show which part of a bill type's offset came from the library.
    m_undoLibraryMove = m_config.getConfigByname(ConfigKey::printerLibraryMove);
    // Stored as "x,y"; for example, x -20 and y 20 give "-20,20".
    m_config.setConfigByname(ConfigKey::printerLibraryMove, QString::number(x) + QLatin1Char(',') + QString::number(y));
    ui->btUndoApply->setEnabled(true);
    ui->StatusBar1->showMessage(tr("应用设置到所有单据模板成功！"));
    const QString remark = ui->memoRemark->toPlainText().trimmed();
    if (!remark.isEmpty())
        prompter.message(tr("请打印测试前核对打印机的设置要求【") + remark +
                             tr("】,如果打印机设置好了就可以打印试试了哦~"),
                         tr("提示"));
    // Offers to lock the printer only when it differs from the stored default, compared without
    // case.
    if (printer.compare(m_config.getConfigByname(ConfigKey::defaultPrinter).trimmed(), Qt::CaseInsensitive) != 0 &&
        prompter.ask(tr("是否需要把[%1]设为默认系统打印机？").arg(printer), tr("默认打印机"))) {
        m_config.setConfigByname(ConfigKey::defaultPrinter, printer);
        if (m_printerLocked)
            m_printerLocked(printer);
    }
    return true;
}

bool PrinterSettingsDialog::btUndoApplyClick()
{
    // With nothing to undo, returns false without asking.
    if (!m_undo)
        return false;
    Prompter& prompter = Prompter::instance();
    if (!prompter.ask(tr("撤销刚才的应用，把所有单据模板的整体偏移和方向恢复为原来的设置吗？"), tr("撤销确认")))
        return false;
    const Status s = PrintOffsetStore().restoreTypeOffsets(*m_undo);
    if (!s) {
        prompter.message(tr("撤销失败：") + s.error(), tr("提示"));
        return false;
    }
    m_undo.reset();
    // The previous library move is written back as it was; an empty value shows as not applied in
    // the offset dialog.
    m_config.setConfigByname(ConfigKey::printerLibraryMove, m_undoLibraryMove);
    ui->btUndoApply->setEnabled(false);
    ui->StatusBar1->showMessage(tr("已恢复所有单据模板原来的整体偏移。"));
    return true;
}

void PrinterSettingsDialog::openPrinterPositionPage()
{
    if (!m_openPage)
        return;
    QUrlQuery query;
    // The printer name and version are passed as query items and fully encoded, so spaces and
    // Chinese characters survive.
    query.addQueryItem(QStringLiteral("Printer"), chosenPrinter());
    query.addQueryItem(QStringLiteral("version"), m_version);
    m_openPage(QStringLiteral("/customer/printerpos.asp"), query.toString(QUrl::FullyEncoded));
}

} // namespace qsn
