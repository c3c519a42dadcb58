#include "templates/TemplateManager.h"

#include "common/AppRoot.h"
#include "model/TCheckType.h"
#include "print/LayoutFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QSqlRecord>

namespace qsn {

namespace {

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
const QString kDefault = QStringLiteral("默认");

// A picture name of Image/ that no template uses yet: base + id + ".jpg", with a counter when that file exists.
QString freePictureName(const QString& prefix, int id)
{
    const QString folder = AppRoot::imageFolder();
    QString name = prefix + QString::number(id) + QStringLiteral(".jpg");
    for (int n = 1; !AppRoot::findFileNoCase(folder, name).isEmpty(); ++n)
        name = prefix + QString::number(id) + QLatin1Char('_') + QString::number(n) + QStringLiteral(".jpg");
    return name;
}

} // namespace

Result<TemplateLists> TemplateManager::lists() const
{
    TemplateLists l;
    auto all = textColumn(db(), QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE TypeFirstName = :c "
                                               "ORDER BY TypeName"),
                          {{QStringLiteral(":c"), category}});
    if (!all)
        return Result<TemplateLists>::failure(all.error());
    auto common = textColumn(db(), QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE IsCommon = :y AND "
                                                  "TypeFirstName = :c ORDER BY ShowOrd DESC, TypeName"),
                             {{QStringLiteral(":y"), kYes}, {QStringLiteral(":c"), category}});
    if (!common)
        return Result<TemplateLists>::failure(common.error());
    auto def = scalar(db(), QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE TypeFirstName = :c AND "
                                           "IsDefault = :d ORDER BY ShowOrd DESC LIMIT 1"),
                      {{QStringLiteral(":c"), category}, {QStringLiteral(":d"), kDefault}});
    if (!def)
        return Result<TemplateLists>::failure(def.error());
    l.all = all.value();
    l.common = common.value();
    l.defaultName = def.value().toString();
    return l;
}

Result<int> TemplateManager::typeCount() const
{
    auto n = scalar(Database::connection(m_connection), QStringLiteral("SELECT count(*) FROM CKTypeTable"));
    if (!n)
        return Result<int>::failure(n.error());
    return n.value().toInt();
}

Result<QStringList> TemplateManager::filter(const QString& typedKey) const
{
    QString key = typedKey.trimmed();
    if (key == QStringLiteral("全部") || key.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        key.clear();
    return textColumn(db(),
                      QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE TypeName LIKE :k ESCAPE '\\' AND "
                                     "TypeFirstName = :c ORDER BY TypeName"),
                      {{QStringLiteral(":k"), QString(QLatin1Char('%') + likeLiteral(key) + QLatin1Char('%'))},
                       {QStringLiteral(":c"), category}});
}

Result<int> TemplateManager::setCommon(const QStringList& names, bool common, QString* keptDefault) const
{
    auto l = lists();
    if (!l)
        return Result<int>::failure(l.error());
    QStringList changing;
    for (const QString& name : names) {
        if (!common && name == l.value().defaultName) {
            if (keptDefault)
                *keptDefault = name;
            continue;
        }
        changing << name;
    }
    return updateEach(db(), QStringLiteral("UPDATE CKTypeTable SET IsCommon = :v WHERE TypeName = :key"), changing,
                      {{QStringLiteral(":v"), common ? kYes : kNo}});
}

Status TemplateManager::setDefault(const QString& name) const
{
    return TCheckType::setDefaultByTypeName(name, m_connection);
}

Result<int> TemplateManager::remove(const QStringList& names, QString* keptDefault) const
{
    auto l = lists();
    if (!l)
        return Result<int>::failure(l.error());
    int removed = 0;
    for (const QString& name : names) {
        if (name == l.value().defaultName) {
            if (keptDefault)
                *keptDefault = name;
            continue;
        }
        auto type = TCheckType::findByTypeName(name, m_connection);
        if (!type)
            continue;
        const int id = type->checkTypeID();
        const Status s = type->deleteWithItems();
        if (!s)
            return Result<int>::failure(s.error());
        QFile::remove(LayoutFile::pathFor(id));
        ++removed;
    }
    return removed;
}

