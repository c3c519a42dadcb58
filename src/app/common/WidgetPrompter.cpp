/*
 * Implements Prompter with modal QMessageBox boxes and ValueInputDialog, each parented to the
 * active window. It also implements UrlOpener by handing URLs to the desktop's default handler.
 */
#include "app/common/WidgetPrompter.h"

#include "app/common/ValueInputDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>

namespace qsn {

void WidgetPrompter::message(const QString& text, const QString& caption, Icon icon)
{
    // Error and Warning map to their own box icons; any other icon shows as information.
    QMessageBox box(icon == Icon::Error     ? QMessageBox::Critical
                    : icon == Icon::Warning ? QMessageBox::Warning
                                            : QMessageBox::Information,
                    caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool WidgetPrompter::ask(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // No is the default, so pressing Return on a yes/no question declines.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

Prompter::Answer WidgetPrompter::askYesNoCancel(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    // Yes is the default here; any result other than Yes or No, such as closing the box, gives
    // Cancel.
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> WidgetPrompter::input(const QString& title, const QString& tip, const QString& returnType,
                                             const QString& defaultValue)
{
    ValueInputDialog dlg(title, tip, returnType, defaultValue, QApplication::activeWindow());
    // Cancel gives nullopt rather than an empty string. An accepted value is never empty, because
    // OK refuses blank text.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.value();
}

bool DesktopUrlOpener::open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace qsn
