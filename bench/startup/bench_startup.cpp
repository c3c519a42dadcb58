// Start-up time of the desktop program: from process start until the main window is shown (offscreen).
//   build/bench/startup/bench_startup [runs]
// Each run starts build/stage/qsnkdd with QSN_EXIT_WHEN_SHOWN=1 on a copy of the staged program folder.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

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
    std::vector<double> ms;
    for (int i = 0; i < runs + 1; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(home.path() + QStringLiteral("/qsnkdd"), {});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed: %s\n", i, p.readAllStandardError().constData());
            return 1;
        }
        if (i > 0) // the first run warms the file cache
            ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to main window shown (offscreen), %d runs: median %.1f ms, min %.1f ms, max %.1f ms\n", runs,
                ms[ms.size() / 2], ms.front(), ms.back());
    return 0;
}
