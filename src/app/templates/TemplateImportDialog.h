#pragma once

#include "core/model/TemplatePackageReader.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QListWidget;
class QListWidgetItem;

namespace Ui {
class TemplateImportDialog;
}

namespace qsn {

// The template package import form: choose a package file, pick some of its templates and import them into the
// program's database, asking before a template of the same name is replaced.
class TemplateImportDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit TemplateImportDialog(QWidget* parent = nullptr, QString connectionName = QString());
    ~TemplateImportDialog() override;

    // How the package file is chosen (a file dialog unless replaced); an empty path means cancelled.
    void setFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }

    // What btBrowseImport does once a path is chosen (empty: cancelled, nothing changes).
    void choosePackage(const QString& path);
    // Imports every entry of the chosen list; the summary shown at the end ("导入结束,…").
    QString runImport();
    // The summary of the last import run; empty before one.
    QString lastSummary() const { return m_summary; }
    // The error texts of the failed templates of the last run, one per template ("[name] reason").
    QStringList lastErrors() const { return m_errors; }
    // The number of templates imported by the last run.
    int importedCount() const { return m_imported; }

private:
    void loadPackageChecks();
    void moveSelected();
    void moveAll();
    void clearChosen();
    void preview(QListWidgetItem* item);
    void openDownloadPage();
    void setChoiceButtons(bool enabled);

    Ui::TemplateImportDialog* ui;
    QString m_connection;
    QString m_path;
    std::function<QString()> m_chooseFile;
    QString m_summary;
    QStringList m_errors;
    int m_imported = 0;
    QPointer<QWidget> m_previewWindow;
};

// Opens the import form modally for the main window's command "快递单模板导入" (and the tool button 新模板导入).
// afterImport runs when at least one template was imported (the waybill form reloads its template list). A package
// given (one opened from the file manager) is read at once, as if chosen with 浏览.
void openTemplateImport(QWidget* parent, const std::function<void()>& afterImport = {}, const QString& package = {});

} // namespace qsn
