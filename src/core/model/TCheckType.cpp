/*
 * Maps rows of CKTypeTable, the bill types, to TCheckType objects and back, and imports types from
 * template packages. Reads go through findOne, which hands the first row to readRow; readRow fills
 * the fields and then, once the query is finished, adds any optional columns the table lacks.
 * Writes go through saveRow, which inserts or updates by CheckTypeID and is normally wrapped in
 * inTransaction by save, setDefaultByTypeName or importFromPackage. A type's category comes from
 * TypeFirstName, or else from the part of TypeName before a bracket, so several operations
 * recompute it with categoryOf instead of trusting the column. A package import checks everything
 * first, writes the picture to a temporary file, and then replaces rows and renames the picture
 * inside one transaction.
 */
#include "model/TCheckType.h"

#include "common/AppRoot.h"
#include "model/BillCategory.h"
#include "model/TTemplate.h"
#include "storage/TDBTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

namespace qsn {

namespace {

// Only readRow's column check and column adding use this name; every SQL string names the table
// directly.
const QString kTable = QStringLiteral("CKTypeTable");
// IsDefault value that marks the default type of a category; setDefaultByTypeName sets every other
// type of that category to "0".
const QString kDefault = QStringLiteral("默认");
// IsCommon value for a type shown as common; readRow also uses it when the column is missing.
const QString kCommon = QStringLiteral("是");

// Columns that older databases may lack: read as their default, and added to the table when missing.
struct OptionalColumn
{
    // Column name in Latin-1, turned into a QString wherever it is compared or added.
    const char* name;
    // Picks the added column's SQL type: true gives "long" with no size, false gives "text" with
    // size "60".
    bool integer;
};
constexpr OptionalColumn kOptionalColumns[] = {
    {"TypeFirstName", false}, {"PHeight", true},   {"PWidth", true},
    {"IsSysCommon", true},    {"IsCommon", false}, {"IniFile", false},
};

// readRow refuses a row whose record lacks any of these columns; the function-local static is
// built once, on first use.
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
    // A name of only whitespace counts as empty.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Rejecting both slash kinds and the colon means the name can only denote a file directly
    // inside the folder it is joined to; "../a.jpg", "sub/a.jpg" and "C:a.jpg" all fail.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

} // namespace

// ---------------------------------------------------------------- rules

QString TCheckType::fullName(const QString& category, const QString& describe)
{
    // Builds TypeName with full-width brackets, for example "A" and "B" give "A（B）"; categoryOf
    // splits such a name back at the first "（".
    return category + QStringLiteral("（") + describe + QStringLiteral("）");
}

// A non-blank TypeFirstName wins, trimmed. Otherwise the category is the text before the first
// full-width bracket, then the text before the first half-width one. "A（B）" and "A (B)" both give
// "A". A name with no bracket gives an empty category.
QString TCheckType::categoryOf(const QString& typeFirstName, const QString& typeName)
{
    if (!typeFirstName.trimmed().isEmpty())
        return typeFirstName.trimmed();
    const qsizetype full = typeName.indexOf(QStringLiteral("（"));
    // The index must be greater than zero, so a name that starts with "（" does not yield an empty
    // prefix here; it falls through to the half-width check.
    if (full > 0)
        return typeName.left(full).trimmed();
    const qsizetype half = typeName.indexOf(QLatin1Char('('));
    if (half > 0)
        return typeName.left(half).trimmed();
    return {};
}

// Prefix that freePictureName puts in front of the type id in picture file names.
QString TCheckType::categoryPrefix(const QString& category)
{
    return BillCategory::of(category).picturePrefix;
}

// Zero or negative widths become the category default: 2300 for waybills, 1800 otherwise.
// getCategory reads the name fields, so set TypeFirstName or TypeName first, as importFromPackage
// does.
void TCheckType::setPWidth(int v)
{
    if (v <= 0)
        v = getCategory() == BillCategory::waybill ? 2300 : 1800;
    m_pWidth = v;
}

// Same rule as setPWidth: a non-positive height becomes 1270 for waybills and 1000 for other
// categories.
void TCheckType::setPHeight(int v)
{
    if (v <= 0)
        v = getCategory() == BillCategory::waybill ? 1270 : 1000;
    m_pHeight = v;
}

// ---------------------------------------------------------------- reading

Status TCheckType::readRow(QSqlQuery& query)
{
    // Fetched once so that every column name can be mapped to its position in the row.
    const QSqlRecord rec = query.record();
    // The check runs before any field is assigned, so on a missing required column the object
    // keeps its previous values.
    for (const QString& column : requiredColumns()) {
        if (rec.indexOf(column) < 0)
            return Status::failure(QStringLiteral("单据类型表缺少列：") + column);
    }
    auto value = [&](const QString& column) { return query.value(rec.indexOf(column)); };
    // The fallback applies only when the column is absent; a present column holding NULL is
    // converted as it stands.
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
    // Assigned directly rather than through setPHeight and setPWidth, so a stored zero is kept and
    // no category default is applied.
    m_pHeight = optional("PHeight", 1200).toInt();
    m_pWidth = optional("PWidth", 2300).toInt();
    m_isSysCommon = optional("IsSysCommon", 1).toInt();
    m_isCommon = optional("IsCommon", kCommon).toString();
    m_iniFile = optional("IniFile", QString()).toString();
    // Unlike the other fields, HVPrint and THeight go through their setters.
    setHVPrint(value(QStringLiteral("HVPrint")).toInt());
    setTHeight(value(QStringLiteral("THeight")).toInt());

    // Older databases: add the missing columns once the query no longer holds the table.
    QList<OptionalColumn> missing;
    // The missing columns are collected while the record is still at hand, because the query is
    // finished next.
    for (const OptionalColumn& c : kOptionalColumns) {
        if (rec.indexOf(QLatin1String(c.name)) < 0)
            missing << c;
    }
    // Finishing releases the query's hold on the table before any column is added, as the comment
    // above requires.
    query.finish();
    const QSqlDatabase db = Database::connection(m_connection);
    for (const OptionalColumn& c : missing) {
        const QString column = QString::fromLatin1(c.name);
        // Checked again against the database before adding; a failed addColumn is ignored, so the
        // read still succeeds with the fallback values already set.
        if (!TDBTable::existsColumn(kTable, column, db))
            (void)TDBTable::addColumn(kTable, column, db, c.integer ? QString() : QStringLiteral("60"),
                                      c.integer ? QStringLiteral("long") : QStringLiteral("text"));
    }
    return {};
}

// Runs the SQL and reads only the first row. It returns nullopt on an SQL error, on no row, and on
// a readRow failure alike, so callers cannot tell these cases apart.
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
    // Ids of zero or below never reach the database.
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
    // Matches only types whose TypeName was built with full-width brackets, because the lookup
    // uses fullName.
    return findByTypeName(fullName(category, describe), connectionName);
}

