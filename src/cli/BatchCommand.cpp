#include "BatchCommand.h"

#include "CliSupport.h"
#include "PrintCliSupport.h"

#include "core/batch/BatchPrinter.h"
#include "core/batch/ReceiverRows.h"
#include "core/records/ReceiverListStore.h"
#include "core/storage/Database.h"

#include <QFileInfo>

#include <algorithm>

namespace qsn::cli {

namespace {

const char kUsage[] = "用法: qsnkdd-cli batch --home DIR --type NAME --sender FILE.json [--group NAME | --ids 1,2,…] "
                      "(--pdf OUT.pdf | --printer QUEUE) [--copies N]\n";

QString idList(const QList<int>& ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// "3,1,2" → 1,2,3; nothing on a part that is not a positive number.
std::optional<QList<int>> parseIds(const QString& text)
{
    QList<int> ids;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok || id <= 0)
            return std::nullopt;
        ids << id;
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

int batchWith(const QStringList& args, QTextStream& out, QTextStream& err, const StreamPrompter& prompter)
{
    const QString type = optionValue(args, QStringLiteral("--type"));
    const QString senderFile = optionValue(args, QStringLiteral("--sender"));
    const QString pdf = optionValue(args, QStringLiteral("--pdf"));
    const QString printerName = optionValue(args, QStringLiteral("--printer"));
    const bool byGroup = args.contains(QStringLiteral("--group"));
    const bool byIds = args.contains(QStringLiteral("--ids"));
    const int copies = qMax(1, optionValue(args, QStringLiteral("--copies")).toInt());
    if (type.isEmpty() || senderFile.isEmpty() || pdf.isEmpty() == printerName.isEmpty() || (byGroup && byIds)) {
        err << kUsage;
        return 2;
    }
    std::optional<QList<int>> wanted;
    if (byIds) {
        wanted = parseIds(optionValue(args, QStringLiteral("--ids")));
        if (!wanted) {
            err << "--ids 应为逗号分隔的记录编号，例如 1,2,3\n";
            return 2;
        }
    }

    auto sender = readFieldValues(senderFile);
    if (!sender) {
        err << sender.error() << "\n";
        return 1;
    }
    auto db = Database::openMain();
    if (!db) {
        err << "数据库打开失败: " << db.error() << "\n";
        return 1;
    }
    auto typeId = BillPrintRepository().typeIdByName(type);
    if (!typeId) {
        err << typeId.error() << "\n";
        return 1;
    }

    const ReceiverRows rows;
    QList<int> ids;
    if (wanted) {
        auto found = rows.load(*wanted);
        if (!found) {
            err << "读取收件人列表失败：" << found.error() << "\n";
            return 1;
        }
        QList<int> missing;
        for (int id : std::as_const(*wanted)) {
            if (!found.value().contains(id))
                missing << id;
        }
        if (!missing.isEmpty()) {
            err << "找不到收件人记录，编号=" << idList(missing) << "\n";
            return 1;
        }
        ids = *wanted;
    } else {
        // 全部分组 (or the older 所有列表) is every group, as in the batch window's list.
        const QString group = optionValue(args, QStringLiteral("--group"));
        auto listed = rows.ids(ReceiverListStore::isAllGroups(group) ? QString() : group.trimmed());
        if (!listed) {
            err << "读取收件人列表失败：" << listed.error() << "\n";
            return 1;
        }
        ids = listed.value();
    }
    if (ids.isEmpty()) {
        err << (byGroup ? "该分组没有收件人，没有打印任何快递单\n" : "收件人列表为空，没有打印任何快递单\n");
        return 1;
    }

    std::unique_ptr<PrintSurface> surface = openOutput(pdf, printerName, err);
    if (!surface)
        return 1;
    PrintEngine engine(*surface);
    PrintEngine::Setup setup;
    setup.typeId = typeId.value();
    setup.typeLabel = type;
    if (const Status prepared = engine.prepare(setup); !prepared) {
        err << prepared.error() << "\n";
        return 1;
    }

    BatchOptions options;
    options.shape = WaybillShape::ofBill(engine.bill());
    options.copies = copies;
    options.selectorText = engine.bill().describe;
    options.runTitle = QStringLiteral("命令行批量打印");
    const BatchJournal journal;
    const FieldSource base = fieldSourceOf(sender.value(), engine.bill(), engine.checkMark());
    const BatchOutcome outcome = BatchPrinter(engine, &journal).run(ids, base, options);
    if (!outcome.ok()) {
        err << "批量打印出错导致中止,错误提示:" << outcome.error << "\n";
        return 1;
    }
    out << "{\"pages\": " << outcome.pages << "}\n";
    int rc = 0;
    if (!outcome.missingIds.isEmpty()) {
        err << "调用错误，找不到记录，编号=" << idList(outcome.missingIds) << "\n";
        rc = 1;
    }
    for (const QString& note : outcome.notes)
        err << note << "\n";
    if (!outcome.notes.isEmpty() || prompter.spoke())
        rc = 1;
    return rc;
}

} // namespace

int batchCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    return runInProgramFolder(args, err, [&](StreamPrompter& prompter) { return batchWith(args, out, err, prompter); });
}

} // namespace qsn::cli
