/*
 * Drives one print document over a PrintSurface. prepare loads the bill type and its tick mark
 * through the repository and sets m_ready. begin reads the printer's correction, opens the surface
 * and builds a PageLayout on its metrics. printPage lays out and draws one waybill, and nextPage
 * breaks between waybills. end or abort closes the document and drops the layout, after which a
 * new prepare is needed before printing again.
 */
#include "core/print/PrintEngine.h"

#include "core/print/PrintOffsetStore.h"

namespace qsn {

// m_connection is declared before m_repo, so it copies the parameter before the repository's
// initialiser moves it away.
PrintEngine::PrintEngine(PrintSurface& surface, QString connectionName)
    : m_surface(surface), m_connection(connectionName), m_repo(std::move(connectionName))
{
}

Status PrintEngine::prepare(const Setup& setup)
{
    // Cleared first, so any failure below leaves the engine not ready, whatever an earlier prepare
    // achieved.
    m_ready = false;
    if (setup.typeId <= 0 || setup.typeLabel.trimmed().isEmpty())
        return Status::failure(QStringLiteral("请选择快递单的类型!"));
    if (!setup.printerAvailable)
        return Status::failure(QStringLiteral("你需要安装打印机才能打印！"));
    const QString noOffset = QStringLiteral("Err:数据库连接错误，无法取得整体打印偏移量！");
    auto bill = m_repo.load(setup.typeId);
    if (!bill) {
        // A load that fails with an empty error is reported as the type never having been
        // initialised; any other failure is reported as a database connection error.
        if (bill.error().isEmpty())
            return Status::failure(QStringLiteral("Err:\"") + setup.typeLabel +
                                   QStringLiteral("\"没有进行初始化，无法取得整体打印偏移量！"));
        return Status::failure(noOffset);
    }
    auto mark = m_repo.checkMark(setup.typeId);
    if (!mark)
        return Status::failure(noOffset);
    // The bill is replaced only after both reads succeed, so a failed prepare leaves bill() as it
    // was.
    m_bill = std::move(bill).value();
    if (!setup.typeOffset) {
        m_bill.xMove = 0;
        m_bill.yMove = 0;
    }
    // A bill type without its own mark falls back to the common one or "√", never the previous type's.
    m_checkMark = mark.value();
    m_ready = true;
    return {};
}

Status PrintEngine::begin(int copies, const QString& selectorText)
{
    if (!m_ready)
        return Status::failure(QStringLiteral("打印机没有准备好，没有打印任何快递单"));
    // Zero, negative and one all mean one copy; the surface gets this count, and a PdfSurface, for
    // one, repeats each page that many times.
    m_copies = copies < 2 ? 1 : copies;
    m_pagesSent = 0;
    // The printer is known only now (a setup dialog may have changed it): its correction applies to every page.
    auto correction = PrintOffsetStore(m_connection).printerCorrection(m_surface.printerName());
    // A failed correction read also ends readiness, so begin cannot be retried without a new
    // prepare.
    if (!correction) {
        m_ready = false;
        return Status::failure(QStringLiteral("Err:数据库连接错误，无法取得整体打印偏移量！"));
    }
    m_correction = correction.value();
    if (!m_surface.begin(QStringLiteral("青隼打印-") + selectorText, m_bill.paperWidth, m_bill.paperHeight,
                         m_bill.landscape, m_copies)) {
        m_ready = false;
        const QString why = m_surface.errorText();
        return Status::failure(QStringLiteral("打印出错，请检查打印机是否可用！") +
                               (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
    }
    // A fresh layout per document restarts the carried-over font, and the correction set next
    // applies to every page of it.
    m_layout = std::make_unique<PageLayout>(m_surface.metrics());
    m_layout->setCorrection(m_correction);
    return {};
}

Status PrintEngine::printPage(const FieldSource& fields)
{
    // Cleared before the checks, so failedItems() never reports an earlier page when this call
    // fails.
    m_failed.clear();
    if (!m_ready || !m_surface.isPrinting() || !m_layout)
        return Status::failure(QStringLiteral("打印作业没有开始"));
    // Items hidden on the form print nothing, whatever the source holds.
    const FieldSource visible = [&](const QString& name) -> std::optional<QString> {
        // The lambda captures fields by reference and is used only within this call; a name with
        // no item in the bill goes to the source unfiltered.
        const PrintItemSpec* item = m_bill.item(name);
        if (item && !item->needShow)
            return std::nullopt;
        return fields(name);
    };
    const PageResult page = m_layout->layoutPage(m_bill, visible);
    // The background is drawn before the page so that the texts and symbols lie on top of it.
    if (!m_background.isNull())
        m_surface.drawPicture(m_background);
    m_surface.drawPage(page);
    m_failed = page.failedItems;
    // Counted only for pages laid out and drawn; end reports a document with none as a failure.
    ++m_pagesSent;
    return {};
}

QString PrintEngine::failureText() const
{
    // Each item becomes one line, e.g. "打印" + item + "出现错误！".
    QStringList lines;
    for (const QString& item : m_failed)
        lines << QStringLiteral("打印") + item + QStringLiteral("出现错误！");
    return lines.join(QLatin1Char('\n'));
}

Status PrintEngine::nextPage()
{
    if (!m_ready || !m_surface.isPrinting())
        return Status::failure(QStringLiteral("打印作业没有开始"));
    // The surface's own error text is preferred when it gives one.
    if (!m_surface.newPage())
        return Status::failure(m_surface.errorText().isEmpty() ? QStringLiteral("打印机换页失败")
                                                               : m_surface.errorText());
    return {};
}

Status PrintEngine::end()
{
    if (!m_ready)
        return Status::failure(QStringLiteral("打印机没有准备好，没有打印任何快递单"));
    // Readiness and the layout are dropped before the surface checks, so even a failing end needs
    // a new prepare.
    m_ready = false;
    m_layout.reset();
    if (!m_surface.isPrinting())
        return Status::failure(QStringLiteral("打印作业没有开始"));
    if (!m_surface.end())
        return Status::failure(QStringLiteral("打印出错，请检查打印机是否可用！") + QStringLiteral("\n") +
                               m_surface.errorText());
    // Checked only after the surface has ended, so a document with no pages is still closed.
    if (m_pagesSent == 0)
        return Status::failure(QStringLiteral("没有打印任何快递单"));
    return {};
}

void PrintEngine::abort()
{
    // An aborted document is over: ending it afterwards does nothing.
    if (m_surface.isPrinting())
        m_surface.abort();
    // Readiness is cleared even when nothing was printing, so a prepared but unbegun engine must
    // prepare again.
    m_ready = false;
    m_layout.reset();
    m_pagesSent = 0;
}

} // namespace qsn
