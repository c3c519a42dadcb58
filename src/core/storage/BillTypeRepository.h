#pragma once

#include "core/common/Result.h"
#include "core/storage/BillItem.h"
#include "core/storage/Database.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace qsn {

// One CKTypeTable row. The member initialisers are the values of optional columns an older table lacks.
struct BillTypeRow
{
    int id = 0;            // CheckTypeID
    QString typeFirstName; // the stored category; may be empty in older rows
    QString typeName;      // the full name
    QString typeDescribe;
    QString imgFile;
    QString iniFile;
    QString checkBoxs;
    QString isDefault;
    QString isCommon = QStringLiteral("是");
    int isSysCommon = 1;
    int xMove = 0, yMove = 0; // 0.1 mm
    int tWidth = 0, tHeight = 0;
    int pWidth = 2300, pHeight = 1200; // 0.1 mm; 0 or less when not set
    QString hvPrint; // HVPrint as stored: "1" prints landscape
    int showOrd = 0;
};

// An item's place on the entry form as stored, NULLs kept (the form treats a missing value otherwise than 0).
struct ItemScreenRow
{
    QString code; // CtlName as stored
    QVariant srcX, srcY, srcW, srcH;
    QVariant needShow;
    QVariant bold;
    QVariant initValue;
};

// An item of a type together with its entry in the category's catalogue (NameDict).
struct CataloguedItem
{
    BillItem item;
    QString label;  // CtlLabel
    QString sample; // CtlData
    QString kind;   // the catalogue's CtlType, upper-cased, "TEXT" when empty
    int rows = 1;   // CKControl rows with this code: more than 1 is a broken template
};

// The only reader and writer of the bill types (CKTypeTable) and their printable items (CKControl); the item tables
// of template packages (_CKControl) are read and written through it too. Every value is bound. Called inside a
// transaction of the same connection, a write takes part in it.
class BillTypeRepository final
{
public:
    // The stored values of the flags IsCommon and IsDefault.
    static inline const QString commonMark = QStringLiteral("是");
    static inline const QString notCommonMark = QStringLiteral("否");
    static inline const QString defaultMark = QStringLiteral("默认");

    explicit BillTypeRepository(QString connectionName = Database::mainConnection)
        : m_connection(std::move(connectionName))
    {
    }

    // ---- bill types

    // The row, or nothing when there is none. Fails when the table lacks a column a bill type cannot do without;
    // optional columns an older table lacks are read as their defaults and then added to the table.
    Result<std::optional<BillTypeRow>> typeById(int id) const;
    Result<std::optional<BillTypeRow>> typeByName(const QString& typeName) const;
    // The type of the category highest in the list order.
    Result<std::optional<BillTypeRow>> topTypeOfCategory(const QString& category) const;
    Result<std::optional<BillTypeRow>> defaultTypeOfCategory(const QString& category) const;
    // Every type, by CheckTypeID.
    Result<QList<BillTypeRow>> allTypes() const;
    // Writes every column of the row under its CheckTypeID: the row is updated, or added when there is none.
    Status saveType(const BillTypeRow& row) const;
    // Deletes a type with its items.
    Status deleteTypeWithItems(int id) const;
    // Adds a copy of a type and its items under another CheckTypeID: every column as the source has it except the
    // ones named in changed (lower-case column name to value), which must include "checktypeid". Fails when the
    // source has no items.
    Status copyType(int sourceId, const QHash<QString, QVariant>& changed) const;

    // One more than the largest CheckTypeID (1 for an empty table), one more than the largest list order.
    Result<int> newTypeId() const;
    Result<int> newShowOrd() const;
    Result<int> typeCount() const;

    // Full names (TypeName) in name order: all, or of one category.
    Result<QStringList> typeNames(const QString& category = QString()) const;
    // Full names containing the key (typed text, not a pattern) in name order: all, or of one category.
    Result<QStringList> typeNamesContaining(const QString& key, const QString& category = QString()) const;
    // Full names of the common types, highest list order first: all, or of one category.
    Result<QStringList> commonTypeNames(const QString& category = QString()) const;
    // The category's common types as the template manager lists them: list order, then name.
    Result<QStringList> commonTypeNamesOfCategory(const QString& category) const;
    // The full name of the category's default, empty when it has none.
    Result<QString> defaultTypeName(const QString& category) const;
    // The category's descriptions in order; the common ones, defaults and higher list order first, at most 30.
    Result<QStringList> descriptions(const QString& category) const;
    Result<QStringList> commonDescriptions(const QString& category) const;
    // The CheckTypeID of a category's description (the highest in list order), 0 when there is none.
    Result<int> idByDescription(const QString& category, const QString& describe) const;
    // The CheckTypeIDs stored under a full name, as text.
    Result<QStringList> idsByTypeName(const QString& typeName) const;
    // The type whose full name, else description, is this; nothing when there is none.
    Result<std::optional<int>> idByNameOrDescribe(const QString& name) const;
    // How many types show this picture file (compared trimmed, without regard to case), the given type left out.
    Result<int> pictureUsers(const QString& file, int exceptTypeId = 0) const;

