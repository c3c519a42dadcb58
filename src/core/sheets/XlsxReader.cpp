/*
 * Reads .xlsx workbooks through the zip functions reached by formats(), once formatLibraries
 * succeeds, and Qt's streaming XML reader. openWorkbook opens the archive, follows the package and
 * workbook relationships to find the workbook part and each sheet's part, and reads the 1904 date
 * flag. readXlsx then loads the shared strings and cell styles, and streams the chosen sheet part
 * through a PartDevice into a RowCollector, turning each cell into text with cellText. Every part
 * is read through PartDevice, which refuses parts whose stated or actual size is too large or
 * whose compression ratio is suspect. Each failure becomes a message that names the file.
 */
#include "core/sheets/SheetFormats.h"
#include "core/sheets/FormatLibraries.h"
#include "core/sheets/SheetReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>


#include <memory>

namespace qsn::sheetformats {

namespace {

// A part larger than this is not a shop's order list. A part that expands far more than XML does is refused too:
// it is a zip bomb, made to fill the memory of whoever opens it.
constexpr zip_uint64_t maxPartSize = 160ull * 1024 * 1024;
// Limit for the parts that smallPart reads whole into memory.
constexpr zip_uint64_t maxSmallPartSize = 16ull * 1024 * 1024; // relationships, the workbook, styles
// A part larger than bombFloor whose size divided by its compressed size exceeds this is refused:
// 100 MiB from 200 KiB is 512 to 1 and refused, while 100 MiB from 2 MiB is 50 to 1 and accepted.
constexpr zip_uint64_t bombRatio = 250;                          // XML compresses 5–50 times, a bomb a thousand
constexpr zip_uint64_t bombFloor = 8ull * 1024 * 1024;           // small parts may compress as they like
// Counted after each item has been cut to RowCollector::maxCellChars.
constexpr qsizetype maxSharedChars = 64 * 1024 * 1024;           // all shared strings together
constexpr int maxColumns = 16384;                                // XFD, the last column a workbook can have
// Rows above this make the sheet fail, and parseReference treats larger numbers as absent.
constexpr int maxRows = 1048576;

// Message for a damaged .xlsx file, with the file's base name and the technical reason in
// parentheses.
QString damaged(const QString& fileName, const QString& why)
{
    return QStringLiteral("文件“%1”已损坏或不是有效的 .xlsx 工作簿，请在表格程序中打开并另存为 .xlsx 后再导入（%2）")
        .arg(QFileInfo(fileName).fileName(), why);
}

// The size is shown in MiB with one decimal place, so 167772160 bytes shows as 160.0.
QString tooBig(const QString& fileName, const QString& partName, zip_uint64_t size)
{
    return QStringLiteral("文件“%1”中的“%2”解压后有 %3 MB，远超一张订单表的大小，可能是恶意构造的压缩包，已拒绝读取。"
                          "请在表格程序中打开并另存为 .xlsx 后再导入。")
        .arg(QFileInfo(fileName).fileName(), partName)
        .arg(double(size) / (1024.0 * 1024.0), 0, 'f', 1);
}

struct ZipCloser
{
    // zip_discard closes the archive without writing anything back.
    void operator()(zip_t* z) const { formats().zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// Ok means the part can be read; Missing, TooBig and Unreadable record why it could not be.
enum class PartState { Ok, Missing, TooBig, Unreadable };

// One part of the zip read as a stream, never more than its limit: what the central directory claims is not trusted.
class PartDevice final : public QIODevice
{
public:
    // The constructor sets the state. A failed stat gives Missing, a stated size over the limit or
    // a suspect ratio gives TooBig, and a failed open gives Unreadable. Only Ok opens the device,
    // so reads in any other state return nothing.
    PartDevice(zip_t* z, const QString& name, zip_uint64_t limit) : m_limit(limit)
    {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        formats().zip_stat_init(&st);
        if (formats().zip_stat(z, n.constData(), ZIP_FL_ENC_GUESS, &st) != 0) {
            m_state = PartState::Missing;
            return;
        }
        // Checked only when the archive reports a size; a missing compressed size counts as 1
        // byte, which makes the ratio equal to the size itself.
        if (st.valid & ZIP_STAT_SIZE) {
            m_claimed = st.size;
            const zip_uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
            if (st.size > m_limit || (st.size > bombFloor && st.size / std::max<zip_uint64_t>(packed, 1) > bombRatio)) {
                m_state = PartState::TooBig;
                return;
            }
        }
        m_file = formats().zip_fopen(z, n.constData(), 0);
        if (!m_file) {
            m_state = PartState::Unreadable;
            m_detail = QString::fromUtf8(formats().zip_error_strerror(formats().zip_get_error(z)));
            return;
        }
        open(QIODevice::ReadOnly);
    }
    ~PartDevice() override
    {
        if (m_file)
            formats().zip_fclose(m_file);
    }
    bool isSequential() const override { return true; }
    PartState state() const { return m_state; }
    // For messages: the larger of the stated size and the bytes actually read.
    zip_uint64_t size64() const { return std::max(m_claimed, m_read); }
    QString detail() const { return m_detail; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!m_file || m_state != PartState::Ok)
            return -1;
        // A failed read, or one that pushes the total past the limit, changes the state and
        // returns -1. Callers must check state afterwards, because the XML reader only sees
        // missing data.
        const zip_int64_t k = formats().zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (k < 0) {
            m_state = PartState::Unreadable;
            m_detail = QString::fromUtf8(formats().zip_error_strerror(formats().zip_file_get_error(m_file)));
            return -1;
        }
        m_read += zip_uint64_t(k);
        // The limit applies to the real output, so a part whose stated size is too small is still
        // stopped, although the bytes of the last read are already in data.
        if (m_read > m_limit) {
            m_state = PartState::TooBig;
            return -1;
        }
        return k;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file = nullptr;
    zip_uint64_t m_limit;
    zip_uint64_t m_claimed = 0;
    zip_uint64_t m_read = 0;
    PartState m_state = PartState::Ok;
    QString m_detail;
};

// Why a part could not be read, as the user reads it.
QString partFailure(const QString& fileName, const QString& name, const PartDevice& d)
{
    // TooBig reports the size seen, Missing names the part, and any other state adds libzip's
    // reason.
    if (d.state() == PartState::TooBig)
        return tooBig(fileName, name, d.size64());
    if (d.state() == PartState::Missing)
        return damaged(fileName, QStringLiteral("缺少 %1").arg(name));
    return damaged(fileName, QStringLiteral("%1 无法解压：%2").arg(name, d.detail()));
}

// The bytes of a small part; nullopt when it is missing, and an error when it is there but cannot be read.
struct SmallPart
{
    PartState state = PartState::Missing;
    QByteArray bytes;
    QString error;
};

// Reads the whole part. The state is checked again after readAll, because reading can turn Ok into
// TooBig or Unreadable; in that case the bytes are dropped.
SmallPart smallPart(zip_t* z, const QString& fileName, const QString& name)
{
    SmallPart out;
    PartDevice d(z, name, maxSmallPartSize);
    out.state = d.state();
    if (d.state() == PartState::Ok)
        out.bytes = d.readAll();
    if (d.state() != PartState::Ok) {
        out.state = d.state();
        out.error = partFailure(fileName, name, d);
        out.bytes.clear();
    }
    return out;
}

// "xl/workbook.xml" → "xl/_rels/workbook.xml.rels"
QString relsPathOf(const QString& partName)
{
    // For an empty part name the slash index is -1, which gives the package relationships part
    // _rels/.rels.
    const qsizetype slash = partName.lastIndexOf(u'/');
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

// A relationship target relative to the folder of the part that names it.
QString resolveTarget(const QString& fromPart, const QString& target)
{
    // A leading slash means a path from the root of the archive.
    if (target.startsWith(u'/'))
        return target.mid(1);
    // Starts from the folder of fromPart: xl/workbook.xml with worksheets/sheet1.xml gives
    // xl/worksheets/sheet1.xml, and ../x gives x. A .. at the root is dropped, and . or empty
    // pieces are ignored.
    QStringList path = fromPart.split(u'/');
    path.removeLast();
    for (const QString& piece : target.split(u'/')) {
        if (piece == QLatin1String("..")) {
            if (!path.isEmpty())
                path.removeLast();
        } else if (!piece.isEmpty() && piece != QLatin1String(".")) {
            path << piece;
        }
    }
    return path.join(u'/');
}

struct Relationship
{
    QString type;   // the last piece of the Type address: worksheet, sharedStrings, styles, officeDocument
    QString target; // part name inside the zip
};

Result<QHash<QString, Relationship>> relationships(zip_t* z, const QString& fileName, const QString& fromPart)
{
    // A missing relationships part is not an error and gives an empty map; a later Relationship
    // with the same Id replaces the earlier one.
    QHash<QString, Relationship> rels;
    const SmallPart p = smallPart(z, fileName, relsPathOf(fromPart));
    if (p.state == PartState::Missing)
        return rels;
    if (p.state != PartState::Ok)
        return Result<QHash<QString, Relationship>>::failure(p.error);
    QXmlStreamReader x(p.bytes);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
            const auto a = x.attributes();
            // Type is cut to the text after its last slash.
            const QString type = a.value(QLatin1String("Type")).toString();
            rels.insert(a.value(QLatin1String("Id")).toString(),
                        {type.mid(type.lastIndexOf(u'/') + 1),
                         resolveTarget(fromPart, a.value(QLatin1String("Target")).toString())});
        }
    }
    if (x.hasError())
        return Result<QHash<QString, Relationship>>::failure(
            damaged(fileName, relsPathOf(fromPart) + QStringLiteral("：") + x.errorString()));
    return rels;
}

struct SheetEntry
{
    QString name;
    QString part;
};

struct Workbook
{
    // Owns the archive; every device opened from it must be gone before the Workbook is destroyed.
    Zip zip;
    // Stays xl/workbook.xml unless the package relationships name another part.
    QString workbookPart;
    QList<SheetEntry> sheets;
    bool date1904 = false;
    QHash<QString, Relationship> rels;
};

Result<Workbook> openWorkbook(const QString& fileName)
{
    Workbook wb;
    QString moduleError;
    // The zip functions cannot be used until formatLibraries succeeds; if it fails, its message is
    // passed on.
    if (!formatLibraries(&moduleError))
        return Result<Workbook>::failure(moduleError);
    int err = 0;
    wb.zip.reset(formats().zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &err));
    if (!wb.zip) {
        // Open and missing-file errors get a plain message; for any other libzip code, libzip's
        // own text goes into the damaged-file message.
        if (err == ZIP_ER_OPEN || err == ZIP_ER_NOENT)
            return Result<Workbook>::failure(QStringLiteral("无法打开文件“%1”").arg(fileName));
        zip_error_t ze;
        formats().zip_error_init_with_code(&ze, err);
        const QString why = QString::fromUtf8(formats().zip_error_strerror(&ze));
        formats().zip_error_fini(&ze);
        return Result<Workbook>::failure(damaged(fileName, why));
    }
    zip_t* z = wb.zip.get();
    wb.workbookPart = QStringLiteral("xl/workbook.xml");
    auto top = relationships(z, fileName, QString());
    if (!top)
        return Result<Workbook>::failure(top.error());
    // If several officeDocument relationships exist, the last one seen wins.
    for (const Relationship& r : top.value())
        if (r.type == QLatin1String("officeDocument"))
            wb.workbookPart = r.target;
    // A missing workbook part is an error, unlike a missing relationships part.
    const SmallPart book = smallPart(z, fileName, wb.workbookPart);
    if (book.state == PartState::Missing)
        return Result<Workbook>::failure(damaged(fileName, QStringLiteral("缺少 workbook.xml")));
    if (book.state != PartState::Ok)
        return Result<Workbook>::failure(book.error);
    auto rels = relationships(z, fileName, wb.workbookPart);
    if (!rels)
        return Result<Workbook>::failure(rels.error());
    wb.rels = std::move(rels).value();
    QXmlStreamReader x(book.bytes);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        // date1904 is set only by 1 or true; any other value leaves it false.
        if (x.name() == QLatin1String("workbookPr")) {
            const auto v = x.attributes().value(QLatin1String("date1904"));
            wb.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (x.name() == QLatin1String("sheet")) {
            QString id;
            // The sheet's relationship id is the id attribute in a namespace whose URI ends in
            // relationships, matched by its ending rather than by the full URI.
            for (const QXmlStreamAttribute& a : x.attributes())
                if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("relationships")))
                    id = a.value().toString();
            const QString name = x.attributes().value(QLatin1String("name")).toString();
            // An unknown id also gives an empty part, so that sheet is read as empty rather than
            // failing.
            const auto rel = wb.rels.constFind(id);
            // A chart sheet or a dialog sheet has no cells; it keeps its place in the list, read as empty.
            wb.sheets << SheetEntry{name, rel != wb.rels.cend() && rel->type == QLatin1String("worksheet") ? rel->target
                                                                                                           : QString()};
        }
    }
    if (x.hasError())
        return Result<Workbook>::failure(damaged(fileName, x.errorString()));
    // A workbook that lists no sheets is treated as damaged.
    if (wb.sheets.isEmpty())
        return Result<Workbook>::failure(damaged(fileName, QStringLiteral("工作簿中没有工作表")));
    return wb;
}

