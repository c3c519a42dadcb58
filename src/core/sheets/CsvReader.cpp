#include "core/sheets/SheetFormats.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace qsn::sheetformats {

QString decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Notepad's "Unicode": UTF-16 with its byte order mark.
        QStringDecoder utf16(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf16),
                             QStringConverter::Flag::ConvertInitialBom);
        QString text = utf16(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Shops' exports from Windows programs are in the GBK code page; GB18030 reads GBK and more.
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb(bytes);
    return QString::fromLocal8Bit(bytes);
}

namespace {

QChar separatorOf(QStringView text)
{
    const QChar candidates[] = {u',', u'\t', u';'};
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    for (QChar ch : text) {
        if (ch == u'"')
            quoted = !quoted;
        else if (!quoted && (ch == u'\n' || ch == u'\r'))
            break;
        else if (!quoted)
            for (int i = 0; i < 3; ++i)
                counts[i] += ch == candidates[i];
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best])
            best = i;
    return candidates[best];
}

// Shops' back ends write long numbers as ="0571…" so that a spreadsheet keeps them as text; the text is what counts.
QString unprotected(QString field)
{
    if (field.size() >= 3 && field.startsWith(QLatin1String("=\"")) && field.endsWith(u'"')) {
        const QString inner = field.mid(2, field.size() - 3);
        if (!inner.contains(u'"'))
            return inner;
    }
    return field;
}

// An RFC 4180 reader fed piece by piece, so that a large file never has to be held whole.
class DelimitedParser
{
public:
    explicit DelimitedParser(std::function<void(QStringList&&)> sink) : m_sink(std::move(sink)) {}

    void feed(QStringView text)
    {
        if (!m_sepKnown) {
            m_sep = separatorOf(text);
            m_sepKnown = true;
        }
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar ch = text.at(i);
            if (m_afterCR) {
                m_afterCR = false;
                if (ch == u'\n')
                    continue;
            }
            if (m_quoted) {
                if (m_quoteSeen) {
                    m_quoteSeen = false;
                    if (ch == u'"') {
                        m_field += u'"';
                        continue;
                    }
                    m_quoted = false; // the quote closed the field; this character is read as outside
                } else if (ch == u'"') {
                    m_quoteSeen = true;
                    continue;
                } else {
                    m_field += ch;
                    continue;
                }
            }
            if (ch == u'"' && m_fieldStart) {
                m_quoted = true;
                m_fieldStart = false;
                m_rowStarted = true;
            } else if (ch == m_sep) {
                endField();
                m_rowStarted = true;
            } else if (ch == u'\r' || ch == u'\n') {
                m_afterCR = ch == u'\r';
                endField();
                endRow();
            } else {
                m_field += ch;
                m_fieldStart = false;
                m_rowStarted = true;
            }
        }
    }

    void finish()
    {
        if (m_quoteSeen) {
            m_quoteSeen = false;
            m_quoted = false;
        }
        if (m_rowStarted || m_quoted) {
            endField();
            endRow();
        }
    }

private:
    void endField()
    {
        m_row << unprotected(std::move(m_field));
        m_field = QString();
        m_fieldStart = true;
    }
    void endRow()
    {
        // A line holding one empty field is an empty row.
        if (m_row.size() == 1 && m_row.first().isEmpty())
            m_row.clear();
        m_sink(std::move(m_row));
        m_row = QStringList();
        m_rowStarted = false;
        m_quoted = false;
    }

    std::function<void(QStringList&&)> m_sink;
    QChar m_sep = u',';
    bool m_sepKnown = false;
    QStringList m_row;
    QString m_field;
    bool m_quoted = false, m_quoteSeen = false, m_fieldStart = true, m_rowStarted = false, m_afterCR = false;
};

