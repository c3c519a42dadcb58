#include "model/TCheckType.h"

#include "common/AppRoot.h"
#include "model/BillCategory.h"
#include "storage/TDBTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace qsn {

namespace {

const QString kTable = QStringLiteral("CKTypeTable");
const QString kDefault = QStringLiteral("默认");
const QString kCommon = QStringLiteral("是");

// Columns that older databases may lack: read as their default, and added to the table when missing.
struct OptionalColumn
{
    const char* name;
    bool integer;
};
constexpr OptionalColumn kOptionalColumns[] = {
    {"TypeFirstName", false}, {"PHeight", true},   {"PWidth", true},
    {"IsSysCommon", true},    {"IsCommon", false}, {"IniFile", false},
};

const QStringList& requiredColumns()
{
    static const QStringList columns = {
        QStringLiteral("CheckTypeID"), QStringLiteral("TypeDescribe"), QStringLiteral("ImgFile"),
        QStringLiteral("TypeName"),    QStringLiteral("CheckBoxs"),    QStringLiteral("IsDefault"),
        QStringLiteral("XMove"),       QStringLiteral("YMove"),        QStringLiteral("TWidth"),
        QStringLiteral("ShowOrd"),     QStringLiteral("HVPrint"),      QStringLiteral("THeight"),
    };
    return columns;
}

// A bare file name: no folder part, not "." or "..".
bool isBareFileName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

} // namespace

// ---------------------------------------------------------------- rules

QString TCheckType::fullName(const QString& category, const QString& describe)
{
    return category + QStringLiteral("（") + describe + QStringLiteral("）");
}

QString TCheckType::categoryOf(const QString& typeFirstName, const QString& typeName)
{
    if (!typeFirstName.trimmed().isEmpty())
        return typeFirstName.trimmed();
    const qsizetype full = typeName.indexOf(QStringLiteral("（"));
    if (full > 0)
        return typeName.left(full).trimmed();
    const qsizetype half = typeName.indexOf(QLatin1Char('('));
    if (half > 0)
        return typeName.left(half).trimmed();
    return {};
}

QString TCheckType::categoryPrefix(const QString& category)
{
    return BillCategory::of(category).picturePrefix;
}

void TCheckType::setPWidth(int v)
{
    if (v <= 0)
        v = getCategory() == BillCategory::waybill ? 2300 : 1800;
    m_pWidth = v;
}

void TCheckType::setPHeight(int v)
{
    if (v <= 0)
        v = getCategory() == BillCategory::waybill ? 1270 : 1000;
    m_pHeight = v;
}

// ---------------------------------------------------------------- reading

Status TCheckType::readRow(QSqlQuery& query)
{
    const QSqlRecord rec = query.record();
    for (const QString& column : requiredColumns()) {
        if (rec.indexOf(column) < 0)
            return Status::failure(QStringLiteral("单据类型表缺少列：") + column);
    }
    auto value = [&](const QString& column) { return query.value(rec.indexOf(column)); };
    auto optional = [&](const char* column, const QVariant& fallback) {
        const int i = rec.indexOf(QLatin1String(column));
        return i < 0 ? fallback : query.value(i);
    };

    m_checkTypeID = value(QStringLiteral("CheckTypeID")).toInt();
    m_typeDescribe = value(QStringLiteral("TypeDescribe")).toString();
    m_imgFile = value(QStringLiteral("ImgFile")).toString();
    m_typeName = value(QStringLiteral("TypeName")).toString();
    m_checkBoxs = value(QStringLiteral("CheckBoxs")).toString();
    m_isDefault = value(QStringLiteral("IsDefault")).toString();
    m_xMove = value(QStringLiteral("XMove")).toInt();
    m_yMove = value(QStringLiteral("YMove")).toInt();
    m_tWidth = value(QStringLiteral("TWidth")).toInt();
    m_showOrd = value(QStringLiteral("ShowOrd")).toInt();
    m_typeFirstName = optional("TypeFirstName", QString()).toString();
    m_pHeight = optional("PHeight", 1200).toInt();
    m_pWidth = optional("PWidth", 2300).toInt();
    m_isSysCommon = optional("IsSysCommon", 1).toInt();
    m_isCommon = optional("IsCommon", kCommon).toString();
    m_iniFile = optional("IniFile", QString()).toString();
    setHVPrint(value(QStringLiteral("HVPrint")).toInt());
    setTHeight(value(QStringLiteral("THeight")).toInt());

    // Older databases: add the missing columns once the query no longer holds the table.
    QList<OptionalColumn> missing;
    for (const OptionalColumn& c : kOptionalColumns) {
        if (rec.indexOf(QLatin1String(c.name)) < 0)
            missing << c;
    }
    query.finish();
    const QSqlDatabase db = Database::connection(m_connection);
    for (const OptionalColumn& c : missing) {
        const QString column = QString::fromLatin1(c.name);
        if (!TDBTable::existsColumn(kTable, column, db))
            (void)TDBTable::addColumn(kTable, column, db, c.integer ? QString() : QStringLiteral("60"),
                                      c.integer ? QStringLiteral("long") : QStringLiteral("text"));
    }
    return {};
}

