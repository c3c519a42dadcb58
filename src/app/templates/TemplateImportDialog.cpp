/*
 * Imports templates from a package file into the database. Choosing a path, through the
 * replaceable chooser or openTemplateImport, clears both lists, reads the package's type names
 * into the source list and moves the first one into the chosen list. The move buttons shift
 * entries between the two lists. runImport checks every chosen name against the package before
 * importing any of them, then imports them one by one, asking before it overwrites a name that is
 * already present. m_summary, m_errors and m_imported keep the last run for callers, and the
 * preview window is held in a QPointer so that a new preview or the dialog's destruction closes
 * the old one.
 */
#include "app/templates/TemplateImportDialog.h"

#include "ui_TemplateImportDialog.h"

#include "core/common/AppRoot.h"
#include "core/common/Prompter.h"
#include "core/common/ServiceSite.h"
#include "core/common/UrlOpener.h"
#include "core/model/BillType.h"
#include "core/storage/Database.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace qsn {

namespace {

// All messages of this form go through the shared Prompter with the same caption.
void say(const QString& text)
{
    Prompter::instance().message(text, QObject::tr("提示"));
}

} // namespace

// An empty connection name selects the main database connection; every lookup, check and import of
// the form uses m_connection.
TemplateImportDialog::TemplateImportDialog(QWidget* parent, QString connectionName)
    : QDialog(parent), ui(new Ui::TemplateImportDialog),
      m_connection(connectionName.isEmpty() ? Database::mainConnection : std::move(connectionName))
{
    ui->setupUi(this);
    // The download link reacts only to the mouse; with no service site configured it is greyed out
    // with a tooltip saying why, and openDownloadPage refuses as well.
    ui->Label8->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    if (!ServiceSite::isConfigured()) {
        ui->Label8->setEnabled(false);
        ui->Label8->setToolTip(tr("没有设置服务网站"));
    }
    // The default chooser lists both package extensions in either case; setFileChooser can replace
    // it, and an empty return leaves the current package as it is (see choosePackage).
    m_chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, tr("选择票据包"), QString(),
                                            tr("票据包 (*.qsn *.hwk *.QSN *.HWK);;所有文件 (*)"));
    };
    connect(ui->btBrowseImport, &QPushButton::clicked, this, [this] { choosePackage(m_chooseFile()); });
    connect(ui->btImpSel, &QPushButton::clicked, this, &TemplateImportDialog::moveSelected);
    connect(ui->btImpSelAll, &QPushButton::clicked, this, &TemplateImportDialog::moveAll);
    connect(ui->btImpClear, &QPushButton::clicked, this, &TemplateImportDialog::clearChosen);
    // runImport returns empty only when the chosen list is empty, so any run closes the dialog
    // after its message, even one whose package check failed.
    connect(ui->btImport, &QPushButton::clicked, this, [this] {
        if (!runImport().isEmpty())
            accept();
    });
    connect(ui->lstImpFrom, &QListWidget::itemDoubleClicked, this, &TemplateImportDialog::preview);
    connect(ui->lstImpSel, &QListWidget::itemDoubleClicked, this, &TemplateImportDialog::preview);
    connect(ui->Label8, &QLabel::linkActivated, this, &TemplateImportDialog::openDownloadPage);
    // The two options exclude each other.
    connect(ui->ckUpdateBill, &QCheckBox::toggled, this, [this](bool on) { ui->ckNewBill->setChecked(!on); });
    // The echo stops after one bounce: setting the first box to the value it already has emits no
    // toggled signal.
    connect(ui->ckNewBill, &QCheckBox::toggled, this, [this](bool on) { ui->ckUpdateBill->setChecked(!on); });

    // The dialog is sized to its contents first so that width() is final, then centred
    // horizontally on the primary screen's available area, 100 pixels below its top; with no
    // screen it stays where Qt put it.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + 100);
    }
}

TemplateImportDialog::~TemplateImportDialog()
{
    // The preview is a separate top-level window that deletes itself on close, so the QPointer is
    // null once it is gone.
    if (m_previewWindow)
        m_previewWindow->close();
    delete ui;
}

