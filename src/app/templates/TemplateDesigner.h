#pragma once

#include "app/print/PrintService.h"
#include "core/print/PrintTypes.h"
#include "core/print/SymbolChecks.h"
#include "core/templates/DesignGeometry.h"
#include "core/templates/DesignerStore.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class QGraphicsScene;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QLabel;
class QUndoStack;

namespace Ui {
class TemplateDesigner;
}

namespace qsn {

class DesignerBox;
class DesignerShapeEditor;
class DesignerView;
class PrintSurface;

// The print designer of one bill type: its picture on a page of the paper's real size, each printable item as a
// box with its sample text drawn by the print engine's own layout. Items are selected, moved, resized and styled
// here; every change is stored at once, one undo step per action.
class TemplateDesigner final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int layoutDpi = 600; // the resolution the designer lays texts out at

    explicit TemplateDesigner(PrintService& printing, QWidget* parent = nullptr);
    ~TemplateDesigner() override;

    // Loads a bill type; false (with "模板不存在,ID=…" in the status bar) when it has none.
    bool setCheckTypeID(int typeId);
    int typeId() const { return m_page.typeId; }

    QGraphicsScene* scene() const { return m_scene; }
    DesignerView* view() const { return m_view; }
    DesignerBox* box(const QString& code) const { return m_boxes.value(code.toUpper()); }
    QUndoStack* undoStack() const { return m_undo; }
    const QList<DesignerItem>& items() const { return m_items; }
    QStringList selectedCodes() const { return m_selected; }
    // Selects exactly these items (as a click, or a click with Ctrl, would).
    void selectItems(const QStringList& codes);
    QString statusMessage() const;

    // Writes the values as one step that can be undone; false when the database refused them (the screen then
    // shows what the database holds).
    bool edit(const QString& text, const QList<FieldWrite>& writes, const QString& report = {});
    // Moves the selected items by the nudge step in a direction.
    void nudge(int dx, int dy);

    // Seams for tests: where a PDF goes, and the printer surface.
    bool testPrintToPdf(const QString& fileName = {});
    bool testPrint();

    // Applies stored values (the undo stack's commands call this); false when the write failed.
    bool apply(const QList<FieldWrite>& writes, const QString& report);
    // Stores a new item of the type and selects it; removes one (the add command's two ways).
    bool insertItem(const BillItem& item, const QString& report);
    bool removeItem(const QString& code, const QString& report);

    // What may keep a barcode or QR code from printing or scanning on a 203 dpi label printer, as last laid out.
    const QList<SymbolWarning>& symbolWarnings() const { return m_warnings; }
    QString warningMessage() const;

protected:
    // Closing rebuilds the type's layout file, so that the waybill form and the print engine see the new places.
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class DesignerShapeEditor;
    void buildCanvas();
    void connectControls();
    void connectUndo();
    void connectView();
    void connectNudging();
    void connectPaperSize();
    void connectLists();
    void connectItemProperties();
    void connectBatchCommands();
    void connectTestPages();
    void setWrapping(bool on);
    void storeSample();
    void setFontOfSelected();
    void setFontSizeOfSelected();
    void loadPage();
    void loadItems();
    void relayout();
    void refreshBox(const DesignerItem& item);
    void syncSelectionFromScene();
    void showSelection();
    void loadProperties();
    void setZoom(double percent);
    void setStatus(const QString& text);
    void setStep(int step);
    void runBatch(DesignGeometry::Batch op, const QString& text, const QString& success);
    // How many items these writes change (equal values change nothing).
    int changedItems(const QList<FieldWrite>& writes) const;
    void writeCurrent(DesignerField field, const QVariant& value, const QString& text);
    void saveGeometryFromSpins(bool report);
    void updateWrapControls();
    void updatePitchControls();
    QList<DesignerItem> selectedItems() const;
    DesignerItem* current();
    QString lockKey() const;
    void storeLocks();
    PrintService::Job sampleJob();

    std::unique_ptr<Ui::TemplateDesigner> ui;
    PrintService& m_printing;
    DesignerStore m_store;
    DesignerPage m_page;
    bool m_haveType = false;
    QList<DesignerItem> m_items;
    QHash<QString, DesignerBox*> m_boxes; // by upper-case code
    QStringList m_selected;               // in the order the items were picked
    QSet<QString> m_locked;               // upper-case codes
    QString m_checkMark = QStringLiteral("√"); // what a tick box prints
    QGraphicsScene* m_scene = nullptr;
    DesignerView* m_view = nullptr;
    QGraphicsRectItem* m_paper = nullptr;
    QGraphicsPixmapItem* m_picture = nullptr;
    QUndoStack* m_undo = nullptr;
    QLabel* m_panels[4] = {};
    std::unique_ptr<PrintSurface> m_metrics; // measures texts as the printed page does
    std::unique_ptr<PrintSurface> m_thermal; // lays symbols out as a label printer prints them, for the checks
    DesignerShapeEditor* m_shapes = nullptr;
    QLabel* m_warningPanel = nullptr;
    QList<SymbolWarning> m_warnings;
    bool m_loading = false;
    bool m_syncing = false;
    int m_step = 5;
};

// Opens the print designer of a bill type modally; the waybill forms take the new layout when it closes.
void openTemplateDesigner(QWidget* parent, PrintService& printing, int typeId);

} // namespace qsn
