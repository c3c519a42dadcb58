/*
 * Prints bill pages by building a PrintEngine on a device and handing it to a Document function,
 * with Prompter reporting the results. The constructor installs default callbacks for printer
 * availability, the printer dialog and the PDF file prompt, which the setters can replace. Each
 * printing method opens a surface: openPrinter for paper, or a PdfSurface for a file. run then
 * prepares the engine from the Job, may show the printer dialog, and calls the document. samePages
 * is the document used for single waybills and copies. m_printerReady is set by setUpPrinter and
 * by a confirmed dialog in run.
 */
#include "app/print/PrintService.h"

#include "core/common/Prompter.h"
#include "core/print/BillPrintRepository.h"
#include "core/print/PdfSurface.h"
#include "printer/PrinterSurface.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>

namespace qsn {

PrintService::PrintService(QObject* parent) : QObject(parent)
{
    m_printerAvailable = [] { return !PrinterSurface::printerNames().isEmpty(); };
    // The default dialog applies only to real printers and lets any other surface pass. It first
    // sets the bill's page size and orientation so that the dialog opens with them.
    m_printerDialog = [](PrintSurface& surface, const BillPrintData& bill, QWidget* parent) {
        auto* printer = dynamic_cast<PrinterSurface*>(&surface);
        if (!printer)
            return true;
        printer->configurePage(bill.paperWidth, bill.paperHeight, bill.landscape);
        QPrintDialog dialog(&printer->printer(), parent);
        dialog.setWindowTitle(tr("打印设置"));
        return dialog.exec() == QDialog::Accepted;
    };
    // The default suggestion is a file in the user's home directory; a cancelled dialog returns an
    // empty name.
    m_askPdfFile = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, tr("打印到PDF文件"), QDir::homePath() + QStringLiteral("/快递单.pdf"),
                                            tr("PDF 文件 (*.pdf)"));
    };
}

PrintService::~PrintService() = default;

void PrintService::setSurfaceFactory(std::function<std::unique_ptr<PrintSurface>()> factory)
{
    m_surfaceFactory = std::move(factory);
}

QStringList PrintService::printerNames() const
{
    return PrinterSurface::printerNames();
}

std::unique_ptr<PrintSurface> PrintService::openPrinter(const QString& name) const
{
    // The test factory replaces only the default device, and a named printer is always opened
    // directly. An empty name means the locked printer, and that may itself be empty.
    if (m_surfaceFactory && name.isEmpty())
        return m_surfaceFactory();
    return std::make_unique<PrinterSurface>(name.isEmpty() ? m_lockedPrinter : name);
}

std::unique_ptr<PrintSurface> PrintService::openMeasuringDevice(int dpi) const
{
    // A dpi of 0 or less uses PdfSurface's own resolution, and an empty file name is passed
    // because nothing is to be written.
    if (dpi > 0)
        return std::make_unique<PdfSurface>(QString(), dpi);
    return std::make_unique<PdfSurface>(QString());
}

bool PrintService::setUpPrinter(QWidget* parent)
{
    if (printerNames().isEmpty()) {
        Prompter::instance().message(tr("没有检测到任何打印机驱动，无法设置！"), tr("错误"), Prompter::Icon::Error);
        return false;
    }
    PrinterSurface surface(m_lockedPrinter);
    // An unusable locked printer also clears m_printerReady, so an earlier confirmation no longer
    // counts.
    if (!surface.printer().isValid()) {
        Prompter::instance().message(tr("打开打印机设置对话框出错，请确认打印机是否可用！"), tr("提示"));
        m_printerReady = false;
        return false;
    }
    QPrintDialog dialog(&surface.printer(), parent);
    dialog.setWindowTitle(tr("打印设置"));
    // Cancelling the dialog clears m_printerReady as well.
    m_printerReady = dialog.exec() == QDialog::Accepted;
    return m_printerReady;
}

bool PrintService::showPrinterDialog(PrintSurface& surface, QWidget* parent) const
{
    auto* printer = dynamic_cast<PrinterSurface*>(&surface);
    if (!printer)
        return true;
    QPrintDialog dialog(&printer->printer(), parent);
    dialog.setWindowTitle(tr("打印设置"));
    return dialog.exec() == QDialog::Accepted;
}

QString PrintService::checkMark(int typeId) const
{
    // Falls back to "√" when the repository has no mark for the type.
    return BillPrintRepository().checkMark(typeId).valueOr(QStringLiteral("√"));
}

