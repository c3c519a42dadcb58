#pragma once

#include "core/common/Result.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qsn {

// The sections-and-keys text files of the program (settings, log, per-type layouts).
// Section and key names compare without regard to case; the order of sections and keys is kept; values are raw text
// (no quoting, no lists). Files are written as UTF-8 through an atomic save; a file that is not valid UTF-8 is read
// as GB18030 (the code page older files were written in).
class IniFile final
{
public:
    IniFile() = default;
    // Reads the file when it exists; a missing file gives an empty document that save() creates.
    explicit IniFile(const QString& path);

    const QString& path() const { return m_path; }
    bool existsOnDisk() const;
    // Reads the file again, dropping unsaved changes.
    void reload();
    Status save() const;

    void parse(const QByteArray& bytes);
    QByteArray serialize() const;

    QString readString(const QString& section, const QString& key, const QString& fallback = {}) const;
    int readInteger(const QString& section, const QString& key, int fallback) const;
    bool readBool(const QString& section, const QString& key, bool fallback) const;
    // Line breaks in a value would split the line; they are written as blanks.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);
    void clear() { m_sections.clear(); }

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        std::vector<Entry> entries;
    };
    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    Section& ensureSection(const QString& name);

    QString m_path;
    std::vector<Section> m_sections;
};

} // namespace qsn
