/*
 * Maintains the province, city and town table behind RegionStore: the three lists are chained so
 * that choosing a province reloads its cities and choosing a city reloads its towns, and the
 * buttons add, rename and delete cities and towns through m_store. The table can be replaced from
 * an XML file downloaded from the service site, or exported to XML in the temp folder; a sync that
 * applies closes the dialog through accept. A hidden panel cleans pasted text with replacement
 * pairs from two lists. With auto-sync on, the first mouse movement over the dialog starts one
 * sync.
 */
#include "app/address/RegionManagerDialog.h"

#include "ui_RegionManagerDialog.h"

#include "core/address/RegionXml.h"
#include "core/common/AppRoot.h"
#include "core/common/Prompter.h"
#include "core/common/ServiceSite.h"
#include "core/common/TextUtil.h"
#include "core/online/Downloader.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace qsn {

namespace {

// The current entry. A mouse click makes an entry current before it selects it, so the selection is not asked:
// the lists below must follow the click as they follow the arrow keys.
QString selectedText(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item ? item->text() : QString();
}

// On an empty list nothing becomes current, so selectedText then returns an empty string; an empty
// text or one with no exact match selects the first row.
void selectText(QListWidget* list, const QString& text)
{
    if (list->count() == 0)
        return;
    const auto found = list->findItems(text, Qt::MatchExactly);
    list->setCurrentItem(text.isEmpty() || found.isEmpty() ? list->item(0) : found.first());
}

} // namespace

// A successful column upgrade starts the single-shot timer, so the sync runs 2.5 seconds after
// construction; a failure is only shown in the status bar.
RegionManagerDialog::RegionManagerDialog(QWidget* parent, bool autoSync)
    : QDialog(parent), ui(std::make_unique<Ui::RegionManagerDialog>()), m_autoSync(autoSync)
{
    wireUp();
    // An old database lacks the town column: it is added, and the towns are fetched a moment later.
    if (!m_store.hasTownColumn()) {
        const Status s = m_store.addTownColumn();
        if (s)
            m_timer->start();
        else
            setStatus(s.error());
    }
}

RegionManagerDialog::~RegionManagerDialog() = default;

void RegionManagerDialog::wireUp()
{
    ui->setupUi(this);
    // The title stands out from the system font, whatever its size.
    QFont f = ui->lbTitle->font();
    f.setPointSize(f.pointSize() + 3);
    ui->lbTitle->setFont(f);
    // The separator between the lists; double-clicked while the window is maximised it shows the hidden tools.
    ui->Panel2->installEventFilter(this);

    // Single shot: one timeout, one sync, per start.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(2500);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { syncFromSite(); });

    // The reload methods block these signals while refilling and call the next level themselves,
    // so each change cascades once.
    connect(ui->lstProv, &QListWidget::currentItemChanged, this, [this] { provinceChanged(); });
    connect(ui->lstCity, &QListWidget::currentItemChanged, this, [this] { cityChanged(); });
    connect(ui->lbAddCity, &QPushButton::clicked, this, &RegionManagerDialog::addCities);
    connect(ui->lbEditCity, &QPushButton::clicked, this, &RegionManagerDialog::editCity);
    connect(ui->lbDelCity, &QPushButton::clicked, this, &RegionManagerDialog::deleteCity);
    connect(ui->lbAddTown, &QPushButton::clicked, this, &RegionManagerDialog::addTowns);
    connect(ui->lbEditTown, &QPushButton::clicked, this, &RegionManagerDialog::editTown);
    connect(ui->lbDelTown, &QPushButton::clicked, this, &RegionManagerDialog::deleteTown);
    // Nothing happens unless an opener was set for m_openSitePage.
    connect(ui->Label5, &QPushButton::clicked, this, [this] {
        if (m_openSitePage)
            m_openSitePage(QStringLiteral("/kdd/areabuild.htm"));
    });
    connect(ui->btSyncNetBase, &QPushButton::clicked, this, [this] { syncFromSite(); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->lbExportExcel, &QPushButton::clicked, this, &RegionManagerDialog::exportXml);
    // Hides only the tools panel, not the dialog.
    connect(ui->btClose, &QPushButton::clicked, ui->GroupBox1, &QWidget::hide);
    connect(ui->btPaste, &QPushButton::clicked, this, [this] {
        ui->MemoText->setPlainText(QApplication::clipboard()->text());
        cleanText();
    });
    connect(ui->btAction, &QPushButton::clicked, this, &RegionManagerDialog::cleanText);
    connect(ui->btCopy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(ui->MemoResult->toPlainText()); });

    // Mouse tracking makes MouseMove arrive with no button pressed, which the one-time auto-sync
    // in eventFilter relies on.
    if (m_autoSync) {
        setMouseTracking(true);
        installEventFilter(this);
    }
}

void RegionManagerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred horizontally, 100 px below the top of the available area: a 1920 px wide screen at x
    // 0 and an 800 px dialog give x 560.
    if (const QScreen* s = screen())
        move(s->availableGeometry().x() + (s->availableGeometry().width() - width()) / 2,
             s->availableGeometry().y() + 100);
    reloadProvinces();
}

bool RegionManagerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Panel2 && event->type() == QEvent::MouseButtonDblClick && isMaximized())
        ui->GroupBox1->setVisible(true);
    if (watched == this && event->type() == QEvent::MouseMove && m_autoSync && !m_autoSyncStarted) {
        m_autoSyncStarted = true;
        // The flag makes this happen once; the zero-delay call runs the sync after the event
        // filter has returned to the event loop.
        QTimer::singleShot(0, this, [this] { syncFromSite(); });
    }
    return QDialog::eventFilter(watched, event);
}

void RegionManagerDialog::setStatus(const QString& text)
{
    ui->StatusBar1->showMessage(text);
}

void RegionManagerDialog::message(const QString& text, const QString& caption)
{
    Prompter::instance().message(text, caption.isEmpty() ? tr("提示") : caption, Prompter::Icon::Information);
}

bool RegionManagerDialog::ask(const QString& text, const QString& caption)
{
    return Prompter::instance().ask(text, caption);
}

QString RegionManagerDialog::askValue(const QString& tip, const QString& defaultValue)
{
    // A cancelled prompt yields an empty string, which callers treat as cancelled or invalid
    // input.
    return Prompter::instance().input(tr("输入"), tip, QStringLiteral("STRING"), defaultValue).value_or(QString());
}

QString RegionManagerDialog::currentProvince() const
{
    return selectedText(ui->lstProv);
}

QString RegionManagerDialog::currentCity() const
{
    return selectedText(ui->lstCity);
}

QString RegionManagerDialog::currentTown() const
{
    return selectedText(ui->lstTown);
}

// The selected province is kept across the reload when it still exists, else the first one is
// selected.
void RegionManagerDialog::reloadProvinces()
{
    const QString keep = currentProvince();
    const QSignalBlocker block(ui->lstProv);
    ui->lstProv->clear();
    ui->lstProv->addItems(m_store.loadProvinces());
    selectText(ui->lstProv, keep);
    provinceChanged();
}

void RegionManagerDialog::provinceChanged()
{
    ui->lbProvTitle1->setText(tr("未选中省(直辖市)"));
    ui->lbCityTitle1->setText(tr("未选中城市"));
    reloadCities();
    if (!currentProvince().isEmpty())
        ui->lbProvTitle1->setText(currentProvince() + QLatin1Char('\\'));
}

// An empty selectCity selects the first city.
void RegionManagerDialog::reloadCities(const QString& selectCity)
{
    {
        const QSignalBlocker block(ui->lstCity);
        ui->lstCity->clear();
        const QString p = currentProvince();
        if (!p.isEmpty())
            ui->lstCity->addItems(m_store.citiesOfProvince(p));
        selectText(ui->lstCity, selectCity);
    }
    cityChanged();
}

