#include "sheets/CsvWriter.h"

#include <QSaveFile>
#include <QStringEncoder>

namespace qsn {

QString CsvWriter::field(const QString& value, bool alwaysQuote)
{
    const bool quote = alwaysQuote || value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
    if (!quote)
        return value;
    QString v = value;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString CsvWriter::line(const QStringList& values, bool alwaysQuote)
{
    QStringList out;
    out.reserve(values.size());
    for (const QString& v : values)
        out << field(v, alwaysQuote);
    return out.join(QLatin1Char(','));
}

Status CsvWriter::write(const QString& fileName, const QStringList& titles, const QList<QStringList>& rows,
                        Encoding encoding)
{
    QString text = line(titles, true) + QStringLiteral("\r\n");
    for (const QStringList& r : rows)
        text += line(r) + QStringLiteral("\r\n");
    QByteArray bytes;
    if (encoding == Encoding::Utf8WithBom) {
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    } else {
        QStringEncoder gb("GB18030");
        if (!gb.isValid())
            return Status::failure(QStringLiteral("系统不支持 GB18030 编码"));
        bytes = gb.encode(text);
    }
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return Status::failure(QStringLiteral("无法写入文件") + fileName + QStringLiteral("：") + f.errorString());
    return {};
}

} // namespace qsn
