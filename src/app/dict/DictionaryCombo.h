#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;

namespace qsn {

// The entries of a dictionary-backed drop-down list: the values, a blank entry and, when editName is not empty, the
// entry "修改-[editName]" that opens the dictionary manager.
QStringList dictionaryComboEntries(const QStringList& values, const QString& editName);
// The edit entry of a dictionary.
QString dictionaryEditEntry(const QString& editName);
// The dictionary name of an edit entry; nothing for any other text.
std::optional<QString> dictionaryEditName(const QString& entry);

// Keeps a drop-down list filled from a dictionary and handles its edit entry: choosing it opens the dictionary
// manager on that dictionary and fills the list again afterwards. Any other choice is reported by valueChosen.
class DictionaryCombo final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString dictionary;                    // DMName of the values
        QString typeIds = QStringLiteral("0"); // bill types whose values are listed, e.g. "5,0"
        QString editName;                      // name in the edit entry and for the manager; empty: no edit entry
        QString managerScope = QStringLiteral("all"); // bill type the manager opens on ("all" or an identifier)
        bool clearOnEdit = false;                     // clear the field's text when the edit entry is chosen
    };
    // Opens the dictionary manager (scope, dictionary name); the default is the modal manager.
    using Opener = std::function<void(const QString& scope, const QString& name)>;

    DictionaryCombo(QComboBox* combo, Options options);

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setTypeIds(const QString& typeIds) { m_options.typeIds = typeIds; }
    const Options& options() const { return m_options; }

    // Fills the list again from the dictionary; the field's text stays.
    void refill();
    // Fills the list when it is empty (lists are filled on first entry).
    void fillIfEmpty();

Q_SIGNALS:
    void valueChosen(const QString& value);
    // The manager was opened from the edit entry and has closed; the list holds the new values.
    void dictionaryEdited();

private:
    void entryActivated(int index);
    void restoreText();

    QPointer<QComboBox> m_combo;
    Options m_options;
    Opener m_opener;
    QString m_lastText;
};

} // namespace qsn
