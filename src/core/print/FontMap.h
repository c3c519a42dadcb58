#pragma once

#include <QString>
#include <QStringList>

namespace qsn {

// Stored templates name Windows fonts (宋体, 黑体, 楷体, 仿宋 and their Latin names). At start-up these names are
// mapped to installed TrueType CJK fonts, whose PDFs keep a correct text layer; Noto CJK is only a fallback.
class FontMap final
{
public:
    // Installs the substitutions (needs a QGuiApplication). Safe to call more than once.
    static void install();
    // The installed families a stored name resolves to, best first.
    static QStringList candidatesFor(const QString& storedName);
    // The family Qt will actually draw with for a stored name (the first installed candidate, or the name itself).
    static QString resolve(const QString& storedName);
};

} // namespace qsn
