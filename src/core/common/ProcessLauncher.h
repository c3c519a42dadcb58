#pragma once

#include <QString>
#include <QStringList>

namespace qsn {

// Starts other programs (calculator, screen lock, the program itself); tests record the calls instead.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    virtual bool startDetached(const QString& program, const QStringList& arguments);

    static ProcessLauncher& instance();
    static void install(ProcessLauncher* launcher); // not owned; nullptr restores the real one
};

} // namespace qsn
