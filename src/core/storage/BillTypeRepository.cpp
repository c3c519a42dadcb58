/*
 * Reads and writes bill types (rows of CKTypeTable) and their printable items (rows of CKControl,
 * with _CKControl also accepted for item lookups and saves) through the repository's database
 * connection. Type rows are mapped by typeOf and item rows by ItemReader; both check the required
 * columns first and let optional columns the table lacks keep the struct defaults. Statements go
 * through runSql or scalar with named bindings. Table and column names that come from callers or
 * from the schema are checked by isItemTable, isPlainIdentifier or a fixed list before being
 * spliced into SQL. Multi-step changes such as deleting or copying a type with its items run
 * inside inTransaction.
 */
#include "core/storage/BillTypeRepository.h"

#include "core/storage/TableUpkeep.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qsn {

namespace {

// These names are passed to TableUpkeep when columns are checked or added; the SQL text itself
// names its tables literally.
const QString kTypeTable = QStringLiteral("CKTypeTable");
const QString kItemTable = QStringLiteral("CKControl");

// ---- type rows

const QStringList& requiredTypeColumns()
{
    // typeOf reads these columns with no fallback, so findType and allTypes fail with the first
    // missing one before any row is mapped.
    static const QStringList columns = {
        QStringLiteral("CheckTypeID"), QStringLiteral("TypeDescribe"), QStringLiteral("ImgFile"),
        QStringLiteral("TypeName"),    QStringLiteral("CheckBoxs"),    QStringLiteral("IsDefault"),
        QStringLiteral("XMove"),       QStringLiteral("YMove"),        QStringLiteral("TWidth"),
        QStringLiteral("ShowOrd"),     QStringLiteral("HVPrint"),      QStringLiteral("THeight"),
    };
    return columns;
}

// Columns that older databases may lack: read as their default, and added to the table when missing.
struct OptionalColumn
{
    const char* name;
    // Chooses how a missing column is added: an integer column gets the type "long" and an empty
    // third argument, a text column the type "text" and "60".
    bool integer;
};
// typeOf reads these columns with a fallback, and findType adds whichever of them the table lacks.
constexpr OptionalColumn kOptionalTypeColumns[] = {
    {"TypeFirstName", false}, {"PHeight", true},   {"PWidth", true},
    {"IsSysCommon", true},    {"IsCommon", false}, {"IniFile", false},
};

// Reads the current row of a "select *" query over the type table.
BillTypeRow typeOf(const QSqlQuery& query, const QSqlRecord& rec)
{
    // Starts from BillTypeRow's defaults, so an optional column that the record lacks keeps its
    // default.
    BillTypeRow row;
    // Used only for required columns, which every caller has already checked against rec.
    auto value = [&](const char* column) { return query.value(rec.indexOf(QLatin1String(column))); };
    // For an older table: an index of -1 means the column is absent, and the row's current default
    // is returned in its place.
    auto optional = [&](const char* column, const QVariant& fallback) {
        const int i = rec.indexOf(QLatin1String(column));
        return i < 0 ? fallback : query.value(i);
    };
    row.id = value("CheckTypeID").toInt();
    row.typeDescribe = value("TypeDescribe").toString();
    row.imgFile = value("ImgFile").toString();
    row.typeName = value("TypeName").toString();
    row.checkBoxs = value("CheckBoxs").toString();
    row.isDefault = value("IsDefault").toString();
    row.xMove = value("XMove").toInt();
    row.yMove = value("YMove").toInt();
    row.tWidth = value("TWidth").toInt();
    row.tHeight = value("THeight").toInt();
    row.showOrd = value("ShowOrd").toInt();
    row.hvPrint = value("HVPrint").toString();
    row.typeFirstName = optional("TypeFirstName", row.typeFirstName).toString();
    row.pHeight = optional("PHeight", row.pHeight).toInt();
    row.pWidth = optional("PWidth", row.pWidth).toInt();
    row.isSysCommon = optional("IsSysCommon", row.isSysCommon).toInt();
    row.isCommon = optional("IsCommon", row.isCommon).toString();
    row.iniFile = optional("IniFile", row.iniFile).toString();
    return row;
}

// ---- item rows

const QStringList& requiredItemColumns()
{
    // ItemReader::missingRequired demands these columns. The other item columns are optional and
    // keep BillItem's initialisers when they are absent.
    static const QStringList columns = {
        QStringLiteral("CheckTypeID"), QStringLiteral("CtlCName"),  QStringLiteral("CtlFontName"),
        QStringLiteral("BreakNum"),    QStringLiteral("InitValue"), QStringLiteral("CtlX"),
        QStringLiteral("CtlY"),        QStringLiteral("CtlW"),      QStringLiteral("CtlH"),
        QStringLiteral("Bold"),        QStringLiteral("UnderLine"), QStringLiteral("SrcX"),
        QStringLiteral("SrcY"),        QStringLiteral("SrcH"),      QStringLiteral("SrcW"),
    };
    return columns;
}

// The one mapping of an item row. A column the table lacks keeps the struct's default; a NULL reads as the page
// prints it (see BillItem).
class ItemReader
{
public:
    // Keeps a copy of the query's record so that every row read from the same query can look its
    // columns up by name.
    explicit ItemReader(const QSqlRecord& rec) : m_rec(rec) {}

    // Returns the first required column the record lacks, or an empty string when all are present.
    // Each caller turns a non-empty result into a failure that names the column.
    QString missingRequired() const
    {
        for (const QString& column : requiredItemColumns()) {
            if (m_rec.indexOf(column) < 0)
                return column;
        }
        return {};
    }

