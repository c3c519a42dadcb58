#include "sheets/SheetFormats.h"

#include <QFile>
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

QChar separatorOf(const QString& text)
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

} // namespace

Cells parseDelimited(const QString& text)
{
    Cells rows;
    const QChar sep = separatorOf(text);
    QStringList row;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool fieldStart = true;  // nothing read yet for this field
    bool rowStarted = false; // this line has content (so a final line without line break still counts)
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == u'"' && fieldStart) {
            quoted = true;
            fieldStart = false;
            rowStarted = true;
        } else if (ch == sep) {
            row << field;
            field.clear();
            fieldStart = true;
            rowStarted = true;
        } else if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
            fieldStart = true;
            rowStarted = false;
        } else {
            field += ch;
            fieldStart = false;
            rowStarted = true;
        }
    }
    if (rowStarted || quoted) {
        row << field;
        rows << row;
    }
    // A line holding one empty field is an empty row.
    for (QStringList& r : rows)
        if (r.size() == 1 && r.first().isEmpty())
            r.clear();
    return rows;
}

Result<Cells> readCsv(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return Result<Cells>::failure(QStringLiteral("无法打开文件“%1”：%2").arg(fileName, f.errorString()));
    return parseDelimited(decodeText(f.readAll()));
}

} // namespace qsn::sheetformats
