#pragma once

#include "core/common/Result.h"
#include "core/print/ItemOptions.h"

#include <QString>

#include <vector>

namespace qsn {

// A barcode or QR code as modules: rows of dark and light squares, and the light margin it needs around it.
struct SymbolMatrix
{
    int columns = 0;
    int rows = 0;
    std::vector<bool> dark; // row by row
    int quietX = 0;         // light modules needed left and right
    int quietY = 0;         // light modules needed above and below (two-dimensional symbols)
    QString text;           // the human-readable text of a barcode
    bool twoDimensional = false;

    bool isDark(int row, int column) const
    {
        return dark[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
    }
    // Modules across, with the quiet zone on both sides.
    int totalColumns() const { return columns + 2 * quietX; }
    int totalRows() const { return rows + 2 * quietY; }
};

// Encodes a value. A value the symbology cannot carry is an error in Chinese, never a different symbol: an empty
// value, characters outside the symbology's set, an EAN-13 that is not 12 digits (the check digit is added) or 13
// digits with the right check digit.
Result<SymbolMatrix> encodeSymbol(Symbology symbology, const QString& value, QrLevel level = QrLevel::M);

} // namespace qsn