    // Each helper writes its field only when the record has the column, so a missing column leaves
    // the BillItem initialiser in place. QSqlRecord::indexOf matches names without regard to case,
    // so "ctlFontColor" also finds a column spelled CtlFontColor.
    BillItem read(const QSqlQuery& q) const
    {
        BillItem it;
        number(q, "ID", it.id);
        number(q, "CheckTypeID", it.typeId);
        text(q, "CtlName", it.code);
        text(q, "CtlCName", it.caption);
        text(q, "CtlType", it.ctlType);
        text(q, "InitValue", it.initValue);
        length(q, "CtlX", it.x);
        length(q, "CtlY", it.y);
        length(q, "CtlW", it.w);
        length(q, "CtlH", it.h);
        number(q, "SrcX", it.srcX);
        number(q, "SrcY", it.srcY);
        number(q, "SrcW", it.srcW);
        number(q, "SrcH", it.srcH);
        length(q, "CtlLH", it.lineHeight);
        text(q, "FitParam", it.fitParam);
        text(q, "BreakNum", it.breakNum);
        text(q, "CtlFontName", it.fontName);
        text(q, "ctlFontColor", it.fontColor);
        number(q, "CtlFontSize", it.fontSize);
        number(q, "BreakFontSize", it.breakFontSize);
        flag(q, "Bold", it.bold);
        flag(q, "Italic", it.italic);
        flag(q, "UnderLine", it.underline);
        number(q, "Align", it.align);
        shown(q, "NeedShow", it.needShow);
        shown(q, "NeedPrint", it.needPrint);
        number(q, "ShowOrd", it.showOrd);
        return it;
    }

private:
    // The name is looked up on every call, so one reader works for whatever column order "select
    // *" or a join returns.
    int index(const char* column) const { return m_rec.indexOf(QLatin1String(column)); }
    // A NULL converts to 0 through QVariant::toInt, which is how the page prints a NULL number.
    void number(const QSqlQuery& q, const char* column, int& out) const
    {
        if (const int i = index(column); i >= 0)
            out = q.value(i).toInt();
    }
    // A place or size, stored in whole tenths of a millimetre.
    void length(const QSqlQuery& q, const char* column, Length& out) const
    {
        // Example: a stored 125 becomes Length::fromTenths(125), that is 12.5 mm.
        if (const int i = index(column); i >= 0)
            out = Length::fromTenths(q.value(i).toInt());
    }
    void text(const QSqlQuery& q, const char* column, QString& out) const
    {
        if (const int i = index(column); i >= 0)
            out = q.value(i).toString();
    }
    void flag(const QSqlQuery& q, const char* column, bool& out) const
    {
        // Any value above 0 sets the flag; 0, a negative number and NULL all clear it.
        if (const int i = index(column); i >= 0)
            out = q.value(i).toInt() > 0;
    }
    // NULL, or 1, means yes.
    void shown(const QSqlQuery& q, const char* column, bool& out) const
    {
        // Any other number, 2 or -1 for example, clears the flag. flag(), by contrast, sets its
        // flag for any positive value.
        if (const int i = index(column); i >= 0)
            out = q.value(i).isNull() || q.value(i).toInt() == 1;
    }
    QSqlRecord m_rec;
};

// The item columns the designer writes.
const QStringList& editableItemColumns()
{
    // setItemColumn refuses any column outside this list before it splices the name into its
    // UPDATE.
    static const QStringList columns = {
        QStringLiteral("CtlX"),      QStringLiteral("CtlY"),          QStringLiteral("CtlW"),
        QStringLiteral("CtlH"),      QStringLiteral("CtlFontName"),   QStringLiteral("CtlFontSize"),
        QStringLiteral("Bold"),      QStringLiteral("Italic"),        QStringLiteral("UnderLine"),
        QStringLiteral("BreakNum"),  QStringLiteral("BreakFontSize"), QStringLiteral("CtlLH"),
        QStringLiteral("FitParam"),  QStringLiteral("Align"),         QStringLiteral("InitValue"),
    };
    return columns;
}

// The values of an item's columns, by the placeholders the item statements use.
QList<Binding> itemBindings(const BillItem& item)
{
    // Booleans are bound as 1 or 0 and lengths as whole tenths through roundedTenths, the form
    // ItemReader reads back. saveItem's UPDATE and INSERT and replaceItem's INSERT use these
    // placeholders. The font colour, ShowOrd and ID are not in the list, so a caller that writes
    // them appends its own bindings.
    return {
        {QStringLiteral(":t"), item.typeId},
        {QStringLiteral(":n"), item.code},
        {QStringLiteral(":cn"), item.caption},
        {QStringLiteral(":font"), item.fontName},
        {QStringLiteral(":fit"), item.fitParam},
        {QStringLiteral(":brk"), item.breakNum},
        {QStringLiteral(":type"), item.ctlType},
        {QStringLiteral(":init"), item.initValue},
        {QStringLiteral(":it"), item.italic ? 1 : 0},
        {QStringLiteral(":bold"), item.bold ? 1 : 0},
        {QStringLiteral(":ul"), item.underline ? 1 : 0},
        {QStringLiteral(":x"), item.x.roundedTenths()},
        {QStringLiteral(":y"), item.y.roundedTenths()},
        {QStringLiteral(":h"), item.h.roundedTenths()},
        {QStringLiteral(":w"), item.w.roundedTenths()},
        {QStringLiteral(":fs"), item.fontSize},
        {QStringLiteral(":bfs"), item.breakFontSize},
        {QStringLiteral(":al"), item.align},
        {QStringLiteral(":sx"), item.srcX},
        {QStringLiteral(":sy"), item.srcY},
        {QStringLiteral(":sh"), item.srcH},
        {QStringLiteral(":sw"), item.srcW},
        {QStringLiteral(":lh"), item.lineHeight.roundedTenths()},
        {QStringLiteral(":show"), item.needShow ? 1 : 0},
        {QStringLiteral(":print"), item.needPrint ? 1 : 0},
    };
}

ItemScreenRow screenRowOf(const QSqlQuery& q)
{
    // Reads the columns by position, so this order must stay in step with kScreenColumns, from
    // CtlName at 0 to InitValue at 7. Every field except the code stays a raw QVariant, so a NULL
    // can still be told apart from 0.
    ItemScreenRow r;
    r.code = q.value(0).toString();
    r.srcX = q.value(1);
    r.srcY = q.value(2);
    r.srcW = q.value(3);
    r.srcH = q.value(4);
    r.needShow = q.value(5);
    r.bold = q.value(6);
    r.initValue = q.value(7);
    return r;
}

// screenRows and screenRow both use this list. Changing its order means changing screenRowOf's
// indices as well.
const QString kScreenColumns = QStringLiteral("CtlName, SrcX, SrcY, SrcW, SrcH, NeedShow, Bold, InitValue");

} // namespace

// ---------------------------------------------------------------- helpers

Result<QStringList> BillTypeRepository::texts(const QString& sql, const QList<Binding>& bindings) const
{
    // Runs the statement and hands its result, failed or not, to textColumn.
    return textColumn(runSql(db(), sql, bindings));
}

// Returns the statement's affected-row count. It is 0 when the WHERE clause matched nothing, and
// callers such as setCommon pass that count on.
Result<int> BillTypeRepository::changed(const QString& sql, const QList<Binding>& bindings) const
{
    auto q = runSql(db(), sql, bindings);
    if (!q)
        return Result<int>::failure(q.error());
    return q.value().numRowsAffected();
}

// Reads the first column of the first row as an int. A statement that returns no row yields 0
// rather than a failure.
Result<int> BillTypeRepository::number(const QString& sql, const QList<Binding>& bindings) const
{
    auto q = runSql(db(), sql, bindings);
    if (!q)
        return Result<int>::failure(q.error());
    return q.value().next() ? q.value().value(0).toInt() : 0;
}

// ---------------------------------------------------------------- bill types