// The text of a shared string item or an inline string: its <t>, or its rich-text runs' <t> joined; phonetic
// guides (<rPh>) are left out.
QString stringItem(QXmlStreamReader& x)
{
    // Must be called while the reader is on the item's start element. It stops at the end element
    // with the same name and leaves the reader there for the caller.
    QString text;
    const QString endName = x.name().toString();
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh") || x.name() == QLatin1String("phoneticPr"))
                x.skipCurrentElement();
            else if (x.name() == QLatin1String("t"))
                text += x.readElementText();
        } else if (x.isEndElement() && x.name() == endName) {
            break;
        }
    }
    return text;
}

// The shared string table. A table the workbook names but that cannot be read is an error: reading its cells as
// empty would lose names and addresses without a word.
Result<QStringList> sharedStrings(zip_t* z, const QString& fileName, const Workbook& wb)
{
    using R = Result<QStringList>;
    // The last sharedStrings relationship replaces the default path, and named records that the
    // workbook asked for a table.
    QString path = QStringLiteral("xl/sharedStrings.xml");
    bool named = false;
    for (const Relationship& r : wb.rels)
        if (r.type == QLatin1String("sharedStrings")) {
            path = r.target;
            named = true;
        }
    QStringList list;
    PartDevice d(z, path, maxPartSize);
    // Only an absent table at the default path counts as having no shared strings.
    if (d.state() == PartState::Missing && !named)
        return list;
    if (d.state() != PartState::Ok)
        return R::failure(partFailure(fileName, path, d));
    QXmlStreamReader x(&d);
    qsizetype chars = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si")) {
            // Each item is cut to RowCollector::maxCellChars before it is counted, so the limit
            // applies to the characters kept.
            QString item = decodeXmlEscapes(stringItem(x));
            if (item.size() > RowCollector::maxCellChars)
                item.truncate(RowCollector::maxCellChars);
            chars += item.size();
            // Going past maxSharedChars fails the whole read with the too-big message.
            if (chars > maxSharedChars)
                return R::failure(tooBig(fileName, path, d.size64()));
            list << item;
        }
    }
    // The state is checked before XML errors, so a size or unzip failure during streaming gets its
    // own message.
    if (d.state() != PartState::Ok)
        return R::failure(partFailure(fileName, path, d));
    if (x.hasError())
        return R::failure(damaged(fileName, path + QStringLiteral("：") + x.errorString()));
    return list;
}

