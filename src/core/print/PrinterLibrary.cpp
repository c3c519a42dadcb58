/*
 * Reads, searches and replaces the printer offset library, an XML file of printer models and their
 * usual page offsets. parse turns a document's bytes into entries: documentText picks the
 * decoding, the declaration and any document type are dealt with before the stream reader sees the
 * text, and every child of the root element becomes one entry. readFile and install both go
 * through parse, so a file is only put in place once it reads as a library. search filters already
 * parsed entries for the list.
 */
#include "core/print/PrinterLibrary.h"

#include "core/common/AppRoot.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace qsn {

namespace {

// The document as text: in the encoding its declaration names when that is a Chinese code page, else as UTF-8.
QString documentText(const QByteArray& document)
{
    // The declaration is looked for only in the first 200 bytes, read as Latin-1 so that every
    // byte maps to one character and the ASCII declaration matches whatever the real encoding is.
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = decl.match(QString::fromLatin1(document.left(200)));
    const QString enc = m.hasMatch() ? m.captured(1).toUpper() : QString();
    // All three names are decoded with GB18030, which covers GBK and GB2312; when the Qt build has
    // no such decoder the text falls through to UTF-8.
    if (enc == QLatin1String("GBK") || enc == QLatin1String("GB2312") || enc == QLatin1String("GB18030")) {
        QStringDecoder gb("GB18030");
        if (gb.isValid())
            return gb.decode(document);
    }
    return QString::fromUtf8(document);
}

} // namespace

QString PrinterLibrary::localFile()
{
    return AppRoot::tempFolder() + QStringLiteral("base-printers.xml");
}

QString PrinterLibrary::downloadFile()
{
    return AppRoot::tempFolder() + QStringLiteral("_base-printers.xml");
}

Result<QList<PrinterLibraryEntry>> PrinterLibrary::parse(const QByteArray& document)
{
    using R = Result<QList<PrinterLibraryEntry>>;
    QString text = documentText(document);
    // The declaration names the bytes' encoding; the reader gets text already decoded.
    text.remove(QRegularExpression(QStringLiteral("^\\s*<\\?xml[^>]*\\?>")));
    // A library has no document type; one that declares entities is not ours.
    if (text.contains(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive))
        return R::failure(QStringLiteral("打印机参考数据格式错误或下载失败！"));
    QXmlStreamReader xml(text);
    QList<PrinterLibraryEntry> entries;
    // The first start element must be the root <printers>; an empty or text-only document fails
    // here, with the reader's own message when it has one.
    if (!xml.readNextStartElement())
        return R::failure(xml.hasError() ? xml.errorString() : QStringLiteral("打印机参考数据格式错误或下载失败！"));
    if (xml.name() != QLatin1String("printers"))
        return R::failure(QStringLiteral("打印机参考数据格式错误或下载失败！"));
    while (xml.readNextStartElement()) {
        PrinterLibraryEntry e;
        // Each field is a child element of the entry, matched by its lower-cased name, so
        // <TypeName> and <typename> both fill typeName. Unknown fields are read past and dropped,
        // and an entry with no known field is still appended with every value empty.
        while (xml.readNextStartElement()) {
            const QString field = xml.name().toString().toLower();
            // IncludeChildElements gathers the text of nested elements too, instead of failing on
            // them.
            const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            if (field == QLatin1String("brand"))
                e.brand = value;
            else if (field == QLatin1String("typename"))
                e.typeName = value;
            else if (field == QLatin1String("offsetx"))
                e.offsetX = value;
            else if (field == QLatin1String("offsety"))
                e.offsetY = value;
            else if (field == QLatin1String("direct"))
                e.direct = value;
            else if (field == QLatin1String("drivers"))
                e.drivers = value;
            else if (field == QLatin1String("remark"))
                e.remark = value;
            else if (field == QLatin1String("viewurl"))
                e.viewUrl = value;
        }
        entries.append(e);
    }
    // A reader error after some entries fails the whole parse; no partial list is returned.
    if (xml.hasError())
        return R::failure(xml.errorString());
    return entries;
}

Result<QList<PrinterLibraryEntry>> PrinterLibrary::readFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return Result<QList<PrinterLibraryEntry>>::failure(f.errorString());
    return parse(f.readAll());
}

QList<PrinterLibraryEntry> PrinterLibrary::search(const QList<PrinterLibraryEntry>& entries, const QString& keyText)
{
    // Example: " hp 1020 " gives the keys HP and 1020; an entry with brand HP and type LaserJet
    // 1020 matches both keys and is appended twice.
    const QStringList keys = keyText.trimmed().toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (keys.isEmpty())
        return entries;
    QList<PrinterLibraryEntry> rows;
    for (const PrinterLibraryEntry& e : entries) {
        const QString brand = e.brand.toUpper();
        const QString type = e.typeName.toUpper();
        for (const QString& k : keys) {
            if (brand.contains(k) || type.contains(k))
                rows.append(e);
        }
    }
    return rows;
}

Status PrinterLibrary::install(const QString& downloaded, const QString& target)
{
    QFile in(downloaded);
    if (!in.exists())
        return Status::failure(QStringLiteral("意外错误,打印机参考数据源不存在！"));
    if (!in.open(QIODevice::ReadOnly))
        return Status::failure(in.errorString());
    const QByteArray bytes = in.readAll();
    in.close();
    // The download is checked with the same parser the reader uses, before anything is written.
    if (!parse(bytes))
        return Status::failure(QStringLiteral("打印机参考数据格式错误或下载失败！"));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves the old library as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return Status::failure(out.errorString());
    return {};
}

} // namespace qsn
