#pragma once

#include "core/templates/TemplateManager.h"

#include <QDialog>

class QLabel;

#include <functional>
#include <memory>

class QListWidget;
class QMenu;

namespace Ui {
class TemplateManagerDialog;
}

namespace qsn {

class MainWindow;

// The template manager: every waybill template on the left, the common ones (offered on the waybill form, in
// their order) on the right; the default is painted red. Templates are made common by dragging or by the menu,
// reordered by dragging, renamed, cloned, deleted, and their pictures shown or replaced.
class TemplateManagerDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit TemplateManagerDialog(MainWindow* mainWindow, QWidget* parent = nullptr);
    ~TemplateManagerDialog() override;

    void refresh();
    void query(); // the filter box
    // The menu acts on the list it was opened for.
    void setMenuList(QListWidget* list);
    void setCommon();
    void setNoCommon();
    void setDefault();
    void deleteSelected();
    void rename();
    void cloneTemplate();
    void showPicture();
    void replacePicture();
    // Writes the selected templates into a package file others can import.
    void exportSelected();
    // Drops: from the all list onto the common list (made common, inserted where dropped), within the common list
    // (moved), from the common list onto the all list (no longer common). row is the entry under the drop, -1 below
    // the last one.
    void dropOnCommon(const QStringList& names, int row, bool fromCommon);
    void dropOnAll(const QStringList& names);

    // The online template centre: the site's template page, from which ticked templates are downloaded.
    void showOnlinePage();
    // Downloads and imports the templates with these ids (as ticked on the site's page).
    void downloadTicked(const QString& ids);
    QWidget* onlinePage() const;

    bool listsChanged() const { return m_changed; }
    QMenu* menu() const { return m_menu; }
    // Seam for the picture file choice (tests answer it).
    void setPictureChooser(std::function<QString()> chooser) { m_choosePicture = std::move(chooser); }
    void setPackageChooser(std::function<QString()> chooser) { m_choosePackage = std::move(chooser); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void paintList(QListWidget* list, bool commonList);
    QStringList selectedNames(QListWidget* list) const;
    QString firstSelected() const;
    void changed();
    void updateMenu();

    std::unique_ptr<Ui::TemplateManagerDialog> ui;
    MainWindow* m_main;
    TemplateManager m_manager;
    QMenu* m_menu = nullptr;
    QListWidget* m_menuList = nullptr;
    QString m_default;
    bool m_changed = false;
    std::function<QString()> m_choosePicture;
    std::function<QString()> m_choosePackage;
    class WebView* m_web = nullptr;
    QLabel* m_webPanels[2] = {};
};

// Opens the template manager modally (main window command actTemplateManage and tool button tbTemplates).
void openTemplateManager(MainWindow* mainWindow);

} // namespace qsn