enum class Shown { Number, Date, DateTime, Time };

// Whether a number format shows a date, a time or both: its letters outside quotes, escapes and brackets.
Shown shownBy(const QString& code)
{
    // minutes records an m whose meaning is decided at the end: with no hour or second in the
    // code, it means the month.
    bool date = false, time = false, minutes = false;
    bool inQuote = false, inBracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        // The character is lowered, so Y, D, H, M and S count as well.
        const QChar ch = code.at(i).toLower();
        // Characters inside quotes are literal text until the closing quote.
        if (inQuote) {
            inQuote = ch != u'"';
            continue;
        }
        if (inBracket) {
            // [h], [mm], [ss]: elapsed time
            if (ch == u'h' || ch == u's')
                time = true;
            inBracket = ch != u']';
            continue;
        }
        if (ch == u'"')
            inQuote = true;
        else if (ch == u'[')
            inBracket = true;
        else if (ch == u'\\' || ch == u'_' || ch == u'*')
            ++i; // the next character is shown as it is (or is padding)
        else if (ch == u';')
            break; // the first section decides, as for positive numbers
        else if (ch == u'y' || ch == u'd')
            date = true;
        else if (ch == u'h' || ch == u's')
            time = true;
        else if (ch == u'm')
            minutes = true;
    }
    // yyyy-mm-dd gives Date, hh:mm gives Time, mm alone gives Date, [h]:mm gives Time, and d h:mm
    // gives DateTime. The d in [Red] or in a quoted "d" is ignored, and 0.00;[Red]... gives Number
    // because scanning stops at the semicolon.
    if (minutes && !time)
        date = true; // "m" alone is the month
    if (date)
        return time ? Shown::DateTime : Shown::Date;
    return time ? Shown::Time : Shown::Number;
}