void RegionManagerDialog::cityChanged()
{
    const QString c = currentCity();
    ui->lbCityTitle1->setText(c.isEmpty() ? tr("未选中城市") : c + QLatin1Char('\\'));
    reloadTowns();
}

void RegionManagerDialog::reloadTowns(const QString& selectTown)
{
    ui->lstTown->clear();
    const QString p = currentProvince();
    const QString c = currentCity();
    // The manager adds the town column itself when it opens, so it reads the list without the upgrade question.
    if (!p.isEmpty() && !c.isEmpty()) {
        // A failed read gives an empty list; the towns are sorted with sortChinese before display.
        QStringList towns = m_store.townsByProvAndCity(p, c).valueOr({});
        RegionStore::sortChinese(towns);
        ui->lstTown->addItems(towns);
    }
    selectText(ui->lstTown, selectTown);
}

void RegionManagerDialog::addCities()
{
    const QString province = currentProvince();
    if (province.isEmpty()) {
        message(tr("请先选中要添加的城市的省级!"));
        return;
    }
    const QString answer = RegionStore::cleanAnswer(
        askValue(tr("输入【") + province + tr("】的城市：[多个以逗号分隔如: 株洲市,攸州市]"), {}));
    if (answer.isEmpty()) {
        message(tr("请输入有效的二级城市或县名！"));
        return;
    }
    // The messages report, in this order of precedence: an error, how many cities were added, how
    // many already existed, else failure.
    const auto r = m_store.addCities(province, answer);
    if (!r)
        message(tr("添加出现错误:") + r.error());
    else if (r.value().added > 0)
        message(tr("添加结束,新增") + QString::number(r.value().added) + tr("个二级市县~"));
    else if (r.value().existing > 0)
        message(tr("添加结束,输入的") + QString::number(r.value().existing) + tr("个二级市县都已经存在~"));
    else
        message(tr("添加失败~"));
    reloadCities(currentCity());
}

void RegionManagerDialog::editCity()
{
    const QString province = currentProvince();
    const QString city = currentCity();
    if (province.isEmpty() || city.isEmpty()) {
        message(province.isEmpty() ? tr("请先选中要修改的城市及所在的省级!") : tr("请先选中要修改的城市!"));
        return;
    }
    const QString answer = askValue(tr("输入市县【") + city + tr("】的的新名字："), city);
    if (answer.isEmpty())
        return;
    const Status s = m_store.renameCity(province, city, answer);
    if (s) {
        message(city + tr("城市修改成功！"), tr("提示"));
        // The list reselects the renamed city under its cleaned name.
        reloadCities(RegionStore::cleanAnswer(answer));
    } else {
        message(city + tr("城市修改失败！") + QStringLiteral("\n") + s.error(), tr("提示"));
    }
}

void RegionManagerDialog::deleteCity()
{
    const QString province = currentProvince();
    const QString city = currentCity();
    if (province.isEmpty() || city.isEmpty()) {
        message(tr("请先选中要删除的城市及所在的省级!"));
        return;
    }
    if (!ask(tr("删除[") + city + tr("]后，其所包含的三级区划:县区镇也将被删除哦，你确认要删除吗？") +
                 QStringLiteral("\n\n") + tr("如果需要保留可以试试修改名字哦."),
             tr("删除警告") + city))
        return;
    const auto n = m_store.deleteCity(province, city);
    if (!n) {
        message(tr("删除城市失败:") + n.error());
        return;
    }
    if (n.value() > 0)
        message(tr("城市[") + city + tr("]删除成功！"));
    // When the province has no cities left, the province list is reloaded as well as the cities.
    if (m_store.citiesOfProvince(province).isEmpty())
        reloadProvinces();
    else
        reloadCities();
}

