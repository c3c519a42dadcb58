/*
 * Implements the template subcommands on a database connection of their own. list writes one JSON
 * line per bill type, and export writes chosen types to a package. import validates every type and
 * target name of a package before importing any. download asks the service site for templates,
 * waits on a local event loop, unpacks the archives and imports the packages found.
 */
#include "TemplateCommand.h"

#include "CliSupport.h"

#include "core/common/AppRoot.h"
#include "core/common/ServiceSite.h"
#include "core/model/BillType.h"
#include "core/model/TemplatePackageReader.h"
#include "core/online/TemplateDownload.h"
#include "core/storage/Database.h"
#include "core/templates/TemplateManager.h"
#include "core/templates/TemplatePackage.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qsn::cli {

namespace {

// A named connection, opened and closed by templateCommand, which every database call here passes
// along.
const QString kConnection = QStringLiteral("cli-template");

const char kUsage[] = "用法:\n"
                      "  qsnkdd-cli template list --home DIR\n"
                      "  qsnkdd-cli template export --home DIR --type NAME [--type NAME …] --out FILE.qsn\n"
                      "  qsnkdd-cli template import --home DIR --file FILE.qsn [--type NAME] [--name 新模板名称] [--replace]\n"
                      "  qsnkdd-cli template download --home DIR --ids TEXT\n";

// Collects the value after each occurrence of name; the ++i skips that value, and the i + 1 bound
// ignores a name at the very end. E.g. --type A --out F --type B gives A, B.
QStringList allValues(const QStringList& args, const QString& name)
{
    QStringList values;
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args.at(i) == name)
            values << args.at(++i);
    }
    return values;
}