Shown builtinShown(int id)
{
    // Built-in ids are sorted by fixed ranges, and any id not listed shows a number.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return Shown::Date; // 27–36 and 50–58 are the Chinese year-month-day formats
    if (id == 22)
        return Shown::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33)
        return Shown::Time;
    return Shown::Number;
}

struct CellStyle
{
    Shown shown = Shown::Number;
    QString code; // a custom number format, for numbers shown with fixed places ("000000")
};

// How each cell style (the s attribute, an index into cellXfs) shows numbers.
Result<QList<CellStyle>> cellStyles(zip_t* z, const QString& fileName, const Workbook& wb)
{
    using R = Result<QList<CellStyle>>;
    // The last styles relationship wins. A missing styles part gives an empty list, and then every
    // cell shows its number as General.
    QString path = QStringLiteral("xl/styles.xml");
    for (const Relationship& r : wb.rels)
        if (r.type == QLatin1String("styles"))
            path = r.target;
    QList<CellStyle> styles;
    const SmallPart p = smallPart(z, fileName, path);
    if (p.state == PartState::Missing)
        return styles;
    if (p.state != PartState::Ok)
        return R::failure(p.error);
    QHash<int, QString> custom;
    QXmlStreamReader x(p.bytes);
    bool inCellXfs = false;
    // Custom numFmt codes are collected wherever they appear. Each xf inside cellXfs adds one
    // style in order, so a cell's s attribute is its index in this list.
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("numFmt")) {
            const auto a = x.attributes();
            custom.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
        } else if (x.isStartElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        } else if (inCellXfs && x.isStartElement() && x.name() == QLatin1String("xf")) {
            const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
            const auto c = custom.constFind(id);
            // A custom code with that id takes precedence over the built-in meaning of the id.
            styles << (c != custom.cend() ? CellStyle{shownBy(*c), *c} : CellStyle{builtinShown(id), {}});
            // The children of an xf are skipped.
            x.skipCurrentElement();
        }
    }
    if (x.hasError())
        return R::failure(damaged(fileName, path + QStringLiteral("：") + x.errorString()));
    return styles;
}

