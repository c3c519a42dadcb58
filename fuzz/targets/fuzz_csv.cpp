// CSV and text files: encoding detection line by line, the RFC 4180 reader, the row cap.
#include "FuzzSupport.h"

#include "core/sheets/SheetFormats.h"

using namespace qsn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // The reader of decoded text: every field is a piece of the text.
    const QString text = sheetformats::decodeText(bytes);
    for (const QStringList& row : sheetformats::parseDelimited(text))
        for (const QString& field : row)
            fuzz::require(field.size() <= text.size());
    // The file reader: within its caps, or a message.
    auto cells = sheetformats::readCsv(fuzz::writeInput(bytes, QStringLiteral("input.csv")));
    if (!cells) {
        fuzz::require(!cells.error().isEmpty());
        return 0;
    }
    for (const QStringList& row : cells->rows) {
        fuzz::require(row.size() <= sheetformats::RowCollector::maxColumns);
        for (const QString& cell : row)
            fuzz::require(cell.size() <= sheetformats::RowCollector::maxCellChars);
    }
    return 0;
}
