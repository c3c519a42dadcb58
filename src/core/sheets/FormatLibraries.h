#pragma once

#include <xlsxwriter.h>
#include <zip.h>

#include <QString>

namespace qsn {

// The functions of libzip and libxlsxwriter the program calls. They are not linked into the programs: a small module
// beside them (qsnkdd-formats) holds the libraries, and it is loaded the first time a workbook or an archive is
// read or written, so that the program starts without mapping them (and libcrypto, minizip and bz2 behind them).
#define QSN_ZIP_FUNCTIONS(X)                                                                                          \
    X(zip_open) X(zip_discard) X(zip_strerror) X(zip_get_error) X(zip_get_num_entries) X(zip_get_name)                \
    X(zip_stat) X(zip_stat_index) X(zip_stat_init) X(zip_fopen) X(zip_fopen_index) X(zip_fread) X(zip_fclose)         \
    X(zip_file_get_error) X(zip_file_get_external_attributes) X(zip_error_init_with_code) X(zip_error_strerror)       \
    X(zip_error_fini)
#define QSN_XLSX_FUNCTIONS(X)                                                                                         \
    X(workbook_new_opt) X(workbook_add_format) X(workbook_add_worksheet) X(workbook_close) X(format_set_bold)          \
    X(format_set_font_size) X(format_set_num_format) X(worksheet_set_column) X(worksheet_write_string) X(lxw_strerror)

#define QSN_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;

struct FormatLibraries
{
    // Raised whenever the list of functions changes, so that a module left from another build is refused.
    static constexpr int tableVersion = 1;
    int version = tableVersion;
    QSN_ZIP_FUNCTIONS(QSN_FUNCTION_POINTER)
    QSN_XLSX_FUNCTIONS(QSN_FUNCTION_POINTER)
};

#undef QSN_FUNCTION_POINTER

// The module's one entry point: extern "C" const FormatLibraries* qsnFormatLibraries().
inline constexpr char kFormatLibrariesSymbol[] = "qsnFormatLibraries";

// The functions, the module loaded on the first call. Null, with the reason in `error` (Chinese, for the user),
// when the module cannot be found or loaded.
const FormatLibraries* formatLibraries(QString* error = nullptr);

// The functions once formatLibraries() has succeeded; the reading and writing code calls through this after its
// entry point has checked the module.
const FormatLibraries& formats();

} // namespace qsn