// "B12" → column 1, row 11 (both from 0); -1 where the reference does not say.
void parseReference(QStringView ref, int& column, int& row)
{
    int c = 0, r = 0;
    qsizetype i = 0;
    // Letters are read in base 26 with A as 1: AA3 gives 1 × 26 + 1 = 27, so column 26 and row 2,
    // both counted from 0. Lowercase letters count as well.
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Stops as soon as the value passes the limit, so long references cannot overflow; such a
        // value then gives -1, as in the row loop below.
        if (c > maxColumns)
            break;
    }
    for (; i < ref.size() && ref[i].isDigit(); ++i) {
        r = r * 10 + ref[i].digitValue();
        if (r > maxRows)
            break;
    }
    column = c >= 1 && c <= maxColumns ? c - 1 : -1;
    row = r >= 1 && r <= maxRows ? r - 1 : -1;
}

QString cellText(const QString& type, const QString& value, const QString& inlineText, const CellStyle& style,
                 bool date1904, const QStringList& shared)
{
    // Shared-string index: a bad or out-of-range index gives empty text.
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = value.trimmed().toInt(&ok);
        return ok ? shared.value(i) : QString();
    }
    // Inline strings prefer the <is> text and fall back to <v>.
    if (type == QLatin1String("inlineStr"))
        return decodeXmlEscapes(inlineText.isEmpty() ? value : inlineText);
    // Booleans: only 1, after trimming, is TRUE.
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == QLatin1String("str") || type == QLatin1String("e"))
        return decodeXmlEscapes(value);
    // A time part of exactly T00:00:00 is dropped, leaving 10 characters; otherwise up to 19
    // characters are kept, with T replaced by a space.
    if (type == QLatin1String("d")) // an ISO 8601 date written as text
        return value.size() >= 10 && value.mid(10).remove(QLatin1String("T00:00:00")).isEmpty()
                   ? value.left(10)
                   : value.left(19).replace(u'T', u' ');
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    // Text that is not a number, including empty text, is returned as it is.
    if (!ok)
        return value;
    // Date and time styles go to serialDateText with flags that follow the style, and date1904
    // selects the workbook's date base.
    switch (style.shown) {
    case Shown::Date:
        return SheetReader::serialDateText(v, date1904, true, false);
    case Shown::DateTime:
        return SheetReader::serialDateText(v, date1904, true, true);
    case Shown::Time:
        return SheetReader::serialDateText(v, date1904, false, true);
    case Shown::Number:
        break;
    }
    // Number styles with a custom code try digitPatternText first and then fall back to General.
    if (!style.code.isEmpty()) {
        const QString patterned = digitPatternText(style.code, v);
        if (!patterned.isEmpty())
            return patterned;
    }
    return SheetReader::generalNumberText(v);
}

} // namespace

