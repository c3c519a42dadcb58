#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

namespace Ui {
class TemplateDownloadDialog;
}

namespace qsn {

class TemplateDownload;

// The template download form: lists the templates chosen on the site's template centre, downloads their archives,
// unpacks them and imports the bill types of the packages found. The network steps run without blocking the
// window; while a step runs its buttons are disabled, and 取消 stops a transfer at once.
class TemplateDownloadDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit TemplateDownloadDialog(QWidget* parent = nullptr, QString connectionName = QString());
    ~TemplateDownloadDialog() override;

    void setTemplateIds(const QString& ids) { m_ids = ids; }
    // The list step (btDownInfoList).
    void startList();
    // The download step (btDownFile).
    void startDownloads();
    // The import step (btNext): unpacks the downloaded archives and imports every bill type they hold; the form
    // closes at the end.
    void runImport();

    TemplateDownload& service() { return *m_service; }
    // Bill types imported by this form, and their full names.
    int importedCount() const { return m_importedTypes.size(); }
    QStringList importedTypes() const { return m_importedTypes; }
    bool isBusy() const { return m_busy; }

    void reject() override;

private:
    void setupDownloadGrid();
    void beginPhase(const QString& text = QString());
    void endPhase(const QString& text = QString());
    void setMessage(const QString& text);
    void log(const QString& text);
    void setBusy(bool busy);
    void setCell(int row, int column, const QString& text);
    void onListFinished(bool ok, const QString& message);
    void onRowFinished(int row);
    void onDownloadsFinished(int downloaded, bool cancelled);
    void say(const QString& text);

    Ui::TemplateDownloadDialog* ui;
    TemplateDownload* m_service;
    QString m_connection;
    QString m_ids;
    QTimer m_timer2;
    bool m_busy = false;
    bool m_closing = false;
    QStringList m_importedTypes;
};

// Opens the download form for the templates ticked on the site's template centre (their ids as the page gives
// them): runs the list step, shows the form modally and returns the number of bill types imported (0 when none or
// cancelled). Without a configured service site it says so and returns 0.
int openTemplateDownload(QWidget* parent, const QString& templateIds);

} // namespace qsn