void PrintService::report(const QString& text, bool error) const
{
    // An empty text shows nothing, so callers can pass possibly empty strings unchecked.
    if (!text.isEmpty())
        Prompter::instance().message(text, error ? tr("错误") : tr("提示"),
                                     error ? Prompter::Icon::Error : Prompter::Icon::Information);
}

bool PrintService::run(PrintSurface& surface, const Job& job, bool interactive, const Document& document)
{
    PrintEngine engine(surface);
    engine.setBackground(job.background);
    PrintEngine::Setup setup;
    setup.typeId = job.typeId;
    setup.typeLabel = job.typeLabel;
    setup.typeOffset = job.typeOffset;
    // Non-interactive runs, such as the PDF path, treat a printer as available without asking. A
    // failed prepare is shown as an error only when no printer was available.
    setup.printerAvailable = !interactive || m_printerAvailable();
    if (const Status prepared = engine.prepare(setup); !prepared) {
        report(prepared.error(), !setup.printerAvailable);
        return false;
    }
    // A cancelled dialog returns false before any page is begun, and nothing is reported.
    if (interactive && job.askPrinter && m_askEveryTime) {
        if (!m_printerDialog(surface, engine.bill(), job.parent))
            return false;
        m_printerReady = true;
    }
    return document(engine);
}

namespace {

// The same page count times as one document. Items that could not be printed are told in failed; the pages still
// count, unless failedStops, where the first such page ends the document with those items as the error.
bool samePages(PrintEngine& engine, const FieldSource& values, const QString& title, int count, bool failedStops,
               QString& error, QString& failed)
{
    Status s = engine.begin(1, title);
    // s stops the loop at the first failure. nextPage runs only between pages, so a count of 3
    // gives page, next, page, next, page. A count of 0 or less calls begin and end with no page.
    for (int i = 1; s && i <= count; ++i) {
        s = engine.printPage(values);
        // Failed items are recorded for the caller. With failedStops they become the error; for
        // example, items A and B give "A,B".
        if (s && !engine.failedItems().isEmpty()) {
            failed = engine.failureText();
            if (failedStops)
                s = Status::failure(engine.failedItems().join(QLatin1Char(',')));
        }
        if (s && i < count)
            s = engine.nextPage();
    }
    // End is called only after every page succeeded; otherwise the document is aborted.
    if (s)
        s = engine.end();
    else
        engine.abort();
    error = s ? QString() : s.error();
    return s.ok();
}

} // namespace

bool PrintService::printCopies(const Job& job, const FieldSource& values, int count, QString& error)
{
    std::unique_ptr<PrintSurface> surface = openPrinter();
    QString failed;
    // failed is collected but not shown here, because the stopping items already come back in
    // error.
    return surface && run(*surface, job, true, [&](PrintEngine& engine) {
        return samePages(engine, values, job.typeLabel, count, true, error, failed);
    });
}

bool PrintService::printWaybill(const Job& job, const FieldSource& values)
{
    std::unique_ptr<PrintSurface> surface = openPrinter();
    if (!surface)
        return false;
    QString error, failed;
    const bool sent = run(*surface, job, true, [&](PrintEngine& engine) {
        return samePages(engine, values, job.typeLabel, 1, false, error, failed);
    });
    // Failed items are shown as an error, while a stop reason is shown as a notice; sent can be
    // true even with failed items.
    report(failed, true);
    report(error, false);
    return sent;
}

bool PrintService::printWaybillToPdf(const Job& job, const FieldSource& values, QString file, const QString& doneText)
{
    if (file.isEmpty())
        file = m_askPdfFile(job.parent);
    if (file.isEmpty())
        return false;
    // The suffix check ignores case: "bill.PDF" is kept, while "bill" becomes "bill.pdf".
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    PdfSurface surface(file);
    QString error, failed;
    const bool ok = run(surface, job, false, [&](PrintEngine& engine) {
        return samePages(engine, values, job.typeLabel, 1, false, error, failed);
    });
    report(failed, true);
    // On failure, the PDF surface's own error text is preferred over the engine's error.
    if (ok)
        report(doneText + QDir::toNativeSeparators(file), false);
    else if (!surface.errorText().isEmpty())
        report(surface.errorText(), true);
    else
        report(error, false);
    return ok;
}

bool PrintService::printDocument(const Job& job, const Document& document)
{
    std::unique_ptr<PrintSurface> surface = openPrinter();
    return surface && run(*surface, job, true, document);
}

} // namespace qsn
