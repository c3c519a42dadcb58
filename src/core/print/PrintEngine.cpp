#include "print/PrintEngine.h"

#include "common/Prompter.h"
#include "print/PrintOffsetStore.h"

namespace qsn {

PrintEngine::PrintEngine(PrintSurface& surface, bool& printReady, QString connectionName)
    : m_surface(surface), m_printReady(printReady), m_connection(connectionName), m_repo(std::move(connectionName))
{
}

bool PrintEngine::PrintPrepare(const Setup& setup)
{
    Prompter& prompter = Prompter::instance();
    m_printReady = false;
    if (setup.typeId <= 0 || setup.typeLabel.trimmed().isEmpty()) {
        prompter.message(QStringLiteral("请选择快递单的类型!"), QStringLiteral("提示"));
        return false;
    }
    if (!setup.printerAvailable) {
        prompter.message(QStringLiteral("你需要安装打印机才能打印！"), QStringLiteral("错误"), Prompter::Icon::Error);
        return false;
    }
    auto bill = m_repo.load(setup.typeId);
    if (!bill) {
        if (bill.error().isEmpty())
            prompter.message(QStringLiteral("Err:\"") + setup.typeLabel + QStringLiteral("\"没有进行初始化，无法取得整体打印偏移量！"),
                             QStringLiteral("提示"));
        else
            prompter.message(QStringLiteral("Err:数据库连接错误，无法取得整体打印偏移量！"), QStringLiteral("提示"));
        return false;
    }
    auto mark = m_repo.checkMark(setup.typeId);
    if (!mark) {
        prompter.message(QStringLiteral("Err:数据库连接错误，无法取得整体打印偏移量！"), QStringLiteral("提示"));
        return false;
    }
    m_bill = std::move(bill).value();
    if (!setup.typeOffset) {
        m_bill.xMove = 0;
        m_bill.yMove = 0;
    }
    // A bill type without its own mark falls back to the common one or "√", never the previous type's.
    m_checkMark = mark.value();
    m_printReady = true;
    if (setup.showPrinterDialog && setup.printerSetup) {
        if (!setup.printerSetup(m_bill.landscape))
            m_printReady = false;
    }
    return m_printReady;
}

bool PrintEngine::PrinterTransBegin(int copies, const QString& selectorText)
{
    if (!m_printReady)
        return false;
    m_copies = copies < 2 ? 1 : copies;
    m_pagesSent = 0;
    // The printer is known only now (a setup dialog may have changed it): its correction applies to every page.
    auto correction = PrintOffsetStore(m_connection).printerCorrection(m_surface.printerName());
    if (!correction) {
        m_printReady = false;
        Prompter::instance().message(QStringLiteral("Err:数据库连接错误，无法取得整体打印偏移量！"),
                                     QStringLiteral("提示"));
        return false;
    }
    m_correction = correction.value();
    if (!m_surface.begin(QStringLiteral("青隼打印-") + selectorText, m_bill.paperWidth, m_bill.paperHeight,
                         m_bill.landscape, m_copies)) {
        m_printReady = false;
        Prompter::instance().message(QStringLiteral("打印出错，请检查打印机是否可用！"), QStringLiteral("提示"));
        return false;
    }
    m_layout = std::make_unique<PageLayout>(m_surface.metrics());
    m_layout->setCorrection(m_correction);
    return true;
}

bool PrintEngine::SendCheckToPrinter(const FieldSource& fields)
{
    m_failed.clear();
    if (!m_printReady || !m_surface.isPrinting() || !m_layout)
        return false;
    // Items hidden on the form print nothing, whatever the source holds.
    const FieldSource visible = [&](const QString& name) -> std::optional<QString> {
        const PrintItemSpec* item = m_bill.item(name);
        if (item && !item->needShow)
            return std::nullopt;
        return fields(name);
    };
    const PageResult page = m_layout->layoutPage(m_bill, visible);
    if (!m_background.isNull())
        m_surface.drawPicture(m_background);
    m_surface.drawTexts(page.texts);
    m_failed = page.failedItems;
    for (const QString& item : page.failedItems)
        Prompter::instance().message(QStringLiteral("打印") + item + QStringLiteral("出现错误！"), QStringLiteral("错误"),
                                     Prompter::Icon::Error);
    ++m_pagesSent;
    return true;
}

bool PrintEngine::NewCheckPage()
{
    if (m_printReady && m_surface.isPrinting())
        return m_surface.newPage();
    return false;
}

bool PrintEngine::PrinterTransEnd()
{
    if (!m_printReady)
        return false;
    m_printReady = false;
    m_layout.reset();
    if (!m_surface.isPrinting())
        return false;
    if (!m_surface.end()) {
        Prompter::instance().message(QStringLiteral("打印出错，请检查打印机是否可用！") + QStringLiteral("\n") +
                                         m_surface.errorText(),
                                     QStringLiteral("提示"));
        return false;
    }
    return m_pagesSent > 0;
}

void PrintEngine::AbortPrint()
{
    // An aborted document is over: ending it afterwards does nothing.
    m_surface.abort();
    m_printReady = false;
    m_layout.reset();
    m_pagesSent = 0;
}

void PrintEngine::PrintAbort()
{
    if (m_surface.isPrinting())
        AbortPrint();
}

} // namespace qsn