void TemplateImportDialog::setChoiceButtons(bool enabled)
{
    ui->btImpSel->setEnabled(enabled);
    ui->btImpSelAll->setEnabled(enabled);
    ui->btImpClear->setEnabled(enabled);
}

void TemplateImportDialog::choosePackage(const QString& path)
{
    // Cancelled: the package chosen before (if any) stays chosen.
    if (path.isEmpty())
        return;
    // A new path clears both lists and disables import and the move buttons before anything is
    // read, so a rejected or unreadable package leaves no entries from the previous one.
    ui->lstImpFrom->clear();
    ui->lstImpSel->clear();
    ui->btImport->setEnabled(false);
    setChoiceButtons(false);
    // Only the extension is checked here; with a wrong one, the remembered path and the path box
    // are cleared as well.
    if (!TemplatePackageReader::hasPackageExtension(path)) {
        m_path.clear();
        ui->edtImportBillsFile->clear();
        say(tr("请选择标准的票据包，例如：新家豪速递.hwk"));
        return;
    }
    m_path = path;
    ui->edtImportBillsFile->setText(path);
    loadPackageChecks();
    // When the package lists any template, the current (or first) one goes straight to the chosen
    // list, which also enables Import.
    if (ui->lstImpFrom->count() > 0)
        moveSelected();
}

void TemplateImportDialog::loadPackageChecks()
{
    ui->lstImpFrom->clear();
    TemplatePackageReader package;
    package.setPackagePath(m_path);
    // The result starts as a failure so that a package that cannot be opened reports the same
    // access error as a failed name read.
    Result<QStringList> names = Result<QStringList>::failure(QString());
    if (package.openPackage())
        names = package.packageTypeNames();
    if (!names) {
        say(tr(":),数据包访问异常！"));
        return;
    }
    if (names.value().isEmpty()) {
        say(tr("抱歉,青隼从包里找不到可用于导入的票据！"));
        return;
    }
    ui->lstImpFrom->addItems(names.value());
    // Both failure paths return before this line, so the move buttons are enabled only when the
    // package lists at least one name.
    setChoiceButtons(true);
}

void TemplateImportDialog::moveSelected()
{
    QListWidget* from = ui->lstImpFrom;
    if (from->count() == 0)
        return;
    // With no current row the first entry is moved; takeItem hands the item itself over to the
    // chosen list.
    int row = from->currentRow();
    if (row < 0)
        row = 0;
    ui->lstImpSel->addItem(from->takeItem(row));
    ui->btImport->setEnabled(true);
}

void TemplateImportDialog::moveAll()
{
    QListWidget* from = ui->lstImpFrom;
    const bool any = from->count() > 0;
    // Row 0 is taken each time because every takeItem shifts the remaining rows up.
    while (from->count() > 0)
        ui->lstImpSel->addItem(from->takeItem(0));
    if (any)
        ui->btImport->setEnabled(true);
}

void TemplateImportDialog::clearChosen()
{
    // The package is read again instead of moving entries back, so the source list returns in the
    // package's own order.
    ui->lstImpSel->clear();
    loadPackageChecks();
    ui->btImport->setEnabled(false);
}

