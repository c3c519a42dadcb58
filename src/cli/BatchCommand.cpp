/*
 * Runs the batch command, which prints a set of receiver-list rows filled with one sender's fields
 * and can draw waybill numbers from a number range. batchCommand passes batchWith to
 * runInProgramFolder together with a prompter. batchWith validates the options, reads the sender
 * JSON, opens the database and resolves the template type. It then collects row ids from --ids or
 * --group. Only after that does it resolve or create the number range, open the PDF or printer
 * surface, prepare the PrintEngine and let BatchPrinter run over the ids. Usage errors return 2
 * and other failures 1. A finished run also returns 1 when ids were missing, notes were produced
 * or the prompter spoke.
 */
#include "BatchCommand.h"

#include "CliSupport.h"
#include "PrintCliSupport.h"

#include "core/batch/BatchPrinter.h"
#include "core/batch/ReceiverRows.h"
#include "core/records/ReceiverListStore.h"
#include "core/storage/Database.h"
#include "core/storage/WaybillNumberStore.h"

#include <QFileInfo>

#include <algorithm>

namespace qsn::cli {

namespace {

const char kUsage[] = "用法: qsnkdd-cli batch --home DIR --type NAME --sender FILE.json [--group NAME | --ids 1,2,…] "
                      "(--pdf OUT.pdf | --printer QUEUE) [--copies N] [--save-history]\n"
                      "       [--number-range ID | --number-start FIRST --number-count N "
                      "[--check-digit none|mod7|mod10|mod11]]\n"
                      "  没有单号选项时每行打印它自己的快递单号（导入的运单号、快递单号或面单号列）；\n"
                      "  有号段时，没有单号的行依次取号段的下一个单号，同一单号不会发出两次。\n";

// The number range the options name: an existing one, or a new one defined by its first number and count.
// 0 when the options name none; an error text when they are wrong.
Result<int> numberRangeOf(const QStringList& args)
{
    // --number-range and --number-start are mutually exclusive. --number-count and --check-digit
    // are accepted only with --number-start.
    const bool byId = args.contains(QStringLiteral("--number-range"));
    const bool byStart = args.contains(QStringLiteral("--number-start"));
    if (!byId && !byStart) {
        if (args.contains(QStringLiteral("--number-count")) || args.contains(QStringLiteral("--check-digit")))
            return Result<int>::failure(QStringLiteral("--number-count 和 --check-digit 需要与 --number-start 一起使用"));
        return 0;
    }
    if (byId && byStart)
        return Result<int>::failure(QStringLiteral("--number-range 与 --number-start 只能选一个"));
    const WaybillNumberStore store;
    if (byId) {
        bool ok = false;
        const int id = optionValue(args, QStringLiteral("--number-range")).toInt(&ok);
        // A non-numeric id skips the lookup and falls into the same "not found" error as an
        // unknown id.
        auto range = ok ? store.range(id) : Result<std::optional<WaybillNumberRange>>::failure(QString());
        if (!range || !range.value())
            return Result<int>::failure(QStringLiteral("找不到号段：") +
                                        optionValue(args, QStringLiteral("--number-range")));
        return id;
    }
    // Without --check-digit the new range uses the rule none.
    const QString ruleText = args.contains(QStringLiteral("--check-digit"))
                                 ? optionValue(args, QStringLiteral("--check-digit"))
                                 : QStringLiteral("none");
    const auto rule = checkDigitRuleOf(ruleText);
    if (!rule)
        return Result<int>::failure(QStringLiteral("--check-digit 应为 none、mod7、mod10 或 mod11：") + ruleText);
    bool ok = false;
    const int count = optionValue(args, QStringLiteral("--number-count")).toInt(&ok);
    if (!ok)
        return Result<int>::failure(QStringLiteral("--number-count 应为号段的单号数量"));
    auto range = WaybillNumberRange::define(optionValue(args, QStringLiteral("--number-start")), count, *rule);
    if (!range)
        return Result<int>::failure(range.error());
    // A new range is added to the store here, and its id is what the caller passes to the print
    // run. batchWith therefore calls this only after the rows are known to exist.
    return store.addRange(range.value());
}

// Joins ids with commas for the error messages, e.g. 4,9.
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
    // Empty parts are skipped, so "1,,2" and a trailing comma pass. Input of only commas gives an
    // empty list, which batchWith later reports as an empty receiver list. Zero, negative and
    // non-numeric parts fail the whole text. Sorting and unique turn "2,2,1" into 1,2.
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
    // A missing, non-numeric, zero or negative --copies becomes 1.
    const int copies = qMax(1, optionValue(args, QStringLiteral("--copies")).toInt());
    // The equality of the two isEmpty tests requires exactly one of --pdf and --printer.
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
        // Every requested id must exist before anything prints. All the missing ones are reported
        // together and nothing is printed.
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
        // Any group other than the all-groups name is trimmed before the lookup.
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