// Calls fn with each line of the file (its line break included), reading a piece at a time; fn returns false to stop.
bool forEachLine(QFile& f, const std::function<bool(const QByteArray&)>& fn)
{
    QByteArray carry;
    while (true) {
        const QByteArray chunk = f.read(1 << 20);
        if (chunk.isEmpty())
            break;
        carry += chunk;
        qsizetype start = 0;
        for (qsizetype nl = carry.indexOf('\n'); nl >= 0; nl = carry.indexOf('\n', start)) {
            if (!fn(carry.mid(start, nl + 1 - start)))
                return false;
            start = nl + 1;
        }
        carry.remove(0, start);
    }
    return carry.isEmpty() || fn(carry);
}

bool hasNonAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return true;
    return false;
}

bool validUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

// Chinese text in UTF-8 takes three bytes a character. A GBK line can happen to be valid UTF-8 too, but then it reads
// as two-byte characters (Latin, Greek, Cyrillic: "末尾" in GBK is "Ĩβ" in UTF-8); such a line is not taken as
// UTF-8 in a file that holds GBK lines.
bool plainlyUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return false;
    for (QChar c : text)
        if (c.unicode() >= 0x80 && c.unicode() < 0x800)
            return false;
    return true;
}

} // namespace

Cells parseDelimited(const QString& text)
{
    Cells rows;
    DelimitedParser parser([&rows](QStringList&& row) { rows << std::move(row); });
    parser.feed(text);
    parser.finish();
    return rows;
}

Result<SheetCells> readCsv(const QString& fileName)
{
    using R = Result<SheetCells>;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return R::failure(QStringLiteral("无法打开文件“%1”：%2").arg(fileName, f.errorString()));
    RowCollector collector;
    int rowIndex = 0;
    DelimitedParser parser([&](QStringList&& row) {
        for (int c = 0; c < row.size(); ++c)
            collector.cell(rowIndex, c, row.at(c));
        ++rowIndex;
    });
    const QByteArray head = f.peek(3);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringConverter::encodingForData(head).value_or(QStringConverter::Utf16),
                             QStringConverter::Flag::ConvertInitialBom);
        bool first = true;
        while (!f.atEnd()) {
            QString piece = utf16(f.read(1 << 20));
            if (first && piece.startsWith(QChar(0xFEFF)))
                piece.remove(0, 1);
            first = false;
            parser.feed(piece);
        }
        parser.finish();
        return collector.take();
    }

    // First pass: which lines are UTF-8 and which are not.
    const bool bom = head.startsWith("\xEF\xBB\xBF");
    int lineNo = 0, utf8Lines = 0, otherLines = 0, badLine = 0;
    forEachLine(f, [&](const QByteArray& line) {
        ++lineNo;
        if (!hasNonAscii(line))
            return true;
        if (validUtf8(line)) {
            utf8Lines += plainlyUtf8(line);
            return true;
        }
        ++otherLines;
        QStringDecoder gbCheck("GB18030", QStringConverter::Flag::Stateless);
        const QString text = gbCheck.decode(line);
        if (gbCheck.hasError()) {
            badLine = lineNo;
            return false;
        }
        return true;
    });
    if (badLine > 0)
        return R::failure(QStringLiteral("文件“%1”第%2行的文字既不是 UTF-8 也不是 GBK 编码，无法读取。"
                                         "请在表格程序中把它另存为 CSV（UTF-8）后再导入。")
                              .arg(QFileInfo(fileName).fileName())
                              .arg(badLine));
    enum class Mode { Utf8, Gbk, ByLine } mode = otherLines == 0 ? Mode::Utf8
                                                 : utf8Lines == 0 && !bom ? Mode::Gbk
                                                                          : Mode::ByLine;

    // Second pass: the rows.
    if (!f.seek(bom ? 3 : 0))
        return R::failure(QStringLiteral("无法读取文件“%1”：%2").arg(fileName, f.errorString()));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QStringDecoder gb("GB18030", QStringConverter::Flag::Stateless);
    forEachLine(f, [&](const QByteArray& line) {
        QString text;
        if (mode == Mode::Utf8 || (mode == Mode::ByLine && (!hasNonAscii(line) || plainlyUtf8(line))))
            text = utf8.decode(line);
        else
            text = gb.decode(line);
        parser.feed(text);
        return true;
    });
    parser.finish();
    return collector.take();
}

} // namespace qsn::sheetformats