QString TemplateManager::cleanName(const QString& typed)
{
    QString name = typed.trimmed();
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
    const QString full = TCheckType::fullName(category, cleaned);
    if (TCheckType::findByTypeName(full, m_connection))
        return full + QStringLiteral("模板名字已经存在,请确认是否输入了重复的名字或者该模版正被隐藏。");
    return {};
}

Status TemplateManager::rename(const QString& name, const QString& newDescribe) const
{
    const QString cleaned = cleanName(newDescribe);
    if (const QString problem = nameProblem(cleaned); !problem.isEmpty())
        return Status::failure(problem);
    auto type = TCheckType::findByTypeName(name, m_connection);
    if (!type)
        return Status::failure(QStringLiteral("找不到模板：") + name);
    type->setTypeDescribe(cleaned);
    type->setFullName(category, cleaned);
    return type->save();
}

Result<int> TemplateManager::clone(const QString& name, const QString& newDescribe) const
{
    const QString cleaned = cleanName(newDescribe);
    if (const QString problem = nameProblem(cleaned); !problem.isEmpty())
        return Result<int>::failure(problem);
    auto source = TCheckType::findByTypeName(name, m_connection);
    if (!source)
        return Result<int>::failure(QStringLiteral("找不到源模板，ID=") + name);
    const int sourceId = source->checkTypeID();
    const QString sourcePicture = source->imgFile().trimmed();

    int newId = 0;
    QString picture;
    const Status s = inTransaction(db(), [&]() -> Status {
        auto id = TCheckType::newTypeID(m_connection);
        if (!id)
            return Status::failure(id.error());
        newId = id.value();
        auto items = scalar(db(), QStringLiteral("SELECT count(*) FROM CKControl WHERE CheckTypeID = :id"),
                            {{QStringLiteral(":id"), sourceId}});
        if (!items)
            return Status::failure(items.error());
        if (items.value().toInt() == 0)
            return Status::failure(QStringLiteral("找不到源模板细节数据，ID=") + QString::number(sourceId));
        picture = freePictureName(TCheckType::categoryPrefix(category), newId);
        // The row is copied column by column, with the new identity; a copy is never the default.
        const QHash<QString, QVariant> changed = {
            {QStringLiteral("checktypeid"), newId},
            {QStringLiteral("imgfile"), picture},
            {QStringLiteral("inifile"), QString()},
            {QStringLiteral("typename"), TCheckType::fullName(category, cleaned)},
            {QStringLiteral("typedescribe"), cleaned},
            {QStringLiteral("typefirstname"), category},
            {QStringLiteral("isdefault"), QStringLiteral("0")},
        };
        auto typeCols = runSql(db(), QStringLiteral("SELECT * FROM CKTypeTable LIMIT 0"));
        if (!typeCols)
            return Status::failure(typeCols.error());
        const QSqlRecord typeRec = typeCols.value().record();
        typeCols.value().finish();
        QStringList targets, sources;
        QList<Binding> bindings{{QStringLiteral(":old"), sourceId}};
        for (int i = 0; i < typeRec.count(); ++i) {
            const QString c = typeRec.fieldName(i);
            if (!isPlainIdentifier(c))
                continue;
            targets << quoteIdentifier(c);
            if (changed.contains(c.toLower())) {
                const QString mark = QStringLiteral(":c%1").arg(i);
                sources << mark;
                bindings << Binding{mark, changed.value(c.toLower())};
            } else {
                sources << quoteIdentifier(c);
            }
        }
        auto row = runSql(db(),
                          QStringLiteral("INSERT INTO CKTypeTable (%1) SELECT %2 FROM CKTypeTable WHERE CheckTypeID = :old")
                              .arg(targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", "))),
                          bindings);
        if (!row)
            return Status::failure(row.error());
        // Every column of the items except their own key, so the copy prints exactly as the source.
        auto cols = runSql(db(), QStringLiteral("SELECT * FROM CKControl LIMIT 0"));
        if (!cols)
            return Status::failure(cols.error());
        QStringList names;
        const QSqlRecord rec = cols.value().record();
        for (int i = 0; i < rec.count(); ++i) {
            const QString c = rec.fieldName(i);
            if (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0 &&
                c.compare(QLatin1String("CheckTypeID"), Qt::CaseInsensitive) != 0 && isPlainIdentifier(c))
                names << quoteIdentifier(c);
        }
        cols.value().finish();
        auto q = runSql(db(),
                        QStringLiteral("INSERT INTO CKControl (CheckTypeID, %1) SELECT :new, %1 FROM CKControl "
                                       "WHERE CheckTypeID = :old ORDER BY ID")
                            .arg(names.join(QStringLiteral(", "))),
                        {{QStringLiteral(":new"), newId}, {QStringLiteral(":old"), sourceId}});
        if (!q)
            return Status::failure(q.error());
        return {};
    });
    if (!s)
        return Result<int>::failure(s.error());
    // The picture is copied byte for byte; a template without one simply shows none.
    const QString from = sourcePicture.isEmpty() ? QString()
                                                 : AppRoot::findFileNoCase(AppRoot::imageFolder(), sourcePicture);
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
        auto reset = runSql(db(), QStringLiteral("UPDATE CKTypeTable SET ShowOrd = CASE WHEN IsDefault = :d THEN 999 "
                                                 "WHEN IsCommon = :y THEN 100 ELSE 0 END"),
                            {{QStringLiteral(":d"), kDefault}, {QStringLiteral(":y"), kYes}});
        if (!reset)
            return Status::failure(reset.error());
        // The default first, the others below it in the order given.
        int order = int(commonInOrder.size()) + 9998;
        QStringList ordered;
        if (!def.isEmpty() && commonInOrder.contains(def))
            ordered << def;
        for (const QString& n : commonInOrder)
            if (n != def)
                ordered << n;
        for (const QString& n : ordered) {
            auto q = runSql(db(), QStringLiteral("UPDATE CKTypeTable SET ShowOrd = :o, IsCommon = :y WHERE TypeName = :n"),
                            {{QStringLiteral(":o"), order--}, {QStringLiteral(":y"), kYes}, {QStringLiteral(":n"), n}});
            if (!q)
                return Status::failure(q.error());
        }
        return {};
    });
}