Result<std::optional<BillTypeRow>> BillTypeRepository::findType(const QString& where,
                                                                const QList<Binding>& bindings) const
{
    using R = Result<std::optional<BillTypeRow>>;
    // where is appended after a space and may carry ORDER BY and LIMIT as well as the filter. Only
    // the first returned row is used.
    auto q = runSql(db(), QStringLiteral("SELECT * FROM CKTypeTable ") + where, bindings);
    if (!q)
        return R::failure(q.error());
    QSqlQuery& query = q.value();
    // A missing row is not an error: the call returns an empty optional, and in that case no
    // columns are checked or added.
    if (!query.next())
        return R(std::nullopt);
    const QSqlRecord rec = query.record();
    // The required columns are checked on the fetched row's record, and the first missing one
    // fails the call with its name.
    for (const QString& column : requiredTypeColumns()) {
        if (rec.indexOf(column) < 0)
            return R::failure(QStringLiteral("单据类型表缺少列：") + column);
    }
    // The row is mapped before any column is added, so optional columns the table lacked come back
    // as BillTypeRow's defaults on this call.
    const BillTypeRow row = typeOf(query, rec);

    // Older databases: add the missing columns once the query no longer holds the table.
    QList<OptionalColumn> missing;
    for (const OptionalColumn& c : kOptionalTypeColumns) {
        if (rec.indexOf(QLatin1String(c.name)) < 0)
            missing << c;
    }
    query.finish();
    for (const OptionalColumn& c : missing) {
        const QString column = QString::fromLatin1(c.name);
        // Each column is checked again by name before it is added. A failed add is ignored, and
        // the row that was already read is still returned.
        if (!TableUpkeep::existsColumn(kTypeTable, column, db()))
            (void)TableUpkeep::addColumn(kTypeTable, column, db(), c.integer ? QString() : QStringLiteral("60"),
                                      c.integer ? QStringLiteral("long") : QStringLiteral("text"));
    }
    return R(row);
}

Result<std::optional<BillTypeRow>> BillTypeRepository::typeById(int id) const
{
    return findType(QStringLiteral("WHERE CheckTypeID = :id"), {{QStringLiteral(":id"), id}});
}

Result<std::optional<BillTypeRow>> BillTypeRepository::typeByName(const QString& typeName) const
{
    return findType(QStringLiteral("WHERE TypeName = :n"), {{QStringLiteral(":n"), typeName}});
}

Result<std::optional<BillTypeRow>> BillTypeRepository::topTypeOfCategory(const QString& category) const
{
    // The type with the highest ShowOrd in the category is returned.
    return findType(QStringLiteral("WHERE TypeFirstName = :c ORDER BY ShowOrd DESC LIMIT 1"),
                    {{QStringLiteral(":c"), category}});
}

Result<std::optional<BillTypeRow>> BillTypeRepository::defaultTypeOfCategory(const QString& category) const
{
    // There is no ORDER BY, so when several types of the category carry defaultMark, any one of
    // them may be returned.
    return findType(QStringLiteral("WHERE TypeFirstName = :c AND IsDefault = :d LIMIT 1"),
                    {{QStringLiteral(":c"), category}, {QStringLiteral(":d"), defaultMark}});
}

Result<QList<BillTypeRow>> BillTypeRepository::allTypes() const
{
    using R = Result<QList<BillTypeRow>>;
    // Unlike findType, this needs no row and adds no columns. The record is checked even for an
    // empty table, and absent optional columns read as defaults for every row.
    auto q = runSql(db(), QStringLiteral("SELECT * FROM CKTypeTable ORDER BY CheckTypeID"));
    if (!q)
        return R::failure(q.error());
    const QSqlRecord rec = q.value().record();
    for (const QString& column : requiredTypeColumns()) {
        if (rec.indexOf(column) < 0)
            return R::failure(QStringLiteral("单据类型表缺少列：") + column);
    }
    QList<BillTypeRow> rows;
    while (q.value().next())
        rows << typeOf(q.value(), rec);
    return rows;
}

Status BillTypeRepository::saveType(const BillTypeRow& row) const
{
    // An id of 0 or below is refused before the database is touched.
    if (row.id <= 0)
        return Status::failure(QStringLiteral("单据类型编号无效：%1").arg(row.id));
    auto exists = scalar(db(), QStringLiteral("SELECT count(*) FROM CKTypeTable WHERE CheckTypeID = :id"),
                         {{QStringLiteral(":id"), row.id}});
    if (!exists)
        return Status::failure(exists.error());
    // Updates the row when the id exists, and otherwise inserts one with the caller's id. Both
    // statements write the same seventeen columns besides CheckTypeID.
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
    // HVPrint is held as text in the row but bound as a number. Text that is not a number binds as
    // 0 through QString::toInt.
    auto q = runSql(db(), sql,
                    {{QStringLiteral(":id"), row.id},
                     {QStringLiteral(":first"), row.typeFirstName},
                     {QStringLiteral(":describe"), row.typeDescribe},
                     {QStringLiteral(":img"), row.imgFile},
                     {QStringLiteral(":ini"), row.iniFile},
                     {QStringLiteral(":boxes"), row.checkBoxs},
                     {QStringLiteral(":def"), row.isDefault},
                     {QStringLiteral(":name"), row.typeName},
                     {QStringLiteral(":common"), row.isCommon},
                     {QStringLiteral(":sys"), row.isSysCommon},
                     {QStringLiteral(":x"), row.xMove},
                     {QStringLiteral(":y"), row.yMove},
                     {QStringLiteral(":tw"), row.tWidth},
                     {QStringLiteral(":th"), row.tHeight},
                     {QStringLiteral(":pw"), row.pWidth},
                     {QStringLiteral(":ph"), row.pHeight},
                     {QStringLiteral(":hv"), row.hvPrint.toInt()},
                     {QStringLiteral(":ord"), row.showOrd}});
    return q ? Status() : Status::failure(q.error());
}

Status BillTypeRepository::deleteTypeWithItems(int id) const
{
    // Items are deleted first, then the type row, inside one inTransaction call. The first
    // statement that fails stops the loop and its error is returned.
    return inTransaction(db(), [&]() -> Status {
        for (const QString& sql : {QStringLiteral("DELETE FROM CKControl WHERE CheckTypeID = :id"),
                                   QStringLiteral("DELETE FROM CKTypeTable WHERE CheckTypeID = :id")}) {
            auto q = runSql(db(), sql, {{QStringLiteral(":id"), id}});
            if (!q)
                return Status::failure(q.error());
        }
        return {};
    });
}

