#pragma once

#include <QDialog>

#include <functional>

class QListWidget;

namespace Ui {
class TfrmShowList;
}

namespace qsn {

// A list of text lines to read (first-use guide, release notes). A line holding "http://" opens that address.
class TfrmShowList final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmShowList(QWidget* parent = nullptr);
    ~TfrmShowList() override;

    QListWidget* list() const;
    void setLines(const QStringList& lines);
    // Opens an address clicked in the list (the main window's BrowseURL).
    void setUrlHandler(std::function<void(const QString&)> handler) { m_openUrl = std::move(handler); }
    int listFontSize() const;

private:
    void changeFontSize(int delta);
    Ui::TfrmShowList* ui;
    std::function<void(const QString&)> m_openUrl;
};

} // namespace qsn
