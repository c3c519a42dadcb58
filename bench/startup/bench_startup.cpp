// Start-up time of the desktop program against a bare Qt program with the same menus: from process start until the
// main window has painted (offscreen), process exit included for both.
//   build/bench/startup/bench_startup [runs]
// Each run of the program starts build/stage/qsnkdd with QSN_EXIT_WHEN_SHOWN=1 on a copy of the staged program
// folder; the yardstick is bench_bare_window beside this benchmark.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Timing
{
    double median = 0, min = 0, max = 0;
};

// One run in milliseconds; negative when the program failed.
double timeRun(const QString& program, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

Timing summary(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString stage = QStringLiteral(QSN_STAGE_DIR);
    QTemporaryDir home;
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), stage + QStringLiteral("/."), home.path()});

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QSN_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    // The two alternate, so that both see the same machine state; the first round warms the file cache.
    const QString bareProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_window");
    const QString ourProgram = home.path() + QStringLiteral("/qsnkdd");
    std::vector<double> bareMs, ourMs;
    for (int i = 0; i < runs + 1; ++i) {
        const double b = timeRun(bareProgram, env);
        const double o = timeRun(ourProgram, env);
        if (b < 0 || o < 0)
            return 1;
        if (i > 0) {
            bareMs.push_back(b);
            ourMs.push_back(o);
        }
    }
    const Timing bare = summary(bareMs);
    const Timing program = summary(ourMs);
    std::printf("start-up to the main window's first paint (offscreen), %d runs each:\n", runs);
    std::printf("  bare Qt window with the same menus: median %6.1f ms  (min %.1f, max %.1f)\n", bare.median, bare.min,
                bare.max);
    std::printf("  qsnkdd:                             median %6.1f ms  (min %.1f, max %.1f)\n", program.median,
                program.min, program.max);
    std::printf("  ratio: %.2f (aim: at most 1.3)\n", program.median / bare.median);
    return 0;
}
