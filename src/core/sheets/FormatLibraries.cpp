/*
 * Loads the format module on first use and keeps it, with its function table, for the rest of the
 * run. formatLibraries() triggers the single load and hands out either the table or the reason it
 * failed. formats() then serves the same cached table to code that has already checked it, and
 * aborts if the load failed.
 */
#include "core/sheets/FormatLibraries.h"

#include "core/common/ProgramModules.h"

#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <cstdlib>

namespace qsn {

namespace {

using Entry = const FormatLibraries* (*)();

struct Loaded
{
    QLibrary* module = nullptr; // kept for the rest of the run: the table points into it
    const FormatLibraries* table = nullptr;
    QString error;
};

Loaded load()
{
    Loaded result;
    // Candidates are tried in order, and the first one whose entry point yields a table of the
    // expected version wins. Each failed candidate overwrites the error of the one before it.
    for (const QString& path : programModuleCandidates(QStringLiteral("qsnkdd-formats"))) {
        if (!QFileInfo::exists(path + QStringLiteral(".so")))
            continue;
        auto* module = new QLibrary(path);
        const auto entry = reinterpret_cast<Entry>(module->resolve(kFormatLibrariesSymbol));
        const FormatLibraries* table = entry ? entry() : nullptr;
        if (table && table->version == FormatLibraries::tableVersion) {
            result.module = module;
            result.table = table;
            return result;
        }
        result.error = table ? QStringLiteral("表格模块 %1 与程序的版本不一致，请重新安装软件").arg(path)
                             : QStringLiteral("表格模块 %1 无法加载：%2").arg(path, module->errorString());
        delete module;
    }
    // The error is still empty here only when no candidate file existed at all.
    if (result.error.isEmpty())
        result.error = QStringLiteral("没有找到表格模块 qsnkdd-formats，请重新安装软件");
    return result;
}

const Loaded& loaded()
{
    static const Loaded once = load();
    return once;
}

} // namespace

const FormatLibraries* formatLibraries(QString* error)
{
    const Loaded& l = loaded();
    if (!l.table && error)
        *error = l.error;
    return l.table;
}

const FormatLibraries& formats()
{
    const FormatLibraries* table = loaded().table;
    if (!table)
        std::abort(); // a caller skipped formatLibraries(): a programming error, not a user's
    return *table;
}

} // namespace qsn
