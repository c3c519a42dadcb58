/*
 * Manages the waybill templates of one database connection. Each method makes short-lived
 * BillTypeRepository or BillType objects on m_connection and reads or changes the template rows.
 * clone, remove and replacePicture also touch the picture files of the image folder and the layout
 * files, and that file work is done only after the database part has succeeded. Methods that
 * change several rows wrap them in inTransaction on the same connection. lists() supplies the
 * default name, which setCommon and remove protect and saveCommonOrder puts first; rename and
 * clone pass a name through cleanName and nameProblem before anything is written.
 */
#include "core/templates/TemplateManager.h"

#include "core/common/AppRoot.h"
#include "core/model/BillType.h"
#include "core/print/LayoutFile.h"
#include "core/storage/BillTypeRepository.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace qsn {

namespace {

// A picture name of Image/ that no template uses yet: base + id + ".jpg", with a counter when that file exists.
QString freePictureName(const QString& prefix, int id)
{
    const QString folder = AppRoot::imageFolder();
    QString name = prefix + QString::number(id) + QStringLiteral(".jpg");
    // The counter starts at 1 and rises until findFileNoCase finds no file of that name in the
    // folder: with prefix p and id 12 the tries are p12.jpg, p12_1.jpg, p12_2.jpg and so on.
    for (int n = 1; !AppRoot::findFileNoCase(folder, name).isEmpty(); ++n)
        name = prefix + QString::number(id) + QLatin1Char('_') + QString::number(n) + QStringLiteral(".jpg");
    return name;
}

} // namespace

Result<TemplateLists> TemplateManager::lists() const
{
    // Each of the three reads fails the whole call with its own error, so a caller never gets a
    // partly filled TemplateLists.
    const BillTypeRepository types(m_connection);
    TemplateLists l;
    auto all = types.typeNames(category);
    if (!all)
        return Result<TemplateLists>::failure(all.error());
    auto common = types.commonTypeNamesOfCategory(category);
    if (!common)
        return Result<TemplateLists>::failure(common.error());
    auto def = types.defaultTypeName(category);
    if (!def)
        return Result<TemplateLists>::failure(def.error());
    l.all = all.value();
    l.common = common.value();
    l.defaultName = def.value();
    return l;
}

Result<int> TemplateManager::typeCount() const
{
    return BillTypeRepository(m_connection).typeCount();
}

