/*
 * Prints a list of receiver rows as one engine document. run() optionally assigns waybill numbers,
 * begins the document, and opens a new journal run or reuses one. It then loads rows in blocks of
 * 100, maps each row to waybill values, and prints one page per existing row through PageFields.
 * Afterwards it ends or aborts the document. Only then does it write journal states, mark printed
 * rows in the receiver list and save history records, each only where its condition on error and
 * sent pages holds. Failures after the document is settled become notes, not the outcome's error.
 */
#include "core/batch/BatchPrinter.h"

#include "core/batch/ReceiverRows.h"
#include "core/common/Clock.h"
#include "core/model/WaybillFields.h"
#include "core/records/ReceiverListStore.h"
#include "core/storage/WaybillNumberStore.h"

namespace qsn {

namespace {

// The fields of one page: the row's values where the waybill shows the field, the base everywhere else.
class PageFields
{
public:
    // Only references are kept, so base and shape must outlive the object; in run() they are the
    // caller's base and options.shape.
    PageFields(const FieldSource& base, const WaybillShape& shape) : m_base(base), m_shape(shape) {}

    // Keys are upper-cased so lookups ignore case. Clearing first keeps a field of the previous
    // row from carrying over to this page.
    void setRow(const WaybillValues& values)
    {
        m_values.clear();
        for (const WaybillValues::Field& f : values.fields)
            m_values.insert(f.item.toUpper(), f.text);
    }

    // A field the row supplies but the shape hides yields nullopt instead of falling back to the
    // base. Items the row does not list, such as kept ones, come from the base, or nullopt when
    // there is none.
    std::optional<QString> operator()(const QString& item) const
    {
        const QString key = item.toUpper();
        if (auto it = m_values.constFind(key); it != m_values.constEnd())
            return m_shape.shows(key) ? std::optional<QString>(*it) : std::nullopt;
        return m_base ? m_base(item) : std::nullopt;
    }