std::optional<TCheckType> TCheckType::findOne(const QString& sql, Bindings bindings, const QString& connectionName)
{
    auto q = runSql(Database::connection(connectionName), sql, bindings);
    if (!q || !q.value().next())
        return std::nullopt;
    TCheckType type(connectionName);
    if (!type.readRow(q.value()))
        return std::nullopt;
    return type;
}

std::optional<TCheckType> TCheckType::findByID(int id, const QString& connectionName)
{
    if (id <= 0)
        return std::nullopt;
    return findOne(QStringLiteral("SELECT * FROM CKTypeTable WHERE CheckTypeID = :id"), {{QStringLiteral(":id"), id}},
                   connectionName);
}

std::optional<TCheckType> TCheckType::findByTypeName(const QString& name, const QString& connectionName)
{
    if (name.isEmpty())
        return std::nullopt;
    return findOne(QStringLiteral("SELECT * FROM CKTypeTable WHERE TypeName = :n"), {{QStringLiteral(":n"), name}},
                   connectionName);
}

std::optional<TCheckType> TCheckType::findByCategoryAndDescribe(const QString& category, const QString& describe,
                                                                const QString& connectionName)
{
    return findByTypeName(fullName(category, describe), connectionName);
}

std::optional<TCheckType> TCheckType::findTopOfCategory(const QString& category, const QString& connectionName)
{
    return findOne(QStringLiteral("SELECT * FROM CKTypeTable WHERE TypeFirstName = :c ORDER BY ShowOrd DESC LIMIT 1"),
                   {{QStringLiteral(":c"), category}}, connectionName);
}

std::optional<TCheckType> TCheckType::findDefaultOfCategory(const QString& category, const QString& connectionName)
{
    return findOne(QStringLiteral("SELECT * FROM CKTypeTable WHERE TypeFirstName = :c AND IsDefault = :d LIMIT 1"),
                   {{QStringLiteral(":c"), category}, {QStringLiteral(":d"), kDefault}}, connectionName);
}

QString TCheckType::getCategoryByID(int id, const QString& connectionName)
{
    const auto type = findByID(id, connectionName);
    return type ? type->getCategory() : QString();
}

QStringList TCheckType::listTypeNames(const QString& connectionName)
{
    return textColumn(Database::connection(connectionName), QStringLiteral("SELECT TypeName FROM CKTypeTable ORDER BY TypeName"))
        .valueOr({});
}

QStringList TCheckType::listDescriptions(const QString& category, const QString& connectionName)
{
    if (category.isEmpty())
        return {};
    return textColumn(Database::connection(connectionName),
                      QStringLiteral("SELECT TypeDescribe FROM CKTypeTable WHERE TypeFirstName = :c ORDER BY TypeDescribe"),
                      {{QStringLiteral(":c"), category}})
        .valueOr({});
}

Result<int> TCheckType::newTypeID(const QString& connectionName)
{
    auto v = scalar(Database::connection(connectionName),
                    QStringLiteral("SELECT coalesce(max(CheckTypeID), 0) + 1 AS maxid FROM CKTypeTable"));
    if (!v)
        return Result<int>::failure(v.error());
    return qMax(1, v.value().toInt());
}

