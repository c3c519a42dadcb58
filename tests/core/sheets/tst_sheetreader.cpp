/*
 * Tests SheetReader against spreadsheet and text files built while the tests run: xlsx workbooks
 * written with libxlsxwriter or zipped by hand with libzip, .xls workbooks assembled byte by byte,
 * and delimited text in several encodings. initTestCase writes three shared workbooks into a
 * temporary directory, and later tests read, copy or damage those workbooks, so it must run first.
 * Each test reads a file through the static SheetReader calls. It then checks either the cell text
 * as a spreadsheet shows it or that the error message carries the expected pieces. Some tests swap
 * the .xls reader or the converter for small shell scripts, and they rely on cleanup to restore
 * both after every test function.
 */
#include "core/sheets/SheetReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>
#include <zip.h>

#include <cstring>

using namespace qsn;

namespace {

using Rows = QList<QStringList>;

// Returns true only when the file opens for writing and write reports every byte written. A short
// write counts as failure, so a truncated fixture becomes a QVERIFY failure instead of a silently
// wrong test.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened, so callers that need content check
// isEmpty, as damagedWorkbooksNeverCrash does before cutting a workbook.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An order list as a shop's spreadsheet program saves it: numbers stored as numbers, dates with date formats, a
// formula, rich text, gaps, and a second sheet. constantMemory makes libxlsxwriter write inline strings instead of
// the shared string table.
bool writeOrdersXlsx(const QString& path, bool constantMemory)
{
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    // Returns null when the workbook cannot be created. libxlsxwriter produces the file only at
    // workbook_close, whose result is what this function returns.
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        return false;
    // Rows and columns are zero-based here, so row 0 holds the titles and sheet row 1 is what the
    // tests call data row 0.
    lxw_worksheet* s = workbook_add_worksheet(book, "订单");
    lxw_format* isoDate = workbook_add_format(book);
    format_set_num_format(isoDate, "yyyy-mm-dd");
    lxw_format* shortDate = workbook_add_format(book);
    format_set_num_format_index(shortDate, 14); // the built-in m/d/yyyy
    lxw_format* chineseDate = workbook_add_format(book);
    format_set_num_format(chineseDate, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format* stamp = workbook_add_format(book);
    format_set_num_format(stamp, "yyyy/mm/dd hh:mm");
    lxw_format* clock = workbook_add_format(book);
    format_set_num_format(clock, "[h]:mm");
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00\"元\";[Red]-#,##0.00");
    lxw_format* red = workbook_add_format(book);
    format_set_font_color(red, LXW_COLOR_RED);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);