Status BillTypeRepository::copyType(int sourceId, const QHash<QString, QVariant>& changed) const
{
    // The new id must be given under the lower-case key "checktypeid". Every key of changed is
    // matched against the lower-cased column names.
    const QVariant newId = changed.value(QStringLiteral("checktypeid"));
    if (!newId.isValid())
        return Status::failure(QStringLiteral("单据类型编号无效"));
    return inTransaction(db(), [&]() -> Status {
        auto items = scalar(db(), QStringLiteral("SELECT count(*) FROM CKControl WHERE CheckTypeID = :id"),
                            {{QStringLiteral(":id"), sourceId}});
        if (!items)
            return Status::failure(items.error());
        // A source type with no items is refused before anything is inserted.
        if (items.value().toInt() == 0)
            return Status::failure(QStringLiteral("找不到源模板细节数据，ID=") + QString::number(sourceId));
        // The row is copied column by column, with the changed values in place of the source's.
        auto typeCols = runSql(db(), QStringLiteral("SELECT * FROM CKTypeTable LIMIT 0"));
        if (!typeCols)
            return Status::failure(typeCols.error());
        const QSqlRecord typeRec = typeCols.value().record();
        // Only the column names are needed, so the empty SELECT is finished before the INSERT
        // runs.
        typeCols.value().finish();
        QStringList targets, sources;
        QList<Binding> bindings{{QStringLiteral(":old"), sourceId}};
        // Example: with CheckTypeID at index 0 and TypeName at index 1, and changed holding only
        // "checktypeid" → 7, the SELECT list is :c0 followed by the source's own TypeName.
        // Placeholders take the column index, so each one is unique.
        for (int i = 0; i < typeRec.count(); ++i) {
            const QString c = typeRec.fieldName(i);
            // A column whose name fails isPlainIdentifier is left out of both lists, and the copy
            // gets no value for it.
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
        // Copies from the source type row itself. When no row has sourceId, the SELECT feeds
        // nothing to the INSERT.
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
            // ID is left out for the database to assign, and CheckTypeID is replaced by :new in
            // the statement below.
            if (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0 &&
                c.compare(QLatin1String("CheckTypeID"), Qt::CaseInsensitive) != 0 && isPlainIdentifier(c))
                names << quoteIdentifier(c);
        }
        cols.value().finish();
        // The item copies are inserted in the source items' ID order, and each copy carries every
        // other plain-named column unchanged.
        auto q = runSql(db(),
                        QStringLiteral("INSERT INTO CKControl (CheckTypeID, %1) SELECT :new, %1 FROM CKControl "
                                       "WHERE CheckTypeID = :old ORDER BY ID")
                            .arg(names.join(QStringLiteral(", "))),
                        {{QStringLiteral(":new"), newId}, {QStringLiteral(":old"), sourceId}});
        return q ? Status() : Status::failure(q.error());
    });
}

Result<int> BillTypeRepository::newTypeId() const
{
    // Example: ids 3 and 8 give 9, and an empty table gives 1 through coalesce. qMax keeps the
    // result at 1 or more even when the largest stored id is negative.
    auto v = scalar(db(), QStringLiteral("SELECT coalesce(max(CheckTypeID), 0) + 1 AS maxid FROM CKTypeTable"));
    if (!v)
        return Result<int>::failure(v.error());
    return qMax(1, v.value().toInt());
}

Result<int> BillTypeRepository::newShowOrd() const
{
    // The same rule without the lower bound: an empty table gives 1, and a largest ShowOrd of 999
    // gives 1000.
    auto v = scalar(db(), QStringLiteral("SELECT coalesce(max(ShowOrd), 0) + 1 AS maxid FROM CKTypeTable"));
    if (!v)
        return Result<int>::failure(v.error());
    return v.value().toInt();
}

Result<int> BillTypeRepository::typeCount() const
{
    return number(QStringLiteral("SELECT count(*) FROM CKTypeTable"), {});
}

Result<QStringList> BillTypeRepository::typeNames(const QString& category) const
{
    // An empty category lists every type name; any other value lists only that category's names.
    if (category.isEmpty())
        return texts(QStringLiteral("SELECT TypeName FROM CKTypeTable ORDER BY TypeName"), {});
    return texts(QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE TypeFirstName = :c ORDER BY TypeName"),
                 {{QStringLiteral(":c"), category}});
}

Result<QStringList> BillTypeRepository::typeNamesContaining(const QString& key, const QString& category) const
{
    // The key passes through likeLiteral, and both statements declare '\' as the LIKE escape. The
    // % on each side lets the key match anywhere in the name.
    const QString pattern = QLatin1Char('%') + likeLiteral(key) + QLatin1Char('%');
    if (category.isEmpty())
        return texts(QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE TypeName LIKE :k ESCAPE '\\' "
                                    "ORDER BY TypeName"),
                     {{QStringLiteral(":k"), pattern}});
    return texts(QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE TypeName LIKE :k ESCAPE '\\' "
                                "AND TypeFirstName = :c ORDER BY TypeName"),
                 {{QStringLiteral(":k"), pattern}, {QStringLiteral(":c"), category}});
}

Result<QStringList> BillTypeRepository::commonTypeNames(const QString& category) const
{
    // Sorted by descending ShowOrd, so after resetShowOrd the defaults (999) come before the other
    // common types (100).
    if (category.isEmpty())
        return texts(QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE IsCommon = :y ORDER BY ShowOrd DESC"),
                     {{QStringLiteral(":y"), commonMark}});
    return texts(QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE IsCommon = :y AND TypeFirstName = :c "
                                "ORDER BY ShowOrd DESC"),
                 {{QStringLiteral(":y"), commonMark}, {QStringLiteral(":c"), category}});
}

Result<QStringList> BillTypeRepository::commonTypeNamesOfCategory(const QString& category) const
{
    // Always filtered by category, and ties in ShowOrd are broken by name.
    return texts(QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE IsCommon = :y AND TypeFirstName = :c "
                                "ORDER BY ShowOrd DESC, TypeName"),
                 {{QStringLiteral(":y"), commonMark}, {QStringLiteral(":c"), category}});
}

Result<QString> BillTypeRepository::defaultTypeName(const QString& category) const
{
    // Among the category's defaults, the one with the highest ShowOrd is returned. No match is not
    // treated as a failure, and the value is converted with toString.
    auto def = scalar(db(), QStringLiteral("SELECT TypeName FROM CKTypeTable WHERE TypeFirstName = :c AND "
                                           "IsDefault = :d ORDER BY ShowOrd DESC LIMIT 1"),
                      {{QStringLiteral(":c"), category}, {QStringLiteral(":d"), defaultMark}});
    if (!def)
        return Result<QString>::failure(def.error());
    return def.value().toString();
}

// A description shared by several types appears once for each of them, unlike commonDescriptions,
// which groups them.
Result<QStringList> BillTypeRepository::descriptions(const QString& category) const
{
    return texts(QStringLiteral("SELECT TypeDescribe FROM CKTypeTable WHERE TypeFirstName = :c ORDER BY TypeDescribe"),
                 {{QStringLiteral(":c"), category}});
}

