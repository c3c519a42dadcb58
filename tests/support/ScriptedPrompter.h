#pragma once

#include "core/common/Prompter.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qsn::test {

// Records every message and question and answers questions from a script (No once the script runs out).
// Installs itself for its lifetime.
class ScriptedPrompter final : public Prompter
{
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    void message(const QString& text, const QString& caption, Icon icon) override;
    bool ask(const QString& text, const QString& caption) override;
    // Three-way questions take their answers from answerThreeWay (No once those run out).
    Answer askYesNoCancel(const QString& text, const QString& caption) override;

    std::optional<QString> input(const QString& title, const QString& tip, const QString& returnType,
                                 const QString& defaultValue) override;

    void answer(bool yes) { m_answers << yes; }
    void answerThreeWay(Answer a) { m_threeWay << a; }
    // The next value-input answer; std::nullopt for a cancelled dialog.
    void answerInput(std::optional<QString> value) { m_inputs << value; }
    QStringList inputTitles; // titles of the value-input dialogs shown
    QStringList messages;  // texts shown, in order
    QStringList captions;  // their captions
    QStringList questions; // questions asked, in order

    bool anyMessageContains(const QString& part) const;

private:
    QList<bool> m_answers;
    QList<Answer> m_threeWay;
    QList<std::optional<QString>> m_inputs;
};

} // namespace qsn::test
