#pragma once

#include <QString>

#include <optional>

namespace qsn {

// Message and question boxes. The desktop program shows real boxes; tests script the answers so that nothing
// blocks on a modal box.
class Prompter
{
public:
    enum class Icon { Information, Warning, Error, Question };
    virtual ~Prompter() = default;

    virtual void message(const QString& text, const QString& caption, Icon icon = Icon::Information) = 0;
    // A Yes/No question; true for Yes.
    virtual bool ask(const QString& text, const QString& caption) = 0;
    // A Yes/No/Cancel question (save before closing?).
    enum class Answer { Yes, No, Cancel };
    virtual Answer askYesNoCancel(const QString& text, const QString& caption) = 0;
    // A single value typed by the user (the value-input dialog); nothing when cancelled. returnType is the kind of
    // value ("INT", "FLOAT", anything else for text).
    virtual std::optional<QString> input(const QString& title, const QString& tip, const QString& returnType,
                                         const QString& defaultValue) = 0;

    static Prompter& instance();
    static void install(Prompter* prompter); // not owned; nullptr restores the silent default
};

// Shows nothing: answers No to every question. Used where no interface is present.
class SilentPrompter final : public Prompter
{
public:
    void message(const QString&, const QString&, Icon) override {}
    bool ask(const QString&, const QString&) override { return false; }
    Answer askYesNoCancel(const QString&, const QString&) override { return Answer::No; }
    std::optional<QString> input(const QString&, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

} // namespace qsn
