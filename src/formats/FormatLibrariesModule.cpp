// qsnkdd-formats: the module that holds libzip and libxlsxwriter for the programs (see core/sheets/FormatLibraries.h).

#include "core/sheets/FormatLibraries.h"

#define QSN_TAKE_ADDRESS(name) table.name = &::name;

extern "C" __attribute__((visibility("default"))) const qsn::FormatLibraries* qsnFormatLibraries()
{
    static const qsn::FormatLibraries filled = [] {
        qsn::FormatLibraries table;
        QSN_ZIP_FUNCTIONS(QSN_TAKE_ADDRESS)
        QSN_XLSX_FUNCTIONS(QSN_TAKE_ADDRESS)
        return table;
    }();
    return &filled;
}