Result<QStringList> TemplateManager::filter(const QString& typedKey) const
{
    QString key = typedKey.trimmed();
    // After trimming, 全部 or all in any letter case becomes the empty key, which the repository is
    // given for every template of the category.
    if (key == QStringLiteral("全部") || key.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        key.clear();
    return BillTypeRepository(m_connection).typeNamesContaining(key, category);
}

Result<int> TemplateManager::setCommon(const QStringList& names, bool common, QString* keptDefault) const
{
    // The current default is read first; a failure to read it stops before any row changes.
    auto l = lists();
    if (!l)
        return Result<int>::failure(l.error());
    int changed = 0;
    // All updates run in one transaction on this connection, so a failing update rolls back those
    // already made and no count is returned.
    const Status s = inTransaction(db(), [&]() -> Status {
        for (const QString& name : names) {
            // Only unmarking skips the default; marking it common goes through like any other
            // name.
            if (!common && name == l.value().defaultName) {
                if (keptDefault)
                    *keptDefault = name;
                continue;
            }
            auto q = BillTypeRepository(m_connection).setCommon(name, common);
            if (!q)
                return Status::failure(q.error());
            // changed is the sum of the counts the repository's setCommon returns, not the number
            // of names given.
            changed += q.value();
        }
        return {};
    });
    if (!s)
        return Result<int>::failure(s.error());
    return changed;
}

Status TemplateManager::setDefault(const QString& name) const
{
    return BillType::setDefaultByTypeName(name, m_connection);
}

Result<int> TemplateManager::remove(const QStringList& names, QString* keptDefault) const
{
    auto l = lists();
    if (!l)
        return Result<int>::failure(l.error());
    int removed = 0;
    // Each template is deleted on its own, outside a transaction: a failing delete returns its
    // error, and the templates deleted before it stay deleted.
    for (const QString& name : names) {
        if (name == l.value().defaultName) {
            if (keptDefault)
                *keptDefault = name;
            continue;
        }
        auto type = BillType::findByTypeName(name, m_connection);
        // A name that matches no template is skipped without an error and is not counted.
        if (!type)
            continue;
        // The identifier is taken before deleting, because the layout file's path is derived from
        // it.
        const int id = type->checkTypeID();
        const Status s = type->deleteWithItems();
        if (!s)
            return Result<int>::failure(s.error());
        // The layout file is removed only after its rows are gone; a file that cannot be removed
        // does not change the result.
        QFile::remove(LayoutFile::pathFor(id));
        ++removed;
    }
    return removed;
}

QString TemplateManager::cleanName(const QString& typed)
{
    QString name = typed.trimmed();
    // Every listed character is removed wherever it appears, including the full-width brackets and
    // the ideographic space: " A (b)*" becomes "Ab".
    for (const QString& c : {QStringLiteral("("), QStringLiteral(")"), QStringLiteral("（"), QStringLiteral("）"),
                             QStringLiteral("'"), QStringLiteral("%"), QStringLiteral("*"), QStringLiteral("?"),
                             QStringLiteral(" "), QStringLiteral("　")})
        name.remove(c);
    return name;
}

QString TemplateManager::invalidNameMessage()
{
    return QStringLiteral("输入了无效的字符(引号\\?\\*\\(\\)\\%)!");
}

QString TemplateManager::nameProblem(const QString& cleaned) const
{
    if (cleaned.isEmpty())
        return invalidNameMessage();
    if (cleaned.size() > maxNameLength)
        return QStringLiteral("模板名字不能超过%1个字，请输入短一些的名字~").arg(maxNameLength);
    // Taken is judged on the full name BillType::fullName builds from category and the cleaned
    // name, the same form rename and clone store.
    const QString full = BillType::fullName(category, cleaned);
    if (BillType::findByTypeName(full, m_connection))
        return full + QStringLiteral("模板名字已经存在,请确认是否输入了重复的名字或者该模版正被隐藏。");
    return {};
}

Status TemplateManager::rename(const QString& name, const QString& newDescribe) const
{
    // The new name is cleaned and checked before the template is looked up, so an invalid name
    // fails even for an unknown template.
    const QString cleaned = cleanName(newDescribe);
    if (const QString problem = nameProblem(cleaned); !problem.isEmpty())
        return Status::failure(problem);
    auto type = BillType::findByTypeName(name, m_connection);
    if (!type)
        return Status::failure(QStringLiteral("找不到模板：") + name);
    // Both the describe and the full name change, and save() writes them together.
    type->setTypeDescribe(cleaned);
    type->setFullName(category, cleaned);
    return type->save();
}

Result<int> TemplateManager::clone(const QString& name, const QString& newDescribe) const
{
    const QString cleaned = cleanName(newDescribe);
    if (const QString problem = nameProblem(cleaned); !problem.isEmpty())
        return Result<int>::failure(problem);
    auto source = BillType::findByTypeName(name, m_connection);
    if (!source)
        return Result<int>::failure(QStringLiteral("找不到源模板，ID=") + name);
    // Only the identifier and the picture name are needed from the source, so they are read before
    // the transaction.
    const int sourceId = source->checkTypeID();
    const QString sourcePicture = source->imgFile().trimmed();

    int newId = 0;
    QString picture;
    const Status s = inTransaction(db(), [&]() -> Status {
        auto id = BillType::newTypeID(m_connection);
        if (!id)
            return Status::failure(id.error());
        newId = id.value();
        // The picture name is derived from the new id, so the copy never writes over the source's
        // picture file.
        picture = freePictureName(BillType::categoryPrefix(category), newId);
        // A copy is never the default.
        return BillTypeRepository(m_connection)
            .copyType(sourceId, {
                                    {QStringLiteral("checktypeid"), newId},
                                    {QStringLiteral("imgfile"), picture},
                                    {QStringLiteral("inifile"), QString()},
                                    {QStringLiteral("typename"), BillType::fullName(category, cleaned)},
                                    {QStringLiteral("typedescribe"), cleaned},
                                    {QStringLiteral("typefirstname"), category},
                                    {QStringLiteral("isdefault"), QStringLiteral("0")},
                                });
    });
    if (!s)
        return Result<int>::failure(s.error());
    // The picture is copied byte for byte; a template without one simply shows none.
    const QString from = sourcePicture.isEmpty() ? QString()
                                                 : AppRoot::findFileNoCase(AppRoot::imageFolder(), sourcePicture);
    // The file is copied only after the rows are committed; a copy that fails leaves the new
    // template without a picture and still returns its id.
    if (!from.isEmpty())
        QFile::copy(from, AppRoot::imageFolder() + picture);
    return newId;
}

Status TemplateManager::saveCommonOrder(const QStringList& commonInOrder) const
{
    auto l = lists();
    if (!l)
        return Status::failure(l.error());
    const QString def = l.value().defaultName;
    return inTransaction(db(), [&]() -> Status {
        const BillTypeRepository types(m_connection);
        // resetShowOrd runs inside the same transaction as the placing, so a failure in either
        // part keeps the old order.
        if (const Status reset = types.resetShowOrd(); !reset)
            return reset;
        // The default first, the others below it in the order given.
        int order = int(commonInOrder.size()) + 9998;
        QStringList ordered;
        // The default goes to the front only when it is among the names given; it is never added
        // when missing.
        if (!def.isEmpty() && commonInOrder.contains(def))
            ordered << def;
        for (const QString& n : commonInOrder)
            if (n != def)
                ordered << n;
        for (const QString& n : ordered) {
            if (const Status placed = types.setListPlace(n, order--); !placed)
                return placed;
        }
        return {};
    });
}

QString TemplateManager::pictureFile(const QString& name) const
{
    auto type = BillType::findByTypeName(name, m_connection);
    if (!type || type->imgFile().trimmed().isEmpty())
        return {};
    // Only the file-name part of the stored picture is used, so the file is always looked up
    // directly in the image folder.
    return AppRoot::findFileNoCase(AppRoot::imageFolder(), QFileInfo(type->imgFile().trimmed()).fileName());
}

Result<QImage> TemplateManager::readPicture(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return Result<QImage>::failure(QStringLiteral("没有有效的图片文件~"));
    // The size on disk is checked before any decoding; the message shows the limit in megabytes,
    // 30 for the 30 MiB limit.
    if (info.size() > maxPictureBytes)
        return Result<QImage>::failure(QStringLiteral("图片文件太大（超过%1MB），请缩小后再试~").arg(maxPictureBytes >> 20));
    QImageReader reader(file);
    // With auto-transform Qt applies the image's orientation metadata while reading.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // reader.size() comes from the header alone; when it gives no valid size this check is skipped
    // and the decode below decides.
    if (size.isValid() && (size.width() > maxPictureSide || size.height() > maxPictureSide))
        return Result<QImage>::failure(
            QStringLiteral("图片尺寸太大（%1×%2像素），请缩小后再试~").arg(size.width()).arg(size.height()));
    QImage image = reader.read();
    if (image.isNull())
        return Result<QImage>::failure(QStringLiteral("图片无法打开或已损坏：") + reader.errorString());
    return image;
}

Status TemplateManager::replacePicture(const QString& name, const QString& imageFile) const
{
    // The picture is decoded before anything else, so a file that fails leaves the template and
    // its picture untouched.
    auto image = readPicture(imageFile);
    if (!image)
        return Status::failure(image.error());
    auto type = BillType::findByTypeName(name, m_connection);
    if (!type)
        return Status::failure(QStringLiteral("找不到模板：") + name);
    // A picture shared with another template, or none, gets a name of its own first.
    QString picture = QFileInfo(type->imgFile().trimmed()).fileName();
    auto users = BillTypeRepository(m_connection).pictureUsers(picture, type->checkTypeID());
    if (!users)
        return Status::failure(users.error());
    // A new name is needed when the template has no picture yet or pictureUsers reports other
    // users of this one.
    const bool newName = picture.isEmpty() || users.value() > 0;
    if (newName)
        picture = freePictureName(BillType::categoryPrefix(category), type->checkTypeID());
    QString target = AppRoot::findFileNoCase(AppRoot::imageFolder(), picture);
    if (target.isEmpty())
        target = AppRoot::imageFolder() + picture;
    QSaveFile out(target);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old picture file whole; the image is stored as JPEG at quality 92.
    if (!out.open(QIODevice::WriteOnly) || !image.value().save(&out, "JPG", 92) || !out.commit())
        return Status::failure(QStringLiteral("保存图片失败：") + out.errorString());
    // Only a new name changes the row; overwriting the template's own picture leaves the record as
    // it was.
    if (newName) {
        type->setImgFile(picture);
        return type->save();
    }
    return {};
}

} // namespace qsn
