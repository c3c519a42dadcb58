#pragma once

// The entry points of the print module (qsnkdd-cli-print.so beside the program), resolved by name.
namespace qsn::cli {

// Runs "qsnkdd-cli print …", "batch …", "ruler …" or "barcode …" as a whole: creates the GUI application printing needs, prints, returns the exit code.
using PrintMain = int (*)(int* argc, char** argv);
inline constexpr char PrintMainSymbol[] = "qsnkdd_cli_print_main";

// Loads the module and runs the print or batch command from it (in the program, not in the module).
int runPrintModule(int& argc, char** argv);

} // namespace qsn::cli
