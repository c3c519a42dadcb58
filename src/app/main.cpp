#include "app/Composition.h"
#include "app/address/AddressCommands.h"
#include "app/print/PrintService.h"
#include "app/shell/AppStart.h"
#include "app/shell/MainWindow.h"
#include "core/common/AppRoot.h"
#include "core/print/FontMap.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <exception>
#include <unistd.h>
#include <functional>

namespace {

// Runs a function once, right after the first paint of a window.
class AfterFirstPaint final : public QObject
{
public:
    AfterFirstPaint(QWidget* window, std::function<void()> work) : QObject(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_work) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, std::exchange(m_work, nullptr));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_work;
};

} // namespace

int main(int argc, char* argv[])
{
    // The site's pages show in a browser engine, which needs shared graphics contexts and, when the program runs
    // as root (where the engine's sandbox cannot start), its sandbox switched off; the pages are the service site's
    // only.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    qsn::AppStart::prepareApplication();
    // --home DIR runs the program on that program folder; otherwise it finds its own (or, installed, the user's
    // data folder, filled from the shipped data on the first start).
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype home = arguments.indexOf(QStringLiteral("--home")); home > 0 && home + 1 < arguments.size())
        qsn::AppRoot::setPath(QFileInfo(arguments.at(home + 1)).absoluteFilePath());
    // The other arguments are files to open (the file manager passes them this way).
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--home"))
            ++i;
        else if (!arguments.at(i).startsWith(QLatin1Char('-')))
            files << QFileInfo(arguments.at(i)).absoluteFilePath();
    }
    if (const qsn::Status prepared = qsn::AppRoot::prepareUserData(); !prepared) {
        QMessageBox::critical(nullptr, QObject::tr("提示"), prepared.error());
        return 1;
    }

    // Every page the program prints goes through the one print service; the main window tells it the locked
    // printer and the options.
    qsn::AppServices services;
    qsn::PrintService printing;
    qsn::MainWindow mainWindow(services);
    qsn::composeProgram(mainWindow, printing);
    // The start-up benchmark measures the time until the window has painted, then leaves.
    const bool exitWhenShown = qEnvironmentVariableIsSet("QSN_EXIT_WHEN_SHOWN");
    try {
        if (!mainWindow.startUp() || mainWindow.terminating())
            return 1;
        // What the first paint does not need comes right after it: the print fonts, the recognition form (it lives
        // from then to the end of the program) with the region table, the printers, and the waybill form.
        new AfterFirstPaint(&mainWindow, [&mainWindow, &printing, files, exitWhenShown] {
            if (exitWhenShown) {
                mainWindow.close();
                QCoreApplication::quit();
                return;
            }
            try {
                // The stand-ins for the fonts waybills name (宋体, 黑体 …) matter from the first form on, not for
                // the main window's own texts.
                qsn::FontMap::install();
                qsn::installAddressCommands(mainWindow);
                mainWindow.finishStartUp();
                // The waybill form opens at once, unless the login panel covers the window.
                if (!mainWindow.isLocked() && !mainWindow.terminating())
                    mainWindow.openWaybillForm();
                // Opened after the first paint has settled, so that their dialogs stand in front of the window.
                QTimer::singleShot(0, &mainWindow, [&mainWindow, &printing, files] {
                    qsn::openGivenFiles(mainWindow, printing, files);
                });
            } catch (const std::exception& e) {
                QApplication::beep();
                qsn::AppStart::recordStartError(QString::fromLocal8Bit(e.what()));
            }
        });
        // Without a window manager (a virtual display) maximising does nothing; start at the screen's size.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            mainWindow.setGeometry(screen->availableGeometry());
        mainWindow.showMaximized();
        QApplication::setApplicationDisplayName(QStringLiteral("青隼快递打印"));
        mainWindow.raise();
        mainWindow.activateWindow();
        mainWindow.afterShow();
    } catch (const std::exception& e) {
        QApplication::beep();
        qsn::AppStart::recordStartError(QString::fromLocal8Bit(e.what()));
    }
    if (mainWindow.terminating())
        return 0;
    return app.exec();
}
