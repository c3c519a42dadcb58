/*
 * Reads and writes the region exchange XML. parse checks the root element and hands the first
 * country element to readCountry. readCountry builds the provinces and cities and normalizes each
 * city's towns through townList. parse hands each update element to readUpdate, which collects the
 * delete instructions, and skips any other element. A failure returns at once with a message that
 * begins with formatError's text, so a partial result is never returned. write produces the same
 * shape through QSaveFile but does not write the deletions.
 */
#include "core/address/RegionXml.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace qsn::RegionXml {

namespace {

QString formatError()
{
    // The shared first part of every parse failure; callers append the line or name that caused
    // it.
    return QStringLiteral("省市镇区数据源获取失败或格式错误！");
}

// Skips to the end of the current element.
void skipElement(QXmlStreamReader& xml)
{
    xml.skipCurrentElement();
}

// The trimmed text of the first child element of the current element; the reader ends at the current element's end.
QString firstChildText(QXmlStreamReader& xml)
{
    QString text;
    bool first = true;
    // readNextStartElement returns false on the current element's end tag, so the loop leaves the
    // reader there. With no child element the text stays empty, which is how a city written
    // without towns reads back.
    while (xml.readNextStartElement()) {
        if (first)
            text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else
            skipElement(xml);
        first = false;
    }
    return text;
}

Status readCountry(QXmlStreamReader& xml, RegionExchange& out)
{
    // Called with the reader on the country start tag; the outer loop ends on the country end tag
    // and the inner one on each province's end tag.
    while (xml.readNextStartElement()) {
        RegionProvince prov;
        prov.name = xml.attributes().value(QStringLiteral("name")).toString().trimmed();
        if (prov.name.isEmpty())
            return Status::failure(formatError() + QStringLiteral("（第%1行的省份没有名称）").arg(xml.lineNumber()));
        while (xml.readNextStartElement()) {
            RegionCity city;
            city.name = xml.attributes().value(QStringLiteral("name")).toString().trimmed();
            const qint64 line = xml.lineNumber();
            if (city.name.isEmpty())
                return Status::failure(formatError() + QStringLiteral("（第%1行的城市没有名称）").arg(line));
            city.towns = townList(firstChildText(xml));
            // The limit is checked on the joined form because that is the string stored: three
            // towns of 10 characters join to 32 characters with their two commas.
            if (joinTowns(city.towns).size() > MaxTownListChars)
                return Status::failure(
                    formatError() +
                    QStringLiteral("（%1-%2 的区县镇超过%3个字符）").arg(prov.name, city.name).arg(MaxTownListChars));
            prov.cities << city;
        }
        out.provinces << prov;
    }
    return {};
}

void readUpdate(QXmlStreamReader& xml, RegionExchange& out)
{
    while (xml.readNextStartElement()) {
        // The action is matched without regard to case and other actions are skipped;
        // readElementText leaves the reader on the item's end tag, so the loop goes on with the
        // next item.
        const QString action = xml.attributes().value(QStringLiteral("action")).toString().trimmed();
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        if (action.compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0 || text.isEmpty())
            continue;
        // Every '-' splits: 湖南省-长沙市 gives a city deletion and 湖南省-长沙市-长沙县 a town deletion, while a
        // name that itself holds a '-' changes the count of parts, and then the item may be
        // dropped.
        const QStringList parts = text.split(QLatin1Char('-'));
        if (parts.size() == 2)
            out.deletions << RegionDeletion{parts.at(0).trimmed(), parts.at(1).trimmed(), {}};
        else if (parts.size() == 3)
            out.deletions << RegionDeletion{parts.at(0).trimmed(), parts.at(1).trimmed(), parts.at(2).trimmed()};
    }
}

} // namespace

QStringList townList(const QString& text)
{
    QStringList out;
    const auto parts = text.split(QLatin1Char(','));
    for (const QString& p : parts) {
        const QString t = p.trimmed();
        // Example: " b, a,,b" gives "a" and "b" once each; std::sort uses QString's operator<,
        // which orders by UTF-16 code unit, not by pinyin.
        if (!t.isEmpty() && !out.contains(t))
            out << t;
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString joinTowns(const QStringList& towns)
{
    return towns.join(QLatin1Char(','));
}

Result<RegionExchange> parse(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    // The first element must be the root earth; an empty or non-XML input fails here.
    if (!xml.readNextStartElement())
        return Result<RegionExchange>::failure(formatError());
    if (xml.name() != QLatin1String("earth"))
        return Result<RegionExchange>::failure(formatError());
    RegionExchange out;
    bool haveCountry = false;
    while (xml.readNextStartElement()) {
        // Only the first country is read and any later one is skipped, while every update element,
        // before or after the country, adds its deletions.
        if (!haveCountry && xml.name() == QLatin1String("country")) {
            haveCountry = true;
            if (Status s = readCountry(xml, out); !s)
                return Result<RegionExchange>::failure(s.error());
        } else if (xml.name() == QLatin1String("update")) {
            readUpdate(xml, out);
        } else {
            skipElement(xml);
        }
    }
    // Reading on to the end makes a file that breaks off or carries junk after the root count as broken.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError())
        return Result<RegionExchange>::failure(
            formatError() + QStringLiteral("（第%1行：%2）").arg(xml.lineNumber()).arg(xml.errorString()));
    if (!haveCountry)
        return Result<RegionExchange>::failure(formatError());
    return out;
}

Result<RegionExchange> read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Result<RegionExchange>::failure(formatError() + QStringLiteral("（无法打开文件 %1）").arg(path));
    return parse(f.readAll());
}

Status write(const QString& path, const RegionExchange& data)
{
    // QSaveFile writes to a temporary file, and only commit replaces the target, so a failed write
    // leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    // A negative indent makes the writer indent with tabs, one per level here.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("earth"));
    xml.writeStartElement(QStringLiteral("country"));
    // The country name is always written as 中国, whatever the data held.
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("中国"));
    for (const RegionProvince& p : data.provinces) {
        xml.writeStartElement(QStringLiteral("prov"));
        xml.writeAttribute(QStringLiteral("name"), p.name);
        for (const RegionCity& c : p.cities) {
            xml.writeStartElement(QStringLiteral("city"));
            xml.writeAttribute(QStringLiteral("name"), c.name);
            if (!c.towns.isEmpty())
                xml.writeTextElement(QStringLiteral("towns"), joinTowns(c.towns));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // Short-circuiting skips commit when the writer has failed, and the uncommitted temporary file
    // is discarded when file is destroyed.
    if (xml.hasError() || !file.commit())
        return Status::failure(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    return {};
}

} // namespace qsn::RegionXml
