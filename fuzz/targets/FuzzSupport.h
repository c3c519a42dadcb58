#pragma once

// Helpers shared by the fuzz targets: a file for readers that want a path, a Qt application for those that need
// one. A target never keeps state between inputs.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

namespace qsn::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A scratch folder in memory (/dev/shm when there is one), one per process.
inline QString scratchDir()
{
    static const QString dir = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString d = base + QStringLiteral("/qsn-fuzz-%1").arg(getpid());
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

// Writes the input to a file of that name in the scratch folder and returns its path.
inline QString writeInput(const QByteArray& bytes, const QString& name)
{
    const QString path = scratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

// One application for the whole run; argc must outlive it.
inline void makeApplication(char* program)
{
    static int argc = 1;
    static char* argv[] = {program, nullptr};
    static QCoreApplication app(argc, argv);
}

// Stops the run with a crash artifact when a property does not hold.
inline void require(bool holds)
{
    if (!holds)
        __builtin_trap();
}

} // namespace qsn::fuzz