// One compact JSON object without a line break, so each call yields one output line.
QString line(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

int list(QTextStream& out)
{
    for (const QString& name : BillType::listTypeNames(kConnection)) {
        const auto t = BillType::findByTypeName(name, kConnection);
        // A name listed but not found again is skipped without a message.
        if (!t)
            continue;
        out << line({{QStringLiteral("CheckTypeID"), t->checkTypeID()},
                     {QStringLiteral("TypeName"), t->typeName()},
                     {QStringLiteral("TypeFirstName"), t->getCategory()},
                     {QStringLiteral("TypeDescribe"), t->typeDescribe()},
                     {QStringLiteral("ImgFile"), t->imgFile()},
                     {QStringLiteral("IsDefault"), t->isDefault()},
                     {QStringLiteral("IsCommon"), t->isCommon()},
                     {QStringLiteral("ShowOrd"), t->showOrd()},
                     {QStringLiteral("PWidth"), t->pWidth()},
                     {QStringLiteral("PHeight"), t->pHeight()}})
            << "\n";
    }
    return 0;
}

int exportTypes(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QStringList types = allValues(args, QStringLiteral("--type"));
    const QString file = optionValue(args, QStringLiteral("--out"));
    if (types.isEmpty() || file.isEmpty()) {
        err << kUsage;
        return 2;
    }
    // Made absolute so the reported file path does not depend on the working directory.
    const QString path = QFileInfo(file).absoluteFilePath();
    auto written = TemplatePackage::exportTypes(types, path, kConnection, AppRoot::path());
    if (!written) {
        err << "模板导出失败: " << written.error() << "\n";
        return 1;
    }
    out << line({{QStringLiteral("file"), path},
                 {QStringLiteral("types"), QJsonArray::fromStringList(written.value().typeNames)},
                 {QStringLiteral("items"), written.value().items},
                 {QStringLiteral("configs"), written.value().configs}})
        << "\n";
    return 0;
}

int importTypes(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString file = optionValue(args, QStringLiteral("--file"));
    if (file.isEmpty()) {
        err << kUsage;
        return 2;
    }
    const QString path = QFileInfo(file).absoluteFilePath();
    // The dialog's rules: a package file by its extension, and a new name as the template manager names templates.
    if (!TemplatePackageReader::hasPackageExtension(path)) {
        err << "模板导入失败: 请选择标准的票据包，例如：新家豪速递.hwk（文件名须以 .qsn 或 .hwk 结尾）: " << file << "\n";
        return 1;
    }
    const bool replace = args.contains(QStringLiteral("--replace"));
    const QString newDescribe = optionValue(args, QStringLiteral("--name")).trimmed();
    // --name is validated whenever it appears, so an empty value fails; the trimmed name must be
    // one that cleanName leaves unchanged and no longer than maxNameLength.
    if (args.contains(QStringLiteral("--name"))) {
        const QString cleaned = TemplateManager::cleanName(newDescribe);
        if (cleaned.isEmpty() || cleaned != newDescribe) {
            err << "模板导入失败: " << TemplateManager::invalidNameMessage() << "\n";
            return 1;
        }
        if (cleaned.size() > TemplateManager::maxNameLength) {
            err << "模板导入失败: 模板名字不能超过" << TemplateManager::maxNameLength << "个字，请输入短一些的名字~\n";
            return 1;
        }
    }
    // Without --type every type the package lists is imported; an empty list is an error.
    QStringList names = allValues(args, QStringLiteral("--type"));
    if (names.isEmpty()) {
        TemplatePackageReader package;
        package.setPackagePath(path);
        if (const Status s = package.openPackage(); !s) {
            err << "模板导入失败: " << s.error() << "\n";
            return 1;
        }
        auto inPackage = package.packageTypeNames();
        if (!inPackage) {
            err << "模板导入失败: " << inPackage.error() << "\n";
            return 1;
        }
        if (inPackage.value().isEmpty()) {
            err << "模板导入失败: 抱歉,青隼从包里找不到可用于导入的票据！\n";
            return 1;
        }
        names = inPackage.value();
    }
    // A new description fits one type only, so several types together with --name is a usage error
    // (2).
    if (!newDescribe.isEmpty() && names.size() != 1) {
        err << "模板包中有多个模板，用 --name 时请用 --type 选定一个\n";
        return 2;
    }
    // Every type is checked, and every name it would take, before anything is imported: a package whose second
    // type is bad imports nothing, and no template is replaced unless --replace says so.
    if (const Status s = BillType::checkPackageTypes(path, names, kConnection); !s) {
        err << "模板导入失败: " << s.error() << "\n";
        return 1;
    }
    {
        // A second pass opens the package again to learn each type's category, so the target name
        // under --name can be built and checked for an existing template; a type that fails to
        // load is skipped here.
        TemplatePackageReader package;
        package.setPackagePath(path);
        if (const Status s = package.openPackage(); !s) {
            err << "模板导入失败: " << s.error() << "\n";
            return 1;
        }
        // This loop only checks; nothing is written to the database until every target has passed.
        for (const QString& name : std::as_const(names)) {
            if (!package.loadPackageType(name))
                continue;
            const QString target =
                newDescribe.isEmpty() ? name : BillType::fullName(package.packageCategory(), newDescribe);
            // Without --replace an existing target stops the command before anything is imported.
            if (!replace && BillType::findByTypeName(target, kConnection)) {
                err << "模板导入失败: [" << target << "]模板已经存在。要导入覆盖它，请加 --replace；"
                    << "要另存为新模板，请用 --name 起一个没有用过的名字\n";
                return 1;
            }
        }
    }
    QJsonArray imported;
    // Types are imported one at a time; a failure stops the loop and lists those already imported,
    // which stay in place.
    for (const QString& name : std::as_const(names)) {
        auto r = BillType::importPackageType(path, name, AppRoot::path(), kConnection, newDescribe);
        if (!r) {
            err << "模板导入失败: [" << name << "] " << r.error() << "\n";
            if (!imported.isEmpty())
                err << "已导入: " << QString::fromUtf8(QJsonDocument(imported).toJson(QJsonDocument::Compact)) << "\n";
            return 1;
        }
        imported.append(QJsonObject{{QStringLiteral("typeName"), r.value().typeName},
                                    {QStringLiteral("checkTypeID"), r.value().checkTypeID},
                                    {QStringLiteral("imgFile"), r.value().imgFile},
                                    {QStringLiteral("replaced"), r.value().replaced},
                                    {QStringLiteral("items"), r.value().items},
                                    {QStringLiteral("configs"), r.value().configs}});
    }
    out << line({{QStringLiteral("file"), path}, {QStringLiteral("imported"), imported}}) << "\n";
    return 0;
}

// Message boxes break lines with "\r"; a terminal wants "\n".
QString plain(QString text)
{
    // "\r\n" is replaced first so that it becomes one line break, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int download(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString ids = optionValue(args, QStringLiteral("--ids"));
    if (ids.trimmed().isEmpty()) {
        err << kUsage;
        return 2;
    }
    if (!ServiceSite::isConfigured()) {
        err << plain(ServiceSite::notConfiguredMessage()) << "\n";
        return 1;
    }
    // Both finished signals quit the same loop, so each exec below returns at the next of them.
    TemplateDownload service;
    QEventLoop loop;
    bool listed = false;
    QString listMessage;
    QObject::connect(&service, &TemplateDownload::listFinished, &loop, [&](bool ok, const QString& message) {
        listed = ok;
        listMessage = message;
        loop.quit();
    });
    int downloaded = 0;
    QObject::connect(&service, &TemplateDownload::downloadsFinished, &loop, [&](int n, bool) {
        downloaded = n;
        loop.quit();
    });
    // If the request is not started no signal is awaited and the loop never runs.
    if (!service.requestList(ids)) {
        err << "模版下载失败\n";
        return 1;
    }
    loop.exec();
    if (!listed) {
        err << plain(listMessage) << "\n";
        return 1;
    }
    // When no download starts the loop is not run again and downloaded stays 0.
    if (service.startDownloads())
        loop.exec();

    QStringList problems;
    QStringList packages;
    // A row not downloaded becomes a problem with its message. A downloaded archive is unpacked,
    // and refused entries are recorded as problems while the package files found are still
    // imported.
    for (const TemplateDownload::Row& row : service.rows()) {
        if (row.state != TemplateDownload::RowState::Downloaded) {
            problems << QStringLiteral("[%1] %2").arg(row.entry.checkType, plain(row.message));
            continue;
        }
        auto outcome = service.unpack(row.file);
        if (!outcome) {
            problems << QStringLiteral("[%1] 解压失败：%2").arg(row.entry.checkType, outcome.error());
            continue;
        }
        for (const QString& refused : outcome.value().refused)
            problems << QStringLiteral("[%1] 解压失败：%2").arg(row.entry.checkType, refused);
        packages << TemplateDownload::packageFiles(outcome.value());
    }
    QStringList types;
    for (const QString& file : std::as_const(packages)) {
        const auto result = TemplateDownload::importPackageFile(file, kConnection, AppRoot::path());
        types << result.imported;
        // A package can import some types and still report an error; both are kept.
        if (!result.error.isEmpty())
            problems << QFileInfo(file).fileName() + QStringLiteral("：") + result.error;
    }
    // The JSON line is written in every outcome once listing succeeded; the messages below only go
    // to err.
    out << line({{QStringLiteral("listed"), int(service.rows().size())},
                 {QStringLiteral("downloaded"), downloaded},
                 {QStringLiteral("imported"), int(types.size())},
                 {QStringLiteral("types"), QJsonArray::fromStringList(types)}})
        << "\n";
    if (downloaded == 0)
        err << "下载模版失败，请检查电脑是否可以正常联网(" << service.siteHost() << ")!\n";
    else if (types.isEmpty())
        err << "本次导入模版失败了,请稍候重试或咨询青隼客服~\n";
    if (!problems.isEmpty())
        err << problems.join(QLatin1Char('\n')) << "\n";
    // Success needs no problems at all and at least one imported type; e.g. two types imported
    // with one refused file still exits 1.
    return problems.isEmpty() && !types.isEmpty() ? 0 : 1;
}

} // namespace

int templateCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // The subcommand is checked before the data folder or database is touched, so a wrong one
    // opens nothing.
    const QString sub = args.value(0);
    const QString home = optionValue(args, QStringLiteral("--home"));
    if (sub != QLatin1String("list") && sub != QLatin1String("export") && sub != QLatin1String("import") &&
        sub != QLatin1String("download")) {
        err << kUsage;
        return 2;
    }
    if (!useDataFolder(home, err))
        return 1;
    if (auto db = Database::openMain(kConnection); !db) {
        err << "数据库打开失败: " << db.error() << "\n";
        return 1;
    }
    // Subcommands get the arguments after the subcommand word; list needs none.
    const QStringList rest = args.mid(1);
    const int rc = sub == QLatin1String("list")       ? list(out)
                   : sub == QLatin1String("export")   ? exportTypes(rest, out, err)
                   : sub == QLatin1String("download") ? download(rest, out, err)
                                                      : importTypes(rest, out, err);
    // The connection is closed after every subcommand, whatever its result.
    Database::close(kConnection);
    return rc;
}

} // namespace qsn::cli