Result<QStringList> BillTypeRepository::commonDescriptions(const QString& category) const
{
    // Returns one entry per description. Groups that hold any default sort first (the max of the
    // 0/1 comparison), then groups by their highest ShowOrd, with at most 30 entries.
    return texts(QStringLiteral("SELECT TypeDescribe FROM CKTypeTable WHERE IsCommon = :y AND TypeFirstName = :c "
                                "GROUP BY TypeDescribe ORDER BY max(IsDefault = :d) DESC, max(ShowOrd) DESC "
                                "LIMIT 30"),
                 {{QStringLiteral(":y"), commonMark}, {QStringLiteral(":c"), category},
                  {QStringLiteral(":d"), defaultMark}});
}

Result<int> BillTypeRepository::idByDescription(const QString& category, const QString& describe) const
{
    // When the category has no such description, number() yields 0.
    return number(QStringLiteral("SELECT CheckTypeID FROM CKTypeTable WHERE TypeFirstName = :c AND TypeDescribe = :d "
                                 "ORDER BY ShowOrd DESC LIMIT 1"),
                  {{QStringLiteral(":c"), category}, {QStringLiteral(":d"), describe}});
}

Result<QStringList> BillTypeRepository::idsByTypeName(const QString& typeName) const
{
    // The ids come back as text, one for each type that shares the name.
    return texts(QStringLiteral("SELECT CheckTypeID FROM CKTypeTable WHERE TypeName = :n"),
                 {{QStringLiteral(":n"), typeName}});
}

Result<std::optional<int>> BillTypeRepository::idByNameOrDescribe(const QString& name) const
{
    using R = Result<std::optional<int>>;
    // Matches on either column but sorts an exact TypeName match first, so a type named X beats
    // another type whose description is X.
    auto v = scalar(db(),
                    QStringLiteral("SELECT CheckTypeID FROM CKTypeTable WHERE TypeName = :n OR TypeDescribe = :n "
                                   "ORDER BY (TypeName = :n) DESC LIMIT 1"),
                    {{QStringLiteral(":n"), name}});
    if (!v)
        return R::failure(v.error());
    // An invalid value means no row matched. It is reported as an empty optional, not as a
    // failure.
    if (!v.value().isValid())
        return R(std::nullopt);
    return R(v.value().toInt());
}

Result<int> BillTypeRepository::pictureUsers(const QString& file, int exceptTypeId) const
{
    // An exceptTypeId of 0 counts every type; any other value leaves that type out. The stored
    // name is trimmed and compared without regard to case.
    if (exceptTypeId == 0)
        return number(QStringLiteral("SELECT count(*) FROM CKTypeTable WHERE trim(ImgFile) = :f COLLATE NOCASE"),
                      {{QStringLiteral(":f"), file}});
    return number(QStringLiteral("SELECT count(*) FROM CKTypeTable WHERE trim(ImgFile) = :f COLLATE NOCASE "
                                 "AND CheckTypeID <> :id"),
                  {{QStringLiteral(":f"), file}, {QStringLiteral(":id"), exceptTypeId}});
}

namespace {

// Maps each row as (id, category, name) in that column order. A failed query passes its error
// through.
Result<QList<BillTypeRepository::Naming>> namingsOf(Result<QSqlQuery> rows)
{
    using R = Result<QList<BillTypeRepository::Naming>>;
    if (!rows)
        return R::failure(rows.error());
    QList<BillTypeRepository::Naming> out;
    while (rows.value().next())
        out.append({rows.value().value(0).toInt(), rows.value().value(1).toString(), rows.value().value(2).toString()});
    return out;
}

} // namespace

Result<QList<BillTypeRepository::Naming>> BillTypeRepository::namings() const
{
    return namingsOf(
        runSql(db(), QStringLiteral("SELECT CheckTypeID, TypeFirstName, TypeName FROM CKTypeTable ORDER BY TypeName")));
}

Result<QList<BillTypeRepository::Naming>> BillTypeRepository::otherFlaggedDefaults(int id) const
{
    // coalesce makes a NULL IsDefault count as flagged, so only rows holding exactly '0' are left
    // out, along with the given id.
    return namingsOf(runSql(db(),
                            QStringLiteral("SELECT CheckTypeID, TypeFirstName, TypeName FROM CKTypeTable "
                                           "WHERE CheckTypeID <> :id AND coalesce(IsDefault, '') <> '0'"),
                            {{QStringLiteral(":id"), id}}));
}

Status BillTypeRepository::setCategory(int id, const QString& category) const
{
    auto q = changed(QStringLiteral("UPDATE CKTypeTable SET TypeFirstName = :c WHERE CheckTypeID = :id"),
                     {{QStringLiteral(":c"), category}, {QStringLiteral(":id"), id}});
    return q ? Status() : Status::failure(q.error());
}

Status BillTypeRepository::clearDefault(int id) const
{
    // Stores the text '0', the one value otherFlaggedDefaults treats as not flagged.
    auto q = changed(QStringLiteral("UPDATE CKTypeTable SET IsDefault = '0' WHERE CheckTypeID = :id"),
                     {{QStringLiteral(":id"), id}});
    return q ? Status() : Status::failure(q.error());
}

Result<int> BillTypeRepository::setCommon(const QString& typeName, bool common) const
{
    // The match is on TypeName, so every type with that name changes, and the returned count says
    // how many did.
    return changed(QStringLiteral("UPDATE CKTypeTable SET IsCommon = :v WHERE TypeName = :n"),
                   {{QStringLiteral(":v"), common ? commonMark : notCommonMark}, {QStringLiteral(":n"), typeName}});
}

Status BillTypeRepository::renumberShowOrd() const
{
    return inTransaction(db(), [&]() -> Status {
        // The order matters: a default type may first be set to 0 or 100, and the last step moves
        // every default to 999. A NULL in IsCommon or IsDefault makes the comparison it sits in
        // false, so such rows can keep their old ShowOrd.
        const QList<std::pair<QString, QList<Binding>>> steps = {
            {QStringLiteral("UPDATE CKTypeTable SET ShowOrd = 0 WHERE IsCommon <> :common"),
             {{QStringLiteral(":common"), commonMark}}},
            {QStringLiteral("UPDATE CKTypeTable SET ShowOrd = 100 WHERE IsCommon = :common AND IsDefault <> :def"),
             {{QStringLiteral(":common"), commonMark}, {QStringLiteral(":def"), defaultMark}}},
            {QStringLiteral("UPDATE CKTypeTable SET ShowOrd = 999 WHERE IsDefault = :def"),
             {{QStringLiteral(":def"), defaultMark}}},
        };
        for (const auto& [sql, bindings] : steps) {
            auto q = runSql(db(), sql, bindings);
            if (!q)
                return Status::failure(q.error());
        }
        return {};
    });
}