std::optional<TCheckType> TCheckType::findTopOfCategory(const QString& category, const QString& connectionName)
{
    // Highest ShowOrd among types whose TypeFirstName column equals the category. Types whose
    // category appears only in TypeName are not found here, unlike in setDefaultByTypeName.
    return findOne(QStringLiteral("SELECT * FROM CKTypeTable WHERE TypeFirstName = :c ORDER BY ShowOrd DESC LIMIT 1"),
                   {{QStringLiteral(":c"), category}}, connectionName);
}

std::optional<TCheckType> TCheckType::findDefaultOfCategory(const QString& category, const QString& connectionName)
{
    // LIMIT 1 with no ORDER BY: when several types of the category carry the default flag, the
    // database decides which one comes back.
    return findOne(QStringLiteral("SELECT * FROM CKTypeTable WHERE TypeFirstName = :c AND IsDefault = :d LIMIT 1"),
                   {{QStringLiteral(":c"), category}, {QStringLiteral(":d"), kDefault}}, connectionName);
}

QString TCheckType::getCategoryByID(int id, const QString& connectionName)
{
    const auto type = findByID(id, connectionName);
    // An empty string both when the type is missing and when the query fails.
    return type ? type->getCategory() : QString();
}

QStringList TCheckType::listTypeNames(const QString& connectionName)
{
    // Any query failure yields an empty list.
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

// Rewrites TypeFirstName of every row to its categoryOf value and returns the number of rows.
// onType is called with each TypeName as it is read. Everything runs in one transaction, so a
// single failed update rolls back all of them and no count is returned.
Result<int> TCheckType::initTypeFirstNameValue(const QString& connectionName,
                                               const std::function<void(const QString&)>& onType)
{
    const QSqlDatabase db = Database::connection(connectionName);
    int count = 0;
    const Status s = inTransaction(db, [&]() -> Status {
        auto rows = runSql(db, QStringLiteral("SELECT CheckTypeID, TypeFirstName, TypeName FROM CKTypeTable "
                                              "ORDER BY TypeName"));
        if (!rows)
            return Status::failure(rows.error());
        // Updates are gathered first and the SELECT is finished before the UPDATEs run, so the
        // result set is never open while rows change.
        QList<std::pair<QVariant, QString>> updates;
        while (rows.value().next()) {
            const QString typeName = rows.value().value(2).toString();
            if (onType)
                onType(typeName);
            // categoryOf keeps a non-blank TypeFirstName, so rows that already have one only get
            // it trimmed.
            updates.append({rows.value().value(0), categoryOf(rows.value().value(1).toString(), typeName)});
            ++count;
        }
        rows.value().finish();
        for (const auto& [id, category] : std::as_const(updates)) {
            auto q = runSql(db, QStringLiteral("UPDATE CKTypeTable SET TypeFirstName = :c WHERE CheckTypeID = :id"),
                            {{QStringLiteral(":c"), category}, {QStringLiteral(":id"), id}});
            if (!q)
                return Status::failure(q.error());
        }
        return {};
    });
    if (!s)
        return Result<int>::failure(s.error());
    return count;
}

Result<int> TCheckType::newTypeID(const QString& connectionName)
{
    // Max plus one, which is 1 on an empty table; qMax lifts any lower result to 1, for example a
    // maximum of -5 gives -4, which becomes 1.
    auto v = scalar(Database::connection(connectionName),
                    QStringLiteral("SELECT coalesce(max(CheckTypeID), 0) + 1 AS maxid FROM CKTypeTable"));
    if (!v)
        return Result<int>::failure(v.error());
    return qMax(1, v.value().toInt());
}

Result<int> TCheckType::newShowOrd(const QString& connectionName)
{
    // No lower bound here: an empty table gives 1 and otherwise the result is the maximum plus
    // one.
    auto v = scalar(Database::connection(connectionName),
                    QStringLiteral("SELECT coalesce(max(ShowOrd), 0) + 1 AS maxid FROM CKTypeTable"));
    if (!v)
        return Result<int>::failure(v.error());
    return v.value().toInt();
}

// Returns -1 for a non-positive id, a query failure or a readRow failure; 0 when the row no longer
// exists; 1 when the fields were refreshed.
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
    // A non-positive id fails before the database is touched.
    if (m_checkTypeID <= 0)
        return Status::failure(QStringLiteral("单据类型编号无效：%1").arg(m_checkTypeID));
    const QSqlDatabase db = Database::connection(m_connection);
    auto exists = scalar(db, QStringLiteral("SELECT count(*) FROM CKTypeTable WHERE CheckTypeID = :id"),
                         {{QStringLiteral(":id"), m_checkTypeID}});
    if (!exists)
        return Status::failure(exists.error());
    // The row count picks UPDATE or INSERT; both statements use the same set of named bindings
    // below.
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
    // After a successful commit the field is set to what was written, so memory matches the row.
    const Status s = inTransaction(Database::connection(m_connection), [this] { return saveRow(); });
    if (s)
        m_typeFirstName = getCategory();
    return s;
}

