/*
 * Builds the main window's menus, tool bar and context menu as named actions, and hosts the
 * waybill form in an MDI area. Every action calls runCommand by object name, which tries a handler
 * set through setCommandHandler before the window's own commands. An ordinary action is enabled
 * only while one of these can carry it out. startUp opens the database, then afterShow may lock
 * the window behind the login panel and finishStartUp loads the background and printers. A
 * one-second timer closes documents while locked and starts the service probe once.
 */
#include "app/shell/MainWindow.h"

#include "app/common/AppServices.h"
#include "app/common/WaybillDocument.h"

#include "app/shell/WebView.h"

#include "core/common/AppRoot.h"
#include "core/common/Clock.h"
#include "core/common/ProcessLauncher.h"
#include "core/common/Prompter.h"
#include "core/common/Rng.h"
#include "core/common/ServiceSite.h"
#include "core/common/TextUtil.h"
#include "core/common/UrlOpener.h"
#include "common/Version.h"
#include "app/shell/LoginPanel.h"
#include "app/shell/AboutDialog.h"
#include "app/shell/PasswordDialog.h"
#include "app/shell/TextListDialog.h"
#include "core/records/NumberSeries.h"
#include "core/records/WaybillStore.h"
#include "core/storage/Database.h"
#include "app/upgrade/UpgradeStart.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <climits>
#include <utility>
#include <QSet>
#include <QSessionManager>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qsn {

namespace {

// Added as the last line of error and information messages.
const QString kSupportLine = QStringLiteral("技术支持：请访问青隼官方网站，或联系为您安装本软件的服务商。");

// Captions of the first five top-level menus, disabled while the login panel is shown.
const QStringList kLockedMenus = {QStringLiteral("mnFile"), QStringLiteral("mnHistory"), QStringLiteral("mnPrintSet"),
                                  QStringLiteral("mnSystem"), QStringLiteral("mnOptions")};

// Commands the main window carries out itself; every other command needs a handler from the part that owns it.
const QSet<QString> kOwnCommands = {
    QStringLiteral("actFillKDD"),        QStringLiteral("tbFillKDD"),         QStringLiteral("popFillKDD"),
    QStringLiteral("actCloseAll"),       QStringLiteral("actPrintSingle"),    QStringLiteral("optShowPrinterDialog"),
    QStringLiteral("optNeedPassword"),
    QStringLiteral("optAutoCheckVersion"), QStringLiteral("optUseSystemImageBg"), QStringLiteral("optUseDefaultSender"),
    QStringLiteral("actToggleToolBar"),  QStringLiteral("actRestart"),        QStringLiteral("actOpenFolder"),
    QStringLiteral("actLockScreen"),     QStringLiteral("actCalculator"),     QStringLiteral("actToggleOnline"),
    QStringLiteral("actHelp"),           QStringLiteral("popHelp"),           QStringLiteral("actAbout"),
    QStringLiteral("actExit"),           QStringLiteral("tbExit"),            QStringLiteral("tbFirstUse"),
    QStringLiteral("popRefresh"),        QStringLiteral("actChangePassword"),
};

// Commands that run another command.
const QHash<QString, QString> kAliases = {{QStringLiteral("tbPrinter"), QStringLiteral("actPrinterSetup")}};

} // namespace

// One entry as makeAction builds it. The brace lists in buildMenus fill the fields by position:
// name, caption, shortcut, hidden, disabled, checkable.
struct MainWindow::Command
{
    QString name;
    QString caption;
    QKeySequence shortcut = {};
    bool hidden = false;
    bool disabled = false;
    bool checkable = false;
};

MainWindow::MainWindow(AppServices& services, QWidget* parent)
    : QMainWindow(parent), m_services(services)
{
    setObjectName(QStringLiteral("Tfm_Main"));
    // buildUi's context-menu lambda uses m_popupMenu, which exists only after buildMenus; no menu
    // can be asked for before the constructor returns.
    buildUi();
    buildMenus();
    m_timerSystem = new QTimer(this);
    m_timerSystem->setObjectName(QStringLiteral("TimerSystem"));
    // One tick a second; m_tickCount counts the ticks.
    m_timerSystem->setInterval(1000);
    connect(m_timerSystem, &QTimer::timeout, this, &MainWindow::timerSystemTick);
    // Filtering the whole application lets eventFilter see Show and Hide for every dialog, not
    // only for this window's children.
    qApp->installEventFilter(this);
    // The desktop session is ending: an unsaved waybill asks as at 退出, and cancelling keeps the session open.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // Without interaction no save question can be asked, so the session is left to end as it
        // is.
        if (!manager.allowsInteraction()) {
            return;
        }
        const bool closed = closeAllDocuments();
        // The interaction is given back once the questions are over; a document that stayed open
        // then cancels the shutdown.
        manager.release();
        if (!closed)
            manager.cancel();
    });
}

MainWindow::~MainWindow()
{
    // Both connections are closed here as well as in closeEvent, so they are closed whichever path
    // ends the window.
    Database::close(Database::mainConnection);
    Database::close(Database::auxConnection);
}

// ---------------------------------------------------------------- user interface

void MainWindow::buildUi()
{
    setWindowTitle(tr("青隼快递打印"));
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setViewMode(QMdiArea::SubWindowView);
    row->addWidget(m_mdi, 1);

    // Both background labels are children of the viewport and sit beneath the sub-windows. Image1
    // shows the scaled picture and Image2 is shown instead when the picture is turned off.
    m_image1 = new QLabel(m_mdi->viewport());
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setScaledContents(true);
    m_image2 = new QLabel(m_mdi->viewport());
    m_image2->setObjectName(QStringLiteral("Image2"));
    m_image2->hide();
    // Viewport resizes reach eventFilter, which keeps both labels the size of the viewport.
    m_mdi->viewport()->installEventFilter(this);
    m_mdi->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_mdi->viewport(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_popupMenu->popup(m_mdi->viewport()->mapToGlobal(p)); });

    // Online-service panel on the right edge.
    m_panelAd = new QFrame(central);
    m_panelAd->setObjectName(QStringLiteral("panelAd"));
    m_panelAd->setFrameShape(QFrame::StyledPanel);
    m_panelAd->setFixedWidth(240);
    auto* adLayout = new QVBoxLayout(m_panelAd);
    auto* panelHide = new QFrame(m_panelAd);
    panelHide->setObjectName(QStringLiteral("panelHide"));
    panelHide->setToolTip(tr("点击:隐藏或显示"));
    auto* hideRow = new QHBoxLayout(panelHide);
    hideRow->setContentsMargins(2, 2, 2, 2);
    auto* label2 = new QLabel(tr("在线服务中心"), panelHide);
    label2->setObjectName(QStringLiteral("Label2"));
    auto* lbHideAd = new QPushButton(tr("[隐藏]"), panelHide);
    lbHideAd->setObjectName(QStringLiteral("lbHideAd"));
    lbHideAd->setFlat(true);
    connect(lbHideAd, &QPushButton::clicked, this, [this] { m_panelAd->setVisible(!m_panelAd->isVisible()); });
    hideRow->addWidget(label2);
    hideRow->addStretch();
    hideRow->addWidget(lbHideAd);
    adLayout->addWidget(panelHide);
    m_labelX = new QLabel(m_panelAd);
    m_labelX->setObjectName(QStringLiteral("LabelX"));
    m_labelX->setWordWrap(true);
    m_labelX->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    adLayout->addWidget(m_labelX);
    // The site's page comes in here once the service probe finds the site (setOnlineView).
    m_adLayout = adLayout;
    // The stretch stays last so that setOnlineView can insert the page just before it.
    adLayout->addStretch();
    row->addWidget(m_panelAd);
    setCentralWidget(central);

    // Kept hidden; it holds the printer names that setDefaultPrinter searches.
    m_cbPrinters = new QComboBox(this);
    m_cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    m_cbPrinters->hide();


    auto* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // Three panels, and only the last (index 2) takes the spare width; fillOnlineLabel writes the
    // program path into it.
    for (int i = 0; i < 3; ++i) {
        m_statusPanels[i] = new QLabel(bar);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(m_statusPanels[i], i == 2 ? 1 : 0);
    }
    m_statusPanels[0]->setText(tr("青隼快递打印"));
    m_statusPanels[1]->setText(tr("让每一张快递单都打得准"));
}