Status BillTypeRepository::resetShowOrd() const
{
    // Gives the same 999/100/0 ranks in one statement, but the CASE sends any row that matches
    // neither test, NULLs included, to 0.
    auto q = changed(QStringLiteral("UPDATE CKTypeTable SET ShowOrd = CASE WHEN IsDefault = :d THEN 999 "
                                    "WHEN IsCommon = :y THEN 100 ELSE 0 END"),
                     {{QStringLiteral(":d"), defaultMark}, {QStringLiteral(":y"), commonMark}});
    return q ? Status() : Status::failure(q.error());
}

Status BillTypeRepository::setListPlace(const QString& typeName, int showOrd) const
{
    // Also marks the type common, so it appears among commonTypeNames at the given place.
    auto q = changed(QStringLiteral("UPDATE CKTypeTable SET ShowOrd = :o, IsCommon = :y WHERE TypeName = :n"),
                     {{QStringLiteral(":o"), showOrd}, {QStringLiteral(":y"), commonMark},
                      {QStringLiteral(":n"), typeName}});
    return q ? Status() : Status::failure(q.error());
}

Result<QString> BillTypeRepository::iniFile(int id) const
{
    // NULL and empty IniFile values are both filtered out, so either one reads back as no file
    // rather than as a stored value.
    auto named = scalar(db(),
                        QStringLiteral("SELECT IniFile FROM CKTypeTable WHERE CheckTypeID = :id AND IniFile <> '' "
                                       "AND IniFile IS NOT NULL"),
                        {{QStringLiteral(":id"), id}});
    if (!named)
        return Result<QString>::failure(named.error());
    return named.value().toString();
}

Status BillTypeRepository::setIniFile(int id, const QString& file) const
{
    auto q = changed(QStringLiteral("UPDATE CKTypeTable SET IniFile = :f WHERE CheckTypeID = :id"),
                     {{QStringLiteral(":f"), file}, {QStringLiteral(":id"), id}});
    return q ? Status() : Status::failure(q.error());
}

Result<int> BillTypeRepository::setPaperSize(int id, int width, int height) const
{
    // Returns how many rows changed, which is 0 when the id does not exist.
    return changed(QStringLiteral("UPDATE CKTypeTable SET PWidth = :w, PHeight = :h WHERE CheckTypeID = :id"),
                   {{QStringLiteral(":w"), width}, {QStringLiteral(":h"), height}, {QStringLiteral(":id"), id}});
}

Result<int> BillTypeRepository::setCheckBoxs(int id, const QString& checkBoxs) const
{
    return changed(QStringLiteral("UPDATE CKTypeTable SET CheckBoxs = :b WHERE CheckTypeID = :id"),
                   {{QStringLiteral(":b"), checkBoxs}, {QStringLiteral(":id"), id}});
}

Result<int> BillTypeRepository::setAllOffsets(int xMove, int yMove, int hvPrint) const
{
    // There is no WHERE clause, so every type row gets these offsets, and the count of those rows
    // is returned.
    return changed(QStringLiteral("UPDATE CKTypeTable SET XMove = :x, YMove = :y, HVPrint = :hv"),
                   {{QStringLiteral(":x"), xMove}, {QStringLiteral(":y"), yMove}, {QStringLiteral(":hv"), hvPrint}});
}

Status BillTypeRepository::setOffsets(int id, int xMove, int yMove, int hvPrint) const
{
    auto q = changed(QStringLiteral("UPDATE CKTypeTable SET XMove = :x, YMove = :y, HVPrint = :hv "
                                    "WHERE CheckTypeID = :id"),
                     {{QStringLiteral(":x"), xMove},
                      {QStringLiteral(":y"), yMove},
                      {QStringLiteral(":hv"), hvPrint},
                      {QStringLiteral(":id"), id}});
    return q ? Status() : Status::failure(q.error());
}

// ---------------------------------------------------------------- items

bool BillTypeRepository::isItemTable(const QString& table)
{
    // Only these two names are accepted, in any letter case. itemById and saveItem splice the
    // table name into their SQL, so they call this check first.
    return table.compare(QLatin1String("CKControl"), Qt::CaseInsensitive) == 0 ||
           table.compare(QLatin1String("_CKControl"), Qt::CaseInsensitive) == 0;
}

Result<QList<BillItem>> BillTypeRepository::items(int typeId) const
{
    using R = Result<QList<BillItem>>;
    // Items are read in ID order. The record is checked before the first row is fetched, so on a
    // table lacking a required column even a type with no items fails.
    auto q = runSql(db(), QStringLiteral("SELECT * FROM CKControl WHERE CheckTypeID = :id ORDER BY ID"),
                    {{QStringLiteral(":id"), typeId}});
    if (!q)
        return R::failure(q.error());
    const ItemReader reader(q.value().record());
    if (const QString missing = reader.missingRequired(); !missing.isEmpty())
        return R::failure(QStringLiteral("打印项目表缺少列：") + missing);
    QList<BillItem> out;
    while (q.value().next())
        out << reader.read(q.value());
    return out;
}

Result<QList<CataloguedItem>> BillTypeRepository::catalogueItems(int typeId, const QString& category) const
{
    using R = Result<QList<CataloguedItem>>;
    // Joins each item to its NameDict entry by code, ignoring case, limited to the category and to
    // entries with PrintItem = 1. GROUP BY upper(CtlName) gives one row per code, and the item
    // columns come from one row of that group. CatalogueRows counts the items of the type that
    // share the code; for example, stored items ABC and abc give 2.
    auto q = runSql(db(),
                    QStringLiteral("SELECT c.*, d.CtlLabel AS CatalogueLabel, d.CtlData AS CatalogueSample, "
                                   "d.CtlType AS CatalogueKind, "
                                   "(SELECT count(*) FROM CKControl o WHERE o.CheckTypeID = c.CheckTypeID AND "
                                   "upper(o.CtlName) = upper(c.CtlName)) AS CatalogueRows "
                                   "FROM CKControl c JOIN NameDict d ON upper(d.CtlName) = upper(c.CtlName) "
                                   "WHERE c.CheckTypeID = :id AND d.CheckTypeName = :cat AND d.PrintItem = 1 "
                                   "GROUP BY upper(c.CtlName) ORDER BY d.ShowOrd DESC, d.Id"),
                    {{QStringLiteral(":id"), typeId}, {QStringLiteral(":cat"), category}});
    if (!q)
        return R::failure(q.error());
    const QSqlRecord rec = q.value().record();
    const ItemReader reader(rec);
    if (const QString missing = reader.missingRequired(); !missing.isEmpty())
        return R::failure(QStringLiteral("打印项目表缺少列：") + missing);
    // The extra columns are aliased so their names cannot clash with CKControl's own columns in
    // rec.
    const int label = rec.indexOf(QStringLiteral("CatalogueLabel"));
    const int sample = rec.indexOf(QStringLiteral("CatalogueSample"));
    const int kind = rec.indexOf(QStringLiteral("CatalogueKind"));
    const int rows = rec.indexOf(QStringLiteral("CatalogueRows"));
    QList<CataloguedItem> out;
    QSqlQuery& r = q.value();
    while (r.next()) {
        CataloguedItem c;
        c.item = reader.read(r);
        c.label = r.value(label).toString();
        c.sample = r.value(sample).toString();
        // The NameDict kind is trimmed and upper-cased, so " barcode" reads as BARCODE. A blank
        // kind falls back to TEXT.
        c.kind = r.value(kind).toString().trimmed().toUpper();
        if (c.kind.isEmpty())
            c.kind = QStringLiteral("TEXT");
        c.rows = r.value(rows).toInt();
        out << c;
    }
    return out;
}

