#pragma once

#include "common/Prompter.h"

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

    void answer(bool yes) { m_answers << yes; }
    QStringList messages;  // texts shown, in order
    QStringList captions;  // their captions
    QStringList questions; // questions asked, in order

    bool anyMessageContains(const QString& part) const;

private:
    QList<bool> m_answers;
};

} // namespace qsn::test
