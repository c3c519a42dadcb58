#include "PrintCommand.h"

#include "CliSupport.h"

#include "common/AppRoot.h"
#include "common/Prompter.h"
#include "print/FontMap.h"
#include "print/PdfSurface.h"
#include "print/PrintEngine.h"
#include "printer/PrinterSurface.h"
#include "storage/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace qsn::cli {

namespace {

// Messages of the print engine go to standard error.
class StreamPrompter final : public Prompter
{
public:
    explicit StreamPrompter(QTextStream& err) : m_err(err) {}
    void message(const QString& text, const QString&, Icon) override { m_err << text << "\n"; }
    bool ask(const QString&, const QString&) override { return false; }
    Answer askYesNoCancel(const QString&, const QString&) override { return Answer::Cancel; }
    std::optional<QString> input(const QString&, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }

private:
    QTextStream& m_err;
};

int printWith(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString type = optionValue(args, QStringLiteral("--type"));
    const QString valuesFile = optionValue(args, QStringLiteral("--values"));
    const QString pdf = optionValue(args, QStringLiteral("--pdf"));
    const QString printerName = optionValue(args, QStringLiteral("--printer"));
    const int copies = qMax(1, optionValue(args, QStringLiteral("--copies")).toInt());
    if (type.isEmpty() || valuesFile.isEmpty() || pdf.isEmpty() == printerName.isEmpty()) {
        err << "用法: qsnkdd-cli print --home DIR --type NAME --values FILE.json [--pdf OUT.pdf | --printer QUEUE] "
               "[--copies N]\n";
        return 2;
    }

    QFile f(valuesFile);
    if (!f.open(QIODevice::ReadOnly)) {
        err << "无法读取字段文件：" << valuesFile << "\n";
        return 1;
    }
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &perr);
    if (!doc.isObject()) {
        err << "字段文件不是 JSON 对象：" << perr.errorString() << "\n";
        return 1;
    }
    QHash<QString, QString> values;
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QJsonValue v = it.value();
        QString text;
        if (v.isString())
            text = v.toString();
        else if (v.isDouble())
            text = QString::number(v.toDouble(), 'g', 15);
        else if (v.isBool())
            text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        values.insert(it.key().trimmed().toUpper(), text);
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

    std::unique_ptr<PrintSurface> surface;
    if (!pdf.isEmpty()) {
        surface = std::make_unique<PdfSurface>(QFileInfo(pdf).absoluteFilePath());
    } else {
        if (!PrinterSurface::printerNames().contains(printerName)) {
            err << "没有找到打印机：" << printerName << "\n";
            return 1;
        }
        surface = std::make_unique<PrinterSurface>(printerName);
    }

    bool ready = false;
    PrintEngine engine(*surface, ready);
    PrintEngine::Setup setup;
    setup.typeId = typeId.value();
    setup.typeLabel = type;
    if (!engine.PrintPrepare(setup) || !engine.PrinterTransBegin(copies, engine.bill().describe))
        return 1;
    QHash<QString, bool> isTick;
    for (const CatalogueEntry& e : engine.bill().printList)
        isTick.insert(e.name.toUpper(), e.kind.trimmed().compare(QLatin1String("CHECKBOX"), Qt::CaseInsensitive) == 0);
    const QString mark = engine.checkMark();
    const bool sent = engine.SendCheckToPrinter([&](const QString& name) -> std::optional<QString> {
        const QString key = name.toUpper();
        auto it = values.constFind(key);
        if (it == values.constEnd())
            return std::nullopt;
        if (isTick.value(key)) {
            const QString v = it->trimmed();
            const bool ticked =
                !v.isEmpty() && v != QLatin1String("0") && v.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
            return ticked ? mark : QString();
        }
        return *it;
    });
    if (!sent || !engine.PrinterTransEnd()) {
        err << "打印失败\n";
        return 1;
    }
    if (!engine.failedItems().isEmpty())
        return 1;
    out << (pdf.isEmpty() ? QStringLiteral("已发送到打印机 ") + printerName : QStringLiteral("已写入 ") + pdf) << "\n";
    return 0;
}

} // namespace

int printCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString home = optionValue(args, QStringLiteral("--home"));
    if (home.isEmpty()) {
        err << "缺少 --home DIR\n";
        return 2;
    }
    AppRoot::setPath(QFileInfo(home).absoluteFilePath());
    FontMap::install();
    StreamPrompter prompter(err);
    Prompter::install(&prompter);
    const int rc = printWith(args, out, err);
    Prompter::install(nullptr);
    Database::close(Database::mainConnection);
    return rc;
}

} // namespace qsn::cli