// In one transaction: reads the next ShowOrd, finds the type, clears the default flag on the other
// types of its derived category, then marks this type default and common. If the highest ShowOrd
// is 999, newShowOrd gives 1000 and the type gets 1001, which puts it above every other type.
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
            // The category is compared in C++ because SQL alone cannot see a category that exists
            // only in TypeName.
            if (categoryOf(others.value().value(1).toString(), others.value().value(2).toString()) == category)
                clear << others.value().value(0).toInt();
        }
        // The SELECT is finished before the UPDATEs run.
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

// Three steps in order: non-common types get 0, common non-default types get 100, default types
// get 999. The default step runs last, so it wins whatever IsCommon holds. Rows where a compared
// column is NULL are left untouched by that step.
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

// Deletes the type's controls, its row and its DMTable settings in one transaction. Only after the
// commit may it remove the picture, and a failure there never turns the result into an error.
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
    // The type's own row is already gone, so the count covers only other types; the match ignores
    // case and surrounding spaces. A failed count keeps the file.
    auto users = scalar(db, QStringLiteral("SELECT count(*) FROM CKTypeTable WHERE trim(ImgFile) = :f COLLATE NOCASE"),
                        {{QStringLiteral(":f"), picture}});
    if (!users || users.value().toInt() > 0)
        return {};
    // The lookup ignores case, so a picture stored as "A.JPG" is found for "a.jpg".
    const QString file = AppRoot::findFileNoCase(AppRoot::imageFolder(), picture);
    if (!file.isEmpty() && QFileInfo(file).isFile())
        QFile::remove(file);
    return {};
}

