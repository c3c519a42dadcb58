// .xlsx files as they come: the zip container, its parts' size and expansion limits, then the sheet.
#include "FuzzSupport.h"

#include "core/sheets/SheetFormats.h"

using namespace qsn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = fuzz::writeInput(fuzz::bytesOf(data, size), QStringLiteral("input.xlsx"));
    auto names = sheetformats::xlsxSheetNames(file);
    if (!names)
        fuzz::require(!names.error().isEmpty());
    for (int sheet = 0; sheet < 2; ++sheet) {
        auto cells = sheetformats::readXlsx(file, sheet);
        if (!cells)
            fuzz::require(!cells.error().isEmpty());
        else
            fuzz::require(cells->rows.size() <= 1 + 1048576);
    }
    return 0;
}
