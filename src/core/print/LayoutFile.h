#pragma once

#include "core/common/IniFile.h"
#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QPoint>

#include <optional>

namespace qsn {

// Where an entry field of the waybill form sits for one bill type (screen pixels on the template panel).
struct ItemScreenLayout
{
    int x = 30;
    int y = 25;
    int w = 45;
    int h = 18;
    bool visible = false;
    QString defaultValue; // line breaks kept
};

// The form options stored per bill type in the layout file's [config] section.
struct FormOptions
{
    bool destSiteIsCity = true;
    bool wantPrintRQ = true;
    bool printBigArea = true;
    bool bigAreaHaveProv = false;
    QString jedxFormat = QStringLiteral("打印小写金额");
    int inputColor = 12181401;
};

// The per-bill-type layout file Temp/CheckIni/<id>.ini: the screen layout of every entry field, the form options and
// the window position. It is rebuilt from the database when the bill type names no file or the file is missing or
// empty, and after the designer changes items.
class LayoutFile final
{
public:
    static QString folder();
    static QString pathFor(int typeId);

    // The layout file of a bill type, rebuilt first when needed.
    static Result<IniFile> OpenCheckInif(int typeId, const QString& connectionName = Database::mainConnection);
    // Writes the item sections from the database; [config] and [form] stay as they are.
    static Status buildCheckIniFile(int typeId, const QString& connectionName = Database::mainConnection);
    // The same for callers that must report a failure ("重建临时文件失败:" + reason).
    static Status rebuildLayoutFile(int typeId, const QString& connectionName = Database::mainConnection);

    static ItemScreenLayout readItem(const IniFile& ini, const QString& itemName);
    // One item's screen layout straight from the database; nothing when the bill type has no such item.
    static Result<std::optional<ItemScreenLayout>> itemFromDatabase(int typeId, const QString& itemName,
                                                                    const QString& connectionName = Database::mainConnection);
    // The item names of a category's field catalogue.
    static Result<QStringList> itemNames(const QString& category, const QString& connectionName = Database::mainConnection);
    static FormOptions readOptions(const IniFile& ini);
    static void writeOptions(IniFile& ini, const FormOptions& options);

    // A default text keeps its line breaks in the one-line file as "##" (the print engine's own line mark).
    static QString encodeValue(const QString& text);
    static QString decodeValue(const QString& stored);
};

} // namespace qsn
