#include "PrintModule.h"

#include "PrintCommand.h"

#include <QGuiApplication>
#include <QTextStream>

extern "C" Q_DECL_EXPORT int qsnkdd_cli_print_main(int* argc, char** argv)
{
    // Printing needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(*argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int rc = qsn::cli::printCommand(QCoreApplication::arguments().mid(2), out, err);
    out.flush();
    err.flush();
    return rc;
}