// ---------------------------------------------------------------- template packages

namespace {

QString imageFolderOf(const QString& programFolder)
{
    // An empty folder means AppRoot::path(); a missing slash is added, so "/opt/app" becomes
    // "/opt/app/Image/".
    QString root = programFolder.isEmpty() ? AppRoot::path() : programFolder;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root + QStringLiteral("Image/");
}

// prefix + id + ".jpg", or with a number added when a file or another type already has that name.
Result<QString> freePictureName(const QSqlDatabase& db, const QString& folder, const QString& prefix, int id)
{
    // Up to 1000 candidates. With prefix "W" and id 12 it tries "W12.jpg", then "W12_1.jpg",
    // "W12_2.jpg" and so on. A candidate is skipped when a file of that name in any case exists on
    // disk or any type already references it.
    for (int n = 0; n < 1000; ++n) {
        const QString name = n == 0 ? QStringLiteral("%1%2.jpg").arg(prefix).arg(id)
                                    : QStringLiteral("%1%2_%3.jpg").arg(prefix).arg(id).arg(n);
        if (!AppRoot::findFileNoCase(folder, name).isEmpty())
            continue;
        auto users =
            scalar(db, QStringLiteral("SELECT count(*) FROM CKTypeTable WHERE trim(ImgFile) = :f COLLATE NOCASE"),
                   {{QStringLiteral(":f"), name}});
        // A database error stops the search instead of trying the next candidate.
        if (!users)
            return Result<QString>::failure(users.error());
        if (users.value().toInt() == 0)
            return name;
    }
    return Result<QString>::failure(QStringLiteral("找不到可用的图片文件名"));
}

// Replaces the first control row of this type with the same CtlName, if there is one, and then
// inserts the item under typeId.
Status insertItem(const QSqlDatabase& db, int typeId, const PackageItem& i)
{
    auto existing =
        scalar(db, QStringLiteral("SELECT ID FROM CKControl WHERE CheckTypeID = :t AND CtlName = :n LIMIT 1"),
               {{QStringLiteral(":t"), typeId}, {QStringLiteral(":n"), i.ctlName}});
    if (!existing)
        return Status::failure(existing.error());
    // An invalid value means no row matched, so nothing is deleted.
    if (existing.value().isValid()) {
        auto del = runSql(db, QStringLiteral("DELETE FROM CKControl WHERE ID = :id"),
                          {{QStringLiteral(":id"), existing.value()}});
        if (!del)
            return Status::failure(del.error());
    }
    auto q = runSql(db,
                    QStringLiteral("INSERT INTO CKControl (CheckTypeID, CtlName, CtlCName, CtlFontName, ctlFontColor, "
                                   "FitParam, BreakNum, CtlType, InitValue, Italic, Bold, UnderLine, CtlX, CtlY, CtlH, "
                                   "CtlW, CtlFontSize, BreakFontSize, Align, SrcX, SrcY, SrcH, SrcW, CtlLH, NeedShow, "
                                   "NeedPrint, ShowOrd) VALUES (:t, :n, :cn, :font, :color, :fit, :brk, :type, :init, "
                                   ":it, :bold, :ul, :x, :y, :h, :w, :fs, :bfs, :al, :sx, :sy, :sh, :sw, :lh, :show, "
                                   ":print, :ord)"),
                    {{QStringLiteral(":t"), typeId},
                     {QStringLiteral(":n"), i.ctlName},
                     {QStringLiteral(":cn"), i.ctlCName},
                     {QStringLiteral(":font"), i.ctlFontName},
                     {QStringLiteral(":color"), i.ctlFontColor.isEmpty() ? QVariant() : QVariant(i.ctlFontColor)},
                     {QStringLiteral(":fit"), i.fitParam},
                     {QStringLiteral(":brk"), i.breakNum},
                     {QStringLiteral(":type"), i.ctlType},
                     {QStringLiteral(":init"), i.initValue},
                     {QStringLiteral(":it"), i.italic},
                     {QStringLiteral(":bold"), i.bold},
                     {QStringLiteral(":ul"), i.underLine},
                     {QStringLiteral(":x"), i.ctlX},
                     {QStringLiteral(":y"), i.ctlY},
                     {QStringLiteral(":h"), i.ctlH},
                     {QStringLiteral(":w"), i.ctlW},
                     {QStringLiteral(":fs"), i.ctlFontSize},
                     {QStringLiteral(":bfs"), i.breakFontSize},
                     {QStringLiteral(":al"), i.align},
                     {QStringLiteral(":sx"), i.srcX},
                     {QStringLiteral(":sy"), i.srcY},
                     {QStringLiteral(":sh"), i.srcH},
                     {QStringLiteral(":sw"), i.srcW},
                     {QStringLiteral(":lh"), i.ctlLH},
                     {QStringLiteral(":show"), i.needShow},
                     {QStringLiteral(":print"), i.needPrint},
                     {QStringLiteral(":ord"), i.showOrd}});
    return q ? Status() : Status::failure(q.error());
}

// Removes every setting of this name for the type and then inserts one, so exactly one row per
// name remains.
Status upsertConfig(const QSqlDatabase& db, int typeId, const PackageConfig& c)
{
    auto del = runSql(db, QStringLiteral("DELETE FROM DMTable WHERE DMName = :n AND CheckTypeId = :t"),
                      {{QStringLiteral(":n"), c.name}, {QStringLiteral(":t"), typeId}});
    if (!del)
        return Status::failure(del.error());
    auto q = runSql(db, QStringLiteral("INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES (:n, :v, :t)"),
                    {{QStringLiteral(":n"), c.name}, {QStringLiteral(":v"), c.value}, {QStringLiteral(":t"), typeId}});
    return q ? Status() : Status::failure(q.error());
}

} // namespace