    // The range is checked (or made) once the rows are known to be there, so that a refused run takes no numbers.
    auto numberRange = numberRangeOf(args);
    if (!numberRange) {
        err << numberRange.error() << "\n";
        // Option mistakes from numberRangeOf start with "--" and count as usage errors (2). An
        // unknown range or a definition that WaybillNumberRange rejects gives 1.
        return numberRange.error().startsWith(QLatin1String("--")) ? 2 : 1;
    }

    std::unique_ptr<PrintSurface> surface = openOutput(pdf, printerName, err);
    if (!surface)
        return 1;
    PrintEngine engine(*surface);
    PrintEngine::Setup setup;
    setup.typeId = typeId.value();
    setup.typeLabel = type;
    // prepare loads the bill for the type. engine.bill() and engine.checkMark() used below depend
    // on it having succeeded.
    if (const Status prepared = engine.prepare(setup); !prepared) {
        err << prepared.error() << "\n";
        return 1;
    }

    BatchOptions options;
    // The waybill shape and the selector text both come from the prepared bill.
    options.shape = WaybillShape::ofBill(engine.bill());
    options.copies = copies;
    options.selectorText = engine.bill().describe;
    options.runTitle = QStringLiteral("命令行批量打印");
    options.numberRangeId = numberRange.value();
    options.saveToHistory = args.contains(QStringLiteral("--save-history"));
    const BatchJournal journal;
    // The sender's values are the base fields for every page. BatchPrinter fills in each row's own
    // fields on top of them.
    const FieldSource base = fieldSourceOf(sender.value(), engine.bill(), engine.checkMark());
    const BatchOutcome outcome = BatchPrinter(engine, &journal).run(ids, base, options);
    if (!outcome.ok()) {
        err << "批量打印出错导致中止,错误提示:" << outcome.error << "\n";
        return 1;
    }
    // The range and the count of assigned numbers are printed only when a range was in use.
    if (options.numberRangeId > 0)
        out << "{\"pages\": " << outcome.pages << ", \"numberRange\": " << options.numberRangeId
            << ", \"numbersAssigned\": " << outcome.numbersAssigned << "}\n";
    else
        out << "{\"pages\": " << outcome.pages << "}\n";
    int rc = 0;
    // Ids the printer could not find are reported and make the exit code 1, even though the other
    // pages were printed.
    if (!outcome.missingIds.isEmpty()) {
        err << "调用错误，找不到记录，编号=" << idList(outcome.missingIds) << "\n";
        rc = 1;
    }
    for (const QString& note : outcome.notes)
        err << note << "\n";
    // Notes, or the prompter having spoken during the run, also turn a completed run into exit
    // code 1.
    if (!outcome.notes.isEmpty() || prompter.spoke())
        rc = 1;
    return rc;
}

} // namespace

int batchCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // The prompter that runInProgramFolder supplies reaches batchWith so that its spoke() can
    // affect the exit code.
    return runInProgramFolder(args, err, [&](StreamPrompter& prompter) { return batchWith(args, out, err, prompter); });
}

} // namespace qsn::cli