Result<std::optional<BillItem>> BillTypeRepository::itemById(const QString& table, int id) const
{
    using R = Result<std::optional<BillItem>>;
    if (!isItemTable(table))
        return R::failure(QStringLiteral("不是打印项目表：") + table);
    // quoteIdentifier is applied only after isItemTable has limited table to the two item tables.
    auto q = runSql(db(), QStringLiteral("SELECT * FROM %1 WHERE ID = :id").arg(quoteIdentifier(table)),
                    {{QStringLiteral(":id"), id}});
    if (!q)
        return R::failure(q.error());
    // An absent ID returns an empty optional before any column is checked.
    if (!q.value().next())
        return R(std::nullopt);
    const ItemReader reader(q.value().record());
    if (const QString missing = reader.missingRequired(); !missing.isEmpty())
        return R::failure(QStringLiteral("打印项目表缺少列：") + missing);
    return R(reader.read(q.value()));
}

Status BillTypeRepository::saveItem(const QString& tableName, const BillItem& item) const
{
    if (!isItemTable(tableName))
        return Status::failure(QStringLiteral("不是打印项目表：") + tableName);
    const QString table = quoteIdentifier(tableName);
    return inTransaction(db(), [&]() -> Status {
        // Looks the item up by type and by exact CtlName, letter case included, unlike the upper()
        // matches used elsewhere in this file.
        auto existing =
            scalar(db(), QStringLiteral("SELECT ID FROM %1 WHERE CheckTypeID = :t AND CtlName = :n LIMIT 1").arg(table),
                   {{QStringLiteral(":t"), item.typeId}, {QStringLiteral(":n"), item.code}});
        if (!existing)
            return Status::failure(existing.error());
        // A valid ID means that row is updated; an invalid value means no row matched, so a new
        // one is inserted. Neither statement writes ctlFontColor or ShowOrd, so an update keeps
        // the stored ones.
        const bool update = existing.value().isValid();
        const QString sql =
            update
                ? QStringLiteral("UPDATE %1 SET CheckTypeID = :t, CtlName = :n, CtlCName = :cn, CtlFontName = :font, "
                                 "FitParam = :fit, BreakNum = :brk, CtlType = :type, InitValue = :init, Italic = :it, "
                                 "Bold = :bold, UnderLine = :ul, CtlX = :x, CtlY = :y, CtlH = :h, CtlW = :w, "
                                 "CtlFontSize = :fs, BreakFontSize = :bfs, Align = :al, SrcX = :sx, SrcY = :sy, "
                                 "SrcH = :sh, SrcW = :sw, CtlLH = :lh, NeedShow = :show, NeedPrint = :print "
                                 "WHERE ID = :id")
                      .arg(table)
                : QStringLiteral("INSERT INTO %1 (CheckTypeID, CtlName, CtlCName, CtlFontName, FitParam, BreakNum, "
                                 "CtlType, InitValue, Italic, Bold, UnderLine, CtlX, CtlY, CtlH, CtlW, CtlFontSize, "
                                 "BreakFontSize, Align, SrcX, SrcY, SrcH, SrcW, CtlLH, NeedShow, NeedPrint) VALUES "
                                 "(:t, :n, :cn, :font, :fit, :brk, :type, :init, :it, :bold, :ul, :x, :y, :h, :w, :fs, "
                                 ":bfs, :al, :sx, :sy, :sh, :sw, :lh, :show, :print)")
                      .arg(table);
        QList<Binding> bindings = itemBindings(item);
        if (update)
            bindings << Binding{QStringLiteral(":id"), existing.value()};
        auto q = runSql(db(), sql, bindings);
        return q ? Status() : Status::failure(q.error());
    });
}

Status BillTypeRepository::replaceItem(const BillItem& i) const
{
    // Replaces the item by deleting it and inserting it again, matching on type and exact CtlName.
    // Unlike saveItem, this also writes ctlFontColor and ShowOrd.
    auto existing =
        scalar(db(), QStringLiteral("SELECT ID FROM CKControl WHERE CheckTypeID = :t AND CtlName = :n LIMIT 1"),
               {{QStringLiteral(":t"), i.typeId}, {QStringLiteral(":n"), i.code}});
    if (!existing)
        return Status::failure(existing.error());
    if (existing.value().isValid()) {
        auto del = runSql(db(), QStringLiteral("DELETE FROM CKControl WHERE ID = :id"),
                          {{QStringLiteral(":id"), existing.value()}});
        if (!del)
            return Status::failure(del.error());
    }
    // ID is not in the insert list, so the database assigns the replacement row's ID.
    auto q = runSql(db(),
                    QStringLiteral("INSERT INTO CKControl (CheckTypeID, CtlName, CtlCName, CtlFontName, ctlFontColor, "
                                   "FitParam, BreakNum, CtlType, InitValue, Italic, Bold, UnderLine, CtlX, CtlY, CtlH, "
                                   "CtlW, CtlFontSize, BreakFontSize, Align, SrcX, SrcY, SrcH, SrcW, CtlLH, NeedShow, "
                                   "NeedPrint, ShowOrd) VALUES (:t, :n, :cn, :font, :color, :fit, :brk, :type, :init, "
                                   ":it, :bold, :ul, :x, :y, :h, :w, :fs, :bfs, :al, :sx, :sy, :sh, :sw, :lh, :show, "
                                   ":print, :ord)"),
                    itemBindings(i) << Binding{QStringLiteral(":color"), i.fontColor.isEmpty() ? QVariant()
                                                                                   : QVariant(i.fontColor)}
                                    << Binding{QStringLiteral(":ord"), i.showOrd});
    return q ? Status() : Status::failure(q.error());
}

