// The yardstick of the start-up benchmark: a bare Qt program that shows a main window with the same menus, tool bar
// and status bar as the desktop program (captions only, no data, no database) and leaves at its first paint.

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

namespace {

// One top-level menu: its caption and the captions of its entries.
struct MenuSpec
{
    const char* caption;
    std::initializer_list<const char*> entries;
};

// Seven menus whose actions are never connected to anything; they exist only so building them
// costs what the desktop program's menus cost.
const MenuSpec kMenus[] = {
    {"新单据打印(&F)", {"填写快递单", "填写银行票据", "打印", "定制发票", "其他定制单据", "关闭所有打开单据"}},
    {"历史单管理(&S)", {"历史快递单管理", "进帐单管理(&J)", "支票管理(&Z)", "电汇单管理(&D)", "贷记凭证管理(P)", "承兑汇票管理"}},
    {"打印设置(&T)", {"打印整体偏移调整(&M)", "锁定/匹配票据打印机", "打印机设置 (&C)", "添加打印机纸张规格"}},
    {"系统管理(&M)", {"收、发件人地址薄管理(&K)", "字典管理(&N) 发件人签名、目的站、备注等", "省市代码设置(&O)",
                      "快递单模板管理（默认、显示、隐藏）", "更改系统登录密码"}},
    {"系统选项(&Y)", {"打印前弹出打印机配置窗口", "进入系统需要密码验证", "自动检测软件新版本", "启用系统背景图", "启用默认寄件人"}},
    {"工具(&T)", {"重启软件", "打开软件文件夹", "修复压缩数据库", "清理缓存文件", "锁定电脑屏幕", "计算器 (&U)", "邮政编码查询",
                  "显示\\隐藏在线中心"}},
    {"帮 助(&H)", {"软件升级检测", "软件改进日志", "帮助 (&H)", "关于 (&A)", "退出 (&Q)"}},
};

// Ends the program at the first Paint event of the watched object. The quit is queued so that the
// paint finishes before the event loop stops. Returning the base result lets the event through
// unchanged.
class FirstPaintQuits final : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    // Menus, tool bar, central label and status bar are all built before the window is shown.
    for (const MenuSpec& m : kMenus) {
        QMenu* menu = w.menuBar()->addMenu(QString::fromUtf8(m.caption));
        for (const char* e : m.entries)
            menu->addAction(QString::fromUtf8(e));
    }
    QToolBar* bar = w.addToolBar(QStringLiteral("工具栏"));
    for (const char* t : {"填快递单", "发件单位(&F)", "收件单位(&S)", "模板管理", "打印机(&C)", "首次使用", "退出 (&Q)"})
        bar->addAction(QString::fromUtf8(t));
    w.setCentralWidget(new QLabel(QStringLiteral("青隼快递打印")));
    w.statusBar()->showMessage(QStringLiteral("软件路径:"));
    // The filter is installed on the main window only, so only paint events delivered to the
    // window itself queue the quit.
    FirstPaintQuits quitter;
    w.installEventFilter(&quitter);
    // The primary screen can be null; the geometry is set only when one exists.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        w.setGeometry(screen->availableGeometry());
    w.showMaximized();
    // exec returns once the quit queued by FirstPaintQuits runs.
    return app.exec();
}
