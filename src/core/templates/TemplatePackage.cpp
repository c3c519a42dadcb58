/*
 * Exports bill types into a SQLite template package. exportTypes first reads every named type and
 * its picture, which pictureOf turns into JPEG bytes. It then makes a hidden temporary file beside
 * the target and opens it on a connection with a unique name. Inside one transaction it creates
 * the kSchema tables, writes a version row, and for each type has writeType add one type row, its
 * item rows and its configuration rows. Only when all of that succeeds is the temporary file given
 * ordinary permissions and renamed onto the target; otherwise QTemporaryFile deletes it.
 */
#include "core/templates/TemplatePackage.h"

#include "core/common/AppRoot.h"
#include "core/model/BillType.h"
#include "core/model/TemplatePackageReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

#include <atomic>
#include <cstdio>

namespace qsn {

namespace {

// _CKControl and _Config number their own rows, so copied items and configuration rows get fresh
// Ids in insert order; writeType never fills Ini_text.
const char* const kSchema[] = {
    "CREATE TABLE _CKTypeTable (CheckTypeID INTEGER, TypeFirstName TEXT, TypeName TEXT COLLATE NOCASE, "
    "TypeDescribe TEXT, ImgFile TEXT, IsDefault TEXT, ShowOrd INTEGER, CheckBoxs TEXT, XMove INTEGER, "
    "YMove INTEGER, TWidth INTEGER, THeight INTEGER, PWidth INTEGER, PHeight INTEGER, HVPrint INTEGER, "
    "Img_Bytes BLOB, Ini_text TEXT)",
    "CREATE TABLE _CKControl (Id INTEGER PRIMARY KEY AUTOINCREMENT, CheckTypeID INTEGER, CtlName TEXT, "
    "CtlCName TEXT, CtlFontName TEXT, ctlFontColor TEXT, CtlFontSize INTEGER, BreakFontSize INTEGER, "
    "Italic INTEGER, Bold INTEGER, UnderLine INTEGER, FitParam TEXT, BreakNum TEXT, CtlType TEXT, "
    "InitValue TEXT, CtlX INTEGER, CtlY INTEGER, CtlW INTEGER, CtlH INTEGER, CtlLH INTEGER, Align INTEGER, "
    "SrcX INTEGER, SrcY INTEGER, SrcH INTEGER, SrcW INTEGER, NeedShow INTEGER, NeedPrint INTEGER, "
    "ShowOrd INTEGER)",
    "CREATE TABLE _Config (Id INTEGER PRIMARY KEY AUTOINCREMENT, DMName VARCHAR(50), DMValue VARCHAR(200), "
    "CheckTypeId INTEGER)",
};

// The item columns copied from CKControl, in package order.
const QStringList& itemColumns()
{
    // This order sets both the insert's column list and the list given to storedItemColumns, so
    // value i of each row is bound to column i.
    static const QStringList columns = {
        "CheckTypeID", "CtlName", "CtlCName",  "CtlFontName", "ctlFontColor", "CtlFontSize", "BreakFontSize",
        "Italic",      "Bold",    "UnderLine", "FitParam",    "BreakNum",     "CtlType",     "InitValue",
        "CtlX",        "CtlY",    "CtlW",      "CtlH",        "CtlLH",        "Align",       "SrcX",
        "SrcY",        "SrcH",    "SrcW",      "NeedShow",    "NeedPrint",    "ShowOrd",
    };
    return columns;
}

QString imageFolderOf(const QString& programFolder)
{
    // An empty program folder means the application's own image folder; any other folder gets its
    // Image/ subfolder.
    if (programFolder.isEmpty())
        return AppRoot::imageFolder();
    return QDir(programFolder).filePath(QStringLiteral("Image/"));
}

// The picture of a type as JPEG bytes.
Result<QByteArray> pictureOf(const BillType& type, const QString& folder)
{
    const QString name = type.imgFile().trimmed();
    const auto missing =
        Result<QByteArray>::failure(QStringLiteral("模板图片不存在：%1（%2）").arg(name, type.typeName()));
    // A picture name holding a path separator or .. is treated like a missing picture, so only
    // files directly inside the folder are read.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")))
        return missing;
    const QString path = AppRoot::findFileNoCase(folder, name);
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return missing;
    const QByteArray bytes = f.readAll();
    // Bytes that already begin with the JPEG start-of-image marker are stored unchanged; anything
    // else is decoded and saved again as JPEG at quality 92.
    if (bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return bytes;
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return Result<QByteArray>::failure(QStringLiteral("模板图片无法读取：") + name);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 92))
        return Result<QByteArray>::failure(QStringLiteral("模板图片无法转换：") + name);
    return jpeg;
}

Status writeType(const QSqlDatabase& source, const QSqlDatabase& target, const BillType& type,
                 const QByteArray& picture, TemplatePackage::Written& written)
{
    // The type row always gets IsDefault '0' and ShowOrd 0, whatever the source holds, and gets
    // the picture bytes in Img_Bytes.
    auto t = runSql(target,
                    QStringLiteral("INSERT INTO _CKTypeTable (CheckTypeID, TypeFirstName, TypeName, TypeDescribe, "
                                   "ImgFile, IsDefault, ShowOrd, CheckBoxs, XMove, YMove, TWidth, THeight, PWidth, "
                                   "PHeight, HVPrint, Img_Bytes) VALUES (:id, :first, :name, :describe, :img, '0', 0, "
                                   ":boxes, :x, :y, :tw, :th, :pw, :ph, :hv, :bytes)"),
                    {{QStringLiteral(":id"), type.checkTypeID()},
                     {QStringLiteral(":first"), type.getCategory()},
                     {QStringLiteral(":name"), type.typeName()},
                     {QStringLiteral(":describe"), type.typeDescribe()},
                     {QStringLiteral(":img"), type.imgFile().trimmed()},
                     {QStringLiteral(":boxes"), type.checkBoxs()},
                     {QStringLiteral(":x"), type.xMove()},
                     {QStringLiteral(":y"), type.yMove()},
                     {QStringLiteral(":tw"), type.tWidth()},
                     {QStringLiteral(":th"), type.tHeight()},
                     {QStringLiteral(":pw"), type.pWidth()},
                     {QStringLiteral(":ph"), type.pHeight()},
                     {QStringLiteral(":hv"), type.hvPrint()},
                     {QStringLiteral(":bytes"), picture}});
    if (!t)
        return Status::failure(t.error());

    const QString columns = itemColumns().join(QStringLiteral(", "));
    // Items are read through a repository on the source connection, with the same column list that
    // forms the insert.
    auto items = BillTypeRepository(source.connectionName()).storedItemColumns(type.checkTypeID(), itemColumns());
    if (!items)
        return Status::failure(items.error());
    QStringList marks;
    // One named placeholder per column, :c0 to :c26 for the 27 columns.
    for (int i = 0; i < itemColumns().size(); ++i)
        marks << QStringLiteral(":c%1").arg(i);
    const QString insert =
        QStringLiteral("INSERT INTO _CKControl (%1) VALUES (%2)").arg(columns, marks.join(QStringLiteral(", ")));
    for (const QVariantList& row : std::as_const(items.value())) {
        QList<Binding> values;
        for (int i = 0; i < itemColumns().size(); ++i)
            values << Binding{marks[i], row.at(i)};
        auto q = runSql(target, insert, values);
        if (!q)
            return Status::failure(q.error());
        ++written.items;
    }

    // Configuration rows keep their stored order by ID and are written with the type's own
    // CheckTypeID.
    auto configs =
        runSql(source, QStringLiteral("SELECT DMName, DMValue FROM DMTable WHERE CheckTypeId = :id ORDER BY ID"),
               {{QStringLiteral(":id"), type.checkTypeID()}});
    if (!configs)
        return Status::failure(configs.error());
    while (configs.value().next()) {
        auto q =
            runSql(target, QStringLiteral("INSERT INTO _Config (DMName, DMValue, CheckTypeId) VALUES (:n, :v, :t)"),
                   {{QStringLiteral(":n"), configs.value().value(0)},
                    {QStringLiteral(":v"), configs.value().value(1)},
                    {QStringLiteral(":t"), type.checkTypeID()}});
        if (!q)
            return Status::failure(q.error());
        ++written.configs;
    }
    // The name is recorded last, after all of its rows are in.
    written.typeNames << type.typeName();
    return {};
}

} // namespace

