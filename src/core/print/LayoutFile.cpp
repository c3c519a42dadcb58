/*
 * Builds and reads the per-bill-type layout file, a plain ini file kept beside the database.
 * buildCheckIniFile clears the item sections and refills them. It writes the category's item
 * names, then one set of position, visibility and default-value keys per screen row, then the
 * type's "cfg" settings. It saves the file and only then records its name on the bill type.
 * OpenCheckInif calls it first when the recorded file is unusable. readItem, readOptions and
 * writeOptions read and write single entries with fixed fallbacks. encodeValue and decodeValue
 * keep multi-line defaults on one ini line.
 */
#include "core/print/LayoutFile.h"

#include "core/common/AppRoot.h"
#include "core/storage/BillTypeRepository.h"

#include <QDir>
#include <QFileInfo>

namespace qsn {

namespace {
// Only these sections are erased before a rebuild, so [config] and any other section written
// elsewhere survive it.
const QStringList kItemSections = {QStringLiteral("view"),  QStringLiteral("viewx"),  QStringLiteral("viewy"),
                                   QStringLiteral("viewh"), QStringLiteral("vieww"),  QStringLiteral("viewv"),
                                   QStringLiteral("viewdv"), QStringLiteral("CheckConfig")};

// Writes exactly the "YES" and "NO" that readOptions compares against.
QString yesNo(bool on)
{
    return on ? QStringLiteral("YES") : QStringLiteral("NO");
}
} // namespace

QString LayoutFile::folder()
{
    return AppRoot::file(QStringLiteral("Temp/CheckIni/"));
}

QString LayoutFile::pathFor(int typeId)
{
    return folder() + QString::number(typeId) + QStringLiteral(".ini");
}

// CRLF is replaced before a lone CR so that one Windows line break becomes one "##", not two; for
// example "a\r\nb" is stored as "a##b".
QString LayoutFile::encodeValue(const QString& text)
{
    QString v = text;
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    v.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    v.replace(QLatin1Char('\n'), QStringLiteral("##"));
    return v;
}

// Every "##" becomes a line break, including one typed into the text itself.
QString LayoutFile::decodeValue(const QString& stored)
{
    QString v = stored;
    v.replace(QStringLiteral("##"), QStringLiteral("\n"));
    return v;
}

Status LayoutFile::buildCheckIniFile(int typeId, const QString& connectionName)
{
    // A non-positive id is refused before any file or query is touched.
    if (typeId <= 0)
        return Status::failure(QStringLiteral("无效的模板编号"));
    // The folder must exist before ini.save can create the file.
    QDir().mkpath(folder());
    const QSqlDatabase db = Database::connection(connectionName);
    // Erasing the item sections first drops keys of items that no longer exist in the database.
    IniFile ini(pathFor(typeId));
    for (const QString& s : kItemSections)
        ini.eraseSection(s);

    const BillTypeRepository types(connectionName);
    auto type = types.typeById(typeId);
    if (!type)
        return Status::failure(type.error());
    // A type without a stored category is a waybill; no type has no items.
    QString category;
    if (type.value())
        category = type.value()->typeFirstName.trimmed().isEmpty() ? QStringLiteral("快递单")
                                                                    : type.value()->typeFirstName;
    auto names = itemNames(category, connectionName);
    if (!names)
        return Status::failure(names.error());
    // Each name is followed by a comma, the last one too; for example names A and B give "A,B,",
    // and no names give an empty string.
    QString items;
    for (const QString& n : names.value())
        items += n + QLatin1Char(',');
    ini.writeString(QStringLiteral("view"), QStringLiteral("ConfigItems"), items);

    auto rows = types.screenRows(typeId);
    if (!rows)
        return Status::failure(rows.error());
    // A NULL column is written as an empty value rather than whatever QVariant's string conversion
    // would give.
    auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    for (const ItemScreenRow& r : std::as_const(rows.value())) {
        // Keys are upper-cased here and in readItem, so a lookup matches whatever case the item
        // code was stored in.
        const QString n = r.code.toUpper();
        ini.writeString(QStringLiteral("viewx"), n + QStringLiteral(".x"), text(r.srcX));
        ini.writeString(QStringLiteral("viewy"), n + QStringLiteral(".y"), text(r.srcY));
        ini.writeString(QStringLiteral("viewh"), n + QStringLiteral(".h"), text(r.srcH));
        ini.writeString(QStringLiteral("vieww"), n + QStringLiteral(".w"), text(r.srcW));
        ini.writeString(QStringLiteral("viewv"), n + QStringLiteral(".v"), text(r.needShow));
        ini.writeString(QStringLiteral("viewdv"), n + QStringLiteral(".dv"), encodeValue(text(r.initValue)));
    }
    // Only DMTable rows whose name starts with "cfg" are copied, unchanged, into [CheckConfig].
    auto cfg = runSql(db,
                      QStringLiteral("SELECT DMName, DMValue FROM DMTable WHERE CheckTypeId = :id AND DMName LIKE 'cfg%'"),
                      {{QStringLiteral(":id"), typeId}});
    if (!cfg)
        return Status::failure(cfg.error());
    while (cfg.value().next())
        ini.writeString(QStringLiteral("CheckConfig"), cfg.value().value(0).toString(), cfg.value().value(1).toString());
    // The file is saved before the bill type records its name, so a failed save leaves the
    // database not naming a file.
    if (Status s = ini.save(); !s.ok())
        return s;
    // Only the bare file name is stored; pathFor rebuilds the full path from the folder.
    return types.setIniFile(typeId, QString::number(typeId) + QStringLiteral(".ini"));
}

Status LayoutFile::rebuildLayoutFile(int typeId, const QString& connectionName)
{
    const Status s = buildCheckIniFile(typeId, connectionName);
    // A success is passed through unchanged; only a failure gains the prefix.
    return s.ok() ? s : Status::failure(QStringLiteral("重建临时文件失败:") + s.error());
}

Result<IniFile> LayoutFile::OpenCheckInif(int typeId, const QString& connectionName)
{
    // A failed lookup counts the same as no recorded name and also triggers a rebuild.
    auto named = BillTypeRepository(connectionName).iniFile(typeId);
    const QFileInfo file(pathFor(typeId));
    // A file the database names but that is gone or empty is rebuilt too, never shown as a blank form.
    if (!named || named.value().isEmpty() || !file.exists() || file.size() == 0) {
        const Status s = buildCheckIniFile(typeId, connectionName);
        if (!s.ok())
            return Result<IniFile>::failure(s.error());
    }
    // The folder is made again because the rebuild branch, which also creates it, is skipped when
    // the file already exists.
    QDir().mkpath(folder());
    return IniFile(pathFor(typeId));
}

Result<QStringList> LayoutFile::itemNames(const QString& category, const QString& connectionName)
{
    // ShowOrd then Id fixes the order, which is the order of the ConfigItems list.
    return textColumn(Database::connection(connectionName),
                      QStringLiteral("SELECT CtlName FROM NameDict WHERE CheckTypeName = :c ORDER BY ShowOrd, Id"),
                      {{QStringLiteral(":c"), category}});
}

Result<std::optional<ItemScreenLayout>> LayoutFile::itemFromDatabase(int typeId, const QString& itemName,
                                                                     const QString& connectionName)
{
    using R = Result<std::optional<ItemScreenLayout>>;
    auto row = BillTypeRepository(connectionName).screenRow(typeId, itemName);
    if (!row)
        return R::failure(row.error());
    if (!row.value())
        return R(std::nullopt);
    const ItemScreenRow& r = *row.value();
    ItemScreenLayout l;
    // A NULL or non-numeric column gives 0 here, unlike readItem, which falls back to 30, 25, 45
    // and 18.
    l.x = r.srcX.toInt();
    l.y = r.srcY.toInt();
    l.w = r.srcW.toInt();
    l.h = r.srcH.toInt();
    // Only a positive NeedShow counts as visible here, while readItem treats any non-zero value as
    // visible.
    l.visible = r.needShow.toInt() > 0;
    l.defaultValue = r.initValue.toString();
    return R(l);
}

ItemScreenLayout LayoutFile::readItem(const IniFile& ini, const QString& itemName)
{
    const QString n = itemName.toUpper();
    ItemScreenLayout l;
    // A missing key falls back to the same values as ItemScreenLayout's defaults, and visibility
    // to hidden.
    l.x = ini.readInteger(QStringLiteral("viewx"), n + QStringLiteral(".x"), 30);
    l.y = ini.readInteger(QStringLiteral("viewy"), n + QStringLiteral(".y"), 25);
    l.w = ini.readInteger(QStringLiteral("vieww"), n + QStringLiteral(".w"), 45);
    l.h = ini.readInteger(QStringLiteral("viewh"), n + QStringLiteral(".h"), 18);
    l.visible = ini.readInteger(QStringLiteral("viewv"), n + QStringLiteral(".v"), 0) != 0;
    l.defaultValue = decodeValue(ini.readString(QStringLiteral("viewdv"), n + QStringLiteral(".dv")));
    return l;
}

FormOptions LayoutFile::readOptions(const IniFile& ini)
{
    const QString s = QStringLiteral("config");
    FormOptions o;
    // These three are on unless the stored text is exactly "NO", so an empty or unknown value
    // reads as on.
    o.destSiteIsCity = ini.readString(s, QStringLiteral("ckDestSiteIsCity"), QStringLiteral("YES")) != QLatin1String("NO");
    o.wantPrintRQ = ini.readString(s, QStringLiteral("WantPrintRQ"), QStringLiteral("YES")) != QLatin1String("NO");
    o.printBigArea = ini.readString(s, QStringLiteral("cfgPrintBigArea"), QStringLiteral("YES")) != QLatin1String("NO");
    // This one is on only for exactly "YES", but a missing key also reads as on, because the
    // fallback is "YES", unlike FormOptions' default of false.
    o.bigAreaHaveProv = ini.readString(s, QStringLiteral("cfgBigAreaHaveProv"), QStringLiteral("YES")) == QLatin1String("YES");
    o.jedxFormat = ini.readString(s, QStringLiteral("cbJEDXFormat"), QStringLiteral("打印小写金额"));
    bool ok = false;
    // A stored value that does not parse as an integer falls back to the same number as the
    // default.
    const int color = ini.readString(s, QStringLiteral("cbInputColor"), QStringLiteral("12181401")).toInt(&ok);
    o.inputColor = ok ? color : 12181401;
    return o;
}

void LayoutFile::writeOptions(IniFile& ini, const FormOptions& o)
{
    const QString s = QStringLiteral("config");
    ini.writeString(s, QStringLiteral("ckDestSiteIsCity"), yesNo(o.destSiteIsCity));
    ini.writeString(s, QStringLiteral("WantPrintRQ"), yesNo(o.wantPrintRQ));
    ini.writeString(s, QStringLiteral("cfgPrintBigArea"), yesNo(o.printBigArea));
    ini.writeString(s, QStringLiteral("cfgBigAreaHaveProv"), yesNo(o.bigAreaHaveProv));
    ini.writeString(s, QStringLiteral("cbJEDXFormat"), o.jedxFormat);
    ini.writeInteger(s, QStringLiteral("cbInputColor"), o.inputColor);
}

} // namespace qsn
