/*
 * Helpers shared by the printing commands. They read field values from a JSON file and turn them
 * into the field source of one bill type. They choose the output between a PDF file and an
 * existing print queue. A wrapper selects the data folder, installs fonts and a StreamPrompter
 * before a command, and closes the main database connection after it.
 */
#include "PrintCliSupport.h"

#include "CliSupport.h"
#include "FieldValues.h"

#include "core/common/AppRoot.h"
#include "core/model/WaybillFields.h"
#include "core/print/FontMap.h"
#include "core/print/PdfSurface.h"
#include "printer/PrinterSurface.h"
#include "core/storage/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace qsn::cli {

Result<QHash<QString, QString>> readFieldValues(const QString& fileName)
{
    using R = Result<QHash<QString, QString>>;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return R::failure(QStringLiteral("无法读取字段文件：") + fileName);
    // The size is checked before reading, and the read is capped at the same limit, so an
    // oversized file is refused rather than loaded.
    if (f.size() > maxFieldValuesBytes)
        return R::failure(QStringLiteral("字段文件过大（超过 %1 MB）：").arg(maxFieldValuesBytes / (1024 * 1024)) +
                          fileName);
    return parseFieldValues(f.read(maxFieldValuesBytes), fileName);
}

FieldSource fieldSourceOf(const QHash<QString, QString>& values, const BillPrintData& bill, const QString& checkMark)
{
    // Maps each upper-cased item name to whether its kind is CHECKBOX, compared trimmed and
    // case-insensitively; e.g. kind " checkbox " marks the item as a tick box.
    QHash<QString, bool> isTick;
    for (const CatalogueEntry& e : bill.printList)
        isTick.insert(e.name.toUpper(), e.kind.trimmed().compare(QLatin1String("CHECKBOX"), Qt::CaseInsensitive) == 0);
    // Both tables are captured by value, so the returned source stays usable after values and bill
    // go out of scope.
    return [values, isTick, checkMark](const QString& name) -> std::optional<QString> {
        const QString key = name.toUpper();
        auto it = values.constFind(key);
        if (it == values.constEnd())
            return std::nullopt;
        if (isTick.value(key)) {
            return WaybillFields::tickText(WaybillFields::meansTicked(*it), checkMark);
        }
        return *it;
    };
}

std::unique_ptr<PrintSurface> openOutput(const QString& pdf, const QString& queue, QTextStream& err)
{
    if (!pdf.isEmpty())
        return std::make_unique<PdfSurface>(QFileInfo(pdf).absoluteFilePath());
    if (!PrinterSurface::printerNames().contains(queue)) {
        err << "没有找到打印机：" << queue << "\n";
        return nullptr;
    }
    return std::make_unique<PrinterSurface>(queue);
}

int runInProgramFolder(const QStringList& args, QTextStream& err, const std::function<int(StreamPrompter&)>& command)
{
    const QString home = optionValue(args, QStringLiteral("--home"));
    if (!useDataFolder(home, err))
        return 1;
    FontMap::install();
    StreamPrompter prompter(err);
    // The prompter lives on this stack frame, so it is uninstalled again before the function
    // returns.
    Prompter::install(&prompter);
    const int rc = command(prompter);
    Prompter::install(nullptr);
    Database::close(Database::mainConnection);
    return rc;
}

} // namespace qsn::cli
