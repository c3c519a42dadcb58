#pragma once

#include "core/common/Result.h"
#include "core/storage/BillItem.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace qsn {

// One printable item of a package type (a _CKControl row) in the program's item struct, with the values as stored
// (no setter rules apply, so that an exported type comes back as it left; flags come back as 0 or 1).
using PackageItem = BillItem;

// One per-type configuration row of a package (_Config), which becomes a DMTable row.
struct PackageConfig
{
    QString name;
    QString value;
};

// Reader of a template package: a SQLite file with the tables _CKTypeTable, _CKControl and _Config, opened
// read-only. Loading a type fills the fields below; items and configuration rows are read on demand. Nothing is
// ever written into the package: what older packages lack (columns, the destination-code item) is supplied while
// reading.
class TemplatePackageReader final
{
public:
    TemplatePackageReader();
    ~TemplatePackageReader();
    TemplatePackageReader(const TemplatePackageReader&) = delete;
    TemplatePackageReader& operator=(const TemplatePackageReader&) = delete;

    // The file extensions of packages (compared without regard to case).
    static bool hasPackageExtension(const QString& path);

    void setPackagePath(const QString& path) { m_path = path; }
    QString packagePath() const { return m_path; }

    // Opens the package and reads its format version. "打开失败,找不到模版！" without a path, "打开模版失败！" when the
    // file is missing or is not a package database.
    Status openPackage();
    bool isOpen() const { return m_open; }
    void closePackage();

    // The format version: "1.0" when _Config cannot be read, "2.0" without a version row, "3.0" for the releases
    // that wrote the current layout, else the stored value.
    QString version() const { return m_version; }
    static QString versionOf(bool configReadable, const QString& stored, bool hasRow);
    // True for the versions an import accepts (not "1.0", not empty).
    static bool isSupportedVersion(const QString& version);

    // The distinct full names of the package's types.
    Result<QStringList> packageTypeNames() const;
    // Reads the type of that full name into the fields; false (fields unchanged) when there is no such row or it
    // cannot be read.
    bool loadPackageType(const QString& typeName);
    bool isTypeLoaded() const { return m_loaded; }

    // The category: TypeFirstName, else the full name before "（", else before "(".
    QString packageCategory() const;

    // Adds in memory what older packages lack: after this, a waybill type without the destination-code item
    // ZDSJRAREA lists one among its items. The file is not changed.
    void upgradePackage() { m_upgraded = true; }

    // The items of the loaded type ("OpenControls:" + reason on failure: missing table or column, a column of the
    // wrong type, a value that is not a number).
    Result<QList<PackageItem>> openPackageItems() const;
    // The destination-code item ("收件大头笔") every waybill type gets when its package lacks it.
    static PackageItem sortingCodeItem(int checkTypeID);
    // The configuration rows of the loaded type ("openConfigs:" + reason on failure).
    Result<QList<PackageConfig>> openPackageConfigs() const;

    // Everything an import needs, checked before anything is changed: the version, the tables and their column
    // types, the items (their codes must be in the field catalogue NameDict of the category, read through
    // catalogueConnection), the picture (present and decodable as JPEG) and a safe picture name. The message names
    // the first fault.
    Status checkLoadedType(const QString& catalogueConnection) const;

    // ---- fields of the loaded type
    int checkTypeID() const { return m_checkTypeID; }
    QString typeFirstName() const { return m_typeFirstName; }
    QString typeName() const { return m_typeName; }
    QString typeDescribe() const { return m_typeDescribe; }
    QString checkBoxs() const { return m_checkBoxs; }
    int xMove() const { return m_xMove; }
    int yMove() const { return m_yMove; }
    int tWidth() const { return m_tWidth; }
    int tHeight() const { return m_tHeight; }
    int pWidth() const { return m_pWidth; }
    int pHeight() const { return m_pHeight; }
    int hvPrint() const { return m_hvPrint; }
    // The picture name stored by older packages (shown only; an import names the picture itself).
    QString imgFile() const { return m_imgFile; }
    // The layout file text stored by older packages (shown only).
    QString iniText() const { return m_iniText; }
    // The picture as stored, and the JPEG data in it (from the JPEG start marker on, for pictures stored with a
    // header in front).
    QByteArray imgBytes() const { return m_imgBytes; }
    QByteArray jpegBytes() const;
    // The picture decoded (limited to a sane size); an error text when it does not decode as JPEG.
    Result<QByteArray> checkedJpeg() const;

private:
    Status checkColumns(const QString& table) const;
    // Each read of the package gets its own time limit; an error after the limit says so.
    void restartClock() const;
    QString timeAware(const QString& error) const;

    QString m_path;
    QString m_connection;
    bool m_open = false;
    bool m_loaded = false;
    bool m_upgraded = false;
    QString m_version;
    std::unique_ptr<QDeadlineTimer> m_deadline;

    int m_checkTypeID = 0;
    QString m_typeFirstName, m_typeName, m_typeDescribe, m_checkBoxs, m_imgFile, m_iniText;
    int m_xMove = 0, m_yMove = 0, m_tWidth = 0, m_tHeight = 0, m_pWidth = 0, m_pHeight = 0, m_hvPrint = 0;
    QByteArray m_imgBytes;
};

} // namespace qsn