Result<TemplatePackage::Written> TemplatePackage::exportTypes(const QStringList& typeNames, const QString& file,
                                                              const QString& connectionName,
                                                              const QString& programFolder)
{
    using R = Result<Written>;
    if (typeNames.isEmpty())
        return R::failure(QStringLiteral("请选择要导出的模板"));
    // The extension is checked with the package reader's own test before anything is read.
    if (!TemplatePackageReader::hasPackageExtension(file))
        return R::failure(QStringLiteral("模板包的文件名须以 .qsn 或 .hwk 结尾：") + file);

    // Everything is read before the file is written.
    const QString folder = imageFolderOf(programFolder);
    QList<std::pair<BillType, QByteArray>> types;
    // A missing type or an unreadable picture fails the export before the target folder or any
    // file is touched.
    for (const QString& name : typeNames) {
        auto type = BillType::findByTypeName(name, connectionName);
        if (!type)
            return R::failure(QStringLiteral("模板不存在：") + name);
        auto picture = pictureOf(*type, folder);
        if (!picture)
            return R::failure(picture.error());
        // Two names that resolve to the same CheckTypeID are written once, under the first of
        // them.
        bool duplicate = false;
        for (const auto& t : types)
            duplicate = duplicate || t.first.checkTypeID() == type->checkTypeID();
        if (!duplicate)
            types.append({*type, picture.value()});
    }

    const QFileInfo target(file);
    // The target folder is made if missing, since the temporary file must sit in it.
    if (!QDir().mkpath(target.absolutePath()))
        return R::failure(QStringLiteral("无法建立文件夹：") + target.absolutePath());
    // The temporary file sits in the target folder under a leading dot and a random suffix, so the
    // final rename stays within one folder.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return R::failure(QStringLiteral("无法写入模板包：") + temp.errorString());
    // Closed at once: only the name is reserved here, SQLite opens the file itself, and the object
    // still deletes the file when destroyed unless auto-removal is turned off.
    temp.close();

    // The counter gives each export its own connection name, so two exports never share a
    // connection.
    static std::atomic<int> serial{0};
    const QString connection = QStringLiteral("qsn-package-out-%1").arg(++serial);
    Written written;
    Status s;
    {
        // The enclosing scope ends this QSqlDatabase handle before removeDatabase, which Qt needs
        // in order to drop the connection.
        QSqlDatabase out = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        out.setDatabaseName(temp.fileName());
        if (!out.open()) {
            s = Status::failure(QStringLiteral("无法写入模板包：") + temp.fileName());
        } else {
            // Schema, version row and all types go in one transaction; any failure rolls all of it
            // back, and the temporary file is later deleted.
            s = inTransaction(out, [&]() -> Status {
                for (const char* sql : kSchema) {
                    auto q = runSql(out, QString::fromLatin1(sql));
                    if (!q)
                        return Status::failure(q.error());
                }
                auto v = runSql(out, QStringLiteral("INSERT INTO _Config (DMName, DMValue) VALUES ('version', :v)"),
                                {{QStringLiteral(":v"), formatVersion()}});
                if (!v)
                    return Status::failure(v.error());
                // Source rows are read from the caller's connection while the package is written
                // through out.
                const QSqlDatabase source = Database::connection(connectionName);
                for (const auto& [type, picture] : types) {
                    if (const Status one = writeType(source, out, type, picture, written); !one)
                        return one;
                }
                return {};
            });
            out.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // On any failure up to here the target file has not been touched.
    if (!s)
        return R::failure(QStringLiteral("无法写入模板包：") + s.error());
    // A temporary file is private to its owner; a package is an ordinary file.
    QFile::setPermissions(temp.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ReadOther);
    // rename(2) puts the complete file in place in one step, replacing an older file of that name.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return R::failure(QStringLiteral("无法写入模板包：") + target.absoluteFilePath());
    // Auto-removal is turned off only after a successful rename; on every earlier return the
    // destructor still deletes the temporary file.
    temp.setAutoRemove(false);
    return written;
}

} // namespace qsn
