#include "CliCommands.h"
#include "PrintModule.h"

#include "core/common/ErrorText.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

namespace {

// Only printing (one waybill, a batch, the ruler page, a checking barcode) draws text and so needs fonts (a GUI application), and template
// packages carry pictures that must be decoded; these run from their own module. Every other command starts without
// the GUI libraries.
bool isPrint(int argc, char* argv[])
{
    return argc > 1 && (std::strcmp(argv[1], "print") == 0 || std::strcmp(argv[1], "batch") == 0 ||
                        std::strcmp(argv[1], "ruler") == 0 || std::strcmp(argv[1], "template") == 0 ||
                        std::strcmp(argv[1], "barcode") == 0);
}

// A command's help is plain text and needs no module.
bool asksForHelp(int argc, char* argv[])
{
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

QtMessageHandler g_previousHandler = nullptr;

// Started outside a login session (a service, a cron job, a container) there is no runtime folder, and Qt says so
// on stderr though nothing here uses one. Only that notice is dropped; a library warning the user can act on
// ("QPainter::begin(): Returned false") is said in Chinese with the original after it; every other message passes on.
void dropRuntimeFolderNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, type == QtWarningMsg ? qsn::explainError(message) : message);
}

} // namespace

int main(int argc, char* argv[])
{
    g_previousHandler = qInstallMessageHandler(dropRuntimeFolderNotice);
    if (isPrint(argc, argv) && !asksForHelp(argc, argv))
        return qsn::cli::runPrintModule(argc, argv);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int rc = qsn::cli::run(QCoreApplication::arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return rc;
}
