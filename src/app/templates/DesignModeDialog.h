#pragma once

#include "core/templates/DesignLayoutStore.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <memory>

namespace Ui {
class DesignModeDialog;
}

namespace qsn {


// Design mode: the entry fields of one bill type over its picture. A field is picked from the list or by a click and
// moved or resized by mouse, keys or buttons, or hidden (which also stops it from printing); every change is stored
// at once. The tick-box captions are edited here too.
class DesignModeDialog final : public QDialog
{
    Q_OBJECT
public:
    // typeId 0: the main window's current type, else the default waybill type.
    // typeId 0: the default type of the waybill category.
    DesignModeDialog(int typeId, QWidget* parent = nullptr);
    ~DesignModeDialog() override;

    int typeId() const { return m_typeId; }
    void initFormType(bool force = false);
    // Selects a field by its code (as a click on it does); false when there is no such field.
    bool selectField(const QString& code);
    QString selectedCode() const { return m_selected; }
    QWidget* fieldControl(const QString& code) const { return m_controls.value(code.toUpper()); }
    // Moves the selected field (buttons, keys); the place is clamped to the picture.
    void moveSelected(int dx, int dy, bool store = true);
    void resizeSelected(int dw, int dh);
    // Stores the selected field's place; report: a message box (true) or the caption.
    bool saveSelected(bool messageBox = false);
    void setHidden(bool hidden);
    void editCheckBoxes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void buildControls();
    void paintSelection(QWidget* control, bool selected);
    void spinsFromControl();
    void controlFromSpins();
    QRect clamped(QRect r) const;
    // Ctrl+arrows move the selected field by 1 pixel, Ctrl+Shift+arrows by 10, Shift+arrows size it by 1.
    bool isMoveKey(const QKeyEvent* event) const;
    bool moveByKey(const QKeyEvent* event);

    std::unique_ptr<Ui::DesignModeDialog> ui;
    DesignLayoutStore m_store;
    int m_typeId = 0;
    int m_loadedTypeId = 0;
    DesignLayout m_layout;
    QList<DesignField> m_fields;
    QHash<QString, QWidget*> m_controls; // by code
    QString m_selected;
    bool m_loading = false;
    bool m_dirty = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

// Opens design mode for a bill type (0: the current or default one) modally.
void openDesignMode(QWidget* parent, int typeId);

} // namespace qsn