    const char* titles[] = {"收件人", "手机", "邮编", "重量", "下单日期", "备注"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(s, 0, lxw_col_t(c), titles[c], bold);

    worksheet_write_string(s, 1, 0, "张三", nullptr);
    // This 11-digit value is stored as a double and must come back as 13800138000 with no exponent
    // or trailing .0. Later tests check the same cell again after conversion and after extension
    // swaps.
    worksheet_write_number(s, 1, 1, 13800138000.0, nullptr);
    worksheet_write_number(s, 1, 2, 310012, nullptr);
    worksheet_write_number(s, 1, 3, 12.5, nullptr);
    lxw_datetime day = {2026, 12, 13, 0, 0, 0};
    worksheet_write_datetime(s, 1, 4, &day, isoDate);
    // Three runs with different formats. The reader is expected to join their text in order into
    // 易碎，请轻放 with no trace of the formatting.
    lxw_rich_string_tuple part1 = {red, const_cast<char*>("易碎")};
    lxw_rich_string_tuple part2 = {nullptr, const_cast<char*>("，请")};
    lxw_rich_string_tuple part3 = {bold, const_cast<char*>("轻放")};
    // The run list ends with a null pointer, which is how worksheet_write_rich_string finds its
    // length.
    lxw_rich_string_tuple* rich[] = {&part1, &part2, &part3, nullptr};
    worksheet_write_rich_string(s, 1, 5, rich, nullptr);

    worksheet_write_string(s, 2, 0, "O'Brien", nullptr);
    worksheet_write_string(s, 2, 1, "008613900001111", nullptr);
    // 0.1 + 0.2 is 0.30000000000000004 as a double. The test expects 0.3, rounded to 15
    // significant digits.
    worksheet_write_number(s, 2, 3, 0.1 + 0.2, nullptr);
    worksheet_write_datetime(s, 2, 4, &day, shortDate);
    // The formula is stored with its cached result 25, which is D2's 12.5 doubled. The test
    // expects that cached value, not the formula text.
    worksheet_write_formula_num(s, 2, 5, "=D2*2", nullptr, 25);

    // row 4 left out entirely; row 5 holds only B5 and F5
    worksheet_write_number(s, 4, 1, -0.25, money);
    // A boolean 1 is expected back as TRUE.
    worksheet_write_boolean(s, 4, 5, 1, nullptr);

    lxw_datetime morning = {2026, 12, 13, 8, 30, 0};
    worksheet_write_datetime(s, 5, 0, &morning, stamp);
    worksheet_write_datetime(s, 5, 1, &day, chineseDate);
    // [h]:mm shows elapsed hours, yet the test for data row 4, column 2 expects only the fraction
    // of 1.5 days, 0.5, shown as 12:00:00.
    worksheet_write_number(s, 5, 2, 1.5, clock);
    // This value has more than 15 significant digits, so the expected text is
    // 1.23456789012346E+17.
    worksheet_write_number(s, 5, 3, 123456789012345678.0, nullptr);
    worksheet_write_number(s, 5, 4, 44000, nullptr); // a plain number stays a number

    // The second sheet lets xlsxSecondSheetAndSheetNames read index 1 and then ask for index 2,
    // past the end.
    lxw_worksheet* second = workbook_add_worksheet(book, "第二页");
    worksheet_write_string(second, 0, 0, "单号", nullptr);
    worksheet_write_string(second, 1, 0, "KD0001", nullptr);
    // The file is written only here, so this result is the function's only success check. The
    // format and cell calls above are not checked one by one.
    return workbook_close(book) == LXW_NO_ERROR;
}

// A workbook put together by hand: the sheets' parts are not named sheetN.xml and are listed in another order than
// the workbook's, one relationship target is absolute, and cells carry what libxlsxwriter never writes (phonetic
// guides, error values, cells without references, date1904).
bool writeHandmadeXlsx(const QString& path)
{
    // Each pair is an archive path and its bytes. The workbook lists 汇总 first through rId9, whose
    // absolute target is z.xml, while the archive stores z.xml after a.xml. The document
    // relationship points at xl/book.xml, not workbook.xml, so sheets can only be found by
    // following the relationship parts, not by part name or order.
    const QList<QPair<const char*, QByteArray>> parts = {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"xl/book.xml\"/></Relationships>"},
        {"xl/book.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<workbookPr date1904=\"1\"/><sheets>"
         "<sheet name=\"汇总\" sheetId=\"7\" r:id=\"rId9\"/><sheet name=\"明细\" sheetId=\"2\" r:id=\"rId3\"/>"
         "</sheets></workbook>"},
        {"xl/_rels/book.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/a.xml\"/>"
         "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"/xl/worksheets/z.xml\"/>"
         "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "sharedStrings\" Target=\"strings.xml\"/>"
         "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "styles\" Target=\"look.xml\"/></Relationships>"},
        {"xl/look.xml", "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                        "<cellStyleXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellStyleXfs>"
                        "<cellXfs count=\"2\"><xf numFmtId=\"0\" xfId=\"0\"/><xf numFmtId=\"14\" xfId=\"0\"/></cellXfs>"
                        "</styleSheet>"},
        {"xl/strings.xml", "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<si><t>总计</t></si>"
                           "<si><r><t>东京</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> 都</t></r>"
                           "<rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh></si></sst>"},
        {"xl/worksheets/z.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"e\"><v>#DIV/0!</v></c></row>"
         "<row r=\"3\"><c r=\"C3\" t=\"str\"><f>A1&amp;\"x\"</f><v>总计x</v></c>"
         "<c r=\"D3\" t=\"inlineStr\"><is><t>内联</t></is></c><c r=\"E3\" t=\"d\"><v>2026-12-13T00:00:00</v></c>"
         "<c r=\"F3\" s=\"1\"><v>44907</v></c><c r=\"G3\" s=\"0\"><v>44907</v></c>"
         "</row></sheetData></worksheet>"},
        {"xl/worksheets/a.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
         "<row><c><v>1</v></c></row></sheetData></worksheet>"},
    };
    int err = 0;
    // ZIP_TRUNCATE makes an existing file at path be overwritten instead of opened as an archive
    // to add to.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& [name, data] : parts) {
        // With a last argument of 0, the source borrows the bytes without freeing them. They live
        // in parts, which outlives zip_close, where libzip actually reads them.
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        // zip_file_add takes over the source only on success. On failure the source is freed here,
        // and zip_discard drops the archive without writing anything.
        if (!src || zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    // The archive is written at zip_close, and a nonzero result means no usable file was produced.
    return zip_close(z) == 0;
}

// Turns test text into file bytes. The tags utf8 and utf8bom are handled directly, the latter
// prefixed with the UTF-8 byte order mark. Any other tag, such as GB18030, is passed to
// QStringEncoder as an encoding name.
QByteArray encoded(const QString& text, const QByteArray& encoding)
{
    if (encoding == "utf8")
        return text.toUtf8();
    if (encoding == "utf8bom")
        return "\xEF\xBB\xBF" + text.toUtf8();
    QStringEncoder e(encoding.constData());
    return e.encode(text);
}

QString sourceDir()
{
    // Fixtures under tests/data are found through QSN_SOURCE_DIR, so every test using sourceDir()
    // depends on the environment setting it.
    return qEnvironmentVariable("QSN_SOURCE_DIR");
}

// A zip of the given parts, as a workbook made by hand.
bool writeZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& parts)
{
    // Same steps as writeHandmadeXlsx but with names held as byte arrays. Every part's bytes stay
    // borrowed until zip_close, so the caller's list must stay unchanged for the whole call.
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& [name, data] : parts) {
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        if (!src || zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

// The parts of a one-sheet workbook around the given sheet data and shared strings.
QList<QPair<QByteArray, QByteArray>> oneSheetParts(const QByteArray& sheetData, const QByteArray& strings)
{
    // The relationships name sharedStrings.xml as rId2 whether or not that part is added. Leaving
    // strings out therefore yields a workbook that names a missing part, which the "named but
    // missing" row relies on.
    QList<QPair<QByteArray, QByteArray>> parts = {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"订单\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + sheetData +
             "</sheetData></worksheet>"},
    };
    // A null strings argument adds no part. Any other value is appended after the opening sst tag
    // exactly as given, so callers either close the element themselves with </sst> or leave it cut
    // off on purpose.
    if (!strings.isNull())
        parts.append({"xl/sharedStrings.xml",
                      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + strings});
    return parts;
}

// An .xls workbook built record by record: a compound file holding a BIFF8 "Workbook" stream with one sheet. Each
// cell is (row, column, format code or empty, value); a text value goes through the shared string table.
struct XlsCell
{
    // Zero-based and 16-bit, as is every row and column count derived from them in buildXls.
    quint16 row, column;
    // Empty means the default cell format; any other text becomes a custom number format.
    QString format;
    QVariant value;
};

// Little-endian: le16(0x1234) gives the bytes 0x34 then 0x12.
QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}
// Low half first, so le32(0x00010002) gives the bytes 02 00 01 00.
QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}
// A 16-bit id, a 16-bit length of the data, then the data. The data must stay below 65536 bytes
// for the length field to hold its size.
QByteArray record(quint16 id, const QByteArray& data)
{
    return le16(id) + le16(quint16(data.size())) + data;
}
QByteArray wideString(const QString& s) // XLUnicodeString, 16-bit characters
{
    // The length counts characters and is followed by a flag byte of 1 and two bytes per UTF-16
    // unit, so "abc" takes 2 + 1 + 6 = 9 bytes.
    QByteArray out = le16(quint16(s.size())) + char(1);
    for (QChar c : s)
        out += le16(c.unicode());
    return out;
}