void RegionManagerDialog::addTowns()
{
    const QString province = currentProvince();
    const QString city = currentCity();
    if (province.isEmpty()) {
        message(tr("请先选中要添加的区县镇的所在省级!"));
        return;
    }
    if (city.isEmpty()) {
        message(tr("请先选中要添加的区县镇的所在城市!"));
        return;
    }
    const QString answer = RegionStore::cleanAnswer(
        askValue(tr("输入【") + city + tr("】的区县镇名称：[多个以逗号分隔如: 岳麓区,长沙县]"), {}));
    if (answer.isEmpty()) {
        message(tr("请输入有效的二级城市或县名！"));
        return;
    }
    const Status s = m_store.addTowns(province, city, answer);
    message(s ? tr("添加三级区县镇成功~") : tr("添加出现错误:") + s.error());
    reloadTowns(currentTown());
}

void RegionManagerDialog::editTown()
{
    const QString province = currentProvince();
    const QString city = currentCity();
    const QString town = currentTown();
    if (province.isEmpty() || city.isEmpty()) {
        message(tr("请先选中要删除的区县镇所在的城市及省级!"));
        return;
    }
    if (town.isEmpty()) {
        message(ui->lstTown->count() == 0 ? tr("请先选中要修改的区县镇及所在的城市和省级!")
                                          : tr("请先选中要修改的区县镇!"));
        return;
    }
    const QString answer = askValue(tr("输入新的区县镇【") + town + tr("】的新名字："), town);
    if (answer.isEmpty())
        return;
    const Status s = m_store.renameTown(province, city, town, answer);
    if (!s)
        message(tr("修改出现错误:") + s.error());
    // On failure the old town stays selected.
    reloadTowns(s ? RegionStore::cleanAnswer(answer) : town);
}

void RegionManagerDialog::deleteTown()
{
    const QString province = currentProvince();
    const QString city = currentCity();
    const QString town = currentTown();
    if (province.isEmpty() || city.isEmpty() || town.isEmpty()) {
        message(tr("请先选中要删除的区县镇所在的城市及省级!"));
        return;
    }
    // Unlike deleteCity, no confirmation is asked; after the reload the first town is selected.
    const Status s = m_store.deleteTown(province, city, town);
    if (!s)
        message(tr("删除出现错误:") + s.error());
    reloadTowns();
}

// The download goes to _base-areas.xml and replaces base-areas.xml only after RegionXml::read
// accepts it, so an unreadable download never overwrites the kept copy. When the download fails,
// an existing copy is reloaded if the user agrees. The button is restored on every path.
bool RegionManagerDialog::syncFromSite()
{
    ui->btSyncNetBase->setText(tr("正在同步,请稍后.."));
    ui->btSyncNetBase->setEnabled(false);
    setStatus(tr("正在准备同步.."));
    message(tr("三级省市镇区同步操作需要连接互联网进行：") + QStringLiteral("\n\n") +
            tr("本机如有安装防护软件,请先暂停网盾、软件管家等防火墙(或将青隼软件文件夹加入到防护软件的白名单/排除)。") +
            QStringLiteral("\n\n") + tr("准备好后，点击\"确定OK\"开始同步！"));

    const QString temp = AppRoot::tempFolder();
    QDir().mkpath(temp);
    const QString downloaded = temp + QStringLiteral("_base-areas.xml");
    const QString current = temp + QStringLiteral("base-areas.xml");
    bool downloadedOk = false;
    QString error;
    if (ServiceSite::isConfigured()) {
        setStatus(tr("正在从青隼服务网站[") + ServiceSite::host() + tr("]下载省市镇区数据.."));
        // Lets the status text paint, without taking user input, before the blocking download.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        downloadedOk = Downloader::DownloadToFile(
            ServiceSite::page(QStringLiteral("/sitedata/base-areas.xml")).toString(), downloaded, error);
    } else {
        error = ServiceSite::notConfiguredMessage();
    }

    bool go = true;
    if (downloadedOk) {
        const auto checked = RegionXml::read(downloaded);
        if (!checked) {
            message(tr("省市镇区数据源获取失败或格式错误,请检查网络连接是否可用或被防火墙阻挡！"));
            // After an unreadable download the kept copy is applied if there is one; error stays
            // empty, so no further failure message follows.
            go = QFile::exists(current);
        } else if (!copyFileTo(downloaded, current)) {
            error = tr("无法保存文件") + current;
            go = false;
        }
    } else if (QFile::exists(current)) {
        go = ask(tr("联网下载失败,但是发现一个老的省市镇区版本，需要重新载入一次吗？"), tr("提示"));
        // A declined reload clears the error, so no failure message is shown.
        if (!go)
            error.clear();
    } else {
        go = false;
    }

    bool applied = false;
    if (go) {
        applied = syncFromFile(current);
    } else if (!error.isEmpty()) {
        message(tr("同步失败:") + error);
    }
    ui->btSyncNetBase->setText(tr("同步青隼官方省市镇区数据"));
    ui->btSyncNetBase->setEnabled(true);
    if (applied) {
        message(tr("恭喜,同步青隼官方网站[") + ServiceSite::host() + tr("]省市镇区数据成功了!"));
        accept();
    }
    return applied;
}