Result<int> TCheckType::newShowOrd(const QString& connectionName)
{
    auto v = scalar(Database::connection(connectionName),
                    QStringLiteral("SELECT coalesce(max(ShowOrd), 0) + 1 AS maxid FROM CKTypeTable"));
    if (!v)
        return Result<int>::failure(v.error());
    return v.value().toInt();
}

int TCheckType::reload()
{
    if (m_checkTypeID <= 0)
        return -1;
    auto q =
        runSql(Database::connection(m_connection), QStringLiteral("SELECT * FROM CKTypeTable WHERE CheckTypeID = :id"),
               {{QStringLiteral(":id"), m_checkTypeID}});
    if (!q)
        return -1;
    if (!q.value().next())
        return 0;
    return readRow(q.value()) ? 1 : -1;
}

// ---------------------------------------------------------------- writing

Status TCheckType::saveRow() const
{
    if (m_checkTypeID <= 0)
        return Status::failure(QStringLiteral("单据类型编号无效：%1").arg(m_checkTypeID));
    const QSqlDatabase db = Database::connection(m_connection);
    auto exists = scalar(db, QStringLiteral("SELECT count(*) FROM CKTypeTable WHERE CheckTypeID = :id"),
                         {{QStringLiteral(":id"), m_checkTypeID}});
    if (!exists)
        return Status::failure(exists.error());
    const QString sql =
        exists.value().toInt() > 0
            ? QStringLiteral(
                  "UPDATE CKTypeTable SET TypeFirstName = :first, TypeDescribe = :describe, ImgFile = :img, "
                  "IniFile = :ini, CheckBoxs = :boxes, IsDefault = :def, TypeName = :name, IsCommon = :common, "
                  "IsSysCommon = :sys, XMove = :x, YMove = :y, TWidth = :tw, THeight = :th, PWidth = :pw, "
                  "PHeight = :ph, HVPrint = :hv, ShowOrd = :ord WHERE CheckTypeID = :id")
            : QStringLiteral(
                  "INSERT INTO CKTypeTable (CheckTypeID, TypeFirstName, TypeDescribe, ImgFile, IniFile, "
                  "CheckBoxs, IsDefault, TypeName, IsCommon, IsSysCommon, XMove, YMove, TWidth, THeight, PWidth, "
                  "PHeight, HVPrint, ShowOrd) VALUES (:id, :first, :describe, :img, :ini, :boxes, :def, :name, "
                  ":common, :sys, :x, :y, :tw, :th, :pw, :ph, :hv, :ord)");
    auto q = runSql(db, sql,
                    {{QStringLiteral(":id"), m_checkTypeID},
                     {QStringLiteral(":first"), getCategory()},
                     {QStringLiteral(":describe"), m_typeDescribe},
                     {QStringLiteral(":img"), m_imgFile},
                     {QStringLiteral(":ini"), m_iniFile},
                     {QStringLiteral(":boxes"), m_checkBoxs},
                     {QStringLiteral(":def"), m_isDefault},
                     {QStringLiteral(":name"), m_typeName},
                     {QStringLiteral(":common"), m_isCommon},
                     {QStringLiteral(":sys"), m_isSysCommon},
                     {QStringLiteral(":x"), m_xMove},
                     {QStringLiteral(":y"), m_yMove},
                     {QStringLiteral(":tw"), m_tWidth},
                     {QStringLiteral(":th"), m_tHeight},
                     {QStringLiteral(":pw"), m_pWidth},
                     {QStringLiteral(":ph"), m_pHeight},
                     {QStringLiteral(":hv"), m_hvPrint},
                     {QStringLiteral(":ord"), m_showOrd}});
    return q ? Status() : Status::failure(q.error());
}

Status TCheckType::save()
{
    const Status s = inTransaction(Database::connection(m_connection), [this] { return saveRow(); });
    if (s)
        m_typeFirstName = getCategory();
    return s;
}

