#include "BatchCommand.h"
#include "PrintCommand.h"
#include "PrintModule.h"

#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

namespace qsn::cli {

namespace {

// The print module lies beside the program.
QString modulePath()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(program).absolutePath() + QStringLiteral("/qsnkdd-cli-print");
}

} // namespace

int runPrintModule(int& argc, char** argv)
{
    QLibrary module(modulePath());
    const auto entry = reinterpret_cast<PrintMain>(module.resolve(PrintMainSymbol));
    if (!entry) {
        std::fprintf(stderr, "打印模块加载失败: %s\n", qPrintable(module.errorString()));
        return 1;
    }
    return entry(&argc, argv);
}

// The print command run from a process that already has its application object: printing must own the GUI
// application it needs, so it is started as a program of its own (runPrintModule) instead.
int printCommand(const QStringList&, QTextStream&, QTextStream& err)
{
    err << "print 命令需要单独运行: qsnkdd-cli print …\n";
    return 2;
}

int batchCommand(const QStringList&, QTextStream&, QTextStream& err)
{
    err << "batch 命令需要单独运行: qsnkdd-cli batch …\n";
    return 2;
}

} // namespace qsn::cli
