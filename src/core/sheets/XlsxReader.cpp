#include "sheets/SheetFormats.h"
#include "sheets/SheetReader.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace qsn::sheetformats {

namespace {

constexpr zip_uint64_t maxPartSize = 256ull * 1024 * 1024; // a part larger than this is not a shop's order list
constexpr int maxColumns = 16384;                          // XFD, the last column a workbook can have
constexpr int maxRows = 1048576;

QString damaged(const QString& fileName, const QString& why)
{
    return QStringLiteral("文件“%1”已损坏或不是有效的 .xlsx 工作簿（%2）").arg(fileName, why);
}

struct ZipCloser
{
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// The bytes of one part; nullopt when the part is missing or cannot be read.
std::optional<QByteArray> part(zip_t* z, const QString& name)
{
    const QByteArray n = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, n.constData(), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    if (st.size > maxPartSize)
        return std::nullopt;
    zip_file_t* f = zip_fopen(z, n.constData(), 0);
    if (!f)
        return std::nullopt;
    QByteArray data(qsizetype(st.size), '\0');
    zip_int64_t got = 0;
    while (got < zip_int64_t(st.size)) {
        const zip_int64_t k = zip_fread(f, data.data() + got, st.size - zip_uint64_t(got));
        if (k <= 0)
            break;
        got += k;
    }
    zip_fclose(f);
    if (got != zip_int64_t(st.size))
        return std::nullopt;
    return data;
}

// "xl/workbook.xml" → "xl/_rels/workbook.xml.rels"
QString relsPathOf(const QString& partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

// A relationship target relative to the folder of the part that names it.
QString resolveTarget(const QString& fromPart, const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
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

QHash<QString, Relationship> relationships(zip_t* z, const QString& fromPart)
{
    QHash<QString, Relationship> rels;
    const auto bytes = part(z, relsPathOf(fromPart));
    if (!bytes)
        return rels;
    QXmlStreamReader x(*bytes);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
            const auto a = x.attributes();
            const QString type = a.value(QLatin1String("Type")).toString();
            rels.insert(a.value(QLatin1String("Id")).toString(),
                        {type.mid(type.lastIndexOf(u'/') + 1),
                         resolveTarget(fromPart, a.value(QLatin1String("Target")).toString())});
        }
    }
    return rels;
}

struct SheetEntry
{
    QString name;
    QString part;
};

struct Workbook
{
    Zip zip;
    QString workbookPart;
    QList<SheetEntry> sheets;
    bool date1904 = false;
    QHash<QString, Relationship> rels;
};

Result<Workbook> openWorkbook(const QString& fileName)
{
    Workbook wb;
    int err = 0;
    wb.zip.reset(zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &err));
    if (!wb.zip) {
        if (err == ZIP_ER_OPEN || err == ZIP_ER_NOENT)
            return Result<Workbook>::failure(QStringLiteral("无法打开文件“%1”").arg(fileName));
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return Result<Workbook>::failure(damaged(fileName, why));
    }
    zip_t* z = wb.zip.get();
    wb.workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship& r : relationships(z, QString()))
        if (r.type == QLatin1String("officeDocument"))
            wb.workbookPart = r.target;
    const auto book = part(z, wb.workbookPart);
    if (!book)
        return Result<Workbook>::failure(damaged(fileName, QStringLiteral("缺少 workbook.xml")));
    wb.rels = relationships(z, wb.workbookPart);
    QXmlStreamReader x(*book);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("workbookPr")) {
            const auto v = x.attributes().value(QLatin1String("date1904"));
            wb.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (x.name() == QLatin1String("sheet")) {
            QString id;
            for (const QXmlStreamAttribute& a : x.attributes())
                if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("relationships")))
                    id = a.value().toString();
            const QString name = x.attributes().value(QLatin1String("name")).toString();
            const auto rel = wb.rels.constFind(id);
            // A chart sheet or a dialog sheet has no cells; it keeps its place in the list, read as empty.
            wb.sheets << SheetEntry{name, rel != wb.rels.cend() && rel->type == QLatin1String("worksheet") ? rel->target
                                                                                                           : QString()};
        }
    }
    if (x.hasError())
        return Result<Workbook>::failure(damaged(fileName, x.errorString()));
    if (wb.sheets.isEmpty())
        return Result<Workbook>::failure(damaged(fileName, QStringLiteral("工作簿中没有工作表")));
    return wb;
}

// The text of a shared string item or an inline string: its <t>, or its rich-text runs' <t> joined; phonetic
// guides (<rPh>) are left out.
QString stringItem(QXmlStreamReader& x)
{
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

QStringList sharedStrings(zip_t* z, const Workbook& wb)
{
    QString path = QStringLiteral("xl/sharedStrings.xml");
    for (const Relationship& r : wb.rels)
        if (r.type == QLatin1String("sharedStrings"))
            path = r.target;
    QStringList list;
    const auto bytes = part(z, path);
    if (!bytes)
        return list;
    QXmlStreamReader x(*bytes);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si"))
            list << stringItem(x);
    }
    return list;
}

enum class Shown { Number, Date, DateTime, Time };