QByteArray buildXls(const QList<XlsCell>& cells)
{
    // The first pass collects each distinct format code and each distinct text value in order of
    // first use. Their positions give the format numbers and string indexes used further down.
    QStringList formats, strings;
    for (const XlsCell& c : cells) {
        if (!c.format.isEmpty() && !formats.contains(c.format))
            formats << c.format;
        if (c.value.typeId() == QMetaType::QString && !strings.contains(c.value.toString()))
            strings << c.value.toString();
    }
    // Built and called at once with 0x0005. The sheet stream further down opens with the same
    // record except 0x0010 in that second field.
    const QByteArray bof = [](quint16 kind) {
        return record(0x0809, le16(0x0600) + le16(kind) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x0006));
    }(0x0005);
    QByteArray globals = bof + record(0x0042, le16(1200)) + record(0x0022, le16(0));
    globals += record(0x0031, le16(200) + le16(0) + le16(0x7FFF) + le16(400) + le16(0) + QByteArray(4, '\0') +
                                  char(5) + char(0) + QByteArray("Arial"));
    // Custom formats are numbered from 164 in order of first use, so the first distinct code gets
    // 164 and the second 165.
    for (int i = 0; i < formats.size(); ++i)
        globals += record(0x041E, le16(quint16(164 + i)) + wideString(formats.at(i)));
    const QByteArray xfTail(14, '\0');
    for (int i = 0; i < 15; ++i) // style records
        globals += record(0x00E0, le16(0) + le16(0) + le16(0xFFF5) + xfTail);
    globals += record(0x00E0, le16(0) + le16(0) + le16(0x0001) + xfTail); // 15: the default cell format
    // One cell format per custom format follows the default at 15, so custom format i is cell
    // format 16 + i. For example, "000000" in numberFormatsKeepTheirPlaces becomes format 164 and
    // cell format 16.
    for (int i = 0; i < formats.size(); ++i)
        globals += record(0x00E0, le16(0) + le16(quint16(164 + i)) + le16(0x0001) + xfTail);
    // Both leading counts are set to the number of distinct strings, since each text value appears
    // once in the table.
    QByteArray sst = le32(quint32(strings.size())) + le32(quint32(strings.size()));
    for (const QString& s : strings)
        sst += wideString(s);
    globals += record(0x00FC, sst);
    const QByteArray sheetName = "Sheet1";
    // The record's full size: 4 header bytes, 8 bytes of fields and the name, which makes 18 bytes
    // for Sheet1.
    const qsizetype boundSheetSize = 4 + 4 + 2 + 2 + sheetName.size();
    // The sheet stream starts right after this record and the 4-byte empty record that follows it,
    // so its offset is the current globals size plus 18 plus 4.
    const qsizetype sheetOffset = globals.size() + boundSheetSize + 4;
    globals += record(0x0085, le32(quint32(sheetOffset)) + char(0) + char(0) + char(sheetName.size()) + char(0) +
                                  sheetName);
    globals += record(0x000A, {});

    // Counts are one past the highest row and column used. With cells in rows 0 and 1 and columns
    // 0 to 6, that gives 2 rows and 7 columns.
    quint16 rows = 0, columns = 0;
    for (const XlsCell& c : cells) {
        rows = std::max<quint16>(rows, c.row + 1);
        columns = std::max<quint16>(columns, c.column + 1);
    }
    QByteArray sheet = record(0x0809, le16(0x0600) + le16(0x0010) + le16(0x0DBB) + le16(0x07CC) + le32(0) +
                                          le32(0x0006));
    sheet += record(0x0200, le32(0) + le32(rows) + le16(0) + le16(columns) + le16(0));
    for (const XlsCell& c : cells) {
        // Cells without a format use cell format 15; the others use 16 plus their format's
        // position in formats.
        const quint16 xf = c.format.isEmpty() ? 15 : quint16(16 + formats.indexOf(c.format));
        const QByteArray at = le16(c.row) + le16(c.column) + le16(xf);
        if (c.value.typeId() == QMetaType::QString) {
            // Text cells store the index of their string in the shared table built above.
            sheet += record(0x00FD, at + le32(quint32(strings.indexOf(c.value.toString()))));
        } else {
            const double v = c.value.toDouble();
            QByteArray bits(8, '\0');
            std::memcpy(bits.data(), &v, 8);
            sheet += record(0x0203, at + bits);
        }
    }
    sheet += record(0x000A, {});
    QByteArray book = globals + sheet;
    if (book.size() < 4096)
        book += QByteArray(4096 - book.size(), '\0'); // streams under 4 kB would live in the mini stream
    // Rounds up to whole 512-byte sectors, zero-filling the rest. A 4096-byte stream takes 8
    // sectors, while 4100 bytes would take 9.
    const int bookSectors = int((book.size() + 511) / 512);
    book += QByteArray(bookSectors * 512 - book.size(), '\0');

    // Compound file: header, one FAT sector (0), one directory sector (1), then the workbook from sector 2.
    QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0') + le16(0x3E) +
                        le16(3) + le16(0xFFFE) + le16(9) + le16(6) + QByteArray(6, '\0') + le32(0) + le32(1) +
                        le32(1) + le32(0) + le32(4096) + le32(0xFFFFFFFE) + le32(0) + le32(0xFFFFFFFE) + le32(0);
    // One zero word, then all-ones words pad the header to exactly 512 bytes. That puts the FAT at
    // byte 512, the directory at 1024 and the workbook, sector 2, at 1536.
    header += le32(0);
    while (header.size() < 512)
        header += le32(0xFFFFFFFF);
    // The first two entries cover the FAT and directory sectors themselves. After them, the entry
    // for workbook sector 2 + i holds 3 + i, chaining each sector to the next, and the last entry
    // holds the end value. With 8 workbook sectors, entries 2 to 8 hold 3 to 9 and entry 9 ends
    // the chain.
    QByteArray fat = le32(0xFFFFFFFD) + le32(0xFFFFFFFE);
    for (int i = 0; i < bookSectors; ++i)
        fat += le32(i + 1 < bookSectors ? quint32(3 + i) : 0xFFFFFFFE);
    // One FAT sector holds 128 entries and two are already taken, so under this layout the
    // workbook can span at most 126 sectors, 64512 bytes.
    while (fat.size() < 512)
        fat += le32(0xFFFFFFFF);
    // Builds one 128-byte directory entry. The name is stored as UTF-16, zero-padded to 64 bytes,
    // followed by its length in bytes including a terminating zero ("Workbook" gives 18). Then
    // come type, child, start sector and size, among zero and all-ones fields.
    const auto entry = [](const QString& name, char type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (QChar c : name)
            e += le16(c.unicode());
        e += QByteArray(64 - e.size(), '\0');
        e += le16(quint16((name.size() + 1) * 2)) + type + char(1) + le32(0xFFFFFFFF) + le32(0xFFFFFFFF) +
             le32(child) + QByteArray(16, '\0') + le32(0) + QByteArray(16, '\0') + le32(start) + le32(size) +
             le32(0);
        return e;
    };
    // The root entry's child 1 is the Workbook entry, whose stream starts at sector 2 and whose
    // size is the padded book length.
    QByteArray dir = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry("Workbook", 2, 0xFFFFFFFF, 2, quint32(book.size()));
    // At 128 bytes per entry, two empty entries fill the 512-byte directory sector.
    while (dir.size() < 512)
        dir += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    return header + fat + dir + book;
}

