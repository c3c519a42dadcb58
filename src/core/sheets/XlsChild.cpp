/*
 * Reads .xls workbooks through a separate helper program whose memory, CPU time and core dumps are
 * capped. xlsSheetNames and readXls each call runHelper with a subcommand and the file's absolute
 * path, then decode the helper's standard output with QDataStream. setXlsHelper may replace the
 * helper path and the wall-clock limit held in two file-level globals; otherwise xlsHelper uses a
 * program beside the executable. runHelper kills the child once the wall limit passes, and turns a
 * failed start, a crash, a non-zero exit or short output into a user message.
 */
#include "core/sheets/SheetFormats.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

namespace qsn::sheetformats {

namespace {

// Helper path set by setXlsHelper; while it is empty, xlsHelper returns the default program beside
// the executable.
QString g_helper;
// Wall-clock limit in milliseconds for one helper run, 45 seconds unless setXlsHelper replaces it.
int g_wallMs = 45000;

// Address-space cap for the child, 512 MiB, set as both the soft and the hard limit.
constexpr rlim_t memoryLimit = 512ull * 1024 * 1024;
// CPU-time cap in seconds for the child; going past it ends the child by a signal, which runHelper
// reports as an abnormal exit.
constexpr rlim_t cpuSeconds = 30;

// Builds the message for a file the helper could not read, using only the file's base name and the
// reason in why, plus advice to resave the file as .xlsx.
QString unreadable(const QString& fileName, const QString& why)
{
    return QStringLiteral("文件“%1”已损坏或不是有效的 .xls 工作簿，读取时%2。请在表格程序中打开并另存为 .xlsx 后再导入。")
        .arg(QFileInfo(fileName).fileName(), why);
}

// Runs the child reader and returns what it wrote, or the message to show.
Result<QByteArray> runHelper(const QStringList& arguments, const QString& fileName)
{
    using R = Result<QByteArray>;
    // Checked before starting, so a missing or non-executable helper gets its own message naming
    // the program rather than a start failure.
    const QString program = xlsHelper();
    if (!QFileInfo(program).isExecutable())
        return R::failure(QStringLiteral("缺少读取 .xls 文件的程序 %1，请重新安装本程序，或把表格另存为 .xlsx 后再导入")
                              .arg(QFileInfo(program).fileName()));
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setChildProcessModifier([] {
        // Runs in the child between fork and exec: only async-signal-safe calls here.
        const rlimit mem{memoryLimit, memoryLimit};
        // Soft and hard limits are equal here and below, so the child cannot raise them again.
        setrlimit(RLIMIT_AS, &mem);
        const rlimit cpu{cpuSeconds, cpuSeconds};
        setrlimit(RLIMIT_CPU, &cpu);
        const rlimit core{0, 0};
        setrlimit(RLIMIT_CORE, &core);
    });
    p.start(program, arguments);
    // Waits up to 10 seconds for the process to start.
    if (!p.waitForStarted(10000))
        return R::failure(QStringLiteral("无法启动读取 .xls 文件的程序：%1").arg(p.errorString()));
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Read as it comes, so that a large answer never blocks the child on a full pipe.
    while (p.state() != QProcess::NotRunning && clock.elapsed() < g_wallMs) {
        // Waits at most 200 ms per pass, so the wall-clock check still runs while the child writes
        // nothing.
        p.waitForReadyRead(200);
        out += p.readAllStandardOutput();
    }
    // A child still running means the wall limit was hit. It is killed and reaped before the
    // timeout message, which states the limit in whole seconds and never less than 1: 45000 ms
    // gives 45, and 500 ms gives 1.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
        return R::failure(unreadable(fileName, QStringLiteral("超过 %1 秒仍未读完").arg(qMax(1, g_wallMs / 1000))));
    }
    // Collects whatever arrived between the last poll and the exit.
    out += p.readAllStandardOutput();
    // A crash, including an end forced by the memory or CPU limit, is reported as unreadable file
    // content.
    if (p.exitStatus() != QProcess::NormalExit)
        return R::failure(unreadable(fileName, QStringLiteral("读取程序异常中止（文件内容有误）")));
    // On a non-zero exit the helper's standard error is shown as it stands; if it is empty, a
    // generic message with the exit code is shown instead.
    if (p.exitCode() != 0) {
        const QString detail = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return R::failure(detail.isEmpty() ? unreadable(fileName, QStringLiteral("出错（代码 %1）").arg(p.exitCode()))
                                           : detail);
    }
    return out;
}

} // namespace

void setXlsHelper(const QString& path, int timeoutMs)
{
    g_helper = path;
    g_wallMs = timeoutMs;
}

QString xlsHelper()
{
    if (!g_helper.isEmpty())
        return g_helper;
    // Default: the fixed helper name inside the application's own directory.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qsnkdd-xlsread"));
}

Result<QStringList> xlsSheetNames(const QString& fileName)
{
    using R = Result<QStringList>;
    // The helper receives the subcommand names and an absolute path, so its working directory does
    // not matter.
    auto out = runHelper({QStringLiteral("names"), QFileInfo(fileName).absoluteFilePath()}, fileName);
    if (!out)
        return R::failure(out.error());
    QDataStream in(out.value());
    QStringList names;
    in >> names;
    // A truncated or malformed answer leaves the stream in a failed state and is reported as an
    // incomplete result.
    if (in.status() != QDataStream::Ok)
        return R::failure(unreadable(fileName, QStringLiteral("得到的结果不完整")));
    return names;
}

Result<SheetCells> readXls(const QString& fileName, int sheetIndex)
{
    using R = Result<SheetCells>;
    // Subcommand read, with the sheet index passed as decimal text.
    auto out = runHelper({QStringLiteral("read"), QFileInfo(fileName).absoluteFilePath(), QString::number(sheetIndex)},
                         fileName);
    if (!out)
        return R::failure(out.error());
    QDataStream in(out.value());
    SheetCells cells;
    // The answer holds the rows followed by three qint32 counts, read in this order; a stream
    // failure in any of them rejects the whole result.
    qint32 first = 0, last = 0, count = 0;
    in >> cells.rows >> first >> last >> count;
    if (in.status() != QDataStream::Ok)
        return R::failure(unreadable(fileName, QStringLiteral("得到的结果不完整")));
    cells.leftOutFirst = first;
    cells.leftOutLast = last;
    cells.leftOutRows = count;
    return cells;
}

} // namespace qsn::sheetformats
