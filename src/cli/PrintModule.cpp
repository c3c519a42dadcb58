/*
 * Entry point of the print module: it creates the GUI application printing needs, picks the
 * command from the first argument and passes the remaining arguments on.
 */
#include "PrintModule.h"

#include "BarcodeCommand.h"
#include "BatchCommand.h"
#include "PrintCommand.h"
#include "RulerCommand.h"
#include "TemplateCommand.h"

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
    const QStringList args = QCoreApplication::arguments();
    const QStringList options = args.mid(2);
    const QString command = args.value(1);
    // Anything other than batch, ruler, barcode or template, including print itself or no command
    // at all, runs the print command.
    const int rc = command == QLatin1String("batch")      ? qsn::cli::batchCommand(options, out, err)
                   : command == QLatin1String("ruler")    ? qsn::cli::rulerCommand(options, out, err)
                   : command == QLatin1String("barcode")  ? qsn::cli::barcodeCommand(options, out, err)
                   : command == QLatin1String("template") ? qsn::cli::templateCommand(options, out, err)
                                                          : qsn::cli::printCommand(options, out, err);
    // Flushed explicitly before the exit code is returned.
    out.flush();
    err.flush();
    return rc;
}
