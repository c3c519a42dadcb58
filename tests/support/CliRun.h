#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

namespace qsn::test {

// What a program run printed and how it ended.
struct CliRun
{
    int code = -1;
    QString out;
    QString err;
    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// Runs a program with the arguments and the input on its standard input. This thread's event loop turns while it
// runs, so a server living on this thread (the stand-in site) answers it. A run that outlasts the time-out is
// killed.
inline CliRun runProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                         int timeoutMs = 120000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // Qt in the child would warn on stderr about a foreign one
    p.setProcessEnvironment(env);
    QSignalSpy finished(&p, &QProcess::finished);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!finished.wait(timeoutMs))
        p.kill();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

#ifdef QSN_CLI
// Runs the command-line program built with the tests.
inline CliRun cli(const QStringList& args, const QByteArray& input = {})
{
    return runProgram(QStringLiteral(QSN_CLI), args, input);
}
#endif

} // namespace qsn::test
