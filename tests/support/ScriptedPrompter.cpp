/*
 * Stands in for the program's Prompter for as long as it lives: construction installs it and
 * destruction installs nothing in its place. Messages and questions are logged in the order they
 * arrive, and all their captions go into one shared list. Yes/no answers, three-way answers and
 * input values each come from their own first-in, first-out queue, and each queue has a fallback
 * for when it is empty.
 */
#include "support/ScriptedPrompter.h"

namespace qsn::test {

ScriptedPrompter::ScriptedPrompter()
{
    Prompter::install(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    Prompter::install(nullptr);
}

void ScriptedPrompter::message(const QString& text, const QString& caption, Icon)
{
    messages << text;
    captions << caption;
}

bool ScriptedPrompter::ask(const QString& text, const QString& caption)
{
    questions << text;
    captions << caption;
    return m_answers.isEmpty() ? false : m_answers.takeFirst();
}

Prompter::Answer ScriptedPrompter::askYesNoCancel(const QString& text, const QString& caption)
{
    questions << text;
    captions << caption;
    return m_threeWay.isEmpty() ? Answer::No : m_threeWay.takeFirst();
}

std::optional<QString> ScriptedPrompter::input(const QString& title, const QString&, const QString&, const QString&)
{
    inputTitles << title;
    // An empty input queue behaves like a cancelled dialog. A queued std::nullopt does the same,
    // but it uses up one entry.
    return m_inputs.isEmpty() ? std::nullopt : m_inputs.takeFirst();
}

// Matches substrings case-sensitively; a test can check for part of a message without knowing its
// whole wording.
bool ScriptedPrompter::anyMessageContains(const QString& part) const
{
    for (const QString& m : messages) {
        if (m.contains(part))
            return true;
    }
    return false;
}

} // namespace qsn::test