// Whether a number format shows a date, a time or both: its letters outside quotes, escapes and brackets.
Shown shownBy(const QString& code)
{
    bool date = false, time = false, minutes = false;
    bool inQuote = false, inBracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i).toLower();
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
    if (minutes && !time)
        date = true; // "m" alone is the month
    if (date)
        return time ? Shown::DateTime : Shown::Date;
    return time ? Shown::Time : Shown::Number;
}

Shown builtinShown(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return Shown::Date; // 27–36 and 50–58 are the Chinese year-month-day formats
    if (id == 22)
        return Shown::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33)
        return Shown::Time;
    return Shown::Number;
}

// How each cell style (the s attribute, an index into cellXfs) shows numbers.
QList<Shown> cellStyles(zip_t* z, const Workbook& wb)
{
    QString path = QStringLiteral("xl/styles.xml");
    for (const Relationship& r : wb.rels)
        if (r.type == QLatin1String("styles"))
            path = r.target;
    QList<Shown> styles;
    const auto bytes = part(z, path);
    if (!bytes)
        return styles;
    QHash<int, Shown> custom;
    QXmlStreamReader x(*bytes);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("numFmt")) {
            const auto a = x.attributes();
            custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                          shownBy(a.value(QLatin1String("formatCode")).toString()));
        } else if (x.isStartElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        } else if (inCellXfs && x.isStartElement() && x.name() == QLatin1String("xf")) {
            const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
            styles << custom.value(id, builtinShown(id));
            x.skipCurrentElement();
        }
    }
    return styles;
}

// "B12" → column 1, row 11 (both from 0); -1 where the reference does not say.
void parseReference(QStringView ref, int& column, int& row)
{
    int c = 0, r = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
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

QString cellText(const QString& type, const QString& value, const QString& inlineText, Shown shown, bool date1904,
                 const QStringList& shared)
{
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = value.trimmed().toInt(&ok);
        return ok ? shared.value(i) : QString();
    }
    if (type == QLatin1String("inlineStr"))
        return inlineText.isEmpty() ? value : inlineText;
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == QLatin1String("str") || type == QLatin1String("e"))
        return value;
    if (type == QLatin1String("d")) // an ISO 8601 date written as text
        return value.size() >= 10 && value.mid(10).remove(QLatin1String("T00:00:00")).isEmpty()
                   ? value.left(10)
                   : value.left(19).replace(u'T', u' ');
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    if (!ok)
        return value;
    switch (shown) {
    case Shown::Date:
        return SheetReader::serialDateText(v, date1904, true, false);
    case Shown::DateTime:
        return SheetReader::serialDateText(v, date1904, true, true);
    case Shown::Time:
        return SheetReader::serialDateText(v, date1904, false, true);
    case Shown::Number:
        break;
    }
    return SheetReader::generalNumberText(v);
}

} // namespace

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

Result<Cells> readXlsx(const QString& fileName, int sheetIndex)
{
    auto opened = openWorkbook(fileName);
    if (!opened)
        return Result<Cells>::failure(opened.error());
    Workbook& wb = opened.value();
    if (sheetIndex < 0 || sheetIndex >= wb.sheets.size())
        return Result<Cells>::failure(QStringLiteral("工作簿中没有第%1张工作表").arg(sheetIndex + 1));
    const SheetEntry& entry = wb.sheets.at(sheetIndex);
    if (entry.part.isEmpty())
        return Cells{};
    zip_t* z = wb.zip.get();
    const auto bytes = part(z, entry.part);
    if (!bytes)
        return Result<Cells>::failure(damaged(fileName, QStringLiteral("缺少工作表“%1”").arg(entry.name)));
    const QStringList shared = sharedStrings(z, wb);
    const QList<Shown> styles = cellStyles(z, wb);

    Cells rows;
    QXmlStreamReader x(*bytes);
    int rowIndex = -1;
    int column = -1;
    QStringList* row = nullptr;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
            rowIndex = ok && r >= 1 && r <= maxRows ? r - 1 : rowIndex + 1;
            while (rows.size() <= rowIndex)
                rows << QStringList();
            row = &rows[rowIndex];
            column = -1;
        } else if (x.name() == QLatin1String("c") && row) {
            const auto a = x.attributes();
            int c = -1, r = -1;
            parseReference(a.value(QLatin1String("r")), c, r);
            column = c >= 0 ? c : column + 1;
            if (column >= maxColumns)
                return Result<Cells>::failure(damaged(fileName, QStringLiteral("列超出范围")));
            const QString type = a.value(QLatin1String("t")).toString();
            bool styled = false;
            const int s = a.value(QLatin1String("s")).toInt(&styled);
            const Shown shown = styled ? styles.value(s, Shown::Number) : Shown::Number;
            QString value, inlineText;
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
            }
            const QString text = cellText(type, value, inlineText, shown, wb.date1904, shared);
            if (text.isEmpty())
                continue;
            while (row->size() <= column)
                *row << QString();
            (*row)[column] = text;
        }
    }
    if (x.hasError())
        return Result<Cells>::failure(damaged(fileName, x.errorString()));
    return rows;
}

} // namespace qsn::sheetformats
