#pragma once

#include "print/BillPrintRepository.h"
#include "print/PageLayout.h"
#include "print/PrintSurface.h"

#include <functional>
#include <memory>

namespace qsn {

// The print transaction every caller drives in the same order: prepare, begin, one page per waybill with a page
// break between pages, end (or abort). The ready flag is shared with the printer setup command.
class PrintEngine final
{
public:
    struct Setup
    {
        int typeId = 0;
        QString typeLabel;          // as shown in the form's type selector
        bool printerAvailable = true;
        bool showPrinterDialog = false;
        // False leaves the bill type's whole-page offset (XMove, YMove) out, so that the page shows the form as
        // designed; the printer's own correction still applies.
        bool typeOffset = true;
        // Shows the printer setup dialog for the given orientation; false when the user cancels.
        std::function<bool(bool landscape)> printerSetup;
    };

    PrintEngine(PrintSurface& surface, bool& printReady, QString connectionName = Database::mainConnection);

    bool PrintPrepare(const Setup& setup);
    bool PrinterTransBegin(int copies, const QString& selectorText);
    // Prints one page from the field values; false when nothing was sent.
    bool SendCheckToPrinter(const FieldSource& fields);
    // False when the device could not start the next page.
    bool NewCheckPage();
    // Ends the document; false when it was not ready or the device failed.
    bool PrinterTransEnd();
    void AbortPrint();
    void PrintAbort();

    const QString& checkMark() const { return m_checkMark; }
    // A picture printed under the texts of every page (the template, for a check on plain paper).
    void setBackground(QImage picture) { m_background = std::move(picture); }
    const BillPrintData& bill() const { return m_bill; }
    // The correction of the printer the document went to (read when it began).
    const PrinterCorrection& printerCorrection() const { return m_correction; }
    int pagesSent() const { return m_pagesSent; }
    // The device's description of its last failure.
    QString errorText() const { return m_surface.errorText(); }
    // Items that failed on the last page.
    const QStringList& failedItems() const { return m_failed; }

private:
    PrintSurface& m_surface;
    bool& m_printReady;
    QString m_connection;
    BillPrintRepository m_repo;
    BillPrintData m_bill;
    QString m_checkMark = QStringLiteral("√");
    PrinterCorrection m_correction;
    std::unique_ptr<PageLayout> m_layout;
    int m_pagesSent = 0;
    int m_copies = 1;
    QStringList m_failed;
    QImage m_background;
};

} // namespace qsn