// A program standing in for the .xls reader, to show what becomes of a reader that crashes, hangs or eats memory.
QString fakeReader(const QString& dir, const QString& name, const QByteArray& body)
{
    // Writes the body under a /bin/sh line and makes the file executable by its owner only. An
    // empty return means the file could not be written.
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\n" + body + "\n") < 0)
        return {};
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// The members set in initTestCase are shared by all test functions. The static reader and
// converter settings that a test changes are put back in cleanup.
class TstSheetReader : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so fixtures and fake programs stay on disk until all tests
    // finish. File names such as part.xlsx and list.csv are reused, so each data row overwrites
    // the last one's file.
    QTemporaryDir m_dir;
    // Paths of the workbooks written in initTestCase: shared strings, inline strings under an
    // upper-case .XLSX extension, and the handmade one. Tests read or copy them but never write
    // them.
    QString m_shared, m_inline, m_handmade;

    // Stands in for soffice: puts the prepared workbook where "--outdir" says, named after the input file.
    QString fakeConverter()
    {
        const QString fake = m_dir.filePath("fake-soffice");
        // The loop shifts arguments until only one is left, remembering the value after --outdir,
        // so the last argument is taken as the input file; shop.ods yields $out/shop.xlsx holding
        // a copy of m_shared. Because m_shared is pasted between single quotes, this must run
        // after initTestCase and the path must hold no single quote.
        const QByteArray script = QStringLiteral("#!/bin/sh\n"
                                                 "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\n"
                                                 "base=$(basename \"$1\"); cp '%1' \"$out/${base%.*}.xlsx\"\n")
                                      .arg(m_shared)
                                      .toUtf8();
        // Returns empty on failure so callers can QVERIFY the path.
        if (!writeFile(fake, script) ||
            !QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return {};
        return fake;
    }

private Q_SLOTS:
    // Runs once before all tests, and every test using m_shared, m_inline or m_handmade depends on
    // these writes. QSN_XLS_READER is a string literal fixed when the test is built.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SheetReader::setXlsReaderProgram(QStringLiteral(QSN_XLS_READER));
        m_shared = m_dir.filePath("orders.xlsx");
        m_inline = m_dir.filePath("orders-inline.XLSX");
        m_handmade = m_dir.filePath("handmade.xlsx");
        QVERIFY(writeOrdersXlsx(m_shared, false));
        QVERIFY(writeOrdersXlsx(m_inline, true));
        QVERIFY(writeHandmadeXlsx(m_handmade));
    }

    void cleanup()
    {
        // Runs after each test function, so a fake converter or reader set by one test never
        // reaches the next. The converter timeout is not reset here, which is why
        // aHangingConverterTimesOut restores it itself.
        SheetReader::setConverterProgram(QString());
        SheetReader::setXlsReaderProgram(QStringLiteral(QSN_XLS_READER));
    }

    void xlsxCellsReadAsShown_data()
    {
        QTest::addColumn<int>("row"); // 0 = first data row
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        // Each row gives a data-row index, a column and the expected text, following the cells
        // written in writeOrdersXlsx. Data row 2 is the sheet row that was left out.
        QTest::newRow("phone number whole") << 0 << 1 << "13800138000";
        QTest::newRow("integer without .0") << 0 << 2 << "310012";
        QTest::newRow("decimal") << 0 << 3 << "12.5";
        QTest::newRow("custom date format") << 0 << 4 << "2026-12-13";
        QTest::newRow("rich text runs joined") << 0 << 5 << "易碎，请轻放";
        QTest::newRow("string with zeros") << 1 << 1 << "008613900001111";
        QTest::newRow("15 significant digits") << 1 << 3 << "0.3";
        QTest::newRow("built-in date 14") << 1 << 4 << "2026-12-13";
        QTest::newRow("formula cached value") << 1 << 5 << "25";
        QTest::newRow("missing row is empty") << 2 << 0 << "";
        QTest::newRow("money format shows the number") << 3 << 1 << "-0.25";
        QTest::newRow("gap inside row") << 3 << 3 << "";
        QTest::newRow("boolean") << 3 << 5 << "TRUE";
        QTest::newRow("date and time") << 4 << 0 << "2026-12-13 08:30:00";
        QTest::newRow("quoted 年月日 is a date") << 4 << 1 << "2026-12-13";
        QTest::newRow("elapsed hours are a time") << 4 << 2 << "12:00:00";
        QTest::newRow("beyond 15 digits") << 4 << 3 << "1.23456789012346E+17";
        QTest::newRow("unformatted number is no date") << 4 << 4 << "44000";
    }
    void xlsxCellsReadAsShown()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        // Both workbooks must give identical results, so cells from the shared string table and
        // inline strings must read alike.
        for (const QString& file : {m_shared, m_inline}) {
            auto sheet = SheetReader::read(file);
            QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
            QCOMPARE(sheet->name, QStringLiteral("订单"));
            QCOMPARE(sheet->titles, (QStringList{"收件人", "手机", "邮编", "重量", "下单日期", "备注"}));
            // Five data rows, because the left-out sheet row still counts as an empty row between
            // data rows 1 and 3.
            QCOMPARE(sheet->rows.size(), 5);
            QCOMPARE(sheet->rows.at(row).value(column), text);
        }
    }

    void xlsxSecondSheetAndSheetNames()
    {
        auto names = SheetReader::sheetNames(m_shared);
        QVERIFY(names.ok());
        QCOMPARE(names.value(), (QStringList{"订单", "第二页"}));
        auto second = SheetReader::read(m_shared, 1);
        QVERIFY2(second.ok(), qPrintable(second.error()));
        QCOMPARE(second->titles, QStringList{"单号"});
        QCOMPARE(second->rows, (Rows{{"KD0001"}}));
        auto third = SheetReader::read(m_shared, 2);
        QVERIFY(!third.ok());
        // Index 2 asks for the third sheet, and the message names it one-based as 第3张工作表.
        QVERIFY(third.error().contains(QStringLiteral("第3张工作表")));
    }

    void xlsxSheetsFoundThroughRelationships()
    {
        auto names = SheetReader::sheetNames(m_handmade);
        QVERIFY2(names.ok(), qPrintable(names.error()));
        // Names come in workbook order, not in the order the parts sit in the archive.
        QCOMPARE(names.value(), (QStringList{"汇总", "明细"}));
        auto first = SheetReader::read(m_handmade, 0);
        QVERIFY2(first.ok(), qPrintable(first.error()));
        // phonetic guide left out, error value as shown, a cell without reference follows its neighbour, a date
        // style found through the relationships, counted from 1904
        QCOMPARE(first->titles, (QStringList{"总计", "东京 都", "#DIV/0!"}));
        // The first row is empty because the sheet has no row 2. The second row starts with two
        // empty cells because its first reference is C3. F3 uses style 1, format 14, with 1904
        // dates, while G3 with style 0 stays a number.
        QCOMPARE(first->rows, (Rows{{}, {"", "", "总计x", "内联", "2026-12-13", "2026-12-13", "44907"}}));
        auto second = SheetReader::read(m_handmade, 1);
        QVERIFY(second.ok());
        // The second sheet is found through the relative target worksheets/a.xml, and its one
        // numeric cell becomes its only title.
        QCOMPARE(second->titles, QStringList{"1"});
    }

    void delimitedText_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("rows");
        const Rows plain = {{"姓名", "电话", "地址"}, {"张三", "13800138000", "杭州市西湖区"}};
        QTest::newRow("comma utf8") << "csv" << QByteArray("utf8") << "姓名,电话,地址\n张三,13800138000,杭州市西湖区\n"
                                    << plain;
        QTest::newRow("comma bom crlf") << "CSV" << QByteArray("utf8bom")
                                        << "姓名,电话,地址\r\n张三,13800138000,杭州市西湖区\r\n"
                                        << plain;
        // No line break after the last line, and that last row must still be read.
        QTest::newRow("tab gb18030 txt") << "txt" << QByteArray("GB18030")
                                         << "姓名\t电话\t地址\r\n张三\t13800138000\t杭州市西湖区" << plain;
        QTest::newRow("semicolon gb18030")
            << "csv" << QByteArray("GB18030") << "姓名;电话;地址\n张三;13800138000;杭州市西湖区\n"
            << plain;
        // Doubled quotes inside a quoted field give one quote, and a quoted CRLF stays inside its
        // field.
        QTest::newRow("quoted separators, quotes and line breaks")
            << "csv" << QByteArray("GB18030")
            << "\"备注\",\"地址\"\r\n\"1,5 \"\"kg\"\"\",\"杭州市\r\n西湖区\"\r\n\"\",末尾\r\n"
            << Rows{{"备注", "地址"}, {"1,5 \"kg\"", "杭州市\r\n西湖区"}, {"", "末尾"}};
        // The first line holds only semicolons, so 2,5 on the next line is one field, not two.
        QTest::newRow("separator from the first line only") << "csv" << QByteArray("utf8") << "a;b;c\n\"x,y\";2,5;3\n"
                                                            << Rows{{"a", "b", "c"}, {"x,y", "2,5", "3"}};
        // The comma sits inside quotes, so the tab is taken as the separator.
        QTest::newRow("tab wins over commas inside the titles")
            << "txt" << QByteArray("utf8") << "\"名,称\"\t数量\n甲\t1\n"
            << Rows{{"名,称", "数量"}, {"甲", "1"}};
        // A blank row between rows keeps its place; blank rows at the end hold nothing and are not rows.
        QTest::newRow("empty line stays an empty row") << "csv" << QByteArray("utf8") << "a,b\n\n1,2\n,\n"
                                                       << Rows{{"a", "b"}, {}, {"1", "2"}};
        // An unquoted field keeps a quote in its middle as plain text.
        QTest::newRow("quote inside an unquoted field is kept")
            << "csv" << QByteArray("GB18030") << "型号,说明\n5\"寸,好\n"
            << Rows{{"型号", "说明"}, {"5\"寸", "好"}};
    }
    void delimitedText()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, encoding);
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        // The suffix alone varies the file name, so it decides how the reader treats the file.
        const QString file = m_dir.filePath("list." + suffix);
        QVERIFY(writeFile(file, encoded(text, encoding)));
        auto sheet = SheetReader::read(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        // The first row becomes the titles and the rest become data rows.
        QCOMPARE(sheet->titles, rows.first());
        QCOMPARE(sheet->rows, rows.mid(1));
    }

    // Numbers shown through a number format with fixed places keep them: postcodes and landlines keep their zeros.
    void numberFormatsKeepTheirPlaces_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("xls") << "xls";
    }
    void numberFormatsKeepTheirPlaces()
    {
        QFETCH(QString, kind);
        struct Case
        {
            const char* format;
            double value;
            const char* shown;
        };
        // Zero placeholders pad the integer part: 30006 with 000000 gives 030006, and 5712345678
        // with 0000-0000000 gives 0571-2345678. Fewer zeros than digits keep every digit. 0.00
        // gives 12.5 without its trailing zero, 46004 with a date code is a date, and an empty
        // code means no format at all.
        const QList<Case> cases = {{"000000", 30006, "030006"},
                                   {"0000-0000000", 5712345678.0, "0571-2345678"},
                                   {"\"NO.\"00000", 42, "NO.00042"},
                                   {"000", 123456, "123456"},
                                   {"0.00", 12.5, "12.5"},
                                   {"yyyy-mm-dd", 46004, "2025-12-13"},
                                   {"", 30006, "30006"}};
        const QString file = m_dir.filePath("formats." + kind);
        // The xlsx branch adds a format only for a non-empty code. The xls branch hands the code
        // to buildXls, where an empty code picks the default cell format.
        if (kind == "xlsx") {
            lxw_workbook* book = workbook_new(QFile::encodeName(file).constData());
            QVERIFY(book);
            lxw_worksheet* s = workbook_add_worksheet(book, "订单");
            for (int c = 0; c < cases.size(); ++c) {
                worksheet_write_string(s, 0, lxw_col_t(c), QByteArray::number(c).constData(), nullptr);
                lxw_format* f = nullptr;
                if (*cases[c].format) {
                    f = workbook_add_format(book);
                    format_set_num_format(f, cases[c].format);
                }
                worksheet_write_number(s, 1, lxw_col_t(c), cases[c].value, f);
            }
            QCOMPARE(workbook_close(book), LXW_NO_ERROR);
        } else {
            QList<XlsCell> cells;
            for (int c = 0; c < cases.size(); ++c) {
                // The title cells are the strings "0" to "6", so they travel through the shared
                // string table.
                cells.append({0, quint16(c), QString(), QString::number(c)});
                cells.append({1, quint16(c), QString::fromUtf8(cases[c].format), cases[c].value});
            }
            QVERIFY(writeFile(file, buildXls(cells)));
        }
        auto sheet = SheetReader::read(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        // Exactly one data row under the titles.
        QCOMPARE(sheet->rows.size(), 1);
        for (int c = 0; c < cases.size(); ++c)
            QCOMPARE(sheet->rows.at(0).value(c), QString::fromUtf8(cases[c].shown));
    }

    // ="0571..." (how shops' back ends keep long numbers as text) is the text; Excel's _xHHHH_ escapes are the
    // characters they stand for.
    void protectedNumbersAndEscapes()
    {
        const QString csv = m_dir.filePath("protected.csv");
        // A bare ="..." and a quoted one with doubled quotes are both unwrapped to their digits,
        // while =SUM(1) is kept as written.
        QVERIFY(writeFile(csv, "单号,电话,备注\n=\"0012345678901234\",\"=\"\"057188886666\"\"\",=SUM(1)\n"));
        auto a = SheetReader::read(csv);
        QVERIFY2(a.ok(), qPrintable(a.error()));
        QCOMPARE(a->rows, (Rows{{"0012345678901234", "057188886666", "=SUM(1)"}}));

        const QString xlsx = m_dir.filePath("escapes.xlsx");
        // _x000D_ is a carriage return, which with the following line break gives \r\n. _x005F_
        // stands for an underscore, leaving _x000D_ in the second string as plain text. _x0009_ is
        // a tab.
        QVERIFY(writeZip(xlsx, oneSheetParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                             "<c r=\"C1\" t=\"inlineStr\"><is><t>x_x0009_y</t></is></c></row>",
                                             "<si><t>第一行_x000D_\n第二行</t></si><si><t>a_x005F_x000D_b</t></si></sst>")));
        auto b = SheetReader::read(xlsx);
        QVERIFY2(b.ok(), qPrintable(b.error()));
        QCOMPARE(b->titles, (QStringList{"第一行\r\n第二行", "a_x000D_b", "x\ty"}));
    }

    // A file whose lines mix UTF-8 and GBK is read line by line; a line that is neither is refused by its number.
    void mixedEncodingsAreDecodedByLine()
    {
        QStringEncoder gbk("GB18030");
        const QString file = m_dir.filePath("mixed.csv");
        QVERIFY(writeFile(file, QStringLiteral("收件人,地址\n").toUtf8() + QByteArray(gbk.encode(QStringLiteral("张三,杭州市西湖区\n"))) +
                                    QStringLiteral("李四,宁波市海曙区\n").toUtf8()));
        auto sheet = SheetReader::read(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QCOMPARE(sheet->titles, (QStringList{"收件人", "地址"}));
        QCOMPARE(sheet->rows, (Rows{{"张三", "杭州市西湖区"}, {"李四", "宁波市海曙区"}}));

        // \xFF\xFF is valid in neither encoding, so the file is refused and the message names the
        // third line, counting the title line.
        QVERIFY(writeFile(file, QStringLiteral("收件人,地址\n王五,温州\n").toUtf8() + QByteArray("\xFF\xFF,x\n")));
        auto bad = SheetReader::read(file);
        QVERIFY(!bad.ok());
        QVERIFY2(bad.error().contains(QStringLiteral("第3行")), qPrintable(bad.error()));
    }

    // Only what a row holds takes room: rows reaching the last column, blank and formatted-but-empty rows cost
    // nothing, and 6,000 rows of orders are kept whole; what lies past them is named, not kept.
    void rowsAreCountedByContent()
    {
        // Row 1 holds the title. Rows 2 to 3000 each carry a row style and a single cell in XFD,
        // the last column, and the test expects no data row kept from them.
        QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>收件人</t></is></c></row>";
        for (int r = 2; r <= 3000; ++r)
            rows += QStringLiteral("<row r=\"%1\" s=\"1\" customFormat=\"1\"><c r=\"XFD%1\"><v>7</v></c></row>").arg(r).toUtf8();
        const QString wide = m_dir.filePath("wide.xlsx");
        QVERIFY(writeZip(wide, oneSheetParts(rows, "</sst>")));
        auto w = SheetReader::read(wide);
        QVERIFY2(w.ok(), qPrintable(w.error()));
        QCOMPARE(w->titles, QStringList{"收件人"});
        QVERIFY(w->rows.isEmpty());

        const QString book = m_dir.filePath("orders-6000.xlsx");
        lxw_workbook* wb = workbook_new(QFile::encodeName(book).constData());
        lxw_worksheet* s = workbook_add_worksheet(wb, "订单");
        lxw_format* yellow = workbook_add_format(wb);
        format_set_bg_color(yellow, LXW_COLOR_YELLOW);
        worksheet_write_string(s, 0, 0, "收件人", nullptr);
        // r counts sheet rows. Each order takes one row, and every hundredth order is followed by
        // a formatted blank row, 60 in all. Then 50 styled empty rows follow, and the test expects
        // all 6000 names with nothing left out.
        lxw_row_t r = 1;
        for (int i = 0; i < 6000; ++i) {
            worksheet_write_string(s, r++, 0, QByteArray("客户" + QByteArray::number(i)).constData(), nullptr);
            if (i % 100 == 0) // a formatted, empty row between orders
                worksheet_write_blank(s, r++, 3, yellow);
        }
        for (int i = 0; i < 50; ++i)
            worksheet_set_row(s, r++, 15, yellow);
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
        auto full = SheetReader::read(book);
        QVERIFY2(full.ok(), qPrintable(full.error()));
        QCOMPARE(full->leftOutRows, 0);
        QStringList names;
        for (const QStringList& row : full->rows)
            if (!row.value(0).isEmpty())
                names << row.value(0);
        QCOMPARE(names.size(), 6000);
        QCOMPARE(names.last(), QStringLiteral("客户5999"));

        QByteArray csv = "收件人,电话\n";
        for (int i = 0; i < 6005; ++i)
            csv += "客户" + QByteArray::number(i) + "," + QByteArray::number(13800000000LL + i) + "\n,\n";
        const QString text = m_dir.filePath("orders-6005.csv");
        QVERIFY(writeFile(text, csv));
        auto capped = SheetReader::read(text);
        QVERIFY2(capped.ok(), qPrintable(capped.error()));
        QCOMPARE(capped->rows.last().value(0), QStringLiteral("客户5999"));
        QCOMPARE(capped->leftOutRows, 5);
        QCOMPARE(capped->leftOutFirst, 2 + 2 * 6000);
        QCOMPARE(capped->leftOutLast, 2 + 2 * 6004);
    }

    // A part that cannot be read is an error, never empty cells; a part that expands like a bomb is refused with its
    // own message.
    void damagedOrHugePartsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("strings");
        QTest::addColumn<QString>("message");
        // One shared-string cell, so reading the sheet needs the strings part.
        const QByteArray cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
        // The table breaks off mid-element with no closing tags.
        QTest::newRow("shared strings cut off") << cells << QByteArray("<si><t>张三</t></si><si><t>杭州") << "sharedStrings";
        // A null array adds no strings part, while the relationships still name it.
        QTest::newRow("shared strings named but missing") << cells << QByteArray() << "sharedStrings.xml";
        QByteArray bomb = cells;
        // 5 Mi repeats of a six-byte empty row give 30 MiB of sheet XML that compresses to very
        // little.
        bomb += QByteArray("<row/>").repeated(5 * 1024 * 1024);
        QTest::newRow("sheet bomb") << bomb << QByteArray("<si><t>x</t></si></sst>") << "解压后";
        // 2 Mi repeats of a 17-byte item give 34 MiB of shared strings.
        QTest::newRow("strings bomb") << cells << QByteArray("<si><t>x</t></si>").repeated(2 * 1024 * 1024) + "</sst>"
                                      << "解压后";
    }
    void damagedOrHugePartsAreRefused()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, strings);
        QFETCH(QString, message);
        const QString file = m_dir.filePath("part.xlsx");
        QVERIFY(writeZip(file, oneSheetParts(sheet, strings)));
        auto read = SheetReader::read(file);
        QVERIFY(!read.ok());
        QVERIFY2(read.error().contains(message), qPrintable(read.error()));
        // Each refusal must carry the advice and must not be reported as a missing sheet.
        QVERIFY2(read.error().contains(QStringLiteral("请在表格程序中")), qPrintable(read.error()));
        QVERIFY2(!read.error().contains(QStringLiteral("缺少工作表")), qPrintable(read.error()));
    }

    // What a library says ("Not a zip archive", a damaged part, a libfreexl code) comes after a Chinese sentence
    // that says what went wrong and what to do.
    void libraryMessagesAreExplained_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("detail");
        // 600 bytes of 0x01 carry no zip structure at all.
        QTest::newRow("not a zip") << "a.xlsx" << QByteArray(600, '\x01') << "Not a zip archive";
        QTest::newRow("not an ole2 file")
            << "a.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1200, '\x07') << "libfreexl 错误";
    }
    void libraryMessagesAreExplained()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, detail);
        const QString file = m_dir.filePath(name);
        QVERIFY(writeFile(file, bytes));
        auto sheet = SheetReader::read(file);
        QVERIFY(!sheet.ok());
        const QString e = sheet.error();
        QVERIFY2(e.startsWith(QStringLiteral("文件“%1”").arg(name)), qPrintable(e));
        QVERIFY2(e.contains(QStringLiteral("已损坏")), qPrintable(e));
        QVERIFY2(e.contains(QStringLiteral("请在表格程序中")), qPrintable(e));
        // indexOf gives -1 for a missing piece, so this also fails when the detail is absent or
        // comes before the advice.
        QVERIFY2(e.indexOf(detail) > e.indexOf(QStringLiteral("请在表格程序中")), qPrintable(e));
    }

    // The .xls reader runs as a child process: its crash, its hang and its appetite end as a message.
    void xlsReaderFailuresAreMessages_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("message");
        // The shell sends itself a segmentation signal, so the child ends abnormally.
        QTest::newRow("crash") << QByteArray("kill -SEGV $$") << "异常中止";
        // exec replaces the shell with sleep, so ending the child also ends the sleep. The read
        // must still finish well before 30 s.
        QTest::newRow("hang") << QByteArray("exec sleep 30") << "仍未读完";
        // ulimit -v reports kilobytes, so the expected text means a 512 MiB address-space limit
        // was set on the child before it ran.
        QTest::newRow("memory limit set") << QByteArray("echo \"limit $(ulimit -v)\" >&2; exit 2") << "limit 524288";
        // A reader that exits with text on standard error must have that text carried into the
        // message.
        QTest::newRow("its own message") << QByteArray("printf '文件有误' >&2; exit 2") << "文件有误";
    }
    void xlsReaderFailuresAreMessages()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, message);
        const QString reader = fakeReader(m_dir.path(), "fake-xlsread", script);
        QVERIFY(!reader.isEmpty());
        SheetReader::setXlsReaderProgram(reader, 1500);
        QElapsedTimer t;
        t.start();
        auto sheet = SheetReader::read(sourceDir() + "/tests/data/orders.xls");
        // Bounds every row, the hang row included, at 10 s.
        QVERIFY(t.elapsed() < 10000);
        QVERIFY(!sheet.ok());
        QVERIFY2(sheet.error().contains(message), qPrintable(sheet.error()));
    }

    void xlsFromDebianWriter()
    {
        // tests/data/orders.xls was written by tests/data/make_orders_xls.py with Debian's python3-xlwt.
        const QString file = sourceDir() + "/tests/data/orders.xls";
        auto names = SheetReader::sheetNames(file);
        QVERIFY2(names.ok(), qPrintable(names.error()));
        QCOMPARE(names.value(), (QStringList{"收件人", "第二页"}));
        auto sheet = SheetReader::read(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QCOMPARE(sheet->titles, (QStringList{"姓名", "手机", "邮编", "重量", "下单日期", "备注", "付款时间"}));
        QCOMPARE(sheet->rows.size(), 3);
        QCOMPARE(sheet->rows.at(0), (QStringList{"张三", "13800138000", "310012", "12.5", "2026-12-13", "易碎,轻放",
                                                 "2026-12-13 08:30:00"}));
        // The second data row ends at -0.25 in column 3, so no empty cells are kept after it.
        QCOMPARE(sheet->rows.at(1), (QStringList{"李四", "", "", "-0.25"}));
        // A row may start with empty cells when only a later column is filled.
        QCOMPARE(sheet->rows.at(2), (QStringList{"", "", "1"}));
        auto second = SheetReader::read(file, 1);
        QVERIFY(second.ok());
        QCOMPARE(second->titles, QStringList{"只有一格"});
        QVERIFY(!SheetReader::read(file, 2).ok());
    }

    void swappedExtensionsAreReadByContent()
    {
        const QString xlsxAsXls = m_dir.filePath("saved-as.xls");
        // An xlsx under an .xls name must still read as xlsx, so the reader must go by the file's
        // bytes, not its extension.
        QVERIFY(QFile::copy(m_shared, xlsxAsXls));
        auto a = SheetReader::read(xlsxAsXls);
        QVERIFY2(a.ok(), qPrintable(a.error()));
        QCOMPARE(a->rows.at(0).value(1), QStringLiteral("13800138000"));
        const QString xlsAsXlsx = m_dir.filePath("saved-as.xlsx");
        QVERIFY(QFile::copy(sourceDir() + "/tests/data/orders.xls", xlsAsXlsx));
        auto b = SheetReader::read(xlsAsXlsx);
        QVERIFY2(b.ok(), qPrintable(b.error()));
        QCOMPARE(b->titles.value(0), QStringLiteral("姓名"));
        // shops' platforms export tab-separated GBK text named .xls
        const QString textAsXls = m_dir.filePath("export.xls");
        // Tab-separated GB18030 text under an .xls name must be read as delimited text.
        QVERIFY(writeFile(textAsXls, encoded("订单号\t收件人\r\n88001\t王五\r\n", "GB18030")));
        auto c = SheetReader::read(textAsXls);
        QVERIFY2(c.ok(), qPrintable(c.error()));
        QCOMPARE(c->titles, (QStringList{"订单号", "收件人"}));
        QCOMPARE(c->rows, (Rows{{"88001", "王五"}}));
    }

    void damagedFilesGiveAMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // "@truncated", "@noworkbook", "@badxml" stand for fixtures
        QTest::addColumn<QString>("message");  // a piece of the message
        QByteArray noise(3000, '\0');
        // A fixed seed gives the same noise on every run, so any failure reproduces.
        QRandomGenerator gen(7);
        for (char& c : noise)
            c = char(gen.bounded(256));
        QTest::newRow("random bytes as xlsx") << "a.xlsx" << noise << "已损坏";
        QTest::newRow("random bytes as xls") << "a.xls" << noise << "已损坏";
        QTest::newRow("ole2 header then garbage")
            << "b.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + noise << "已损坏";
        // The same signature-plus-noise bytes as b.xls, but under .xlsx the expected message is
        // 设有密码 instead of 已损坏.
        QTest::newRow("password-protected xlsx")
            << "locked.xlsx" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + noise << "设有密码";
        QTest::newRow("empty xlsx") << "e.xlsx" << QByteArray() << "已损坏";
        QTest::newRow("empty xls") << "e.xls" << QByteArray() << "已损坏";
        QTest::newRow("truncated zip") << "t.xlsx" << QByteArray("@truncated") << "已损坏";
        QTest::newRow("zip without workbook") << "n.xlsx" << QByteArray("@noworkbook") << "workbook.xml";
        QTest::newRow("broken sheet xml") << "x.xlsx" << QByteArray("@badxml") << "已损坏";
        QTest::newRow("web page named xls")
            << "page.xls" << QByteArray("\r\n<html><body><table><tr><td>1</td></tr></table></body></html>") << "网页";
        QTest::newRow("unknown type") << "orders.docx" << QByteArray("x") << "请另存为 .xlsx、.xls 或 .csv";
        // Only the text after the last dot counts, so .bak is the extension.
        QTest::newRow("extension is the last one") << "orders.xlsx.bak" << QByteArray("x") << "无法识别";
        QTest::newRow("no extension") << "xlsx" << QByteArray("x") << "无法识别";
    }
    void damagedFilesGiveAMessage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString file = m_dir.filePath(name);
        // The sentinel rows are built here from m_shared. The result is either its first two
        // thirds, or a copy with its workbook part deleted or its first sheet replaced.
        if (bytes == "@truncated") {
            bytes = readFile(m_shared);
            bytes.truncate(bytes.size() * 2 / 3);
        } else if (bytes == "@noworkbook" || bytes == "@badxml") {
            QVERIFY(QFile::copy(m_shared, file));
            int err = 0;
            zip_t* z = zip_open(QFile::encodeName(file).constData(), 0, &err);
            QVERIFY(z);
            if (bytes == "@noworkbook") {
                QVERIFY(zip_delete(z, zip_name_locate(z, "xl/workbook.xml", 0)) == 0);
            } else {
                // The c element is never closed, so the XML is malformed. Static storage keeps the
                // buffer alive until zip_close reads it, and sizeof minus 1 drops the terminating
                // zero.
                static const char broken[] = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row>";
                zip_source_t* src = zip_source_buffer(z, broken, sizeof broken - 1, 0);
                QVERIFY(zip_file_replace(z, zip_name_locate(z, "xl/worksheets/sheet1.xml", 0), src, 0) == 0);
            }
            QCOMPARE(zip_close(z), 0);
            // Cleared so the edited copy already on disk is not overwritten below.
            bytes.clear();
        }
        // Skips writing only when an edited copy exists. For the empty rows the file does not
        // exist yet, so an empty file is written.
        if (!bytes.isEmpty() || !QFile::exists(file))
            QVERIFY(writeFile(file, bytes));
        auto sheet = SheetReader::read(file);
        QVERIFY(!sheet.ok());
        QVERIFY2(sheet.error().contains(message), qPrintable(sheet.error()));
    }

    void damagedWorkbooksNeverCrash_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << "handmade"
                              << "cut.xlsx";
        QTest::newRow("xls") << "orders.xls"
                             << "cut.xls";
    }
    void damagedWorkbooksNeverCrash()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        // Every cut of a real workbook is either read or refused with a message.
        const QByteArray whole = readFile(source == "handmade" ? m_handmade : sourceDir() + "/tests/data/" + source);
        QVERIFY(!whole.isEmpty());
        const QString file = m_dir.filePath(name);
        // Prefixes of 0, 97, 194 and so on bytes, starting with the empty file. A read may
        // succeed, but a failure must carry a message, and a crash would end the whole run.
        for (qsizetype n = 0; n < whole.size(); n += 97) {
            QVERIFY(writeFile(file, whole.left(n)));
            auto sheet = SheetReader::read(file);
            if (!sheet.ok())
                QVERIFY(!sheet.error().isEmpty());
        }
        // and every single flipped byte in the middle of it
        for (qsizetype i = 0; i < whole.size(); i += 13) {
            QByteArray bent = whole;
            // Flips four bits of every 13th byte, one byte per read, leaving the rest of the
            // workbook whole.
            bent[i] = char(bent[i] ^ 0x5A);
            QVERIFY(writeFile(file, bent));
            auto sheet = SheetReader::read(file);
            if (!sheet.ok())
                QVERIFY(!sheet.error().isEmpty());
        }
    }

    void missingFile()
    {
        // A missing file must be reported as not existing, not as damaged.
        auto sheet = SheetReader::read(m_dir.filePath("none.csv"));
        QVERIFY(!sheet.ok());
        QVERIFY(sheet.error().contains(QStringLiteral("不存在")));
    }

    void odsWithoutLibreOfficeNamesTheFormatsThatWork()
    {
        // A converter path that does not exist means no converter can run. The message must then
        // name the formats that can be read without one.
        SheetReader::setConverterProgram(m_dir.filePath("no-such-soffice"));
        const QString file = m_dir.filePath("orders.ods");
        QVERIFY(writeFile(file, "PK not really"));
        auto sheet = SheetReader::read(file);
        QVERIFY(!sheet.ok());
        QVERIFY2(sheet.error().contains(QStringLiteral("需要安装 LibreOffice")), qPrintable(sheet.error()));
        QVERIFY2(sheet.error().contains(QStringLiteral(".xlsx、.xls 或 .csv")), qPrintable(sheet.error()));
    }

    void odsAndEtAreConvertedToXlsx_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ods") << "shop.ods";
        QTest::newRow("et in upper case") << "shop.ET";
    }
    void odsAndEtAreConvertedToXlsx()
    {
        QFETCH(QString, name);
        const QString fake = fakeConverter();
        QVERIFY(!fake.isEmpty());
        SheetReader::setConverterProgram(fake);
        const QString file = m_dir.filePath(name);
        // Any content works, because the fake converter ignores its input and copies m_shared.
        // Finding 13800138000 proves the converted output was read.
        QVERIFY(writeFile(file, "not a workbook of ours"));
        auto sheet = SheetReader::read(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QCOMPARE(sheet->rows.at(0).value(1), QStringLiteral("13800138000"));
    }

    void anXlsLibfreexlRefusesGoesToTheConverter()
    {
        const QString fake = fakeConverter();
        QVERIFY(!fake.isEmpty());
        const QString file = m_dir.filePath("odd.xls");
        // The compound-file signature followed by filler, which the .xls reader refuses.
        QVERIFY(writeFile(file, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x01')));
        // With the converter as cleanup leaves it, the read is refused.
        auto refused = SheetReader::read(file);
        QVERIFY(!refused.ok());
        // With the fake converter set, the same file goes through conversion and reads as the
        // orders workbook.
        SheetReader::setConverterProgram(fake);
        auto sheet = SheetReader::read(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QCOMPARE(sheet->rows.at(0).value(1), QStringLiteral("13800138000"));
    }

    void aHangingConverterTimesOut()
    {
        const QString fake = m_dir.filePath("slow-soffice");
        QVERIFY(writeFile(fake, "#!/bin/sh\nexec sleep 30\n"));
        QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        SheetReader::setConverterProgram(fake);
        // 300 ms against a 30 s sleep.
        SheetReader::setConverterTimeoutMs(300);
        const QString file = m_dir.filePath("slow.ods");
        QVERIFY(writeFile(file, "x"));
        auto sheet = SheetReader::read(file);
        // Restored before the checks, because a failing QVERIFY returns at once and cleanup does
        // not reset the timeout.
        SheetReader::setConverterTimeoutMs(120000);
        QVERIFY(!sheet.ok());
        QVERIFY2(sheet.error().contains(QStringLiteral("超时")), qPrintable(sheet.error()));
    }

    void generalNumberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("phone") << 13800138000.0 << "13800138000";
        QTest::newRow("15 digits whole") << 123456789012345.0 << "123456789012345";
        // 16 significant digits exceed the 15 shown, so the number switches to exponent form with
        // 15 digits.
        QTest::newRow("16 digits") << 1234567890123456.0 << "1.23456789012346E+15";
        QTest::newRow("negative integer") << -7.0 << "-7";
        QTest::newRow("zero") << 0.0 << "0";
        // 1.1 * 3 is 3.3000000000000003 as a double, and 15 significant digits give 3.3.
        QTest::newRow("binary noise") << 1.1 * 3 << "3.3";
        // Small values take the exponent form with two exponent digits, while 0.001 below stays
        // decimal.
        QTest::newRow("small") << 0.00001 << "1E-05";
        QTest::newRow("thousandth") << 0.001 << "0.001";
    }
    void generalNumberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(SheetReader::generalNumberText(value), text);
    }

    void serialDates_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("text");
        QTest::newRow("first day") << 1.0 << false << "1900-01-01";
        // Serial 60 is the non-existent 1900-02-29, so 59 and 61 fall on either side of it, and 61
        // is March 1, not March 2.
        QTest::newRow("before the false leap day") << 59.0 << false << "1900-02-28";
        QTest::newRow("after the false leap day") << 61.0 << false << "1900-03-01";
        QTest::newRow("recent") << 46369.0 << false << "2026-12-13";
        // The 1904 system counts 1462 days fewer, so 44907 here is the same day as 46369 in the
        // 1900 system.
        QTest::newRow("1904 system") << 44907.0 << true << "2026-12-13";
        // 46368.9999999 falls under 0.01 s short of midnight, so it rounds up to 2026-12-13 with
        // no time shown.
        QTest::newRow("rounds to the next day") << 46368.9999999 << false << "2026-12-13";
        // 0.75 of a day is 18:00.
        QTest::newRow("time kept") << 46369.75 << false << "2026-12-13 18:00:00";
    }
    void serialDates()
    {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(QString, text);
        QCOMPARE(SheetReader::serialDateText(serial, date1904, true, true), text);
    }
};

// Runs the tests under a QCoreApplication without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstSheetReader)
#include "tst_sheetreader.moc"