// Chart and dialog sheets are listed too, so the indexes match readXlsx.
Result<QStringList> xlsxSheetNames(const QString& fileName)
{
    auto wb = openWorkbook(fileName);
    if (!wb)
        return Result<QStringList>::failure(wb.error());
    QStringList names;
    for (const SheetEntry& s : wb->sheets)
        names << s.name;
    return names;
}

Result<SheetCells> readXlsx(const QString& fileName, int sheetIndex, int rowCap)
{
    using R = Result<SheetCells>;
    auto opened = openWorkbook(fileName);
    if (!opened)
        return R::failure(opened.error());
    Workbook& wb = opened.value();
    // The index counts every listed sheet, including those read as empty.
    if (sheetIndex < 0 || sheetIndex >= wb.sheets.size())
        return R::failure(QStringLiteral("工作簿中没有第%1张工作表").arg(sheetIndex + 1));
    const SheetEntry& entry = wb.sheets.at(sheetIndex);
    // A sheet with no worksheet part gives an empty result rather than an error.
    if (entry.part.isEmpty())
        return SheetCells{};
    zip_t* z = wb.zip.get();
    // Shared strings and styles are loaded in full before the sheet is streamed, and a failure in
    // either stops the read.
    const auto shared = sharedStrings(z, fileName, wb);
    if (!shared)
        return R::failure(shared.error());
    const auto styles = cellStyles(z, fileName, wb);
    if (!styles)
        return R::failure(styles.error());
    PartDevice sheetPart(z, entry.part, maxPartSize);
    if (sheetPart.state() == PartState::Missing)
        return R::failure(damaged(fileName, QStringLiteral("缺少工作表“%1”").arg(entry.name)));
    if (sheetPart.state() != PartState::Ok)
        return R::failure(partFailure(fileName, entry.part, sheetPart));

    // The sheet is read as a stream; the rows past the cap are only counted.
    RowCollector rows(rowCap);
    // The reader parses the sheet part through the device as it goes, so the part is never held
    // whole.
    QXmlStreamReader x(&sheetPart);
    int rowIndex = -1;
    int column = -1;
    bool inRow = false;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
            // A row without a valid r follows the previous row, and the first such row gets 0.
            rowIndex = ok && r >= 1 && r <= maxRows ? r - 1 : rowIndex + 1;
            if (rowIndex >= maxRows)
                return R::failure(damaged(fileName, QStringLiteral("行超出范围")));
            inRow = true;
            // Columns start again for each row.
            column = -1;
        } else if (x.name() == QLatin1String("c") && inRow) {
            const auto a = x.attributes();
            int c = -1, r = -1;
            parseReference(a.value(QLatin1String("r")), c, r);
            // A cell without a usable column in r takes the column after the previous cell.
            column = c >= 0 ? c : column + 1;
            if (column >= maxColumns)
                return R::failure(damaged(fileName, QStringLiteral("列超出范围")));
            const QString type = a.value(QLatin1String("t")).toString();
            bool styled = false;
            // An s beyond the style list, or a missing styles part, gives the default Number
            // style.
            const int s = a.value(QLatin1String("s")).toInt(&styled);
            const CellStyle style = styled ? styles->value(s) : CellStyle{};
            QString value, inlineText;
            // Reads the cell's children up to its end tag: <v> gives the value and <is> the inline
            // string, and the value is cut to RowCollector::maxCellChars.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
                if (!x.isStartElement())
                    continue;
                if (x.name() == QLatin1String("v"))
                    value = x.readElementText();
                else if (x.name() == QLatin1String("is"))
                    inlineText = stringItem(x);
                else
                    x.skipCurrentElement(); // <f>: the formula; its cached value is in <v>
                if (value.size() > RowCollector::maxCellChars)
                    value.truncate(RowCollector::maxCellChars);
            }
            // Every cell reaches the collector at its row and column, including cells with empty
            // text.
            rows.cell(rowIndex, column, cellText(type, value, inlineText, style, wb.date1904, shared.value()));
        }
    }
    // As with shared strings, a size or unzip failure is reported before any XML error it caused.
    if (sheetPart.state() != PartState::Ok)
        return R::failure(partFailure(fileName, entry.part, sheetPart));
    if (x.hasError())
        return R::failure(damaged(fileName, x.errorString()));
    return rows.take();
}

} // namespace qsn::sheetformats
