/*
 * Implements the ruler command. It loads a bill type's paper from the main database, opens the PDF
 * or print-queue output and reads the stored correction for that output's printer name. It prints
 * a RulerPage sized to the paper and reports the paper, the correction and the cross positions as
 * one compact JSON line.
 */
#include "RulerCommand.h"

#include "CliSupport.h"
#include "PrintCliSupport.h"

#include "core/common/AppRoot.h"
#include "core/print/BillPrintRepository.h"
#include "core/print/PrintOffsetStore.h"
#include "core/print/RulerPage.h"
#include "core/storage/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qsn::cli {

namespace {

int printRuler(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString type = optionValue(args, QStringLiteral("--type"));
    const QString pdf = optionValue(args, QStringLiteral("--pdf"));
    const QString queue = optionValue(args, QStringLiteral("--printer"));
    // Exactly one of --pdf and --printer must be given; equal emptiness means both or neither.
    if (type.isEmpty() || pdf.isEmpty() == queue.isEmpty()) {
        err << "用法: qsnkdd-cli ruler --home DIR --type NAME (--pdf OUT.pdf | --printer QUEUE)\n";
        return 2;
    }
    // A missing database file is reported on its own, before any attempt to open it.
    if (!QFileInfo::exists(AppRoot::databaseFile())) {
        err << "数据库文件不存在: " << QDir::toNativeSeparators(AppRoot::databaseFile()) << "\n";
        return 1;
    }
    auto db = Database::openMain();
    if (!db) {
        err << "数据库打开失败: " << db.error() << "\n";
        return 1;
    }
    BillPrintRepository repo;
    auto typeId = repo.typeIdByName(type);
    if (!typeId) {
        err << typeId.error() << "\n";
        return 1;
    }
    auto bill = repo.load(typeId.value());
    if (!bill) {
        // A load failure without error text is reported as the type not being found.
        err << (bill.error().isEmpty() ? QStringLiteral("没有找到票据类型：") + type : bill.error()) << "\n";
        return 1;
    }

    // Kept only for the JSON report; openOutput resolves the same path itself.
    const QString pdfPath = pdf.isEmpty() ? QString() : QFileInfo(pdf).absoluteFilePath();
    std::unique_ptr<PrintSurface> surface = openOutput(pdf, queue, err);
    if (!surface)
        return 1;
    // The correction is looked up by the name the opened surface reports, so a PDF output uses
    // whatever correction is stored under that name.
    auto correction = PrintOffsetStore().printerCorrection(surface->printerName());
    if (!correction) {
        err << "无法读取打印机偏移: " << correction.error() << "\n";
        return 1;
    }

    // The page is built from the bill's paper size and orientation; the JSON reports the page's
    // own values rather than the bill's.
    const RulerPage page = RulerPage::forPaper(bill->paperWidth, bill->paperHeight, bill->landscape);
    if (Status s = page.print(*surface, QStringLiteral("青隼校准页-") + bill->describe, correction.value()); !s) {
        err << "打印校准页失败: " << s.error() << "\n";
        return 1;
    }

    QJsonObject result;
    result.insert(QStringLiteral("command"), QStringLiteral("ruler"));
    result.insert(QStringLiteral("type"), bill->typeName);
    result.insert(QStringLiteral("typeId"), bill->typeId);
    // The report names either the queue or the absolute PDF path, matching the output actually
    // used.
    if (pdfPath.isEmpty())
        result.insert(QStringLiteral("printer"), queue);
    else
        result.insert(QStringLiteral("pdf"), QDir::toNativeSeparators(pdfPath));
    result.insert(QStringLiteral("unit"), QStringLiteral("0.1mm"));
    result.insert(QStringLiteral("paper"), QJsonObject{{QStringLiteral("width"), page.paperWidth()},
                                                       {QStringLiteral("height"), page.paperHeight()},
                                                       {QStringLiteral("landscape"), page.landscape()}});
    const PrinterCorrection& c = correction.value();
    result.insert(QStringLiteral("correction"), QJsonObject{{QStringLiteral("x"), c.offsetX},
                                                            {QStringLiteral("y"), c.offsetY},
                                                            {QStringLiteral("scaleX"), c.scaleX},
                                                            {QStringLiteral("scaleY"), c.scaleY}});
    QJsonArray crosses;
    // One object per cross with its name and nominal x and y, in the order the page lists them.
    for (const RulerCross& cross : page.crosses())
        crosses.append(QJsonObject{
            {QStringLiteral("name"), cross.name}, {QStringLiteral("x"), cross.x}, {QStringLiteral("y"), cross.y}});
    result.insert(QStringLiteral("crosses"), crosses);
    out << QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)) << "\n";
    return 0;
}

} // namespace

int rulerCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    return runInProgramFolder(args, err, [&](StreamPrompter&) { return printRuler(args, out, err); });
}

} // namespace qsn::cli
