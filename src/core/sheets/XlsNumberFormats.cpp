/*
 * Reads, from the raw bytes of a BIFF8 .xls file, which numeric cells of one sheet use a number
 * format that digitPatternText can apply; text later uses that table to format each value.
 * CompoundFile parses the container's FAT and directory and returns one stream by name, and
 * Records walks the BIFF records of that stream. The workbook's global records give the FORMAT
 * codes, each XF's format index and each worksheet's offset. The chosen sheet's NUMBER, RK and
 * MULRK records then map cells to codes. Reads past a buffer give zero or empty values, and
 * structural faults end in an empty table, so numbers fall back to General text.
 */
#include "core/sheets/XlsNumberFormats.h"

#include "core/sheets/SheetFormats.h"
#include "core/sheets/SheetReader.h"

#include <QFile>
#include <QList>

#include <algorithm>

namespace qsn::sheetformats {

namespace {

// Chain terminator in the FAT; offsetOf refuses it and every sector value from two below it
// upward.
constexpr quint32 endOfChain = 0xFFFFFFFE;
// Files larger than 256 MiB are not read at all.
constexpr qsizetype maxFileSize = 256 * 1024 * 1024;
// Once this many cells are stored, further cells keep General formatting.
constexpr int maxCells = 1024 * 1024; // formatted number cells kept: far more than 6,000 rows of orders hold

// Little-endian 16-bit read. A negative offset or one too close to the end gives 0 instead of
// reading past the buffer; bytes 0x34 0x12 give 0x1234.
quint16 u16(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

// Little-endian 32-bit read built from two u16 halves, low half first; gives 0 when fewer than 4
// bytes remain.
quint32 u32(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

// The compound file's streams (the container of .xls files): enough of it to find one stream by name.
class CompoundFile
{
public:
    // Keeps only a reference to file, so the bytes must outlive this object. On any header or
    // sector fault the constructor returns early and m_valid stays false.
    explicit CompoundFile(const QByteArray& file) : m_file(file)
    {
        // Files shorter than one 512-byte header, or without the fixed signature, are rejected.
        if (file.size() < 512 || !file.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
            return;
        // The sector shift at 0x1E must be 9 or 12, which gives 512- or 4096-byte sectors.
        const quint16 shift = u16(file, 0x1E);
        if (shift != 9 && shift != 12)
            return;
        m_sector = qsizetype(1) << shift;
        // Counts the sectors after the header, rounded up: a 1536-byte file with 512-byte sectors
        // gives (1536 - 512 + 511) / 512 = 2.
        m_sectorCount = (file.size() - m_sector + m_sector - 1) / m_sector;
        // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
        QList<quint32> fatSectors;
        // The FAT cannot have more sectors than the file: a larger count is a lie that would cost memory.
        const quint32 fatCount = quint32(std::min<qint64>(u32(file, 0x2C), m_sectorCount));
        // The header holds up to 109 FAT sector numbers, starting at 0x4C.
        for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors << u32(file, 0x4C + 4 * i);
        // Further FAT sector numbers come from the DIFAT chain starting at the sector named at
        // 0x44; guard stops a chain that loops back on itself.
        quint32 difat = u32(file, 0x44);
        for (int guard = 0; difat < endOfChain && quint32(fatSectors.size()) < fatCount && guard < m_sectorCount;
             ++guard) {
            const qsizetype at = offsetOf(difat);
            if (at < 0)
                return;
            // Each DIFAT sector holds sector/4 - 1 entries, and its last 4 bytes link to the next
            // DIFAT sector: 127 entries for 512-byte sectors.
            const int perSector = int(m_sector / 4) - 1;
            for (int i = 0; i < perSector && quint32(fatSectors.size()) < fatCount; ++i)
                fatSectors << u32(file, at + 4 * i);
            difat = u32(file, at + 4 * perSector);
        }
        // The FAT is every listed FAT sector joined as 32-bit entries; a single bad sector number
        // leaves the object invalid.
        for (quint32 s : fatSectors) {
            const qsizetype at = offsetOf(s);
            if (at < 0)
                return;
            for (qsizetype i = 0; i < m_sector / 4; ++i)
                m_fat << u32(file, at + 4 * i);
        }
        // The directory is the whole chain from the sector named at 0x30, read with no size limit;
        // an empty result marks the file invalid.
        m_directory = chain(u32(file, 0x30), -1, m_fat, false);
        m_valid = !m_directory.isEmpty();
    }

    // The stream of that name (compared without case), or empty.
    QByteArray stream(const QString& name) const
    {
        if (!m_valid)
            return {};
        // Directory entries are 128 bytes each, and a partial entry at the end is ignored.
        for (qsizetype e = 0; e + 128 <= m_directory.size(); e += 128) {
            const int nameBytes = u16(m_directory, e + 0x40);
            // The name length in bytes at 0x40 includes a 2-byte terminator, so 2 to 64 bytes
            // means 0 to 31 characters. Entries whose byte at 0x42 is not 2 are skipped.
            if (nameBytes < 2 || nameBytes > 64 || m_directory[e + 0x42] != 2)
                continue;
            const QString entry = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(m_directory.constData() + e), nameBytes / 2 - 1);
            if (entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // Start sector and size are read at 0x74 and 0x78; only the low 32 bits of the size
            // are used.
            const quint32 start = u32(m_directory, e + 0x74);
            const quint32 size = u32(m_directory, e + 0x78);
            // Streams under the cut-off live in the mini stream; a workbook of real orders never does.
            if (size < u32(m_file, 0x38))
                return {};
            // With exact set, a chain shorter than the stated size gives an empty result rather
            // than a short stream.
            return chain(start, size, m_fat, true);
        }
        return {};
    }

private:
    // Sectors are numbered from 0 after the header, so sector 0 starts at offset 512 with 512-byte
    // sectors. Special values and sectors past the end of the file give -1.
    qsizetype offsetOf(quint32 sector) const
    {
        if (sector >= endOfChain - 2 || qsizetype(sector) >= m_sectorCount)
            return -1;
        return (qsizetype(sector) + 1) * m_sector;
    }

    // The sectors of a chain joined; size -1 takes the whole chain.
    QByteArray chain(quint32 start, qint64 size, const QList<quint32>& fat, bool exact) const
    {
        // Follows fat from start and appends one sector at a time, until the end marker or until
        // size bytes are gathered. A bad sector, a FAT index out of range or more steps than there
        // are sectors gives an empty result.
        QByteArray out;
        quint32 s = start;
        for (qsizetype steps = 0; s != endOfChain; ++steps) {
            const qsizetype at = offsetOf(s);
            if (at < 0 || steps > m_sectorCount || qsizetype(s) >= fat.size())
                return {};
            out += m_file.mid(at, m_sector);
            if (size >= 0 && out.size() >= size)
                break;
            s = fat.at(s);
        }
        if (size >= 0) {
            if (exact && out.size() < size)
                return {};
            // Cuts the padding of the last sector: a 700-byte stream over two 512-byte sectors
            // keeps 700 of the 1024 bytes.
            out.truncate(size);
        }
        return out;
    }

    const QByteArray& m_file;
    qsizetype m_sector = 512;
    qsizetype m_sectorCount = 0;
    // FAT entry s holds the sector that follows sector s in its chain.
    QList<quint32> m_fat;
    QByteArray m_directory;
    bool m_valid = false;
};

// One BIFF record: its 16-bit id and its payload, without the 4-byte header.
struct Record
{
    quint16 id = 0;
    QByteArray data;
};

// The BIFF records from offset on; stops at a damaged record.
class Records
{
public:
    // Holds a reference to stream, which must outlive this object; offset may be any value because
    // next checks it.
    Records(const QByteArray& stream, qsizetype offset) : m_s(stream), m_at(offset) {}
    bool next(Record& r)
    {
        // Each record is an id and a length, both u16, followed by that many bytes; a header or
        // body running past the stream ends the walk.
        if (m_at < 0 || m_at + 4 > m_s.size())
            return false;
        r.id = u16(m_s, m_at);
        const quint16 len = u16(m_s, m_at + 2);
        if (m_at + 4 + len > m_s.size())
            return false;
        r.data = m_s.mid(m_at + 4, len);
        m_at += 4 + len;
        return true;
    }

private:
    const QByteArray& m_s;
    qsizetype m_at;
};

// An XLUnicodeString: 16-bit length, flags, then 8-bit or 16-bit characters.
QString unicodeString(const QByteArray& d, qsizetype at)
{
    // n is read before the bounds check; u16 returns 0 when the offset is out of range, and the
    // check that follows rejects that offset anyway.
    const quint16 n = u16(d, at);
    if (at + 3 > d.size())
        return {};
    // Bit 0 of the flag byte selects 16-bit characters.
    const bool wide = uchar(d[at + 2]) & 1;
    const qsizetype start = at + 3;
    if (wide) {
        if (start + 2 * qsizetype(n) > d.size())
            return {};
        QString s(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            s[i] = QChar(u16(d, start + 2 * i));
        return s;
    }
    if (start + n > d.size())
        return {};
    // 8-bit characters are taken as Latin-1.
    return QString::fromLatin1(d.constData() + start, n);
}

} // namespace

QString XlsNumberFormats::text(unsigned row, unsigned column, double value) const
{
    // The cell is looked up by row << 16 | column, so row 3, column 2 gives 0x30002. A code that
    // digitPatternText cannot apply to this value falls back to General text.
    const auto code = m_codes.constFind(quint64(row) << 16 | column);
    if (code != m_codes.cend()) {
        const QString t = digitPatternText(*code, value);
        if (!t.isEmpty())
            return t;
    }
    return SheetReader::generalNumberText(value);
}

XlsNumberFormats xlsNumberFormatsOf(const QByteArray& file, int sheetIndex)
{
    // Every early return below gives this empty table.
    XlsNumberFormats out;
    const CompoundFile cf(file);
    QByteArray book = cf.stream(QStringLiteral("Workbook"));
    if (book.isEmpty())
        return out;
    Records globals(book, 0);
    Record r;
    // The first record must have id 0x0809 and hold 0x0600 in its first two bytes.
    if (!globals.next(r) || r.id != 0x0809 || u16(r.data, 0) != 0x0600)
        return out; // BIFF8 only
    // An XF's index is its position in xfFormat, which is capped at 65536 entries; a later FORMAT
    // with the same id replaces the earlier one.
    QHash<int, QString> formats;
    QList<int> xfFormat;
    QList<quint32> sheetOffsets;
    // The globals are read up to record 0x000A or up to the first damaged record.
    while (globals.next(r) && r.id != 0x000A) {
        if (r.id == 0x041E) // FORMAT
            formats.insert(u16(r.data, 0), unicodeString(r.data, 2));
        else if (r.id == 0x00E0 && xfFormat.size() < 65536) // XF
            xfFormat << u16(r.data, 2);
        else if (r.id == 0x0085 && r.data.size() >= 6 && uchar(r.data[5]) == 0) // BOUNDSHEET of a worksheet
            sheetOffsets << u32(r.data, 0);
    }
    // sheetIndex counts only the worksheet BOUNDSHEET records, in the order they appear.
    if (sheetIndex < 0 || sheetIndex >= sheetOffsets.size())
        return out;
    // The formats worth keeping: digits in fixed places.
    QList<QString> xfCode(xfFormat.size());
    bool any = false;
    // An XF keeps its code only if digitPatternText gives text for the value 1; the other entries
    // stay empty strings.
    for (int i = 0; i < xfFormat.size(); ++i) {
        const QString code = formats.value(xfFormat.at(i));
        if (!code.isEmpty() && !digitPatternText(code, 1).isEmpty()) {
            xfCode[i] = code;
            any = true;
        }
    }
    // With no usable code, no cell can need one, so the sheet is not read.
    if (!any)
        return out;
    // The BOUNDSHEET offset is used as a position in the Workbook stream, and the record found
    // there must again have id 0x0809.
    Records sheet(book, qsizetype(sheetOffsets.at(sheetIndex)));
    if (!sheet.next(r) || r.id != 0x0809)
        return out;
    // Records a cell only if its XF has a kept code and fewer than maxCells cells are stored; a
    // later record for the same cell replaces the earlier one.
    const auto keep = [&](quint16 row, quint16 col, quint16 xf) {
        if (xf < xfCode.size() && !xfCode.at(xf).isEmpty() && out.m_codes.size() < maxCells)
            out.m_codes.insert(quint64(row) << 16 | col, xfCode.at(xf));
    };
    while (sheet.next(r) && r.id != 0x000A) {
        // Both record types start with the row, the column and the XF index as u16 values.
        if ((r.id == 0x0203 || r.id == 0x027E) && r.data.size() >= 6) { // NUMBER, RK
            keep(u16(r.data, 0), u16(r.data, 2), u16(r.data, 4));
        } else if (r.id == 0x00BD && r.data.size() >= 6) { // MULRK: row, first column, (xf, rk)..., last column
            const quint16 row = u16(r.data, 0);
            const quint16 first = u16(r.data, 2);
            // Entries are 6 bytes each, after the 4-byte head and before the 2-byte last column: a
            // 24-byte payload gives (24 - 6) / 6 = 3 cells, at first, first + 1 and first + 2.
            const qsizetype n = (r.data.size() - 6) / 6;
            for (qsizetype i = 0; i < n; ++i)
                keep(row, quint16(first + i), u16(r.data, 4 + 6 * i));
        }
    }
    return out;
}

XlsNumberFormats xlsNumberFormats(const QString& fileName, int sheetIndex)
{
    QFile f(fileName);
    // A file that cannot be opened, or one larger than maxFileSize, gives an empty table before
    // any bytes are read.
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxFileSize)
        return {};
    return xlsNumberFormatsOf(f.readAll(), sheetIndex);
}

} // namespace qsn::sheetformats