    // (CheckTypeID, TypeFirstName, TypeName) of every type in name order.
    struct Naming
    {
        int id = 0;
        QString typeFirstName;
        QString typeName;
    };
    Result<QList<Naming>> namings() const;
    // Of the types other than this one whose IsDefault is set to anything but "0".
    Result<QList<Naming>> otherFlaggedDefaults(int id) const;

    Status setCategory(int id, const QString& category) const;
    Status clearDefault(int id) const;
    // Rows changed.
    Result<int> setCommon(const QString& typeName, bool common) const;
    // List order by flags: defaults 999, other common types 100, the rest 0; rows without an IsCommon are left.
    Status renumberShowOrd() const;
    // The same, with the rows without an IsCommon value put at 0 too.
    Status resetShowOrd() const;
    // Puts a type at this list order and marks it common.
    Status setListPlace(const QString& typeName, int showOrd) const;
    // The layout file a type names, empty when it names none.
    Result<QString> iniFile(int id) const;
    Status setIniFile(int id, const QString& file) const;
    // Rows changed.
    Result<int> setPaperSize(int id, int width, int height) const;
    Result<int> setCheckBoxs(int id, const QString& checkBoxs) const;
    // Every type's print offsets and orientation; rows changed.
    Result<int> setAllOffsets(int xMove, int yMove, int hvPrint) const;
    Status setOffsets(int id, int xMove, int yMove, int hvPrint) const;

    // ---- items

    // The tables an item may come from: CKControl, or a package's _CKControl.
    static bool isItemTable(const QString& table);
    // The items of a type, in the order they were added.
    Result<QList<BillItem>> items(int typeId) const;
    // The items of a type that print in the category's catalogue, one per code, highest catalogue order first.
    Result<QList<CataloguedItem>> catalogueItems(int typeId, const QString& category) const;
    // The item of this ID in an item table; nothing when there is none. Fails when the table is not an item table
    // or lacks a column an item cannot do without.
    Result<std::optional<BillItem>> itemById(const QString& table, int id) const;
    // Writes an item into an item table under its type and code: the row of that CheckTypeID and CtlName is
    // updated, or a new one added. ID, ShowOrd and the font colour are not written.
    Status saveItem(const QString& table, const BillItem& item) const;
    // Adds an item to CKControl with every column, in place of an item of the same type and code.
    Status replaceItem(const BillItem& item) const;
    // These columns of a type's items as stored (NULLs kept), in the order they were added.
    Result<QList<QVariantList>> storedItemColumns(int typeId, const QStringList& columns) const;
    Result<int> itemCount(int typeId) const;
    // How many items of the type have this code (without regard to case; trimmed when asked).
    Result<int> itemRows(int typeId, const QString& code, bool trimmed = false) const;

    // Writes one column of the item of this code (codes compared without regard to case); a null value clears it.
    // Only an item column that the designer edits may be named. Adds the alignment column first when an older
    // table lacks it.
    Status setItemColumn(int typeId, const QString& code, const QString& column, const QVariant& value) const;

    // The entry-form places of a type's items, in the order they were added.
    Result<QList<ItemScreenRow>> screenRows(int typeId) const;
    // The place of one item (code compared in upper case), nothing when there is none.
    Result<std::optional<ItemScreenRow>> screenRow(int typeId, const QString& code) const;
    // Stores an item's entry-form box and whether it shows (and prints) under its upper-case trimmed code; adds an
    // item of this kind and caption when there is none.
    Status savePlace(int typeId, const QString& code, int x, int y, int w, int h, bool shown, const QString& kind,
                     const QString& caption, bool exists) const;

private:
    QSqlDatabase db() const { return Database::connection(m_connection); }
    Result<std::optional<BillTypeRow>> findType(const QString& where, const QList<Binding>& bindings) const;
    Result<QStringList> texts(const QString& sql, const QList<Binding>& bindings) const;
    Result<int> changed(const QString& sql, const QList<Binding>& bindings) const;
    Result<int> number(const QString& sql, const QList<Binding>& bindings) const;
    QString m_connection;
};

} // namespace qsn