QString TemplateImportDialog::runImport()
{
    const int n = ui->lstImpSel->count();
    if (n == 0) {
        say(tr("请选择要导入的票据！"));
        return {};
    }
    m_errors.clear();
    m_imported = 0;
    // Every chosen type is checked before any is imported: a package whose second type is bad imports nothing.
    QStringList chosen;
    for (int i = 0; i < n; ++i)
        chosen << ui->lstImpSel->item(i)->text();
    // A failed check counts every chosen template as failed and leaves m_imported at 0, so
    // openTemplateImport's callback does not run; for example, with 3 chosen and the second one
    // bad, the summary reports 3 failures and nothing is imported.
    if (const Status s = BillType::checkPackageTypes(m_path, chosen, m_connection); !s) {
        m_errors << s.error();
        m_summary = tr("导入结束,失败%1个").arg(n);
        say(m_summary + QStringLiteral("\n\n") + tr("模板包中有模板无法导入，所以一个也没有导入：") + s.error());
        return m_summary;
    }
    int failed = 0;
    int skipped = 0;
    ui->lbProcessIn->setText(QStringLiteral("0/%1").arg(n));
    ui->lbProcessIn->setVisible(true);
    for (int i = 0; i < n; ++i) {
        const QString name = ui->lstImpSel->item(i)->text();
        ui->lbProcessIn->setText(QStringLiteral("%1/%2").arg(i + 1).arg(n));
        // The counter label can repaint between templates, while clicks and keys stay excluded
        // during the loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // An existing name is skipped unless the user confirms the overwrite; skipped templates
        // are counted but add no error line.
        if (BillType::findByTypeName(name, m_connection) &&
            !Prompter::instance().ask(tr("[%1]模板已经存在，是否要导入覆盖?").arg(name), tr("模板存在"))) {
            ++skipped;
            continue;
        }
        // Each failure adds one "[name] reason" line to m_errors, in the order the chosen list
        // gives.
        auto r = BillType::importPackageType(m_path, name, AppRoot::path(), m_connection);
        if (r) {
            ++m_imported;
        } else {
            ++failed;
            m_errors << QStringLiteral("[%1] %2").arg(name, r.error());
        }
    }
    ui->lbProcessIn->setVisible(false);
    // Only non-zero counts are appended, so 2 imported and 1 skipped yields the base text followed
    // by the success and skip parts only.
    QString text = tr("导入结束");
    if (m_imported > 0)
        text += tr(",成功导入%1个").arg(m_imported);
    if (failed > 0)
        text += tr(",失败%1个").arg(failed);
    if (skipped > 0)
        text += tr(",跳过%1个").arg(skipped);
    // The returned and stored summary holds the counts only; the error lines go into the shown
    // message alone.
    m_summary = text;
    // The reasons of failures are shown below the summary, so that a refused package is understood.
    if (!m_errors.isEmpty())
        text += QStringLiteral("\n\n") + m_errors.join(QLatin1Char('\n'));
    say(text);
    return m_summary;
}

void TemplateImportDialog::preview(QListWidgetItem* item)
{
    if (!item)
        return;
    // The package is reopened for each preview; failing to open it, load the type or read its JPEG
    // leaves the image null, and the window then shows the no-picture text.
    TemplatePackageReader package;
    package.setPackagePath(m_path);
    QImage picture;
    if (package.openPackage() && package.loadPackageType(item->text())) {
        if (auto bytes = package.checkedJpeg())
            picture = QImage::fromData(bytes.value(), "JPEG");
    }
    // One preview at a time: the previous window closes, and so deletes itself, before the new one
    // is made.
    if (m_previewWindow)
        m_previewWindow->close();
    auto* window = new QWidget(this, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("previewWindow"));
    window->setWindowTitle(item->text());
    auto* label = new QLabel(window);
    label->setObjectName(QStringLiteral("Image1"));
    label->setAlignment(Qt::AlignCenter);
    // The picture is scaled to fit within 750×400 while keeping its aspect ratio; the 770×420
    // window leaves room for the layout's margins.
    if (!picture.isNull())
        label->setPixmap(QPixmap::fromImage(picture.scaled(750, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    else
        label->setText(tr("没有图片"));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(label);
    window->resize(770, 420);
    window->show();
    m_previewWindow = window;
}

void TemplateImportDialog::openDownloadPage()
{
    if (!ServiceSite::isConfigured()) {
        say(ServiceSite::notConfiguredMessage());
        return;
    }
    if (UrlOpener* opener = UrlOpener::instance())
        opener->open(ServiceSite::page(QStringLiteral("/f_xzzx.asp"), QStringLiteral("type=kddPackage")));
    // The form is rejected once the page has been asked for, even when no URL opener is
    // registered.
    reject();
}

void openTemplateImport(QWidget* parent, const std::function<void()>& afterImport, const QString& package)
{
    // The dialog uses the main connection here; a given package is loaded before the dialog is
    // shown.
    TemplateImportDialog dialog(parent);
    if (!package.isEmpty())
        dialog.choosePackage(package);
    dialog.exec();
    // afterImport runs only when the last run imported at least one template; closing without
    // importing, or after a refused check, skips it.
    if (dialog.importedCount() > 0 && afterImport)
        afterImport();
}

} // namespace qsn
