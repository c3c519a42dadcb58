/*
 * Helpers build and parse the edit entry of a dictionary-backed drop-down, and DictionaryCombo
 * ties one QComboBox to a dictionary. The constructor installs a default opener and tracks the
 * last real text of the field. refill loads the values from DictionaryStore with signals blocked,
 * then restoreText puts that text back. Activating the edit entry restores the text, runs the
 * opener, refills and emits dictionaryEdited; activating any other entry emits valueChosen
 * instead.
 */
#include "app/dict/DictionaryCombo.h"

#include "app/dict/DictionaryManager.h"
#include "core/storage/DictionaryStore.h"

#include <QComboBox>
#include <QLineEdit>

namespace qsn {

QString dictionaryEditEntry(const QString& editName)
{
    return QObject::tr("修改-[") + editName + QLatin1Char(']');
}

QStringList dictionaryComboEntries(const QStringList& values, const QString& editName)
{
    QStringList entries = values;
    entries << QStringLiteral(" ");
    if (!editName.isEmpty())
        entries << dictionaryEditEntry(editName);
    return entries;
}

std::optional<QString> dictionaryEditName(const QString& entry)
{
    const QString prefix = QObject::tr("修改-[");
    // The size test rejects the prefix followed directly by the bracket, so an entry with an empty
    // name yields nothing rather than an empty name.
    if (!entry.startsWith(prefix) || !entry.endsWith(QLatin1Char(']')) || entry.size() <= prefix.size() + 1)
        return std::nullopt;
    // Strips the prefix and the closing bracket: with the 4-character untranslated prefix and a
    // 7-character entry, this returns the 2 characters starting at index 4.
    return entry.mid(prefix.size(), entry.size() - prefix.size() - 1);
}

DictionaryCombo::DictionaryCombo(QComboBox* combo, Options options)
    : QObject(combo), m_combo(combo), m_options(std::move(options)), m_lastText(combo->currentText())
{
    m_opener = [this](const QString& scope, const QString& name) {
        // The default opener uses the combo's window as parent; once the combo is destroyed the
        // QPointer reads null and the manager opens without a parent.
        DictionaryManager::gotoDictManage(m_combo ? m_combo->window() : nullptr, scope, name);
    };
    connect(combo, &QComboBox::activated, this, &DictionaryCombo::entryActivated);
    // The field keeps the last real value; the edit entry never stays in it.
    connect(combo, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!dictionaryEditName(text))
            m_lastText = text;
    });
}

void DictionaryCombo::refill()
{
    if (!m_combo)
        return;
    const QStringList values = DictionaryStore().loadDMListByName(m_options.dictionary, m_options.typeIds);
    {
        // Signals are blocked so that clearing and refilling do not emit currentTextChanged, which
        // would overwrite m_lastText with a transient value.
        const QSignalBlocker block(m_combo);
        m_combo->clear();
        m_combo->addItems(dictionaryComboEntries(values, m_options.editName));
    }
    restoreText();
}

void DictionaryCombo::restoreText()
{
    const QSignalBlocker block(m_combo);
    // An editable combo shows the saved text even when it is no longer in the list; a non-editable
    // one selects the matching item, or nothing when findText gives -1.
    if (m_combo->isEditable()) {
        m_combo->setCurrentIndex(-1);
        m_combo->setEditText(m_lastText);
    } else {
        m_combo->setCurrentIndex(m_combo->findText(m_lastText));
    }
}

void DictionaryCombo::fillIfEmpty()
{
    if (m_combo && m_combo->count() == 0)
        refill();
}

void DictionaryCombo::entryActivated(int index)
{
    if (!m_combo || index < 0)
        return;
    const QString entry = m_combo->itemText(index);
    const auto edit = dictionaryEditName(entry);
    if (!edit || m_options.editName.isEmpty() || *edit != m_options.editName) {
        Q_EMIT valueChosen(entry);
        return;
    }
    if (m_options.clearOnEdit)
        m_lastText.clear();
    restoreText();
    if (m_opener)
        m_opener(m_options.managerScope, *edit);
    // Refilled after the opener returns, so the list holds the values added or removed in the
    // manager.
    refill();
    Q_EMIT dictionaryEdited();
}

} // namespace qsn
