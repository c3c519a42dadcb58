/*
 * Keeps an INI document in memory as ordered sections of ordered key/value entries, with
 * case-insensitive lookups by linear scan. The constructor and reload fill it through parse, and
 * the write and erase functions change only memory. save serialises the document and commits it
 * through QSaveFile, so a failed write leaves the old file in place. Pointers and references from
 * findSection and ensureSection point into the vectors and hold only until a section or entry is
 * added or erased.
 */
#include "core/common/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace qsn {

IniFile::IniFile(const QString& path) : m_path(path)
{
    reload();
}

bool IniFile::existsOnDisk() const
{
    return !m_path.isEmpty() && QFile::exists(m_path);
}

void IniFile::reload()
{
    // The document is cleared first, so a missing or unreadable file gives an empty document
    // instead of old values.
    m_sections.clear();
    QFile f(m_path);
    if (!m_path.isEmpty() && f.open(QIODevice::ReadOnly))
        parse(f.readAll());
}

void IniFile::parse(const QByteArray& raw)
{
    m_sections.clear();
    QByteArray bytes = raw;
    // The byte order mark is dropped so it does not stick to the first section header.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 makes the whole file decode again as GB18030; if that codec is
    // unavailable, the UTF-8 text with its replacement characters stays.
    if (utf8.hasError()) {
        QStringDecoder gbk("GB18030");
        if (gbk.isValid())
            text = gbk.decode(bytes);
    }
    Section* current = nullptr;
    // The text is split only on '\n'; the trim below removes the '\r' of CRLF lines.
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        line = line.trimmed();
        // Comment and blank lines are dropped, so save() writes them no more.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // "[ Main ]" opens section "Main"; a header seen again reopens the existing section
        // (case-insensitive) instead of adding a second one.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = &ensureSection(line.mid(1, line.size() - 2).trimmed().toString());
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=', lines with nothing before '=', and key lines before any header are
        // ignored.
        if (eq <= 0 || !current)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        const QString value = line.mid(eq + 1).trimmed().toString();
        bool replaced = false;
        for (Entry& e : current->entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                replaced = true; // first occurrence wins, as the Windows profile functions read it
                break;
            }
        }
        if (!replaced)
            current->entries.push_back({key, value});
    }
}

QByteArray IniFile::serialize() const
{
    QString out;
    for (const Section& s : m_sections) {
        // Each section ends with a blank line, and output is always UTF-8 without a byte order
        // mark, so a GB18030 file becomes UTF-8 on its first save.
        out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const Entry& e : s.entries)
            out += e.key + QLatin1Char('=') + e.value + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

Status IniFile::save() const
{
    if (m_path.isEmpty())
        return Status::failure(QStringLiteral("没有文件名"));
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return Status::failure(f.errorString());
    f.write(serialize());
    if (!f.commit())
        return Status::failure(f.errorString());
    return {};
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& s : m_sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // The non-const overload reuses the const search; the const_cast only removes the const that
    // std::as_const added.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

IniFile::Section& IniFile::ensureSection(const QString& name)
{
    if (Section* s = findSection(name))
        return *s;
    // New sections go to the end, which keeps the file's section order on save.
    m_sections.push_back({name, {}});
    return m_sections.back();
}

QString IniFile::readString(const QString& section, const QString& key, const QString& fallback) const
{
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
        }
    }
    return fallback;
}

int IniFile::readInteger(const QString& section, const QString& key, int fallback) const
{
    bool ok = false;
    const QString v = readString(section, key);
    int n = v.toInt(&ok);
    // If the decimal parse fails, a "0x" prefix is tried as hex, e.g. "0x1F" gives 31; a missing
    // key or "abc" fails both and returns the fallback.
    if (!ok && v.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        n = v.mid(2).toInt(&ok, 16);
    return ok ? n : fallback;
}

bool IniFile::readBool(const QString& section, const QString& key, bool fallback) const
{
    // Any non-zero integer is true, e.g. "2" or "-1"; text that is not a number keeps the
    // fallback.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    QString v = value;
    // CRLF is replaced before the single characters, so it becomes one blank, not two.
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString k = key.trimmed();
    // The section, key and value are trimmed the way parse trims them, so a written value reads
    // back exactly.
    Section& s = ensureSection(section.trimmed());
    for (Entry& e : s.entries) {
        // An existing key keeps its position and spelling; only its value changes.
        if (e.key.compare(k, Qt::CaseInsensitive) == 0) {
            e.value = v.trimmed();
            return;
        }
    }
    s.entries.push_back({k, v.trimmed()});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section& s : m_sections)
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries)
            out << e.key;
    }
    return out;
}

void IniFile::eraseSection(const QString& section)
{
    // Every section whose name matches without regard to case is removed, not just the first.
    std::erase_if(m_sections, [&](const Section& s) { return s.name.compare(section, Qt::CaseInsensitive) == 0; });
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    if (Section* s = findSection(section))
        std::erase_if(s->entries, [&](const Entry& e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; });
}

} // namespace qsn
