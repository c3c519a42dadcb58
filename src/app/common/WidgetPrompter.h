#pragma once

#include "core/common/Prompter.h"
#include "core/common/UrlOpener.h"

class QWidget;

namespace qsn {

// Real message boxes and the value-input dialog.
class WidgetPrompter final : public Prompter
{
public:
    void message(const QString& text, const QString& caption, Icon icon) override;
    bool ask(const QString& text, const QString& caption) override;
    Answer askYesNoCancel(const QString& text, const QString& caption) override;
    std::optional<QString> input(const QString& title, const QString& tip, const QString& returnType,
                                 const QString& defaultValue) override;
};

// Opens files and addresses with the desktop's default handler.
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl& url) override;
};

} // namespace qsn