    // What the saved waybill holds: the row's values whether shown or not, like the form's fields.
    std::optional<QString> stored(const QString& item) const
    {
        if (auto it = m_values.constFind(item.toUpper()); it != m_values.constEnd())
            return *it;
        return m_base ? m_base(item) : std::nullopt;
    }

private:
    const FieldSource& m_base;
    const WaybillShape& m_shape;
    QHash<QString, QString> m_values;
};

// Used as the journal message of a skipped row.
QString missingText(int id)
{
    return QStringLiteral("调用错误，找不到记录，编号=") + QString::number(id);
}

} // namespace

BatchPrinter::BatchPrinter(PrintEngine& engine, const BatchJournal* journal, QString connectionName)
    : m_engine(engine), m_journal(journal), m_connection(std::move(connectionName))
{}

// Columns already in the base win. Only absent history columns are filled from the page, and a
// field without a value becomes an empty string.
WaybillRecord BatchPrinter::historyRecord(const FieldSource& page, const WaybillRecord& base)
{
    WaybillRecord record = base;
    for (const WaybillField& field : WaybillFields::historyFields()) {
        if (!record.contains(field.column))
            record.insert(field.column, page(field.name).value_or(QString()));
    }
    return record;
}

BatchOutcome BatchPrinter::run(const QList<int>& ids, const FieldSource& base, const BatchOptions& options,
                               const BatchProgress& progress)
{
    BatchOutcome out;
    // An empty list fails before the number store, the engine or the journal is touched.
    if (ids.isEmpty()) {
        out.error = QStringLiteral("没有要打印的条目");
        return out;
    }
    if (options.numberRangeId > 0) {
        auto assigned = WaybillNumberStore(m_connection).assignToRows(options.numberRangeId, ids);
        // This failure returns before begin(), so no document is open and nothing needs aborting.
        if (!assigned) {
            out.error = QStringLiteral("分配快递单号失败：") + assigned.error();
            return out;
        }
        out.numbersAssigned = assigned.value();
    }
    // From here on, every exit either ends or aborts the engine's document; the journal failure
    // path below aborts before it returns.
    if (const Status begun = m_engine.begin(options.copies, options.selectorText); !begun) {
        out.error = begun.error();
        return out;
    }
    // The run is journalled once the document has begun; a run that then fails before its first page is removed
    // again, so that it leaves nothing to continue.
    bool newRun = false;
    if (m_journal) {
        // A continued run reuses its journal rows and leaves newRun false, so it is never
        // discarded below.
        if (options.continueRunId > 0) {
            out.runId = options.continueRunId;
        } else {
            auto run = m_journal->startRun(ids, options.runTitle);
            if (!run) {
                m_engine.abort();
                out.error = QStringLiteral("批量打印记录写入失败：") + run.error();
                return out;
            }
            out.runId = run.value();
            newRun = true;
        }
    }

    const ReceiverRows source(m_connection);
    PageFields page(base, options.shape);
    QHash<int, ReceiverRow> rows;
    QList<int> sent;
    QList<WaybillRecord> records;
    // A saved waybill is dated and titled like one saved from the form, unless the caller says otherwise.
    WaybillRecord historyBase = options.historyBase;
    if (!historyBase.contains(QStringLiteral("寄件日期")))
        historyBase.insert(QStringLiteral("寄件日期"), Clock::instance().now());
    if (!historyBase.contains(QStringLiteral("票据标题")))
        historyBase.insert(QStringLiteral("票据标题"), options.selectorText);
    const int total = int(ids.size());
    // Rows are read a block at a time just before they print, so that a row deleted meanwhile is noticed.
    constexpr int block = 100;
    // i counts positions in ids, missing rows included, so blocks and progress follow the list.
    // For example, 250 ids load at i = 0, 100 and 200, and mid() returns 100, 100 and 50 ids.
    for (int i = 0; i < total; ++i) {
        if (i % block == 0) {
            auto loaded = source.load(ids.mid(i, block));
            if (!loaded) {
                out.error = loaded.error();
                break;
            }
            rows = std::move(loaded).value();
        }
        const int id = ids.at(i);
        auto row = rows.constFind(id);
        if (row == rows.constEnd()) {
            out.missingIds << id;
        } else {
            const WaybillValues values = ReceiverToWaybill::map(*row, options.shownColumns, options.shape);
            for (const QString& note : values.notes)
                out.notes << QStringLiteral("编号=") + QString::number(id) + QStringLiteral("：") + note;
            page.setRow(values);
            // A page break is issued only before the second and later sent pages, so rows missing
            // at the start leave no blank page.
            if (!sent.isEmpty()) {
                if (const Status next = m_engine.nextPage(); !next) {
                    out.error = next.error();
                    break;
                }
            }
            // std::cref hands the engine this PageFields object itself, so the engine reads the
            // row just set.
            if (const Status printed = m_engine.printPage(std::cref(page)); !printed) {
                // The page number counts sent pages only, not skipped rows.
                out.error = QStringLiteral("打印机没有接受第 %1 页：").arg(sent.size() + 1) + printed.error();
                break;
            }
            // The engine reported items it could not place. The row gets a note, but its page
            // still counts as sent.
            if (!m_engine.failedItems().isEmpty())
                out.notes << QStringLiteral("编号=") + QString::number(id) + QStringLiteral("：") +
                                 m_engine.failureText();
            sent << id;
            if (options.saveToHistory)
                records << historyRecord([&page](const QString& n) { return page.stored(n); }, historyBase);
        }
        // done includes the row just handled. A cancel on the last row is not reported: with total
        // 5, a cancel at i = 4 makes i + 1 equal total.
        if (progress && !progress(i + 1, total)) {
            out.cancelled = i + 1 < total;
            break;
        }
    }

    // Three settlements: no error and nothing sent aborts, no error ends the document (end itself
    // may fail and set the error), and an error aborts.
    if (out.error.isEmpty() && sent.isEmpty()) {
        // Nothing went to the printer (every row was gone, or a cancel came first): no empty document.
        m_engine.abort();
    } else if (out.error.isEmpty()) {
        if (const Status ended = m_engine.end(); !ended)
            out.error = ended.error();
    } else if (!out.error.isEmpty()) {
        m_engine.abort();
    }

    // When end() fails, pages and printedIds stay at 0 and empty, matching a document that was
    // aborted.
    if (out.error.isEmpty()) {
        out.pages = int(sent.size());
        out.printedIds = sent;
    }
    // Only a new run that failed before its first page is removed. A run where nothing was sent
    // without an error is kept, with its missing rows marked skipped.
    if (m_journal && newRun && !out.error.isEmpty() && sent.isEmpty()) {
        if (const Status s = m_journal->discardRun(out.runId); !s)
            out.notes << QStringLiteral("批量打印记录写入失败：") + s.error();
        out.runId = 0;
    } else if (m_journal) {
        // Skipped marks are written only while every earlier write succeeded, so at most one
        // journal note is added.
        Status s = out.error.isEmpty() ? m_journal->mark(out.runId, sent, RowState::Printed)
                                       : m_journal->mark(out.runId, sent, RowState::Failed, out.error);
        for (int id : std::as_const(out.missingIds)) {
            if (s.ok())
                s = m_journal->mark(out.runId, {id}, RowState::Skipped, missingText(id));
        }
        if (!s.ok())
            out.notes << QStringLiteral("批量打印记录写入失败：") + s.error();
    }
    // The receiver list is marked only when the document ended cleanly with pages.
    if (out.error.isEmpty() && !sent.isEmpty()) {
        if (const Status s = ReceiverListStore(m_connection).markPrinted(sent, Clock::instance().now()); !s)
            out.notes << QStringLiteral("打印标记写入失败：") + s.error();
    }
    // All history records are saved in one transaction, and the first failing save returns its
    // error through inTransaction.
    if (out.error.isEmpty() && options.saveToHistory && !records.isEmpty()) {
        const WaybillStore store(m_connection);
        const Status saved = inTransaction(Database::connection(m_connection), [&]() -> Status {
            for (const WaybillRecord& r : std::as_const(records)) {
                if (auto id = store.save(-1, r); !id)
                    return Status::failure(id.error());
            }
            return {};
        });
        if (!saved.ok())
            out.notes << QStringLiteral("快递单保存失败：") + saved.error();
    }
    return out;
}

} // namespace qsn
