/*
 * Reads, writes, deletes and imports bill types, each carried in a BillType object together with
 * its connection name. Finders go through BillTypeRepository and hand rows to readRow. Writes
 * build the row with toRow, which stores the category derived by categoryOf. Changes to several
 * rows run inside inTransaction. A package import has the TemplatePackageReader upgrade and check
 * the loaded type, picks a new identifier and a free picture name, and stages the picture in a
 * temporary file. One transaction then replaces or adds the rows and renames the picture into
 * place.
 */
#include "core/model/BillType.h"

#include "core/common/AppRoot.h"
#include "core/model/BillCategory.h"
#include "core/model/TemplatePackageReader.h"
#include "core/storage/BillTypeRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

namespace qsn {

namespace {

// Aliases of the repository's marks, used for the default and common flags set below.
const QString& kDefault = BillTypeRepository::defaultMark;
const QString& kCommon = BillTypeRepository::commonMark;

// The type's rows: its items and its row, and its dictionary rows.
Status deleteTypeRows(const QSqlDatabase& db, const BillTypeRepository& types, int id)
{
    // Items and the type row go first through the repository, then the DMTable rows keyed by
    // CheckTypeId. The first failure is returned and the rest is not run.
    if (const Status s = types.deleteTypeWithItems(id); !s)
        return s;
    auto q = runSql(db, QStringLiteral("DELETE FROM DMTable WHERE CheckTypeId = :id"), {{QStringLiteral(":id"), id}});
    return q ? Status() : Status::failure(q.error());
}

// A bare file name: no folder part, not "." or "..".
bool isBareFileName(const QString& name)
{
    // Only plain names such as "kdd12.jpg" pass, so deletion and replacement handle picture files
    // by name inside the image folder.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

} // namespace

// ---------------------------------------------------------------- rules

QString BillType::fullName(const QString& category, const QString& describe)
{
    // Example: 快递单 and 顺丰 give 快递单（顺丰）, with full-width brackets, which is the bracket categoryOf
    // looks for first.
    return category + QStringLiteral("（") + describe + QStringLiteral("）");
}

QString BillType::categoryOf(const QString& typeFirstName, const QString& typeName)
{
    // A stored first name wins even when the full name holds another category; it is returned
    // trimmed.
    if (!typeFirstName.trimmed().isEmpty())
        return typeFirstName.trimmed();
    const qsizetype full = typeName.indexOf(QStringLiteral("（"));
    // The bracket must follow at least one character. "（x）" gives index 0, falls through to the
    // half-width check and ends with an empty category.
    if (full > 0)
        return typeName.left(full).trimmed();
    const qsizetype half = typeName.indexOf(QLatin1Char('('));
    if (half > 0)
        return typeName.left(half).trimmed();
    return {};
}

QString BillType::categoryPrefix(const QString& category)
{
    return BillCategory::of(category).picturePrefix;
}

void BillType::setPWidth(int v)
{
    // This depends on getCategory, so the first name or full name must be set before the call;
    // otherwise a waybill gets the 1800 default.
    if (v <= 0)
        v = getCategory() == BillCategory::waybill ? 2300 : 1800;
    m_pWidth = v;
}

void BillType::setPHeight(int v)
{
    if (v <= 0)
        v = getCategory() == BillCategory::waybill ? 1270 : 1000;
    m_pHeight = v;
}

// ---------------------------------------------------------------- reading

void BillType::readRow(const BillTypeRow& row)
{
    m_checkTypeID = row.id;
    m_typeDescribe = row.typeDescribe;
    m_imgFile = row.imgFile;
    m_typeName = row.typeName;
    m_checkBoxs = row.checkBoxs;
    m_isDefault = row.isDefault;
    m_xMove = row.xMove;
    m_yMove = row.yMove;
    m_tWidth = row.tWidth;
    m_showOrd = row.showOrd;
    m_typeFirstName = row.typeFirstName;
    m_pHeight = row.pHeight;
    m_pWidth = row.pWidth;
    m_isSysCommon = row.isSysCommon;
    m_isCommon = row.isCommon;
    m_iniFile = row.iniFile;
    // Sizes and offsets are copied as stored, except tHeight and hvPrint, which pass through their
    // setters: a tHeight of 0 becomes 880 and a negative hvPrint becomes 0. hvPrint is text, and a
    // non-numeric value reads as 0.
    setHVPrint(row.hvPrint.toInt());
    setTHeight(row.tHeight);
}

BillTypeRow BillType::toRow() const
{
    BillTypeRow row;
    row.id = m_checkTypeID;
    // The category is derived, not copied. Saving a type with a blank first name therefore stores
    // 快递单 for the full name 快递单（顺丰）.
    row.typeFirstName = getCategory();
    row.typeDescribe = m_typeDescribe;
    row.imgFile = m_imgFile;
    row.iniFile = m_iniFile;
    row.checkBoxs = m_checkBoxs;
    row.isDefault = m_isDefault;
    row.typeName = m_typeName;
    row.isCommon = m_isCommon;
    row.isSysCommon = m_isSysCommon;
    row.xMove = m_xMove;
    row.yMove = m_yMove;
    row.tWidth = m_tWidth;
    row.tHeight = m_tHeight;
    row.pWidth = m_pWidth;
    row.pHeight = m_pHeight;
    row.hvPrint = QString::number(m_hvPrint);
    row.showOrd = m_showOrd;
    return row;
}

std::optional<BillType> BillType::fromFound(const Result<std::optional<BillTypeRow>>& found,
                                                const QString& connectionName)
{
    // A read error and a missing row both give nothing here, unlike reload, which tells them
    // apart.
    if (!found || !found.value())
        return std::nullopt;
    BillType type(connectionName);
    type.readRow(*found.value());
    return type;
}

std::optional<BillType> BillType::findByID(int id, const QString& connectionName)
{
    // Identifiers of 0 or less never have stored rows, so no query is made.
    if (id <= 0)
        return std::nullopt;
    return fromFound(BillTypeRepository(connectionName).typeById(id), connectionName);
}

std::optional<BillType> BillType::findByTypeName(const QString& name, const QString& connectionName)
{
    if (name.isEmpty())
        return std::nullopt;
    return fromFound(BillTypeRepository(connectionName).typeByName(name), connectionName);
}

std::optional<BillType> BillType::findByCategoryAndDescribe(const QString& category, const QString& describe,
                                                                const QString& connectionName)
{
    return findByTypeName(fullName(category, describe), connectionName);
}

std::optional<BillType> BillType::findTopOfCategory(const QString& category, const QString& connectionName)
{
    return fromFound(BillTypeRepository(connectionName).topTypeOfCategory(category), connectionName);
}

std::optional<BillType> BillType::findDefaultOfCategory(const QString& category, const QString& connectionName)
{
    return fromFound(BillTypeRepository(connectionName).defaultTypeOfCategory(category), connectionName);
}

QString BillType::getCategoryByID(int id, const QString& connectionName)
{
    const auto type = findByID(id, connectionName);
    return type ? type->getCategory() : QString();
}

QStringList BillType::listTypeNames(const QString& connectionName)
{
    // A failed query gives the same empty list as a table with no types.
    return BillTypeRepository(connectionName).typeNames().valueOr({});
}

QStringList BillType::listDescriptions(const QString& category, const QString& connectionName)
{
    if (category.isEmpty())
        return {};
    return BillTypeRepository(connectionName).descriptions(category).valueOr({});
}

Result<int> BillType::initTypeFirstNameValue(const QString& connectionName,
                                               const std::function<void(const QString&)>& onType)
{
    const BillTypeRepository types(connectionName);
    int count = 0;
    const Status s = inTransaction(Database::connection(connectionName), [&]() -> Status {
        auto rows = types.namings();
        if (!rows)
            return Status::failure(rows.error());
        // The first pass reports and counts every row before any write, so onType has heard all
        // names even when a later write fails.
        for (const BillTypeRepository::Naming& n : std::as_const(rows.value())) {
            if (onType)
                onType(n.typeName);
            ++count;
        }
        for (const BillTypeRepository::Naming& n : std::as_const(rows.value())) {
            // setCategory is called for every row, whether or not its stored value already
            // matches.
            if (const Status set = types.setCategory(n.id, categoryOf(n.typeFirstName, n.typeName)); !set)
                return set;
        }
        return {};
    });
    if (!s)
        return Result<int>::failure(s.error());
    return count;
}

Result<int> BillType::newTypeID(const QString& connectionName)
{
    return BillTypeRepository(connectionName).newTypeId();
}

Result<int> BillType::newShowOrd(const QString& connectionName)
{
    return BillTypeRepository(connectionName).newShowOrd();
}

int BillType::reload()
{
    if (m_checkTypeID <= 0)
        return -1;
    auto found = BillTypeRepository(m_connection).typeById(m_checkTypeID);
    if (!found)
        return -1;
    if (!found.value())
        return 0;
    readRow(*found.value());
    return 1;
}

// ---------------------------------------------------------------- writing

Status BillType::saveRow() const
{
    return BillTypeRepository(m_connection).saveType(toRow());
}

Status BillType::save()
{
    // save wraps saveRow in its own transaction. Callers that are already inside one, such as
    // setDefaultByTypeName and importFromPackage, call saveRow directly.
    const Status s = inTransaction(Database::connection(m_connection), [this] { return saveRow(); });
    if (s)
        m_typeFirstName = getCategory();
    return s;
}

Status BillType::setDefaultByTypeName(const QString& name, const QString& connectionName)
{
    const QSqlDatabase db = Database::connection(connectionName);
    return inTransaction(db, [&]() -> Status {
        // This is read before any change. When newShowOrd returns 1000, the type is stored with
        // 1001.
        auto order = newShowOrd(connectionName);
        if (!order)
            return Status::failure(order.error());
        // A missing name fails the transaction before any flag is cleared.
        auto type = findByTypeName(name, connectionName);
        if (!type)
            return Status::failure(QStringLiteral("单据类型不存在：") + name);
        const QString category = type->getCategory();

        // Clear the flag of every other type of the category, also of those whose category is only in the name.
        const BillTypeRepository types(connectionName);
        auto others = types.otherFlaggedDefaults(type->checkTypeID());
        if (!others)
            return Status::failure(others.error());
        for (const BillTypeRepository::Naming& n : std::as_const(others.value())) {
            // Each row's category comes from categoryOf, so a row with a blank first name and the
            // full name 快递单（A） still matches 快递单.
            if (categoryOf(n.typeFirstName, n.typeName) != category)
                continue;
            if (const Status cleared = types.clearDefault(n.id); !cleared)
                return cleared;
        }
        // The flags are set on the found copy and written with saveRow, which keeps the write
        // inside this transaction.
        type->setIsDefault(kDefault);
        type->setIsCommon(kCommon);
        type->setShowOrd(order.value() + 1);
        return type->saveRow();
    });
}

Status BillType::renumberShowOrd(const QString& connectionName)
{
    return BillTypeRepository(connectionName).renumberShowOrd();
}

Status BillType::deleteWithItems()
{
    const QSqlDatabase db = Database::connection(m_connection);
    const BillTypeRepository types(m_connection);
    // Only the rows are in the transaction. The picture is handled after it succeeds, and nothing
    // from then on turns the result into a failure.
    const Status s = inTransaction(db, [&]() -> Status { return deleteTypeRows(db, types, m_checkTypeID); });
    if (!s)
        return s;

    // The picture goes only when it is a plain file of Image/ that no other bill type shows.
    const QString picture = m_imgFile.trimmed();
    if (!isBareFileName(picture))
        return {};
    // The count is taken after the rows are gone, so this type no longer counts; a failed count
    // keeps the file.
    auto users = types.pictureUsers(picture);
    if (!users || users.value() > 0)
        return {};
    // The file is found without regard to case and is removed only when it is a regular file; a
    // failed removal is not reported.
    const QString file = AppRoot::findFileNoCase(AppRoot::imageFolder(), picture);
    if (!file.isEmpty() && QFileInfo(file).isFile())
        QFile::remove(file);
    return {};
}

// ---------------------------------------------------------------- template packages

namespace {

QString imageFolderOf(const QString& programFolder)
{
    // An empty folder means the program root. Example: "/opt/app" becomes "/opt/app/Image/", and
    // an existing trailing slash is not doubled.
    QString root = programFolder.isEmpty() ? AppRoot::path() : programFolder;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root + QStringLiteral("Image/");
}

// prefix + id + ".jpg", or with a number added when a file or another type already has that name.
Result<QString> freePictureName(const BillTypeRepository& types, const QString& folder, const QString& prefix, int id)
{
    // Example with prefix kdd and id 12: kdd12.jpg, then kdd12_1.jpg, kdd12_2.jpg, and so on.
    // Names that exist as files (ignoring case) or are some type's ImgFile are skipped.
    for (int n = 0; n < 1000; ++n) {
        const QString name = n == 0 ? QStringLiteral("%1%2.jpg").arg(prefix).arg(id)
                                    : QStringLiteral("%1%2_%3.jpg").arg(prefix).arg(id).arg(n);
        if (!AppRoot::findFileNoCase(folder, name).isEmpty())
            continue;
        auto users = types.pictureUsers(name);
        if (!users)
            return Result<QString>::failure(users.error());
        if (users.value() == 0)
            return name;
    }
    return Result<QString>::failure(QStringLiteral("找不到可用的图片文件名"));
}

Status upsertConfig(const QSqlDatabase& db, int typeId, const PackageConfig& c)
{
    // Deleting and then inserting keeps one row per name and type. A name listed twice in the
    // package keeps its later value.
    auto del = runSql(db, QStringLiteral("DELETE FROM DMTable WHERE DMName = :n AND CheckTypeId = :t"),
                      {{QStringLiteral(":n"), c.name}, {QStringLiteral(":t"), typeId}});
    if (!del)
        return Status::failure(del.error());
    auto q = runSql(db, QStringLiteral("INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES (:n, :v, :t)"),
                    {{QStringLiteral(":n"), c.name}, {QStringLiteral(":v"), c.value}, {QStringLiteral(":t"), typeId}});
    return q ? Status() : Status::failure(q.error());
}

} // namespace

Result<BillType::PackageImport> BillType::importFromPackage(TemplatePackageReader& package, const QString& programFolder,
                                                                const QString& newDescribe)
{
    using R = Result<PackageImport>;
    // Everything is read and checked before the database changes.
    package.upgradePackage();
    // The upgrade runs before the check, so the check sees the upgraded package; checkPackageTypes
    // keeps the same order.
    if (const Status s = package.checkLoadedType(m_connection); !s)
        return R::failure(s.error());
    auto items = package.openPackageItems();
    if (!items)
        return R::failure(items.error());
    auto configs = package.openPackageConfigs();
    if (!configs)
        return R::failure(configs.error());
    // The check above decoded the picture once; its bytes are stored as they are.
    const QByteArray picture = package.jpegBytes();

    const QString category = package.packageCategory();
    // A blank newDescribe keeps the package's description and full name as they are. Otherwise the
    // full name is rebuilt from the package category and the trimmed new description.
    const QString describe = newDescribe.trimmed().isEmpty() ? package.typeDescribe() : newDescribe.trimmed();
    const QString name = newDescribe.trimmed().isEmpty() ? package.typeName() : fullName(category, describe);
    // The check also covers the package's own description when newDescribe is blank.
    if (describe.contains(QStringLiteral("（")) || describe.contains(QStringLiteral("）")))
        return R::failure(QStringLiteral("模板名称中不能有括号：") + describe);

    const QSqlDatabase db = Database::connection(m_connection);
    const BillTypeRepository types(m_connection);
    // The category default is looked up only when no type has this full name; its offsets are then
    // used.
    const std::optional<BillType> existing = findByTypeName(name, m_connection);
    const std::optional<BillType> categoryDefault =
        existing ? std::nullopt : findDefaultOfCategory(category, m_connection);
    // The identifier is taken before the transaction and the picture name is chosen for it, so a
    // replaced type always gets a new identifier and a new picture file.
    auto newId = newTypeID(m_connection);
    if (!newId)
        return R::failure(newId.error());
    const QString folder = imageFolderOf(programFolder);
    auto pictureName = freePictureName(types, folder, categoryPrefix(category), newId.value());
    if (!pictureName)
        return R::failure(pictureName.error());

    BillType type(m_connection);
    if (existing) {
        type.m_isDefault = existing->m_isDefault;
        type.m_isCommon = existing->m_isCommon;
        type.m_showOrd = existing->m_showOrd;
        type.m_isSysCommon = existing->m_isSysCommon;
        type.m_xMove = existing->m_xMove;
        type.m_yMove = existing->m_yMove;
    } else {
        type.m_isDefault = QStringLiteral("0");
        type.m_isCommon = kCommon;
        type.m_showOrd = 0;
        type.m_xMove = categoryDefault ? categoryDefault->m_xMove : package.xMove();
        type.m_yMove = categoryDefault ? categoryDefault->m_yMove : package.yMove();
    }
    type.m_checkTypeID = newId.value();
    // Category and full name are set before the size setters, because setPWidth and setPHeight
    // choose their defaults by getCategory.
    type.m_typeFirstName = category;
    type.m_typeDescribe = describe;
    type.m_typeName = name;
    type.m_checkBoxs = package.checkBoxs();
    type.m_imgFile = pictureName.value();
    type.m_iniFile.clear();
    type.setTWidth(package.tWidth());
    type.setTHeight(package.tHeight());
    type.setPWidth(package.pWidth());
    type.setPHeight(package.pHeight());
    type.setHVPrint(package.hvPrint());

    // The picture goes into a temporary file first; it gets its name only once the rows are committed.
    if (!QDir().mkpath(folder))
        return R::failure(QStringLiteral("SaveImage：无法建立图片文件夹"));
    // The temporary file sits in the image folder itself, hidden by its leading dot, so the later
    // rename stays within one folder.
    QTemporaryFile temp(folder + QStringLiteral(".import-XXXXXX.part"));
    // A short write or a failed flush stops the import before the database is touched. The
    // temporary file is removed when temp goes out of scope.
    if (!temp.open() || temp.write(picture) != picture.size() || !temp.flush())
        return R::failure(QStringLiteral("SaveImage：") + temp.errorString());
    temp.close();
    // Temporary files are created readable by the owner only; this adds read access for group and
    // others.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);

    PackageImport done;
    done.typeName = name;
    done.checkTypeID = newId.value();
    done.imgFile = pictureName.value();
    done.replaced = existing.has_value();
    // This is set once the picture has its final name, so a failure reported after the lambda
    // returns, such as a failed commit, can remove the file again.
    bool renamed = false;
    const Status s = inTransaction(db, [&]() -> Status {
        if (existing) {
            if (const Status gone = deleteTypeRows(db, types, existing->m_checkTypeID); !gone)
                return gone;
        }
        if (const Status saved = type.saveRow(); !saved)
            return saved;
        for (PackageItem item : items.value()) {
            // Items without a positive type are skipped and not counted. Every other item is moved
            // to the new identifier.
            if (item.typeId <= 0)
                continue;
            item.typeId = newId.value();
            if (const Status one = types.replaceItem(item); !one)
                return Status::failure(QStringLiteral("导入打印项:") + one.error());
            ++done.items;
        }
        for (const PackageConfig& c : configs.value()) {
            if (const Status one = upsertConfig(db, newId.value(), c); !one)
                return Status::failure(QStringLiteral("导入配置:") + one.error());
            ++done.configs;
        }
        // The picture takes its name before the rows are committed, so that a type in the database always has its
        // picture; should the program end right here, a picture without a type is left, which the maintenance
        // clears. A plain rename never replaces an existing file.
        if (!temp.rename(folder + pictureName.value()))
            return Status::failure(QStringLiteral("SaveImage：") + temp.errorString());
        // Without this, the QTemporaryFile destructor would remove the picture under its new name.
        temp.setAutoRemove(false);
        renamed = true;
        return {};
    });
    if (!s) {
        if (renamed)
            QFile::remove(folder + pictureName.value());
        return R::failure(s.error());
    }

    // The replaced type's picture goes when no other type shows it.
    if (existing) {
        const QString old = existing->m_imgFile.trimmed();
        // The old picture is kept when its name is not bare or equals the new one, ignoring case.
        // It is counted after the commit, so the replaced row no longer uses it.
        if (isBareFileName(old) && old.compare(pictureName.value(), Qt::CaseInsensitive) != 0) {
            auto users = types.pictureUsers(old);
            const QString file = AppRoot::findFileNoCase(folder, old);
            if (users && users.value() == 0 && !file.isEmpty())
                QFile::remove(file);
        }
    }
    *this = type;
    return done;
}

Result<BillType::PackageImport> BillType::importPackageType(const QString& file, const QString& typeName,
                                                                const QString& programFolder,
                                                                const QString& connectionName,
                                                                const QString& newDescribe)
{
    TemplatePackageReader package;
    package.setPackagePath(file);
    if (const Status s = package.openPackage(); !s)
        return Result<PackageImport>::failure(s.error());
    // Loading chooses which type of the package importFromPackage reads.
    if (!package.loadPackageType(typeName))
        return Result<PackageImport>::failure(QStringLiteral("模板包中没有模板：") + typeName);
    BillType type(connectionName);
    auto r = type.importFromPackage(package, programFolder, newDescribe);
    package.closePackage();
    return r;
}

Status BillType::checkPackageTypes(const QString& file, const QStringList& typeNames,
                                     const QString& connectionName)
{
    TemplatePackageReader package;
    package.setPackagePath(file);
    if (const Status s = package.openPackage(); !s)
        return s;
    // Each type is loaded, upgraded and checked in turn, stopping at the first failure, whose
    // message is prefixed with [name].
    for (const QString& name : typeNames) {
        if (!package.loadPackageType(name))
            return Status::failure(QStringLiteral("模板包中没有模板：") + name);
        package.upgradePackage();
        if (const Status s = package.checkLoadedType(connectionName); !s)
            return Status::failure(QStringLiteral("[") + name + QStringLiteral("] ") + s.error());
    }
    return {};
}

Result<QStringList> BillType::importPackage(const QString& file, const QString& connectionName,
                                              const QString& programFolder)
{
    TemplatePackageReader package;
    package.setPackagePath(file);
    if (const Status s = package.openPackage(); !s)
        return Result<QStringList>::failure(s.error());
    auto names = package.packageTypeNames();
    if (!names)
        return Result<QStringList>::failure(names.error());
    // The check opens the file in a reader of its own; this reader is used for the imports that
    // follow.
    if (const Status s = checkPackageTypes(file, names.value(), connectionName); !s)
        return Result<QStringList>::failure(QStringLiteral("导入失败：") + s.error());
    QStringList imported;
    QStringList failed;
    for (const QString& name : names.value()) {
        if (!package.loadPackageType(name)) {
            failed << name + QStringLiteral("：模板包中没有该模板");
            continue;
        }
        BillType type(connectionName);
        // Each type has its own transaction, so a failed type leaves the earlier ones imported and
        // the loop goes on with the rest.
        auto r = type.importFromPackage(package, programFolder);
        if (r)
            imported << r.value().typeName;
        else
            failed << name + QStringLiteral("：") + r.error();
    }
    package.closePackage();
    if (!failed.isEmpty()) {
        // Example: when A fails and B is imported, the message reads 导入失败：A：reason。已导入：B, and the
        // imported names appear only in that text.
        QString text = QStringLiteral("导入失败：") + failed.join(QStringLiteral("；"));
        if (!imported.isEmpty())
            text += QStringLiteral("。已导入：") + imported.join(QLatin1Char(','));
        return Result<QStringList>::failure(text);
    }
    return imported;
}

} // namespace qsn