// Imports the package's loaded type as a new row with a new id, replacing any type that has the
// same TypeName, and on success makes this object that type. Checks, reads and name choices all
// happen before the database changes; the rows and the picture rename then share one transaction.
Result<TCheckType::PackageImport> TCheckType::importFromPackage(TTemplate& package, const QString& programFolder,
                                                                const QString& newDescribe)
{
    using R = Result<PackageImport>;
    // Everything is read and checked before the database changes.
    package.upgradePackage();
    // Validation against this connection, after the package has been upgraded.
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
    // A blank newDescribe keeps the package's own describe and TypeName; a given one is trimmed,
    // and the name is rebuilt from the package category.
    const QString describe = newDescribe.trimmed().isEmpty() ? package.typeDescribe() : newDescribe.trimmed();
    const QString name = newDescribe.trimmed().isEmpty() ? package.typeName() : fullName(category, describe);
    // categoryOf splits at the first full-width bracket, so a describe containing one would spoil
    // the category read back from the name.
    if (describe.contains(QStringLiteral("（")) || describe.contains(QStringLiteral("）")))
        return R::failure(QStringLiteral("模板名称中不能有括号：") + describe);

    const QSqlDatabase db = Database::connection(m_connection);
    // Looked up by name; a replaced type does not keep its old id, because the import always uses
    // newTypeID.
    const std::optional<TCheckType> existing = findByTypeName(name, m_connection);
    // Only a new type needs the category default, which supplies its print offsets.
    const std::optional<TCheckType> categoryDefault =
        existing ? std::nullopt : findDefaultOfCategory(category, m_connection);
    auto newId = newTypeID(m_connection);
    if (!newId)
        return R::failure(newId.error());
    const QString folder = imageFolderOf(programFolder);
    // The free picture name is based on the new id and is chosen before the transaction.
    auto pictureName = freePictureName(db, folder, categoryPrefix(category), newId.value());
    if (!pictureName)
        return R::failure(pictureName.error());

    TCheckType type(m_connection);
    // A replaced type keeps its settings from the existing row: default flag, common flag, order,
    // system flag and offsets. A new type starts as not default, common, order 0, with offsets
    // from the category default or else from the package.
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
    type.m_typeFirstName = category;
    type.m_typeDescribe = describe;
    type.m_typeName = name;
    type.m_checkBoxs = package.checkBoxs();
    type.m_imgFile = pictureName.value();
    type.m_iniFile.clear();
    // These setters run after TypeFirstName is set, so non-positive package sizes get the defaults
    // of the right category.
    type.setTWidth(package.tWidth());
    type.setTHeight(package.tHeight());
    type.setPWidth(package.pWidth());
    type.setPHeight(package.pHeight());
    type.setHVPrint(package.hvPrint());

    // The picture goes into a temporary file first; it gets its name only once the rows are committed.
    if (!QDir().mkpath(folder))
        return R::failure(QStringLiteral("SaveImage：无法建立图片文件夹"));
    // The temporary file sits in the target folder, so the later rename stays within one file
    // system. QTemporaryFile removes its file on destruction, so every early return below cleans
    // up.
    QTemporaryFile temp(folder + QStringLiteral(".import-XXXXXX.part"));
    // A short write counts as failure, as does a failed open or flush.
    if (!temp.open() || temp.write(picture) != picture.size() || !temp.flush())
        return R::failure(QStringLiteral("SaveImage：") + temp.errorString());
    temp.close();
    // QTemporaryFile creates its file readable by the owner only, so read access is widened for
    // group and others.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);

    PackageImport done;
    done.typeName = name;
    done.checkTypeID = newId.value();
    done.imgFile = pictureName.value();
    // True when a type of the same name was deleted and replaced.
    done.replaced = existing.has_value();
    // Records that the picture has its final name, so that a failed commit can remove it.
    bool renamed = false;
    const Status s = inTransaction(db, [&]() -> Status {
        if (existing) {
            // The old type's rows are removed under its own id before the new rows are written.
            for (const QString& sql : {QStringLiteral("DELETE FROM CKControl WHERE CheckTypeID = :id"),
                                       QStringLiteral("DELETE FROM CKTypeTable WHERE CheckTypeID = :id"),
                                       QStringLiteral("DELETE FROM DMTable WHERE CheckTypeId = :id")}) {
                auto q = runSql(db, sql, {{QStringLiteral(":id"), existing->m_checkTypeID}});
                if (!q)
                    return Status::failure(q.error());
            }
        }
        if (const Status saved = type.saveRow(); !saved)
            return saved;
        for (const PackageItem& item : items.value()) {
            // Items with a non-positive type id are skipped and not counted; all others are stored
            // under the new id.
            if (item.checkTypeID <= 0)
                continue;
            if (const Status one = insertItem(db, newId.value(), item); !one)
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
        // Without this the destructor would delete the picture that now has its final name.
        temp.setAutoRemove(false);
        renamed = true;
        return {};
    });
    if (!s) {
        // The transaction failed after the rename, so the picture would have no type; it is
        // removed.
        if (renamed)
            QFile::remove(folder + pictureName.value());
        return R::failure(s.error());
    }

    // The replaced type's picture goes when no other type shows it.
    if (existing) {
        const QString old = existing->m_imgFile.trimmed();
        // The old picture is removed only when it is a bare file name that differs from the new
        // one and, after the commit, no type references it. A failed count keeps the file.
        if (isBareFileName(old) && old.compare(pictureName.value(), Qt::CaseInsensitive) != 0) {
            auto users = scalar(db,
                                QStringLiteral("SELECT count(*) FROM CKTypeTable WHERE trim(ImgFile) = :f "
                                               "COLLATE NOCASE"),
                                {{QStringLiteral(":f"), old}});
            const QString file = AppRoot::findFileNoCase(folder, old);
            if (users && users.value().toInt() == 0 && !file.isEmpty())
                QFile::remove(file);
        }
    }
    *this = type;
    // The counts in done cover only items and settings actually written.
    return done;
}

// Opens the package file, loads one named type and imports it through a fresh TCheckType on the
// given connection. The package is closed after the import, whether it succeeded or failed.
Result<TCheckType::PackageImport> TCheckType::importPackageType(const QString& file, const QString& typeName,
                                                                const QString& programFolder,
                                                                const QString& connectionName,
                                                                const QString& newDescribe)
{
    TTemplate package;
    package.setPackagePath(file);
    if (const Status s = package.openPackage(); !s)
        return Result<PackageImport>::failure(s.error());
    if (!package.loadPackageType(typeName))
        return Result<PackageImport>::failure(QStringLiteral("模板包中没有模板：") + typeName);
    TCheckType type(connectionName);
    auto r = type.importFromPackage(package, programFolder, newDescribe);
    package.closePackage();
    return r;
}

// Uses its own TTemplate. Each type is loaded, upgraded and checked in turn; the first failure
// stops the loop, and its message is prefixed with the type name in square brackets.
Status TCheckType::checkPackageTypes(const QString& file, const QStringList& typeNames,
                                     const QString& connectionName)
{
    TTemplate package;
    package.setPackagePath(file);
    if (const Status s = package.openPackage(); !s)
        return s;
    for (const QString& name : typeNames) {
        if (!package.loadPackageType(name))
            return Status::failure(QStringLiteral("模板包中没有模板：") + name);
        package.upgradePackage();
        if (const Status s = package.checkLoadedType(connectionName); !s)
            return Status::failure(QStringLiteral("[") + name + QStringLiteral("] ") + s.error());
    }
    return {};
}

// Every type is checked through checkPackageTypes before anything is written, so nothing is
// imported unless all types pass. Each import then runs in its own transaction, so types imported
// before a later failure stay in the database.
Result<QStringList> TCheckType::importPackage(const QString& file, const QString& connectionName,
                                              const QString& programFolder)
{
    TTemplate package;
    package.setPackagePath(file);
    if (const Status s = package.openPackage(); !s)
        return Result<QStringList>::failure(s.error());
    auto names = package.packageTypeNames();
    if (!names)
        return Result<QStringList>::failure(names.error());
    if (const Status s = checkPackageTypes(file, names.value(), connectionName); !s)
        return Result<QStringList>::failure(QStringLiteral("导入失败：") + s.error());
    QStringList imported;
    QStringList failed;
    for (const QString& name : names.value()) {
        // A type that fails to load here is recorded and the loop moves on to the next one.
        if (!package.loadPackageType(name)) {
            failed << name + QStringLiteral("：模板包中没有该模板");
            continue;
        }
        TCheckType type(connectionName);
        auto r = type.importFromPackage(package, programFolder);
        if (r)
            imported << r.value().typeName;
        else
            failed << name + QStringLiteral("：") + r.error();
    }
    package.closePackage();
    if (!failed.isEmpty()) {
        // The error text lists each failed type with its reason, then the types that were
        // imported, so the caller sees both.
        QString text = QStringLiteral("导入失败：") + failed.join(QStringLiteral("；"));
        if (!imported.isEmpty())
            text += QStringLiteral("。已导入：") + imported.join(QLatin1Char(','));
        return Result<QStringList>::failure(text);
    }
    return imported;
}

} // namespace qsn
