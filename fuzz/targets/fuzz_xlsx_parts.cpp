// The .xlsx sheet, shared strings and styles as XML: the input is split into the three parts (two 16-bit lengths
// first), which go into a stored (uncompressed) zip with a fixed workbook, so that mutations reach the XML readers.
#include "FuzzSupport.h"

#include "core/sheets/SheetFormats.h"

#include <zip.h>

using namespace qsn;

namespace {

// These two parts are fixed. The workbook has one sheet whose rId1 points at
// worksheets/sheet1.xml, and the relationships add rId2 and rId3 for shared strings and styles, so
// only those three parts come from the input.
const QByteArray kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

bool addPart(zip_t* z, const char* name, const QByteArray& bytes)
{
    // With freep 0, libzip does not take the buffer, so every array passed here must live until
    // zip_close; the five arrays used here all do.
    zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (!src)
        return false;
    const zip_int64_t i = zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8);
    // When the add fails, the source still belongs to this function and is freed here; after a
    // successful add the archive owns it.
    if (i < 0) {
        zip_source_free(src);
        return false;
    }
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const QByteArray in = fuzz::bytesOf(data, size);
    // The first two bytes give the sheet's length, low byte first, capped at what follows the
    // header. For example, bytes 10 02 give 0x0210 = 528, which a 100-byte input cuts to 96.
    const qsizetype a = std::min<qsizetype>(uchar(in[0]) | uchar(in[1]) << 8, in.size() - 4);
    // b is capped at what is left after the sheet, so 4 + a + b never passes the end, and styles
    // takes the rest, which may be empty.
    const qsizetype b = std::min<qsizetype>(uchar(in[2]) | uchar(in[3]) << 8, in.size() - 4 - a);
    const QByteArray sheet = in.mid(4, a), strings = in.mid(4 + a, b), styles = in.mid(4 + a + b);
    const QString file = fuzz::scratchDir() + QStringLiteral("/parts.xlsx");
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return 0;
    const bool ok = addPart(z, "xl/workbook.xml", kWorkbook) && addPart(z, "xl/_rels/workbook.xml.rels", kRels) &&
                    addPart(z, "xl/worksheets/sheet1.xml", sheet) && addPart(z, "xl/sharedStrings.xml", strings) &&
                    addPart(z, "xl/styles.xml", styles);
    // An input that cannot be packed is skipped without a check; zip_discard is needed only when
    // an add failed.
    if (!ok || zip_close(z) != 0) {
        if (!ok)
            zip_discard(z);
        return 0;
    }
    // The packed file must give either rows within the column cap or an error with a message.
    auto cells = sheetformats::readXlsx(file, 0);
    if (!cells) {
        fuzz::require(!cells.error().isEmpty());
        return 0;
    }
    for (const QStringList& row : cells->rows)
        fuzz::require(row.size() <= sheetformats::RowCollector::maxColumns);
    return 0;
}