QString TemplateManager::pictureFile(const QString& name) const
{
    auto type = TCheckType::findByTypeName(name, m_connection);
    if (!type || type->imgFile().trimmed().isEmpty())
        return {};
    return AppRoot::findFileNoCase(AppRoot::imageFolder(), QFileInfo(type->imgFile().trimmed()).fileName());
}

Result<QImage> TemplateManager::readPicture(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return Result<QImage>::failure(QStringLiteral("没有有效的图片文件~"));
    if (info.size() > maxPictureBytes)
        return Result<QImage>::failure(QStringLiteral("图片文件太大（超过%1MB），请缩小后再试~").arg(maxPictureBytes >> 20));
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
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
    auto image = readPicture(imageFile);
    if (!image)
        return Status::failure(image.error());
    auto type = TCheckType::findByTypeName(name, m_connection);
    if (!type)
        return Status::failure(QStringLiteral("找不到模板：") + name);
    // A picture shared with another template, or none, gets a name of its own first.
    QString picture = QFileInfo(type->imgFile().trimmed()).fileName();
    auto users = scalar(db(), QStringLiteral("SELECT count(*) FROM CKTypeTable WHERE trim(ImgFile) = :f COLLATE NOCASE "
                                             "AND CheckTypeID <> :id"),
                        {{QStringLiteral(":f"), picture}, {QStringLiteral(":id"), type->checkTypeID()}});
    if (!users)
        return Status::failure(users.error());
    const bool newName = picture.isEmpty() || users.value().toInt() > 0;
    if (newName)
        picture = freePictureName(TCheckType::categoryPrefix(category), type->checkTypeID());
    QString target = AppRoot::findFileNoCase(AppRoot::imageFolder(), picture);
    if (target.isEmpty())
        target = AppRoot::imageFolder() + picture;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || !image.value().save(&out, "JPG", 92) || !out.commit())
        return Status::failure(QStringLiteral("保存图片失败：") + out.errorString());
    if (newName) {
        type->setImgFile(picture);
        return type->save();
    }
    return {};
}

} // namespace qsn
