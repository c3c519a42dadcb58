#pragma once

#include "core/print/PrintEngine.h"
#include "core/print/PrintSurface.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qsn {

// Every page the desktop program prints goes through here: it is the only place that makes a print engine or a
// device to print on. It owns the printer state (the locked waybill printer, whether the printer setup was
// confirmed), shows the printer dialog in front of the window that asked, and tells the user the engine's errors.
// The waybill form, the repeat print, the batch window and the designer's test pages call it; none of them needs
// another.
class PrintService final : public QObject
{
    Q_OBJECT
public:
    explicit PrintService(QObject* parent = nullptr);
    ~PrintService() override;

    // What to print and for whom.
    struct Job
    {
        int typeId = 0;
        QString typeLabel;        // the bill type as the user chose it (the document's title)
        QWidget* parent = nullptr; // dialogs open in front of this window, as its children
        QImage background;        // printed under the texts (the form's picture, for an alignment check)
        bool typeOffset = true;   // false: the designer's pages leave the type's whole-page offset out
        bool askPrinter = true;   // the printer dialog when the option asks for it (not for a PDF file)
    };
    // Runs a document on a prepared engine: begin … end (or abort). Returns whether pages were printed.
    using Document = std::function<bool(PrintEngine& engine)>;

    // ---- the printer
    // The locked waybill printer (empty: the system's default).
    QString lockedPrinter() const { return m_lockedPrinter; }
    void setLockedPrinter(const QString& name) { m_lockedPrinter = name; }
    // Whether the printer dialog comes before every print (the option 打印前显示打印对话框).
    void setAskPrinterEveryTime(bool ask) { m_askEveryTime = ask; }
    // Whether the last printer setup was confirmed.
    bool printerReady() const { return m_printerReady; }
    // The menu's printer setup: the dialog for the locked printer. False when cancelled or no printer exists.
    bool setUpPrinter(QWidget* parent);
    // The system's printer dialog for a device on a printer (confirmed: true; other devices need none).
    bool showPrinterDialog(PrintSurface& surface, QWidget* parent) const;
    // The names of the installed printers.
    QStringList printerNames() const;
    // A device on a named printer (calibration and ruler pages; empty: the locked one).
    std::unique_ptr<PrintSurface> openPrinter(const QString& name = {}) const;
    // A device that lays texts out as a PDF file would, without writing one (to measure texts); 0: the PDF's
    // own resolution.
    std::unique_ptr<PrintSurface> openMeasuringDevice(int dpi = 0) const;

    // ---- printing
    // One waybill to the printer.
    bool printWaybill(const Job& job, const FieldSource& values);
    // One waybill into a PDF file (".pdf" added when missing; asked for when empty); says where it went.
    bool printWaybillToPdf(const Job& job, const FieldSource& values, QString file, const QString& doneText);
    // The same waybill count times as one document on the printer (repeat printing). A page with items that cannot
    // be printed ends it; error says what stopped it (empty when the user cancelled the printer dialog).
    bool printCopies(const Job& job, const FieldSource& values, int count, QString& error);
    // A document of several pages on the printer (batch printing).
    bool printDocument(const Job& job, const Document& document);
    // The tick mark a bill type prints for a ticked box.
    QString checkMark(int typeId) const;

    // ---- seams for tests
    void setSurfaceFactory(std::function<std::unique_ptr<PrintSurface>()> factory);
    void setPrinterAvailable(std::function<bool()> check) { m_printerAvailable = std::move(check); }
    // The printer dialog: the device, the bill's orientation, the window to open in front of.
    void setPrinterDialog(std::function<bool(PrintSurface&, const BillPrintData&, QWidget*)> dialog)
    {
        m_printerDialog = std::move(dialog);
    }
    void setPdfFileAsker(std::function<QString(QWidget*)> asker) { m_askPdfFile = std::move(asker); }

private:
    bool run(PrintSurface& surface, const Job& job, bool interactive, const Document& document);
    void report(const QString& text, bool error) const;

    QString m_lockedPrinter;
    bool m_askEveryTime = false;
    bool m_printerReady = false;
    std::function<std::unique_ptr<PrintSurface>()> m_surfaceFactory;
    std::function<bool()> m_printerAvailable;
    std::function<bool(PrintSurface&, const BillPrintData&, QWidget*)> m_printerDialog;
    std::function<QString(QWidget*)> m_askPdfFile;
};

} // namespace qsn
