/*
 * Implements the print command inside runInProgramFolder. It checks the arguments, reads the field
 * values and finds the bill type by name in the main database. It then opens the PDF or printer
 * output and drives a PrintEngine through prepare, begin, one page, and end or abort.
 */
#include "PrintCommand.h"

#include "CliSupport.h"
#include "PrintCliSupport.h"

#include "core/print/PrintEngine.h"
#include "core/storage/Database.h"

#include <QFileInfo>

namespace qsn::cli {

namespace {

int printWith(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString type = optionValue(args, QStringLiteral("--type"));
    const QString valuesFile = optionValue(args, QStringLiteral("--values"));
    const QString pdf = optionValue(args, QStringLiteral("--pdf"));
    const QString printerName = optionValue(args, QStringLiteral("--printer"));
    // A missing or non-numeric --copies gives 0 from toInt, which becomes 1.
    const int copies = qMax(1, optionValue(args, QStringLiteral("--copies")).toInt());
    // The last test requires exactly one of --pdf and --printer: both given or both missing are a
    // usage error.
    if (type.isEmpty() || valuesFile.isEmpty() || pdf.isEmpty() == printerName.isEmpty()) {
        err << "用法: qsnkdd-cli print --home DIR --type NAME --values FILE.json [--pdf OUT.pdf | --printer QUEUE] "
               "[--copies N]\n";
        return 2;
    }

    auto read = readFieldValues(valuesFile);
    if (!read) {
        err << read.error() << "\n";
        return 1;
    }
    const QHash<QString, QString> values = read.value();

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

    std::unique_ptr<PrintSurface> surface = openOutput(pdf, printerName, err);
    if (!surface)
        return 1;

    PrintEngine engine(*surface);
    PrintEngine::Setup setup;
    setup.typeId = typeId.value();
    setup.typeLabel = type;
    Status s = engine.prepare(setup);
    if (s)
        s = engine.begin(copies, engine.bill().describe);
    if (!s) {
        err << s.error() << "\n";
        return 1;
    }
    s = engine.printPage(fieldSourceOf(values, engine.bill(), engine.checkMark()));
    // The failure text is read right after the page, before end or abort, and any non-empty text
    // makes the command fail even when ending succeeded.
    const QString failed = engine.failureText();
    if (s)
        s = engine.end();
    else
        engine.abort();
    if (!s) {
        err << "打印失败：" << s.error() << "\n";
        return 1;
    }
    if (!failed.isEmpty()) {
        err << failed << "\n";
        return 1;
    }
    out << (pdf.isEmpty() ? QStringLiteral("已发送到打印机 ") + printerName : QStringLiteral("已写入 ") + pdf) << "\n";
    return 0;
}

} // namespace

int printCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    return runInProgramFolder(args, err, [&](StreamPrompter&) { return printWith(args, out, err); });
}

} // namespace qsn::cli
