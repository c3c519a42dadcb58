#pragma once

#include <QDialog>

#include <functional>

class QListWidget;

namespace Ui {
class TextListDialog;
}

namespace qsn {

// A list of text lines to read (first-use guide, release notes). A line holding "http://" opens that address.
class TextListDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit TextListDialog(QWidget* parent = nullptr);
    ~TextListDialog() override;

    QListWidget* list() const;
    void setLines(const QStringList& lines);
    // Opens an address clicked in the list (the main window's BrowseURL).
    void setUrlHandler(std::function<void(const QString&)> handler) { m_openUrl = std::move(handler); }
    int listFontSize() const;

private:
    void changeFontSize(int delta);
    Ui::TextListDialog* ui;
    std::function<void(const QString&)> m_openUrl;
};

} // namespace qsn
