#include "CliCommands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Only printing draws text and so needs fonts (a GUI application); every other command starts without one.
bool needsGui(int argc, char* argv[])
{
    return argc > 1 && std::strcmp(argv[1], "print") == 0;
}

QtMessageHandler g_previousHandler = nullptr;

// Started outside a login session (a service, a cron job, a container) there is no runtime folder, and Qt says so
// on stderr though nothing here uses one. Only that notice is dropped; every other message passes on.
void dropRuntimeFolderNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[])
{
    g_previousHandler = qInstallMessageHandler(dropRuntimeFolderNotice);
    std::unique_ptr<QCoreApplication> app;
    if (needsGui(argc, argv)) {
        // Printing needs fonts, not a screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int rc = qsn::cli::run(QCoreApplication::arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return rc;
}