bool RegionManagerDialog::syncFromFile(const QString& path)
{
    // The whole file is read and checked before any row changes; the rows then change in one transaction.
    const auto data = RegionXml::read(path);
    if (!data) {
        message(tr("同步失败:") + data.error());
        return false;
    }
    QString lastProvince;
    // Events are processed only when the text before the first '-' changes: "湖南省-长沙市" then
    // "湖南省-株洲市" processes them once. ckClearOldBefore is passed on to applyExchange.
    const Status s = m_store.applyExchange(data.value(), ui->ckClearOldBefore->isChecked(), [&](const QString& line) {
        setStatus(line);
        const QString province = line.section(QLatin1Char('-'), 0, 0);
        if (province != lastProvince) {
            lastProvince = province;
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
    if (!s) {
        message(tr("同步失败:") + s.error());
        return false;
    }
    reloadProvinces();
    return true;
}

bool RegionManagerDialog::exportXml()
{
    const QString temp = AppRoot::tempFolder();
    QDir().mkpath(temp);
    // Each exported line is shown in the status bar; the file is written to areaXML.xml in the
    // temp folder.
    const RegionExchange data = m_store.exportAll([this](const QString& line) { setStatus(line); });
    const Status s = RegionXml::write(temp + QStringLiteral("areaXML.xml"), data);
    if (!s) {
        message(s.error());
        return false;
    }
    message(tr("生成完成！"));
    setStatus(QStringLiteral("build xml finished!"));
    return true;
}

void RegionManagerDialog::cleanText()
{
    QString text = ui->MemoText->toPlainText().trimmed();
    // Rows are applied in list order: an entry ending in '*' cuts the text at the first occurrence
    // of what precedes the '*', e.g. "备注*" turns "地址 备注:xx" into "地址"; other entries are replaced
    // by the lstChar2 entry of the same row, or removed when lstChar2 has no such row.
    if (ui->ckSpecial->isChecked()) {
        for (int i = 0; i < ui->lstChar1->count(); ++i) {
            const QString from = ui->lstChar1->item(i)->text();
            if (from.endsWith(QLatin1Char('*'))) {
                const QString cut = from.chopped(1);
                // A bare "*" has nothing to find and leaves the text unchanged.
                const qsizetype at = cut.isEmpty() ? -1 : text.indexOf(cut);
                if (at >= 0)
                    text = text.left(at).trimmed();
            } else if (!from.isEmpty()) {
                text.replace(from, i < ui->lstChar2->count() ? ui->lstChar2->item(i)->text() : QString());
            }
        }
    }
    if (ui->ckEnter->isChecked()) {
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
    }
    if (ui->ckBlank->isChecked()) {
        text.remove(QLatin1Char(' '));
        text.remove(QLatin1Char(' '));
    }
    ui->MemoResult->setPlainText(text);
}

} // namespace qsn