Status TCheckType::setDefaultByTypeName(const QString& name, const QString& connectionName)
{
    const QSqlDatabase db = Database::connection(connectionName);
    return inTransaction(db, [&]() -> Status {
        auto order = newShowOrd(connectionName);
        if (!order)
            return Status::failure(order.error());
        auto type = findByTypeName(name, connectionName);
        if (!type)
            return Status::failure(QStringLiteral("单据类型不存在：") + name);
        const QString category = type->getCategory();

        // Clear the flag of every other type of the category, also of those whose category is only in the name.
        auto others = runSql(db,
                             QStringLiteral("SELECT CheckTypeID, TypeFirstName, TypeName FROM CKTypeTable "
                                            "WHERE CheckTypeID <> :id AND coalesce(IsDefault, '') <> '0'"),
                             {{QStringLiteral(":id"), type->checkTypeID()}});
        if (!others)
            return Status::failure(others.error());
        QList<int> clear;
        while (others.value().next()) {
            if (categoryOf(others.value().value(1).toString(), others.value().value(2).toString()) == category)
                clear << others.value().value(0).toInt();
        }
        others.value().finish();
        for (int id : clear) {
            auto q = runSql(db, QStringLiteral("UPDATE CKTypeTable SET IsDefault = '0' WHERE CheckTypeID = :id"),
                            {{QStringLiteral(":id"), id}});
            if (!q)
                return Status::failure(q.error());
        }
        type->setIsDefault(kDefault);
        type->setIsCommon(kCommon);
        type->setShowOrd(order.value() + 1);
        return type->saveRow();
    });
}

Status TCheckType::renumberShowOrd(const QString& connectionName)
{
    const QSqlDatabase db = Database::connection(connectionName);
    return inTransaction(db, [&]() -> Status {
        const QList<std::pair<QString, QList<Binding>>> steps = {
            {QStringLiteral("UPDATE CKTypeTable SET ShowOrd = 0 WHERE IsCommon <> :common"),
             {{QStringLiteral(":common"), kCommon}}},
            {QStringLiteral("UPDATE CKTypeTable SET ShowOrd = 100 WHERE IsCommon = :common AND IsDefault <> :def"),
             {{QStringLiteral(":common"), kCommon}, {QStringLiteral(":def"), kDefault}}},
            {QStringLiteral("UPDATE CKTypeTable SET ShowOrd = 999 WHERE IsDefault = :def"),
             {{QStringLiteral(":def"), kDefault}}},
        };
        for (const auto& [sql, bindings] : steps) {
            auto q = runSql(db, sql, bindings);
            if (!q)
                return Status::failure(q.error());
        }
        return {};
    });
}

Status TCheckType::deleteWithItems()
{
    const QSqlDatabase db = Database::connection(m_connection);
    const Status s = inTransaction(db, [&]() -> Status {
        for (const QString& sql : {QStringLiteral("DELETE FROM CKControl WHERE CheckTypeID = :id"),
                                   QStringLiteral("DELETE FROM CKTypeTable WHERE CheckTypeID = :id"),
                                   QStringLiteral("DELETE FROM DMTable WHERE CheckTypeId = :id")}) {
            auto q = runSql(db, sql, {{QStringLiteral(":id"), m_checkTypeID}});
            if (!q)
                return Status::failure(q.error());
        }
        return {};
    });
    if (!s)
        return s;

    // The picture goes only when it is a plain file of Image/ that no other bill type shows.
    const QString picture = m_imgFile.trimmed();
    if (!isBareFileName(picture))
        return {};
    auto users = scalar(db, QStringLiteral("SELECT count(*) FROM CKTypeTable WHERE trim(ImgFile) = :f COLLATE NOCASE"),
                        {{QStringLiteral(":f"), picture}});
    if (!users || users.value().toInt() > 0)
        return {};
    const QString file = AppRoot::findFileNoCase(AppRoot::imageFolder(), picture);
    if (!file.isEmpty() && QFileInfo(file).isFile())
        QFile::remove(file);
    return {};
}

// ---------------------------------------------------------------- template packages

QString TCheckType::packageImportUnavailable()
{
    return QStringLiteral("模板包导入功能暂不可用");
}

Result<QStringList> TCheckType::importPackage(const QString&, const QString&, const QString&)
{
    return Result<QStringList>::failure(packageImportUnavailable());
}

Status TCheckType::importPackageType(const QString&, const QString&, const QString&, const QString&)
{
    return Status::failure(packageImportUnavailable());
}

Status TCheckType::importFromPackage(TTemplate&, const QString&)
{
    return Status::failure(packageImportUnavailable());
}

} // namespace qsn