// Registers the action in m_actions under its name and sends its trigger to runCommand by name.
// Because the command is looked up at trigger time, a handler set later still runs.
QAction* MainWindow::makeAction(QMenu* menu, const Command& c)
{
    auto* a = new QAction(c.caption, this);
    a->setObjectName(c.name);
    if (!c.shortcut.isEmpty())
        a->setShortcut(c.shortcut);
    a->setCheckable(c.checkable);
    a->setVisible(!c.hidden);
    a->setEnabled(!c.disabled);
    if (c.disabled)
        m_fixedDisabled.insert(c.name); // entries of bills this program does not print
    // A null menu leaves placement to the caller, as for the tool bar and the menu bar.
    if (menu)
        menu->addAction(a);
    m_actions.insert(c.name, a);
    // The name is copied for the lambda because the Command argument does not outlive this call.
    const QString name = c.name;
    connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
    return a;
}

void MainWindow::buildMenus()
{
    auto* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Submenus are entered in m_actions through their menu actions so that action() finds them;
    // updateCommandAvailability leaves them alone because they carry a menu.
    auto menu = [&](const QString& name, const QString& caption, QMenu* parent = nullptr) {
        QMenu* m = parent ? parent->addMenu(caption) : bar->addMenu(caption);
        m->setObjectName(name);
        m_actions.insert(name, m->menuAction());
        return m;
    };
    // Builds disabled entries named by prefix and position.
    auto disabledItems = [&](QMenu* m, const QString& prefix, const QStringList& captions) {
        int i = 0;
        for (const QString& c : captions)
            makeAction(m, {prefix + QString::number(i++), c, {}, false, true});
    };

    QMenu* file = menu(QStringLiteral("mnFile"), tr("新单据打印(&F)"));
    makeAction(file, {QStringLiteral("actFillKDD"), tr("填写快递单")});
    QMenu* bank = menu(QStringLiteral("mnBankBills"), tr("填写银行票据"), file);
    // The three bank bills are built disabled, so they join m_fixedDisabled and stay off whatever
    // handlers appear later.
    makeAction(bank, {QStringLiteral("actBank0"), tr("支票"), QKeySequence(QStringLiteral("Ctrl+B")), false, true});
    makeAction(bank, {QStringLiteral("actBank1"), tr("进账单（新版）"), QKeySequence(QStringLiteral("Ctrl+A")), false, true});
    makeAction(bank, {QStringLiteral("actBank2"), tr("电汇单"), QKeySequence(QStringLiteral("Ctrl+D")), false, true});
    // The six captions become actBankMore0 through actBankMore5.
    disabledItems(bank, QStringLiteral("actBankMore"),
                  {tr("现金缴款单"), tr("贷记凭证"), tr("承兑汇票"), tr("汇票申请书"), tr("境外汇款申请"), tr("支票背书")});
    QMenu* print = menu(QStringLiteral("mnPrint"), tr("打印"), file);
    // The print submenu is hidden and disabled as a whole, and each entry in it is also hidden and
    // fixed disabled.
    print->menuAction()->setVisible(false);
    print->menuAction()->setEnabled(false);
    makeAction(print, {QStringLiteral("actPrintSingle"), tr("打印单张快递单"), {}, true, true});
    makeAction(print, {QStringLiteral("actPrintBatch"), tr("批量打印：填写的发件人 + 收件人列表"), {}, true, true});
    makeAction(print, {QStringLiteral("actPrintRepeat"), tr("批量打印：重复打印当前填写的单据 N 份"), {}, true, true});
    QMenu* invoices = menu(QStringLiteral("mnInvoices"), tr("定制发票"), file);
    disabledItems(invoices, QStringLiteral("actInvoice"), {tr("服务业发票"), tr("海运业发票"), tr("国际货代发票"), tr("地税限位发票")});
    QMenu* others = menu(QStringLiteral("mnOtherBills"), tr("其他定制单据"), file);
    disabledItems(others, QStringLiteral("actOtherBill"), {tr("销售单"), tr("出货单")});
    file->addSeparator();
    makeAction(file, {QStringLiteral("actCloseAll"), tr("关闭所有打开单据")});

    QMenu* history = menu(QStringLiteral("mnHistory"), tr("历史单管理(&S)"));
    makeAction(history, {QStringLiteral("actHistory"), tr("历史快递单管理")});
    disabledItems(history, QStringLiteral("actHistoryBank"),
                  {tr("进帐单管理(&J)"), tr("支票管理(&Z)"), tr("电汇单管理(&D)"), tr("贷记凭证管理(P)"), tr("承兑汇票管理")});
    int h = 0;
    // These entries are hidden but not fixed disabled, so a handler set for one enables it while
    // it stays out of sight.
    for (const QString& c : {tr("汇票申请书管理"), tr("境外汇款申请书管理"), tr("国际货运发票管理"), tr("服务业发票管理")})
        makeAction(history, {QStringLiteral("actHistoryHidden%1").arg(h++), c, {}, true, false});

    QMenu* printSet = menu(QStringLiteral("mnPrintSet"), tr("打印设置(&T)"));
    makeAction(printSet, {QStringLiteral("actMoveXY"), tr("打印整体偏移调整(&M)")});
    makeAction(printSet, {QStringLiteral("actLockPrinter"), tr("锁定/匹配票据打印机")});
    makeAction(printSet, {QStringLiteral("actPrinterSetup"), tr("打印机设置 (&C)")});
    makeAction(printSet, {QStringLiteral("actAddPaper"), tr("添加打印机纸张规格")});

    QMenu* system = menu(QStringLiteral("mnSystem"), tr("系统管理(&M)"));
    makeAction(system, {QStringLiteral("actPersonManage"), tr("收、发件人地址薄管理(&K)")});
    makeAction(system, {QStringLiteral("actDictManage"), tr("字典管理(&N) 发件人签名、目的站、备注等")});
    makeAction(system, {QStringLiteral("actCoins"), tr("币种设置"), {}, true, false});
    makeAction(system, {QStringLiteral("actAreaManage"), tr("省市代码设置(&O)")});
    makeAction(system, {QStringLiteral("actTemplateImport"), tr("快递单模板导入"), {}, true, false});
    makeAction(system, {QStringLiteral("actTemplateManage"), tr("快递单模板管理（默认、显示、隐藏）")});
    makeAction(system, {QStringLiteral("actDesigner"), tr("设计模式（快递单界面及打印效果调整）"), {}, true, false});
    makeAction(system, {QStringLiteral("actChangePassword"), tr("更改系统登录密码")});

    QMenu* options = menu(QStringLiteral("mnOptions"), tr("系统选项(&Y)"));
    // Checkable option entries: loadOptions sets their check marks from the stored options, and
    // toggleOption writes a change back.
    makeAction(options, {QStringLiteral("optShowPrinterDialog"), tr("打印前弹出打印机配置窗口"), {}, false, false, true});
    makeAction(options, {QStringLiteral("optNeedPassword"), tr("进入系统需要密码验证"), {}, false, false, true});
    makeAction(options, {QStringLiteral("optAutoCheckVersion"), tr("自动检测软件新版本"), {}, false, false, true});
    makeAction(options, {QStringLiteral("optUseSystemImageBg"), tr("启用系统背景图"), {}, false, false, true});
    makeAction(options, {QStringLiteral("optUseDefaultSender"), tr("启用默认寄件人"), {}, false, false, true});

    // Placed directly on the menu bar, with no menu of its own.
    bar->addAction(makeAction(nullptr, {QStringLiteral("actToggleToolBar"), tr("显示/隐藏工具栏(&L)")}));

    QMenu* tools = menu(QStringLiteral("mnTools"), tr("工具(&T)"));
    makeAction(tools, {QStringLiteral("actRestart"), tr("重启软件")});
    makeAction(tools, {QStringLiteral("actOpenFolder"), tr("打开软件文件夹")});
    tools->addSeparator();
    makeAction(tools, {QStringLiteral("actRepairDb"), tr("修复压缩数据库")});
    makeAction(tools, {QStringLiteral("actClearBuffers"), tr("清理缓存文件")});
    tools->addSeparator();
    makeAction(tools, {QStringLiteral("actLockScreen"), tr("锁定电脑屏幕")});
    makeAction(tools, {QStringLiteral("actCalculator"), tr("计算器 (&U)")});
    makeAction(tools, {QStringLiteral("actPostcode"), tr("邮政编码查询")});
    makeAction(tools, {QStringLiteral("actToggleOnline"), tr("显示\\隐藏在线中心")});

    QMenu* help = menu(QStringLiteral("mnHelp"), tr("帮 助(&H)"));
    makeAction(help, {QStringLiteral("actCheckUpdate"), tr("软件升级检测")});
    makeAction(help, {QStringLiteral("actChangeLog"), tr("软件改进日志")});
    help->addSeparator();
    makeAction(help, {QStringLiteral("actHelp"), tr("帮助 (&H)"), QKeySequence(Qt::Key_F1)});
    makeAction(help, {QStringLiteral("actAbout"), tr("关于 (&A)")});
    help->addSeparator();
    makeAction(help, {QStringLiteral("actExit"), tr("退出 (&Q)")});

    m_toolBar = addToolBar(tr("工具栏"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setMovable(false);
    m_toolBar->addAction(makeAction(nullptr, {QStringLiteral("tbFillKDD"), tr("填快递单")}));
    m_toolBar->addAction(makeAction(nullptr, {QStringLiteral("tbSender"), tr("发件单位(&F)")}));
    m_toolBar->addAction(makeAction(nullptr, {QStringLiteral("tbReceiver"), tr("收件单位(&S)")}));
    m_toolBar->addAction(makeAction(nullptr, {QStringLiteral("tbTemplates"), tr("模板管理")}));
    m_toolBar->addAction(makeAction(nullptr, {QStringLiteral("tbImport"), tr("新模板导入"), {}, true, false}));
    // tbPrinter has no handler of its own; kAliases ties it to actPrinterSetup for both enabling
    // and running.
    m_toolBar->addAction(makeAction(nullptr, {QStringLiteral("tbPrinter"), tr("打印机(&C)")}));
    m_toolBar->addAction(makeAction(nullptr, {QStringLiteral("tbFirstUse"), tr("首次使用")}));
    m_toolBar->addAction(makeAction(nullptr, {QStringLiteral("tbExit"), tr("退出 (&Q)")}));

    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    makeAction(m_popupMenu, {QStringLiteral("popFillKDD"), tr("【填写】快递单")});
    QMenu* popBank = menu(QStringLiteral("popBank"), tr(">>银行票据"), m_popupMenu);
    disabledItems(popBank, QStringLiteral("popBankItem"),
                  {tr("支票"), tr("进账单（新版）"), tr("电汇单"), tr("现金缴款单"), tr("贷记凭证"), tr("承兑汇票"),
                   tr("汇票申请书"), tr("境外汇款申请"), tr("支票背书")});
    QMenu* popInvoice = menu(QStringLiteral("popInvoices"), tr(">>定制发票"), m_popupMenu);
    disabledItems(popInvoice, QStringLiteral("popInvoiceItem"),
                  {tr("服务业发票"), tr("海运业发票"), tr("国际货代发票"), tr("地税限位发票")});
    QMenu* popOther = menu(QStringLiteral("popOtherBills"), tr(">>其他定制单据"), m_popupMenu);
    disabledItems(popOther, QStringLiteral("popOtherItem"), {tr("销售单"), tr("出货单")});
    m_popupMenu->addSeparator();
    makeAction(m_popupMenu, {QStringLiteral("popRefresh"), tr("【刷新】")});
    makeAction(m_popupMenu, {QStringLiteral("popHelp"), tr("【帮助】")});

    // Disabled entries say why when the mouse rests on them.
    for (QMenu* m : findChildren<QMenu*>())
        m->setToolTipsVisible(true);
    // Each action starts enabled only if the window or an existing handler carries it; later
    // setCommandHandler calls enable the rest.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        updateCommandAvailability(it.key());
}

bool MainWindow::isCommandBuilt(const QString& name) const
{
    // Aliases are resolved first, so tbPrinter counts as built exactly when actPrinterSetup does.
    // A handler entry that holds an empty function counts as not built.
    const QString target = kAliases.value(name, name);
    return kOwnCommands.contains(target) || m_handlers.value(target) != nullptr;
}

void MainWindow::updateCommandAvailability(const QString& name)
{
    QAction* a = action(name);
    // Submenus and fixed-disabled entries keep their state, and an unknown name does nothing.
    if (!a || a->menu() || m_fixedDisabled.contains(name))
        return;
    const bool built = isCommandBuilt(name);
    a->setEnabled(built);
    // The tooltip is visible in menus because buildMenus turned menu tooltips on.
    a->setToolTip(built ? QString() : tr("尚未提供"));
}

QAction* MainWindow::action(const QString& objectName) const
{
    return m_actions.value(objectName);
}

void MainWindow::setCommandHandler(const QString& actionName, std::function<void()> handler)
{
    m_handlers.insert(actionName, std::move(handler));
    updateCommandAvailability(actionName);
    // Registering a name also re-checks every alias that points at it.
    for (auto it = kAliases.cbegin(); it != kAliases.cend(); ++it) {
        if (it.value() == actionName)
            updateCommandAvailability(it.key());
    }
}

void MainWindow::setDocumentCommand(const QString& name, std::function<void(WaybillDocument*)> handler,
                                  const QString& messageWithoutDocument)
{
    // The handler is kept for runDocumentCommand even when no action has this name; only a named
    // action also gets a command.
    m_documentHandlers.insert(name, handler);
    if (!m_actions.contains(name))
        return;
    // The document is looked up when the command runs. With no document and a non-empty message,
    // only the message is shown; with an empty message, the handler is called with null.
    setCommandHandler(name, [this, handler, messageWithoutDocument] {
        WaybillDocument* document = currentDocument();
        if (!document && !messageWithoutDocument.isEmpty()) {
            m_services.alert(messageWithoutDocument, tr("提示"));
            return;
        }
        handler(document);
    });
}

bool MainWindow::runDocumentCommand(const QString& name, WaybillDocument* document)
{
    // Runs a handler for the given document, skipping the current-document lookup and the
    // no-document message; returns false when nothing is registered under the name.
    const auto it = m_documentHandlers.constFind(name);
    if (it == m_documentHandlers.constEnd())
        return false;
    (*it)(document);
    return true;
}

WaybillDocument* MainWindow::currentDocument() const
{
    QMdiSubWindow* doc = documentWindow();
    // The first sub-window is the document; openWaybillForm allows only one.
    return doc ? qobject_cast<WaybillDocument*>(doc->widget()) : nullptr;
}

int MainWindow::currentBillTypeId() const
{
    const WaybillDocument* document = currentDocument();
    // 0 stands for no open document.
    return document ? document->billTypeId() : 0;
}

void MainWindow::runCommand(const QString& name)
{
    // A registered handler takes precedence over the window's own handling of a name; an empty
    // function falls through to the built-in branches.
    if (auto it = m_handlers.constFind(name); it != m_handlers.constEnd() && *it) {
        (*it)();
        return;
    }
    // Built-in branches follow. Three names open the waybill form, the print entry clicks the
    // form's own printbutton, and the option entries toggle a stored setting.
    if (name == QLatin1String("actFillKDD") || name == QLatin1String("tbFillKDD") || name == QLatin1String("popFillKDD"))
        openWaybillForm();
    else if (name == QLatin1String("actCloseAll"))
        closeAllDocuments();
    else if (name == QLatin1String("actPrintSingle"))
        forwardToDocument(QStringLiteral("printbutton"), tr("没有填开单据，打印什么呢？"));
    else if (name == QLatin1String("optShowPrinterDialog"))
        toggleOption(name, ConfigKey::showPrinterDialog);
    else if (name == QLatin1String("optNeedPassword"))
        toggleOption(name, ConfigKey::needPassword);
    else if (name == QLatin1String("optAutoCheckVersion"))
        toggleOption(name, ConfigKey::autoCheckVersion);
    else if (name == QLatin1String("optUseSystemImageBg"))
        toggleOption(name, ConfigKey::useSystemImageBg);
    else if (name == QLatin1String("optUseDefaultSender"))
        toggleOption(name, ConfigKey::useDefaultSender);
    else if (name == QLatin1String("actToggleToolBar"))
        toggleToolBar();
    else if (name == QLatin1String("actRestart"))
        restartProgram();
    else if (name == QLatin1String("actOpenFolder"))
        m_services.openLocalFile(AppRoot::path());
    else if (name == QLatin1String("actLockScreen"))
        lockScreen();
    else if (name == QLatin1String("actCalculator"))
        startCalculator();
    else if (name == QLatin1String("actToggleOnline"))
        toggleOnlinePanel();
    else if (name == QLatin1String("actHelp") || name == QLatin1String("popHelp"))
        showHelp();
    else if (name == QLatin1String("actAbout"))
        showAbout();
    else if (name == QLatin1String("actExit"))
        quitWithConfirmation();
    else if (name == QLatin1String("tbExit")) {
        // The batch and repeat dialogs register their own closing through the handler map.
        if (auto closer = m_handlers.value(QStringLiteral("closePrintDialogs")))
            closer();
        // After the print dialogs are closed, the quit question is asked as for actExit; the
        // dialogs stay closed even if the user then declines.
        quitWithConfirmation();
    } else if (name == QLatin1String("tbFirstUse"))
        showFirstUseGuide();
    else if (name == QLatin1String("popRefresh"))
        refreshFromPopup();
    else if (name == QLatin1String("tbPrinter"))
        runCommand(QStringLiteral("actPrinterSetup"));
    else if (name == QLatin1String("actChangePassword"))
        changePassword();
    // Commands of parts not installed yet do nothing.
}

// ---------------------------------------------------------------- start-up

bool MainWindow::startUp()
{
    const QString dbFile = AppRoot::databaseFile();
    // A missing file stops the start before any upgrade or connection. m_dataFileMissing also
    // makes loadOptions, openWaybillForm and closeEvent skip their database work.
    if (QFileInfo::exists(dbFile)) {
        m_dataFileMissing = false;
    } else {
        m_dataFileMissing = true;
        m_services.alert(tr("数据库打开失败,原因可能如下:\r\r  1.数据库文件是否存在(请核对)-") + QDir::toNativeSeparators(dbFile) +
                  QStringLiteral("\r\r") + tr("  2.可能单独移动了软件的运行文件，请保持软件的完整性；") +
                  QStringLiteral("\r\r") + tr("  3.如果是首次安装运行软件，可能没有整体解压，请重新整体解压软件文件夹；") +
                  QStringLiteral("\r\r") + kSupportLine,
              tr("错误"));
        terminateApp(QStringLiteral("Data File Eroror!"));
        return false;
    }

    // An older database is brought up to this version before anything else reads it (the upgrade window, with a
    // copy of the file kept first); the region manager it may ask for opens once the window is up.
    if (const auto reason = runUpdateFunctions(this, [this] { m_regionSyncPending = true; })) {
        // A returned reason ends the program, and that reason is what gets logged.
        terminateApp(*reason);
        return false;
    }

    auto c1 = Database::openMain(Database::mainConnection);
    // The second connection opens the same file, which the first has already brought up to date.
    auto c2 = c1 ? Database::open(AppRoot::databaseFile(), Database::auxConnection) : c1;
    // When the main connection fails, the auxiliary one is never tried and c2 holds c1's failure;
    // the first error found is the one shown.
    if (!c1 || !c2) {
        const QString error = c1 ? c2.error() : c1.error();
        m_services.alert(tr("数据库打开失败，运行中止~") + QStringLiteral("\r\r") + error, tr("错误"));
        // The silent repair runs only if a part has registered it, and the program stops
        // afterwards either way.
        if (auto repair = m_handlers.value(QStringLiteral("repairDatabaseSilently")))
            repair();
        m_services.log(QStringLiteral("ERROR_APPDataOpen"), error);
        terminateApp(QStringLiteral("Error DataFile Open!"));
        return false;
    }

    // The user settings file is opened only once the database is reachable; closeEvent lets it go
    // again.
    m_services.settings().OpenUserIniFile();
    // The tick count and the start date feed the entry that terminateApp logs.
    m_tickCount = 0;
    m_startDate = Clock::instance().now().date();

    m_versionShort = getVersionText(2);
    m_versionMedium = getVersionText(3);
    m_versionFull = getVersionText(4);
    // An empty or all-zero version is reported but does not stop the start.
    if (m_versionFull.isEmpty() || m_versionFull == QLatin1String("0.0.0.0"))
        m_services.alert(tr("获取青隼软件版本号失败"), tr("错误"));

    // Options are read here, before finishStartUp needs useSystemImageBg.
    loadOptions();
    fillOnlineLabel();

    bool badRunPath = false;
    const QString runPath = AppRoot::path();
    // A '$', or '.zip' in any letter case, in the folder path points to a run from inside an
    // archive. The title is still set before the program stops.
    if (runPath.contains(QLatin1Char('$')) || runPath.contains(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
        m_services.alert(tr("运行路径错误,请不要从压缩包中直接运行软件，这样运行设置无法保存，建议：\r\r  1、整个压缩包文件夹解压到非系统盘"
                 "（例如： D:\\青隼快递打印），再进入解压后的文件夹运行；\r  2、不明之处，请及时咨询青隼或访问青隼的官方网站寻求帮助！") +
                  QStringLiteral("\r") + kSupportLine,
              tr("错误"));
        badRunPath = true;
    }

    const QString site = ServiceSite::address();
    setWindowTitle(tr("青隼快递打印软件V") + m_versionMedium + tr("- 欢迎进入官网: ") + (site.isEmpty() ? tr("未设置") : site));
    // The printer list is filled once the window is on screen (finishStartUp): asking the print system takes time
    // the first paint does not need.

    if (badRunPath) {
        terminateApp(QStringLiteral("Run Path Error!"));
        return false;
    }
    // The timer runs only after a successful start, so the lock check and the probe never run for
    // a failed start.
    m_timerSystem->start();
    return true;
}

void MainWindow::afterShow()
{
    if (m_options.needPassword) {
        LoginPanel* panel = loginPanel();
        placeLoginPanel();
        panel->show();
        panel->raise();
        // The first five top-level menus, the central area and the tool bar are disabled.
        for (const QString& name : kLockedMenus) {
            if (QAction* a = action(name))
                a->setEnabled(false);
        }
        centralWidget()->setEnabled(false);
        m_toolBar->setEnabled(false);
        // The panel is a direct child of the window, not of the central widget, so it stays
        // usable.
        panel->setEnabled(true);
        // Documents already open are closed behind the lock; the timer closes any that appear
        // later.
        closeAllDocuments();
        panel->loadUser();
    } else if (m_panelLogin) {
        m_panelLogin->hide();
    }
}

void MainWindow::finishStartUp()
{
    // The background picture takes longer to decode than the whole first paint.
    if (m_options.useSystemImageBg)
        showBackground();
    // Printers are listed before the stored default is matched against them.
    fillPrinterList();
    setDefaultPrinter();
    // std::exchange reads and clears the flag in one step, so the region manager opens at most
    // once, and not while the program is ending.
    if (std::exchange(m_regionSyncPending, false) && !m_terminating) {
        if (auto manager = m_handlers.value(QStringLiteral("actAreaManage")))
            manager();
    }
}

void MainWindow::setDefaultPrinter()
{
    if (m_terminating)
        return;
    // The hint needs more than one printer, since with one or none there is nothing to choose.
    const QString stored = m_services.getConfigByname(ConfigKey::defaultPrinter).trimmed();
    // The hint names the command that locks a printer; it is only given once that command is there.
    if (stored.isEmpty() && m_cbPrinters->count() > 1 && isCommandBuilt(QStringLiteral("actLockPrinter")))
        m_services.alert(tr("没有设置默认的票据打印机！请选择菜单\"打印设置->锁定/匹配票据打印机\"进行设置。"), tr("提示"));
    m_lockedPrinter.clear();
    // The stored name is matched ignoring case, and the list's own spelling is kept. With no
    // stored name or no match, the locked printer is empty, and the signal is emitted either way.
    for (int i = 0; !stored.isEmpty() && i < m_cbPrinters->count(); ++i) {
        if (m_cbPrinters->itemText(i).compare(stored, Qt::CaseInsensitive) == 0) {
            m_cbPrinters->setCurrentIndex(i);
            m_lockedPrinter = m_cbPrinters->itemText(i);
            break;
        }
    }
    Q_EMIT lockedPrinterChanged(m_lockedPrinter);
}

void MainWindow::unlockAfterLogin()
{
    // Undoes each lock step of afterShow, then opens the form and emits unlocked.
    for (const QString& name : kLockedMenus) {
        if (QAction* a = action(name))
            a->setEnabled(true);
    }
    centralWidget()->setEnabled(true);
    m_toolBar->setEnabled(true);
    if (m_panelLogin)
        m_panelLogin->hide();
    // As at an unlocked start, the waybill form opens at once.
    if (!m_terminating)
        openWaybillForm();
    Q_EMIT unlocked();
}

bool MainWindow::isLocked() const
{
    // A window that never asked for a password has no panel and is never locked.
    return m_panelLogin && m_panelLogin->isVisible();
}

LoginPanel* MainWindow::loginPanel()
{
    // Made when a password is first asked for: most shops never set one, and its edit boxes cost the start a
    // few milliseconds.
    if (!m_panelLogin) {
        m_panelLogin = new LoginPanel(this);
        // A correct password records the user with the services, then unlocks the window.
        connect(m_panelLogin, &LoginPanel::loggedIn, this, [this](const QString& user) {
            m_services.setCurrentUser(user);
            unlockAfterLogin();
        });
        connect(m_panelLogin, &LoginPanel::exitRequested, this, [this] {
            // Nothing was typed behind the panel: close without questions.
            close();
            terminateApp(QStringLiteral("Quit!"));
        });
        m_panelLogin->hide();
    }
    return m_panelLogin;
}

void MainWindow::changePassword()
{
    PasswordDialog dlg(this);
    dlg.setObjectName(QStringLiteral("TfrmModifyPassword"));
    dlg.exec();
}

void MainWindow::loadOptions()
{
    // With no database file, the options keep their defaults and the check marks are left as they
    // are.
    if (m_dataFileMissing)
        return;
    m_options = m_services.config().loadSystemOptions();
    // The check marks follow the stored values, so a mark that a click just flipped is set again
    // from the store.
    action(QStringLiteral("optShowPrinterDialog"))->setChecked(m_options.showPrinterDialog);
    action(QStringLiteral("optNeedPassword"))->setChecked(m_options.needPassword);
    action(QStringLiteral("optUseSystemImageBg"))->setChecked(m_options.useSystemImageBg);
    action(QStringLiteral("optUseDefaultSender"))->setChecked(m_options.useDefaultSender);
    // Emitted on every load, including the reload after each toggle.
    Q_EMIT optionsChanged(m_options);
    action(QStringLiteral("optAutoCheckVersion"))->setChecked(m_options.autoCheckVersion);
}

void MainWindow::toggleOption(const QString& actionName, const QString& key)
{
    // The action already flipped its own check mark; the stored value decides.
    const bool wasOn = [&] {
        if (key == ConfigKey::showPrinterDialog)
            return m_options.showPrinterDialog;
        if (key == ConfigKey::needPassword)
            return m_options.needPassword;
        if (key == ConfigKey::useSystemImageBg)
            return m_options.useSystemImageBg;
        if (key == ConfigKey::useDefaultSender)
            return m_options.useDefaultSender;
        // Any other key reads as the version-check option.
        return m_options.autoCheckVersion;
    }();
    // Only turning the printer dialog off asks first; answering no reloads the options, which puts
    // the flipped check mark back.
    if (actionName == QLatin1String("optShowPrinterDialog") && wasOn) {
        if (!m_services.alert(tr("确定要取消打印前的确认窗口吗？\r\r取消后将会直接把打印任务发送到默认打印机，并且采用打印机默认纸张！"),
                   tr("提示"), true)) {
            loadOptions();
            return;
        }
    }
    // The stored value becomes the inverse of the old one; for example, needPassword true becomes
    // false, and the reload then sets the mark and emits optionsChanged.
    m_services.config().setOption(key, !wasOn);
    loadOptions();
    // The background follows its option at once.
    if (actionName == QLatin1String("optUseSystemImageBg"))
        showBackground();
}

void MainWindow::fillOnlineLabel()
{
    // Offline text, shown until setOnline(true) has a page to show.
    const QString site = ServiceSite::address();
    const QString text = tr("青隼在线未能连接！") + QStringLiteral("\n\n") + tr("在线服务：") +
                         (site.isEmpty() ? tr("未设置服务网站") : site) + QStringLiteral("\n") + kSupportLine;
    m_labelX->setText(text);
    m_labelX->setToolTip(text);
    m_labelX->show();
    m_statusPanels[2]->setText(tr("软件路径:") + QCoreApplication::applicationFilePath());
}

void MainWindow::setOnlineView(WebView* view)
{
    // Setting the same view again must not delete it. A new view replaces and deletes the old one,
    // and null only removes it.
    if (m_webBrowser == view)
        return;
    delete m_webBrowser;
    m_webBrowser = view;
    if (view) {
        view->setParent(m_panelAd);
        // count() - 1 places the page just before the trailing stretch.
        m_adLayout->insertWidget(m_adLayout->count() - 1, view, 1);
        // It stays hidden until setOnline(true) is called.
        view->hide();
    }
}

void MainWindow::setOnline(bool online)
{
    m_online = online;
    // The page is shown only when online and a page has been set; otherwise the offline text is
    // refilled and shown.
    if (online && m_webBrowser) {
        m_labelX->hide();
        m_webBrowser->show();
    } else {
        if (m_webBrowser)
            m_webBrowser->hide();
        fillOnlineLabel();
    }
    // A narrow screen keeps its room for the waybill.
    if (const QScreen* screen = this->screen(); screen && screen->geometry().width() < 1000)
        m_panelAd->hide();
}

void MainWindow::showBackground()
{
    if (m_options.useSystemImageBg) {
        // The file name is matched ignoring case; when no file is found, the label gets an empty
        // pixmap.
        const QString file = AppRoot::findFileNoCase(AppRoot::imageFolder(), QStringLiteral("SYS_background.jpg"));
        m_image1->setPixmap(file.isEmpty() ? QPixmap() : QPixmap(file));
        m_image1->show();
        m_image2->hide();
    } else {
        m_image1->hide();
        m_image2->show();
    }
    layoutBackground();
}

void MainWindow::layoutBackground()
{
    // Both labels cover the viewport and are lowered beneath the sub-windows.
    const QRect r = m_mdi->viewport()->rect();
    m_image1->setGeometry(r);
    m_image2->setGeometry(r);
    m_image1->lower();
    m_image2->lower();
}

void MainWindow::fillPrinterList()
{
    // Rebuilt from scratch from the system's printer names.
    m_cbPrinters->clear();
    m_cbPrinters->addItems(QPrinterInfo::availablePrinterNames());
}

void MainWindow::placeLoginPanel()
{
    // Centred and raised by 30 pixels. For example, a 1000×700 window puts the 360×210 panel at
    // (320, 215). Both callers make sure the panel exists.
    const QSize s = m_panelLogin->size();
    m_panelLogin->move((width() - s.width()) / 2, (height() - s.height()) / 2 - 30);
}

// ---------------------------------------------------------------- services










bool MainWindow::remembersFace(const QObject* object) const
{
    // The program's own dialogs, not Qt's standard boxes, and not this window.
    const auto* w = qobject_cast<const QWidget*>(object);
    // Only windows of this program's own classes (meta class name starting with qsn::) that have
    // an object name and are of Dialog or Window type; Qt's standard boxes fail the class test.
    return w && w != this && w->isWindow() && !w->objectName().isEmpty() &&
           QByteArray(w->metaObject()->className()).startsWith("qsn::") &&
           (w->windowType() == Qt::Dialog || w->windowType() == Qt::Window);
}

void MainWindow::terminateApp(const QString& reason)
{
    // The logged day is the day of the month of the start date, or of today when startUp never set
    // it; the log result is ignored.
    const int day = (m_startDate.isValid() ? m_startDate : Clock::instance().now().date()).day();
    (void)m_services.settings().logTermination(reason, day, m_tickCount);
    // m_terminating keeps setDefaultPrinter, the region manager and the form opened after login
    // from running once the end has begun.
    m_terminating = true;
    m_timerSystem->stop();
    // Queued, so that a call during start-up (before the event loop runs) still ends the program.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}



// Saves a sender or receiver from the form as a new entry, refusing an empty pair and any
// name-and-contact pair that already exists.
void MainWindow::savePerson(const QString& kind, const PersonEntry& p)
{
    if (p.name.isEmpty() && p.contact.isEmpty()) {
        m_services.alert(kind + tr("单位和联系人不能同时为空！"), tr("提示"));
        return;
    }
    PersonTable table;
    auto existing = table.findByNameAndContact(p.name, p.contact);
    if (!existing) {
        m_services.alert(kind + tr("保存失败，不可预知的异常！") + QStringLiteral("\r") + existing.error(), tr("错误"));
        return;
    }
    // A value above 0 is the ID of the matching row.
    if (existing.value() > 0) {
        m_services.alert(QStringLiteral("\"") + p.name + QLatin1Char(' ') + p.contact + QStringLiteral("\"") + tr("已经存在!") +
                  QStringLiteral("\r") + tr("请修改后再保存，如果想复制一条请点击【多头单位】按钮再修改！"),
              tr("提示"));
        // A duplicate opens the entry editor on the stored row when an editor is installed.
        if (m_personEditor)
            m_personEditor(existing.value());
        return;
    }
    PersonEntry row = p;
    // Only 收件人 is stored as a receiver; any other kind is stored as a sender.
    row.unitType = kind == QStringLiteral("收件人") ? QStringLiteral("收件单位") : QStringLiteral("发件单位");
    auto inserted = table.insert(row);
    if (inserted)
        m_services.alert(kind + tr("资料保存成功！"), tr("提示"));
    else
        m_services.alert(kind + tr("保存失败，不可预知的异常！") + QStringLiteral("\r") + inserted.error(), tr("错误"));
}


// ---------------------------------------------------------------- commands

QMdiSubWindow* MainWindow::documentWindow() const
{
    const auto list = m_mdi->subWindowList();
    return list.isEmpty() ? nullptr : list.first();
}

void MainWindow::openWaybillForm()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The scope guard restores the cursor on every return path, including the early ones below.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    if (isLocked())
        return;
    // Only one document may be open at a time.
    if (documentWindow()) {
        m_services.alert(tr("请先关闭打开的单据！"), tr("提示"));
        return;
    }
    if (m_dataFileMissing) {
        m_services.alert(tr("数据库无法访问~请检查是否存在文件：") + QDir::toNativeSeparators(AppRoot::databaseFile()), tr("提示"));
        return;
    }
    QWidget* form = nullptr;
    // Without a factory a placeholder form is opened; a factory that returns null opens nothing.
    if (m_documentFactory) {
        form = m_documentFactory(this);
    } else {
        form = new QWidget;
        form->setObjectName(QStringLiteral("TfmCheckKDD"));
        form->setWindowTitle(tr("填写快递单"));
        auto* l = new QVBoxLayout(form);
        l->addWidget(new QLabel(tr("快递单"), form));
    }
    if (!form)
        return;
    // Both the form and its sub-window delete themselves on close, so closing the form leaves no
    // empty frame behind.
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = m_mdi->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
}

bool MainWindow::closeAllDocuments()
{
    // Each document runs its own save question; one that is kept open (the user cancelled) stops the rest.
    const auto subs = m_mdi->subWindowList();
    // Walks a copy of the list taken before closing, because closing changes the area's own list.
    for (QMdiSubWindow* sub : subs) {
        if (!sub->close())
            return false;
        // Gone at once for callers that check right away.
        if (m_mdi->subWindowList().contains(sub))
            m_mdi->removeSubWindow(sub);
        // deleteLater rather than delete, since the sub-window may still be inside its own close
        // handling.
        sub->deleteLater();
    }
    return true;
}

void MainWindow::timerSystemTick()
{
    ++m_tickCount;
    // The count wraps to 0 at 65531 ticks, about 18 hours at one tick a second.
    if (m_tickCount >= 65531)
        m_tickCount = 0;
    // Anything opened behind the login panel is closed on the next tick.
    if (isLocked() && documentWindow())
        closeAllDocuments();
    // The probe starts on the third tick, about three seconds after startUp. The flag keeps it
    // from starting again after the count wraps, even when no runner was set.
    if (m_tickCount > 2 && !m_probeCreated) {
        m_probeCreated = true;
        if (m_probeRunner)
            m_probeRunner();
    }
}

void MainWindow::forwardToDocument(const QString& buttonName, const QString& messageWithoutDocument)
{
    QMdiSubWindow* doc = documentWindow();
    // Clicking the form's own button runs the form's checks just as a user click would; with no
    // form or no such button, only the message is shown.
    QAbstractButton* button = doc && doc->widget() ? doc->widget()->findChild<QAbstractButton*>(buttonName) : nullptr;
    if (!button) {
        m_services.alert(messageWithoutDocument, tr("提示"));
        return;
    }
    button->click();
}

void MainWindow::gotoDictManage(const QString& name, const QString& scope)
{
    // Does nothing until a dictionary manager is installed.
    if (m_dictManager)
        m_dictManager(name, scope);
}

void MainWindow::toggleToolBar()
{
    m_toolBar->setVisible(!m_toolBar->isVisible());
    // The online panel follows the tool bar's new visibility.
    m_panelAd->setVisible(m_toolBar->isVisible());
}

void MainWindow::toggleOnlinePanel()
{
    m_panelAd->setVisible(!m_panelAd->isVisible());
}

void MainWindow::refreshFromPopup()
{
    m_panelAd->show();
    showBackground();
    update();
    fillPrinterList();
}

void MainWindow::quitWithConfirmation()
{
    if (!m_services.alert(tr("真的要退出本系统吗？"), tr("确认"), true))
        return;
    // close() runs closeEvent, where an unsaved document can still keep the program open.
    if (!close())
        return;
    terminateApp(QStringLiteral("Quit"));
}

void MainWindow::restartProgram()
{
    if (!m_services.alert(tr("确定要重开软件吗?"), tr("重启软件"), true))
        return;
    if (!closeAllDocuments())
        return;
    // terminateApp only queues the quit, so the new copy is started while this one is still
    // running.
    terminateApp(QStringLiteral("Restart!"));
    ProcessLauncher::instance().startDetached(QCoreApplication::applicationFilePath(), {});
}

void MainWindow::lockScreen()
{
    // Tried in order: the first program that starts ends the search, and the message is shown only
    // when none could start.
    const QList<QPair<QString, QStringList>> candidates = {
        {QStringLiteral("loginctl"), {QStringLiteral("lock-session")}},
        {QStringLiteral("xdg-screensaver"), {QStringLiteral("lock")}},
        {QStringLiteral("gnome-screensaver-command"), {QStringLiteral("--lock")}},
        {QStringLiteral("dm-tool"), {QStringLiteral("lock")}},
        {QStringLiteral("xflock4"), {}},
    };
    for (const auto& [program, args] : candidates) {
        if (ProcessLauncher::instance().startDetached(program, args))
            return;
    }
    m_services.alert(tr("锁定电脑屏幕失败！"), tr("错误"));
}

void MainWindow::startCalculator()
{
    // Same search as lockScreen, over common desktop calculators.
    for (const QString& program : {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
                                   QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")}) {
        if (ProcessLauncher::instance().startDetached(program, {}))
            return;
    }
    m_services.alert(tr("系统计算器调用失败！"), tr("错误"));
}

void MainWindow::showHelp()
{
    // A local handbook, a .doc file whose name contains 手册, is opened first. Otherwise the site's
    // help page opens with the product code and the three-part version in its query.
    const QStringList docs = listFiles(AppRoot::path(), QStringLiteral("*.doc"));
    for (const QString& d : docs) {
        if (d.contains(QStringLiteral("手册"))) {
            m_services.openLocalFile(AppRoot::path() + d);
            return;
        }
    }
    m_services.openUrl(ServiceSite::page(QStringLiteral("/help.asp"), QStringLiteral("rail=handbook&product=") +
                                                                 QString::fromLatin1(version::productCode) +
                                                                 QStringLiteral("&version=") + m_versionMedium)
                  .toString());
}

void MainWindow::showAbout()
{
    AboutDialog about(this);
    about.exec();
}

QStringList MainWindow::firstUseGuideLines()
{
    return {
        QStringLiteral(" "),
        QStringLiteral("===========【第一次使用软件】分三步走==========="),
        QStringLiteral("1、【锁定匹配打印机】;"),
        QStringLiteral("       1.1. 进入软件主菜单:[打印设置] - [锁定匹配票据打印机]"),
        QStringLiteral("       1.2. 选择自己所用打印机后，点击 [锁定为默认打印机]"),
        QStringLiteral("       1.3. 同步青隼官网参考，选择跟自己一样的打印机型号或相似的型号，【应用到】系统所有模板。"),
        QStringLiteral(" "),
        QStringLiteral("2、【添加打印纸张大小】"),
        QStringLiteral("       2.1. 进入软件主菜单:[打印设置] - [添加打印机纸张规格]"),
        QStringLiteral("       2.2. 在弹出界面，选好快递单大小，点击【添加】-(通常默认23x12.7cm即可，部分大面单以实际大小为准)"),
        QStringLiteral("       注意:使用链条连续进纸的用户一定要设定一个快递单大小的纸张规格；"),
        QStringLiteral(" "),
        QStringLiteral("3、【整体偏移校准】"),
        QStringLiteral("       3.1 先打印一张快递单，观察打印出来的单子上文字的偏移情况"),
        QStringLiteral("       3.2 点击快递单左上方的【整体偏移】按钮，进入整体偏移，点击上下左右的箭头按钮修正整体偏移参数。"),
        QStringLiteral("       注意: 调整直到准确为止，如有问题，请正版用户及时咨询客服qq和旺旺。"),
        QStringLiteral(" "),
        QStringLiteral("===========【软件操作技巧】==================="),
        QStringLiteral("1.正版用户遇到问题请及时与软件右侧在线客服取得咨询联系；"),
        QStringLiteral("2.软件中带有列表的界面，通常列表都带有鼠标右键菜单；"),
        QStringLiteral("3.怎样修改发件人"),
        QStringLiteral("    点击工具栏按钮[发件单位]-添加‘修改发件单位，[设为默认寄件人]。"),
        QStringLiteral(" "),
        QStringLiteral("4.怎样选取切换不同的发件人"),
        QStringLiteral("    点击发件单位前面的红色方框，弹出后，双击选取；"),
        QStringLiteral("    下拉发件单位选取"),
        QStringLiteral("    点击工具栏按钮[发件单位]，双击选取。"),
        QStringLiteral(" "),
        QStringLiteral("5.怎样隐藏不想要的输入框"),
        QStringLiteral("    点击模板左上方[设计模式]-[显示隐藏项目],点中某个项目，勾上隐藏-保存。"),
        QStringLiteral(" "),
        QStringLiteral("6.怎样设置字体字号"),
        QStringLiteral("    点击模板左上方[设计模式],点中某个项目，修改字体、字号、换行字号；保存设置；"),
        QStringLiteral("\t   注意：换行字号只有启用了换行才需要修改。"),
        QStringLiteral(" "),
        QStringLiteral("7.怎样设置某个项目的默认内容"),
        QStringLiteral("    点击模板左上方[设计模式],点中某个项目，修改它的填写内容；保存设置。"),
        QStringLiteral("    注意: 批量打印时，优先用批量打印列表的内容，如果要保留默认值，需要隐藏批打列表中的对应数据列"),
        QStringLiteral(" "),
        QStringLiteral("8.怎样修改发件人签名和始发站"),
        QStringLiteral("    直接下拉发件人前面或始发站，选: 修改-XXXX,自动弹出修改界面"),
        QStringLiteral("\t   进入主菜单：系统管理-字典管理  点中修改。"),
        QStringLiteral(" "),
        QStringLiteral("9.怎样【批量打印】"),
        QStringLiteral("    在快递单填写界面，点击[批量打印]-[导入Excel]-[开始批量打印所有]/[开始批量打印选中]"),
        QStringLiteral("    【注意】:批量打印通常是打印机自动走纸，打印时必须选与你快递单一样的纸张大小，否则会跳页或逐渐上下偏移~"),
        QStringLiteral(" "),
        QStringLiteral("10.怎样...????   为什么...?????"),
        QStringLiteral("    请咨询在线客服QQ旺旺  或 查看帮助手册."),
        QStringLiteral(" "),
    };
}

void MainWindow::showFirstUseGuide()
{
    QStringList lines = firstUseGuideLines();
    const QString site = ServiceSite::address();
    // The site and support lines are appended after the fixed guide text.
    lines << (tr("青隼官方网站：") + (site.isEmpty() ? tr("未设置") : site)) << kSupportLine
          << QStringLiteral("================o00o================ o00o ================");
    // Opened non-modally and deleted on close, so the guide can stay up while the window is used.
    auto* dlg = new TextListDialog(this);
    dlg->setObjectName(QStringLiteral("TfrmShowList"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(tr("首次使用"));
    dlg->setLines(lines);
    dlg->setUrlHandler([this](const QString& url) { m_services.openUrl(url); });
    dlg->open();
}

// ---------------------------------------------------------------- events

void MainWindow::closeEvent(QCloseEvent* event)
{
    // An unsaved waybill asks first; cancelling keeps the program open.
    if (!closeAllDocuments()) {
        // An unsaved document that stays open cancels the close, and nothing below runs.
        event->ignore();
        return;
    }
    // The version check runs only when Rng::inRange(1, 25) returns 13 and a check has been
    // installed, so it does not run on every close.
    if (m_options.autoCheckVersion && !m_dataFileMissing && Rng::inRange(1, 25) == 13 && m_versionCheck)
        m_versionCheck();
    // The window's place is saved before the connections close.
    m_services.savePlace(this);
    if (auto closeCoins = m_handlers.value(QStringLiteral("closeCurrencyForm")))
        closeCoins();
    Database::close(Database::mainConnection);
    Database::close(Database::auxConnection);
    m_services.settings().forgetUserIniFile();
    m_timerSystem->stop();
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Keeps the panel centred while the window is locked.
    if (isLocked())
        placeLoginPanel();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Every dialog of the program comes back at the size and place it was left at.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && remembersFace(watched)) {
        auto* form = static_cast<QWidget*>(watched);
        // The place is restored only on a widget's first Show, marked by the qsnFaceLoaded
        // property; every Hide saves it again.
        if (event->type() == QEvent::Show && !form->property("qsnFaceLoaded").toBool()) {
            form->setProperty("qsnFaceLoaded", true);
            m_services.restorePlace(form);
        } else if (event->type() == QEvent::Hide) {
            m_services.savePlace(form);
        }
    }
    if (watched == m_mdi->viewport() && event->type() == QEvent::Resize)
        layoutBackground();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::wheelEvent(QWheelEvent* event)
{
    // The wheel moves like the arrow keys in the focused field.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    // Any upward turn becomes one Up key press and any other turn, including a zero one, one Down
    // press, whatever the step size.
    const int key = event->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Sent at once to the focused widget, or to this window when nothing has focus.
    QCoreApplication::sendEvent(target, &press);
    update();
    event->accept();
}

} // namespace qsn
