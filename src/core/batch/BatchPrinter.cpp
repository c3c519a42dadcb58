#include "batch/BatchPrinter.h"

#include "batch/ReceiverRows.h"
#include "common/Clock.h"
#include "records/ReceiverListStore.h"

namespace qsn {

namespace {

// The waybill fields a saved waybill keeps, with their history columns.
const QList<std::pair<const char*, const char*>>& historyColumns()
{
    static const QList<std::pair<const char*, const char*>> list = {
        {"zdHKR", "寄件单位"},
        {"zdHKRLXR", "寄件联系人"},
        {"zdhkrDH", "寄件电话"},
        {"hkrHandset", "寄方手机"},
        {"zdHKRS", "寄件省"},
        {"zdHKRXS", "寄件市县"},
        {"edtFJRTown", "寄件镇区"},
        {"zdHkrDZ", "寄件地址"},
        {"zdHKRYB", "寄方邮编"},
        {"edtCountryFrom", "寄件国家"},
        {"cbFromSite", "始发站"},
        {"zdSKR", "收件单位"},
        {"zdSKRLXR", "收件联系人"},
        {"zdskrDH", "收件电话"},
        {"skrHandset", "收方手机"},
        {"zdSKRS", "收件省"},
        {"zdSKRXS", "收件市县"},
        {"edtSJRTown", "收件镇区"},
        {"zdSkrDZ", "收件地址"},
        {"zdSKRYB", "收方邮编"},
        {"edtCountryDest", "收件国家"},
        {"cbDestSite", "目的站"},
        {"zdSJRArea", "大头笔"},
        {"zdWPNR", "物品内容"},
        {"zdBz", "备注"},
        {"edtAmount", "件数"},
        {"edtWeight", "重量"},
        {"zdTiJi", "体积"},
        {"edtMoney", "总费用"},
        {"zdYunFee", "运费"},
        {"zdBaoZFee", "包装费"},
        {"zdJiaJiFee", "加急费"},
        {"zdSongHFee", "送货费"},
        {"zdShouxuFee", "手续费"},
        {"zdQiTaFee", "其他费"},
        {"zdBJJE", "保价金额"},
        {"zdBJFee", "保价费"},
        {"zdDaisJE", "代收金额"},
        {"zdJEDX1", "金额大写1"},
        {"zdUserCode", "快递帐号"},
        {"zdPJBH", "快递单号"},
        {"zdTime", "寄件时间"},
        {"zdDef1", "自定义1"},
        {"zdDef2", "自定义2"},
        {"zdDef3", "自定义3"},
        {"zdDef4", "自定义4"},
        {"zdDef5", "自定义5"},
    };
    return list;
}

// The fields of one page: the row's values where the waybill shows the field, the base everywhere else.
class PageFields
{
public:
    PageFields(const FieldSource& base, const WaybillShape& shape) : m_base(base), m_shape(shape) {}

    void setRow(const WaybillValues& values)
    {
        m_values.clear();
        for (const WaybillValues::Field& f : values.fields)
            m_values.insert(f.item.toUpper(), f.text);
    }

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

QString missingText(int id)
{
    return QStringLiteral("调用错误，找不到记录，编号=") + QString::number(id);
}

} // namespace

BatchPrinter::BatchPrinter(PrintEngine& engine, const BatchJournal* journal, QString connectionName)
    : m_engine(engine), m_journal(journal), m_connection(std::move(connectionName))
{}

WaybillRecord BatchPrinter::historyRecord(const FieldSource& page, const WaybillRecord& base)
{
    WaybillRecord record = base;
    for (const auto& [item, column] : historyColumns()) {
        const QString name = QString::fromUtf8(column);
        if (record.contains(name))
            continue;
        record.insert(name, page(QString::fromLatin1(item)).value_or(QString()));
    }
    return record;
}

BatchOutcome BatchPrinter::run(const QList<int>& ids, const FieldSource& base, const BatchOptions& options,
                               const BatchProgress& progress)
{
    BatchOutcome out;
    if (ids.isEmpty()) {
        out.error = QStringLiteral("没有要打印的条目");
        return out;
    }
    if (!m_engine.PrinterTransBegin(options.copies, options.selectorText)) {
        out.error = m_engine.errorText().isEmpty() ? QStringLiteral("打印机没有准备好，没有打印任何快递单")
                                                   : m_engine.errorText();
        return out;
    }
    // The run is journalled once the document has begun; a run that then fails before its first page is removed
    // again, so that it leaves nothing to continue.
    bool newRun = false;
    if (m_journal) {
        if (options.continueRunId > 0) {
            out.runId = options.continueRunId;
        } else {
            auto run = m_journal->startRun(ids, options.runTitle);
            if (!run) {
                m_engine.PrintAbort();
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
            if (!sent.isEmpty() && !m_engine.NewCheckPage()) {
                out.error = m_engine.errorText().isEmpty() ? QStringLiteral("打印机换页失败") : m_engine.errorText();
                break;
            }
            if (!m_engine.SendCheckToPrinter(std::cref(page))) {
                out.error = m_engine.errorText().isEmpty()
                                ? QStringLiteral("打印机没有接受第 %1 页").arg(sent.size() + 1)
                                : m_engine.errorText();
                break;
            }
            sent << id;
            if (options.saveToHistory)
                records << historyRecord([&page](const QString& n) { return page.stored(n); }, historyBase);
        }
        if (progress && !progress(i + 1, total)) {
            out.cancelled = i + 1 < total;
            break;
        }
    }

    if (out.error.isEmpty() && sent.isEmpty()) {
        // Nothing went to the printer (every row was gone, or a cancel came first): no empty document.
        m_engine.PrintAbort();
    } else if (out.error.isEmpty() && !m_engine.PrinterTransEnd()) {
        out.error = m_engine.errorText().isEmpty() ? QStringLiteral("打印作业没有完成") : m_engine.errorText();
    } else if (!out.error.isEmpty()) {
        m_engine.PrintAbort();
    }

    if (out.error.isEmpty()) {
        out.pages = int(sent.size());
        out.printedIds = sent;
    }
    if (m_journal && newRun && !out.error.isEmpty() && sent.isEmpty()) {
        if (const Status s = m_journal->discardRun(out.runId); !s)
            out.notes << QStringLiteral("批量打印记录写入失败：") + s.error();
        out.runId = 0;
    } else if (m_journal) {
        Status s = out.error.isEmpty() ? m_journal->mark(out.runId, sent, RowState::Printed)
                                       : m_journal->mark(out.runId, sent, RowState::Failed, out.error);
        for (int id : std::as_const(out.missingIds)) {
            if (s.ok())
                s = m_journal->mark(out.runId, {id}, RowState::Skipped, missingText(id));
        }
        if (!s.ok())
            out.notes << QStringLiteral("批量打印记录写入失败：") + s.error();
    }
    if (out.error.isEmpty() && !sent.isEmpty()) {
        if (const Status s = ReceiverListStore(m_connection).markPrinted(sent, Clock::instance().now()); !s)
            out.notes << QStringLiteral("打印标记写入失败：") + s.error();
    }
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
