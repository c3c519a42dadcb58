#pragma once

#include "core/common/Result.h"
#include "core/storage/BillTypeRepository.h"
#include "core/storage/Database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qsn {

class TemplatePackageReader;

// One bill type (a template): a CKTypeTable row and the connection it belongs to. A CheckTypeID of 0 or less means
// that the object has no stored row. Finders hand out a new object, or nothing when the row is missing or cannot be
// read.
class BillType final
{
public:
    explicit BillType(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName)) {}

    // ---- finders and class operations
    static std::optional<BillType> findByID(int id, const QString& connectionName = Database::mainConnection);
    static std::optional<BillType> findByTypeName(const QString& name,
                                                    const QString& connectionName = Database::mainConnection);
    static std::optional<BillType>
    findByCategoryAndDescribe(const QString& category, const QString& describe,
                              const QString& connectionName = Database::mainConnection);
    // The type of the category highest in the list order.
    static std::optional<BillType> findTopOfCategory(const QString& category,
                                                       const QString& connectionName = Database::mainConnection);
    static std::optional<BillType> findDefaultOfCategory(const QString& category,
                                                           const QString& connectionName = Database::mainConnection);
    // The category of a bill type; empty when id is 0 or less or there is no such bill type.
    static QString getCategoryByID(int id, const QString& connectionName = Database::mainConnection);
    // Every full name in name order; empty on error.
    static QStringList listTypeNames(const QString& connectionName = Database::mainConnection);
    // The descriptions of a category in order; empty for an empty category or on error.
    static QStringList listDescriptions(const QString& category,
                                        const QString& connectionName = Database::mainConnection);
    static QString categoryPrefix(const QString& category);

    // category + "（" + describe + "）"
    static QString fullName(const QString& category, const QString& describe);
    // The category rule: typeFirstName when it is not blank; else the part of typeName before its first "（";
    // when that is empty too, the part before its first "(". Empty when neither bracket occurs.
    static QString categoryOf(const QString& typeFirstName, const QString& typeName);

    // Rewrites every bill type once so that its stored TypeFirstName is its category by the category rule (types in
    // name order; onType hears each full name first). One transaction; returns how many types were read.
    static Result<int> initTypeFirstNameValue(const QString& connectionName = Database::mainConnection,
                                              const std::function<void(const QString& typeName)>& onType = {});

    // The identifier for a new bill type: one more than the largest, 1 for an empty table.
    static Result<int> newTypeID(const QString& connectionName = Database::mainConnection);
    // One more than the largest list order, 1 for an empty table.
    static Result<int> newShowOrd(const QString& connectionName = Database::mainConnection);

    // Makes the named type the only default of its category (all categories are compared by the category rule),
    // marks it common and puts it above every other type in the list order (two more than the largest order before
    // the call). Fails when there is no such type.
    static Status setDefaultByTypeName(const QString& name, const QString& connectionName = Database::mainConnection);

    // List order: defaults 999, other common types 100, the rest 0. Rows without an IsCommon value are left as they
    // are.
    static Status renumberShowOrd(const QString& connectionName = Database::mainConnection);

    // What one package type became in the database.
    struct PackageImport
    {
        QString typeName;
        int checkTypeID = 0;
        QString imgFile;
        bool replaced = false; // a type of the same full name was replaced
        int items = 0;
        int configs = 0;
    };

    // Checks the named types of a package as an import does, before anything is imported, so that a package whose
    // second type is bad imports nothing. The message names the first bad type.
    static Status checkPackageTypes(const QString& file, const QStringList& typeNames,
                                    const QString& connectionName = Database::mainConnection);

    // Imports every type of a package (each as by importPackageType); the full names imported. Every type is checked
    // first (checkPackageTypes): a bad type imports nothing. Should the database fail on a later type, the types
    // imported before stay imported, and the message names them.
    static Result<QStringList> importPackage(const QString& file, const QString& connectionName,
                                             const QString& programFolder);
    // Imports one type of a package, under another description when newDescribe is given. See importFromPackage.
    static Result<PackageImport> importPackageType(const QString& file, const QString& typeName,
                                                   const QString& programFolder,
                                                   const QString& connectionName = Database::mainConnection,
                                                   const QString& newDescribe = QString());
    // Imports the type loaded in the package reader into this object's connection. The whole package type (version,
    // tables, column types, items against the field catalogue, picture) is checked first; a fault changes nothing.
    // Then, in one transaction, a type of the same full name is replaced (keeping its default flag, common flag,
    // list order and offsets) or a new one is added (offsets of the category's default type, else the package's),
    // under a new identifier with its items and configuration rows. The picture is written afterwards as
    // Image/<category prefix><id>.jpg through a temporary file, under a name no other type or file uses.
    Result<PackageImport> importFromPackage(TemplatePackageReader& package, const QString& programFolder,
                                            const QString& newDescribe = QString());

    // ---- object operations
    void setConnection(const QString& connectionName) { m_connection = connectionName; }
    QString connectionName() const { return m_connection; }

    // 1 when the row of CheckTypeID was read, 0 when there is no such row, -1 when CheckTypeID is 0 or less or the
    // row cannot be read.
    int reload();
    // Writes every field under CheckTypeID (a new row when there is none), the category by the category rule.
    Status save();
    // Deletes the bill type with its items and dictionary rows (one transaction), then its picture in Image/ when
    // ImgFile is a bare file name that no other bill type uses.
    Status deleteWithItems();

    // ---- fields
    int checkTypeID() const { return m_checkTypeID; }
    void setCheckTypeID(int v) { m_checkTypeID = v; }
    // The category by the category rule.
    QString getCategory() const { return categoryOf(m_typeFirstName, m_typeName); }
    void setCategory(const QString& v) { m_typeFirstName = v; }
    QString typeFirstName() const { return m_typeFirstName; }
    QString typeName() const { return m_typeName; }
    void setTypeName(const QString& v) { m_typeName = v; }
    void setFullName(const QString& category, const QString& describe) { m_typeName = fullName(category, describe); }
    QString typeDescribe() const { return m_typeDescribe; }
    void setTypeDescribe(const QString& v) { m_typeDescribe = v; }
    QString imgFile() const { return m_imgFile; }
    void setImgFile(const QString& v) { m_imgFile = v; }
    QString iniFile() const { return m_iniFile; }
    void setIniFile(const QString& v) { m_iniFile = v; }
    QString checkBoxs() const { return m_checkBoxs; }
    void setCheckBoxs(const QString& v) { m_checkBoxs = v; }
    QString isDefault() const { return m_isDefault; }
    void setIsDefault(const QString& v) { m_isDefault = v; }
    QString isCommon() const { return m_isCommon; }
    void setIsCommon(const QString& v) { m_isCommon = v; }
    int xMove() const { return m_xMove; }
    void setXMove(int v) { m_xMove = v; }
    int yMove() const { return m_yMove; }
    void setYMove(int v) { m_yMove = v; }
    int tWidth() const { return m_tWidth; }
    void setTWidth(int v) { m_tWidth = v; }
    int tHeight() const { return m_tHeight; }
    void setTHeight(int v) { m_tHeight = v <= 0 ? 880 : v; }
    int pWidth() const { return m_pWidth; }
    // 0 or less: 2300 for waybills, 1800 for other categories.
    void setPWidth(int v);
    int pHeight() const { return m_pHeight; }
    // 0 or less: 1270 for waybills, 1000 for other categories.
    void setPHeight(int v);
    int hvPrint() const { return m_hvPrint; }
    void setHVPrint(int v) { m_hvPrint = v < 0 ? 0 : v; }
    int isSysCommon() const { return m_isSysCommon; }
    void setIsSysCommon(int v) { m_isSysCommon = v; }
    int showOrd() const { return m_showOrd; }
    void setShowOrd(int v) { m_showOrd = v; }

private:
    static std::optional<BillType> fromFound(const Result<std::optional<BillTypeRow>>& found,
                                               const QString& connectionName);
    void readRow(const BillTypeRow& row);
    BillTypeRow toRow() const;
    Status saveRow() const;

    QString m_connection;
    int m_checkTypeID = 0;
    QString m_typeFirstName;
    QString m_typeName;
    QString m_typeDescribe;
    QString m_imgFile;
    QString m_iniFile;
    QString m_checkBoxs;
    QString m_isDefault = QStringLiteral("0");
    QString m_isCommon;
    int m_xMove = 0;
    int m_yMove = 0;
    int m_tWidth = 0;
    int m_tHeight = 0;
    int m_pWidth = 0;
    int m_pHeight = 0;
    int m_hvPrint = 0;
    int m_isSysCommon = 1;
    int m_showOrd = 0;
};

} // namespace qsn