Result<QList<QVariantList>> BillTypeRepository::storedItemColumns(int typeId, const QStringList& columns) const
{
    using R = Result<QList<QVariantList>>;
    QStringList quoted;
    for (const QString& c : columns) {
        // Each name must pass isPlainIdentifier before it is spliced in, and the first bad name
        // fails the whole call.
        if (!isPlainIdentifier(c))
            return R::failure(QStringLiteral("无效的列名：") + c);
        quoted << quoteIdentifier(c);
    }
    auto q = runSql(db(),
                    QStringLiteral("SELECT %1 FROM CKControl WHERE CheckTypeID = :id ORDER BY ID")
                        .arg(quoted.join(QStringLiteral(", "))),
                    {{QStringLiteral(":id"), typeId}});
    if (!q)
        return R::failure(q.error());
    QList<QVariantList> rows;
    while (q.value().next()) {
        QVariantList row;
        // Values keep the caller's column order, so row[i] holds columns[i]; rows follow the
        // items' ID order.
        for (int i = 0; i < columns.size(); ++i)
            row << q.value().value(i);
        rows << row;
    }
    return rows;
}

Result<int> BillTypeRepository::itemCount(int typeId) const
{
    return number(QStringLiteral("SELECT count(*) FROM CKControl WHERE CheckTypeID = :id"),
                  {{QStringLiteral(":id"), typeId}});
}

Result<int> BillTypeRepository::itemRows(int typeId, const QString& code, bool trimmed) const
{
    // With trimmed set, both sides are trimmed before the case-insensitive comparison, so " abc "
    // matches a stored "ABC". Without it, any surrounding spaces must match exactly.
    if (trimmed)
        return number(QStringLiteral("SELECT count(*) FROM CKControl WHERE CheckTypeID = :id AND "
                                     "upper(trim(CtlName)) = upper(trim(:c))"),
                      {{QStringLiteral(":id"), typeId}, {QStringLiteral(":c"), code}});
    return number(QStringLiteral("SELECT count(*) FROM CKControl WHERE CheckTypeID = :id AND "
                                 "upper(CtlName) = upper(:c)"),
                  {{QStringLiteral(":id"), typeId}, {QStringLiteral(":c"), code}});
}

Status BillTypeRepository::setItemColumn(int typeId, const QString& code, const QString& column,
                                         const QVariant& value) const
{
    if (!editableItemColumns().contains(column))
        return Status::failure(QStringLiteral("无效的列名：") + column);
    // Databases older than alignment lack its column: it is added (as a number, like the rest of the schema) the
    // first time an alignment is set.
    if (column == QLatin1String("Align") && !TableUpkeep::existsColumn(kItemTable, column, db())) {
        // The column is added with an empty third argument and the type int. If adding it fails,
        // that status is returned and the update is not tried.
        if (Status s = TableUpkeep::addColumn(kItemTable, column, db(), {}, QStringLiteral("int")); !s.ok())
            return s;
    }
    // Updates every item of the type whose code matches regardless of case. The column name has
    // already passed the whitelist above.
    auto q = runSql(db(),
                    QStringLiteral("UPDATE CKControl SET %1 = :v WHERE CheckTypeID = :id AND upper(CtlName) = upper(:c)")
                        .arg(quoteIdentifier(column)),
                    {{QStringLiteral(":v"), value}, {QStringLiteral(":id"), typeId}, {QStringLiteral(":c"), code}});
    return q ? Status() : Status::failure(q.error());
}

Result<QList<ItemScreenRow>> BillTypeRepository::screenRows(int typeId) const
{
    using R = Result<QList<ItemScreenRow>>;
    auto q = runSql(db(),
                    QStringLiteral("SELECT %1 FROM CKControl WHERE CheckTypeID = :id ORDER BY ID").arg(kScreenColumns),
                    {{QStringLiteral(":id"), typeId}});
    if (!q)
        return R::failure(q.error());
    QList<ItemScreenRow> rows;
    while (q.value().next())
        rows << screenRowOf(q.value());
    return rows;
}

Result<std::optional<ItemScreenRow>> BillTypeRepository::screenRow(int typeId, const QString& code) const
{
    using R = Result<std::optional<ItemScreenRow>>;
    // The code is upper-cased here and compared with upper(CtlName), with no trimming, unlike the
    // comparison in savePlace.
    auto q = runSql(db(),
                    QStringLiteral("SELECT %1 FROM CKControl WHERE upper(CtlName) = :n AND CheckTypeID = :id")
                        .arg(kScreenColumns),
                    {{QStringLiteral(":n"), code.toUpper()}, {QStringLiteral(":id"), typeId}});
    if (!q)
        return R::failure(q.error());
    if (!q.value().next())
        return R(std::nullopt);
    return R(screenRowOf(q.value()));
}

Status BillTypeRepository::savePlace(int typeId, const QString& code, int x, int y, int w, int h, bool shown,
                                     const QString& kind, const QString& caption, bool exists) const
{
    // The code is trimmed and upper-cased once. The UPDATE compares it with upper(trim(CtlName)),
    // and the INSERT stores it as the new CtlName.
    const QString upper = code.trimmed().toUpper();
    const QList<Binding> values = {{QStringLiteral(":id"), typeId}, {QStringLiteral(":c"), upper},
                                   {QStringLiteral(":x"), x},       {QStringLiteral(":y"), y},
                                   {QStringLiteral(":w"), w},       {QStringLiteral(":h"), h},
                                   {QStringLiteral(":s"), shown ? 1 : 0}};
    // exists comes from the caller and no lookup is made here, so the caller decides whether an
    // existing row is updated or a new one is added.
    if (exists) {
        // The single flag :s sets both NeedShow and NeedPrint, so an item shown on screen is also
        // printed.
        auto q = runSql(db(),
                        QStringLiteral("UPDATE CKControl SET SrcX = :x, SrcY = :y, SrcW = :w, SrcH = :h, "
                                       "NeedShow = :s, NeedPrint = :s WHERE CheckTypeID = :id AND "
                                       "upper(trim(CtlName)) = :c"),
                        values);
        return q ? Status() : Status::failure(q.error());
    }
    QList<Binding> insert = values;
    // An empty kind is stored as TEXT, the same default BillItem uses, and the caption becomes
    // CtlCName. Columns that are not listed are left to the table's defaults.
    insert << Binding{QStringLiteral(":k"), kind.isEmpty() ? QStringLiteral("TEXT") : kind}
           << Binding{QStringLiteral(":n"), caption};
    auto q = runSql(db(),
                    QStringLiteral("INSERT INTO CKControl (CheckTypeID, CtlName, CtlCName, CtlType, SrcX, SrcY, "
                                   "SrcW, SrcH, NeedShow, NeedPrint) VALUES (:id, :c, :n, :k, :x, :y, :w, :h, "
                                   ":s, :s)"),
                    insert);
    return q ? Status() : Status::failure(q.error());
}

} // namespace qsn
