#pragma once

#include "core/print/BillPrintRepository.h"
#include "core/print/PageLayout.h"
#include "core/print/PrintSurface.h"

#include <functional>
#include <memory>

namespace qsn {

// The print transaction every caller drives in the same order: prepare, begin, one page per waybill with a page
// break between pages, end (or abort). Every step returns a Status whose error is the Chinese text to show; the
// engine itself never shows anything, so that the program and the command line each tell their user their way.
class PrintEngine final
{
public:
    struct Setup
    {
        int typeId = 0;
        QString typeLabel;          // as shown in the form's type selector
        bool printerAvailable = true;
        // False leaves the bill type's whole-page offset (XMove, YMove) out, so that the page shows the form as
        // designed; the printer's own correction still applies.
        bool typeOffset = true;
    };

    explicit PrintEngine(PrintSurface& surface, QString connectionName = Database::mainConnection);

    // Reads the bill type and its tick mark. After it, bill() says the paper and its orientation (for a printer
    // dialog shown before begin()).
    Status prepare(const Setup& setup);
    // Starts the document on the surface: after a successful prepare only.
    Status begin(int copies, const QString& selectorText);
    // Prints one page from the field values. Items that could not be printed do not stop the page; they are in
    // failedItems() afterwards (failureText() words them).
    Status printPage(const FieldSource& fields);
    // The page break between two waybills.
    Status nextPage();
    // Ends the document; an error when it was not begun, no page was sent, or the device failed.
    Status end();
    // Ends a document that was begun without printing it; does nothing otherwise. Nothing can follow but prepare.
    void abort();
    // Whether prepare succeeded and the document has not ended since.
    bool ready() const { return m_ready; }
    bool printing() const { return m_surface.isPrinting(); }

    // The message for items that could not be printed on the last page, one line each; empty when all printed.
    QString failureText() const;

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
    bool m_ready = false;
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
