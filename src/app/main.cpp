#include "address/AddressCommands.h"
#include "dict/Commands.h"
#include "shell/AppStart.h"
#include "shell/Tfm_Main.h"
#include "waybill/TfmCheckKDD.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <exception>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    qsn::AppStart::prepareApplication();

    qsn::Tfm_Main mainWindow;
    qsn::installCatalogueCommands(mainWindow);
    mainWindow.setDictionaryManager([&mainWindow](const QString& name, const QString& scope) {
        qsn::gotoDictManage(&mainWindow, scope, name);
    });
    mainWindow.setDocumentFactory([](qsn::Tfm_Main* main) -> QWidget* {
        auto* form = new qsn::TfmCheckKDD(main);
        if (form->currentTypeId() > 0)
            return form;
        delete form; // no waybill type at all: the form closes again
        return nullptr;
    });
    try {
        if (!mainWindow.startUp() || mainWindow.terminating())
            return 1;
        // The recognition form lives from start-up to the end of the program.
        qsn::installAddressCommands(mainWindow);
        QApplication::processEvents();
        // Without a window manager (a virtual display) maximising does nothing; start at the screen's size.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            mainWindow.setGeometry(screen->availableGeometry());
        mainWindow.showMaximized();
        QApplication::setApplicationDisplayName(QStringLiteral("青隼快递打印"));
        mainWindow.raise();
        mainWindow.activateWindow();
        mainWindow.afterShow();
        // The waybill form opens at once, unless the login panel covers the window.
        if (!mainWindow.options().needPassword && !mainWindow.terminating())
            mainWindow.openWaybillForm();
    } catch (const std::exception& e) {
        QApplication::beep();
        qsn::AppStart::recordStartError(QString::fromLocal8Bit(e.what()));
    }
    if (mainWindow.terminating())
        return 0;
    // The start-up benchmark measures the time until the window is shown, then leaves.
    if (qEnvironmentVariableIsSet("QSN_EXIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, [&] { mainWindow.close(); app.quit(); });
    return app.exec();
}
