#pragma once

#include "core/print/ItemOptions.h"
#include "core/templates/DesignerStore.h"

#include <QObject>

class QAction;

#include <functional>

namespace Ui {
class TemplateDesigner;
}

namespace qsn {

class TemplateDesigner;

// The designer's barcodes, QR codes, lines, boxes and captions: the 添加 menu that places a new one, the quarter
// turn (button and Ctrl+R), and the settings panel of the current one (value source, symbology, digits, QR level,
// line width, rotation), each change one undo step written through the item's stored options.
class DesignerShapeEditor final : public QObject
{
    Q_OBJECT
public:
    DesignerShapeEditor(TemplateDesigner& designer, Ui::TemplateDesigner& ui);

    // Shows the panel for the current item (none, or a text item: hidden) and only the property controls that mean
    // something for its kind.
    void load(const DesignerItem* item);
    // Adds an item of a kind (BARCODE, QRCODE, LINE, RECT, LABEL) where the view shows the page, and selects it.
    bool add(const QString& ctlType);
    // Turns the selected item a quarter clockwise.
    void rotate();
    // Removes the selected item when it was added here (a barcode, QR code, line, box or caption of the type).
    void removeSelected();

private:
    void setRotation(int degrees);
    void writeOptions(const std::function<void(ItemOptions&)>& change, const QString& text);
    // The item the panel edits, with its options; nothing when it is not a shape or its options do not read.
    DesignerItem* shapeItem();

    TemplateDesigner& m_designer;
    Ui::TemplateDesigner& m_ui;
    QAction* m_remove = nullptr;
    bool m_loading = false;
};

} // namespace qsn
