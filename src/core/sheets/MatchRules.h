#pragma once

#include "core/common/Result.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>

namespace qsn {

// Where imported spreadsheet rows go: the batch receiver list or the address book.
enum class ImportTarget { Receivers, AddressBook };

// The fields an imported row can fill, each bound to at most one sheet column.
enum class ImportField {
    Name,      // 全称
    Contactor, // 联系人
    Phone,     // 电话
    Handset,   // 手机
    Province,  // 省
    City,      // 市
    Town,      // 镇区
    Address,   // 地址
    ZipCode,   // 邮编
    Country,   // 国家
    Remark,    // 备注 (receivers) / 扩展信息 (address book)
    Group,     // 批打分组 (receivers) / 分组 (address book)
    AccType,   // 单位类型, address book only
    InputCode, // 助记码, address book only
    Goods,     // 内件说明
    OtherItem, // appended to 内件说明
    DestSite,  // 目的站
    Amount,    // 件数
    Weight,    // 重量
    Money,     // 费用
    BaoJiaFee, // 保价费
    BaoJiaJE,  // 保价金额
    JiaJiFee,  // 加急费
    YunFee,    // 运费
    SongHFee,  // 送货费
    TiJi,      // 体积
    BaoZFee,   // 包装费
    DaisJE,    // 代收金额
    ShouxFee,  // 手续费
    QiTaFee,   // 其他费
    Def3,      // 自定义3
    Def4,      // 自定义4
    Def5,      // 自定义5
    JEDX1,     // 金额大写1
    BigArea,   // 大头笔
    OrderId,   // order number, appended to the remark
    MemberId,  // member id, appended to the remark
    WaybillNo, // 快递单号: the waybill number a shop's export carries (运单号, 快递单号, 面单号)
};
inline constexpr int ImportFieldCount = int(ImportField::WaybillNo) + 1;

// A field's rule name in MatchColumn (ItemName) and the name of its column combo in the import dialog (empty for the
// order number and the member id, which have none).
struct ImportFieldInfo
{
    ImportField field;
    QString ruleName;
    QString comboName;
    bool receivers;   // offered for the batch receiver list
    bool addressBook; // offered for the address book
};
const ImportFieldInfo& importFieldInfo(ImportField field);

// A sheet column as the column combos list it: the sheet's column number (1 = first) and its title without blanks.
struct SheetColumn
{
    int index = -1;
    QString title;
    QString itemText() const; // "列" + index + ":" + title
};

// Which sheet column feeds each field (-1: none), and the text put in front of the 全称 value when the 全称 column is
// also the member-id column.
struct ColumnBinding
{
    std::array<int, ImportFieldCount> columns;
    QString memberPrefix;

    ColumnBinding() { columns.fill(-1); }
    int operator[](ImportField f) const { return columns[size_t(f)]; }
    int& operator[](ImportField f) { return columns[size_t(f)]; }
};

// The title-matching rules of MatchColumn and the automatic binding of sheet columns to import fields.
namespace MatchRules {

inline const QString matchType = QStringLiteral("收件信息导入");
inline constexpr int maxColumns = 61;

struct Rule
{
    QString itemName;
    QString sourceName;
};
// The default rules, in the order they are stored.
const QList<Rule>& defaultRules();

// Creates MatchColumn when it is missing and replaces all its rows by the default rules, in one transaction.
// The error text starts with "创建表格失败MatchColumn" or "MatchColumn表格初始化数据失败!".
Status createMatchColumnTable(const QSqlDatabase& db);

// Makes sure the rules are there without ever dropping stored ones: a missing table is created and an empty one
// gets the default rules; a table with rules is left as it is. A failing check is reported, not "repaired".
Status ensureRules(const QSqlDatabase& db);

// A stored rule as the rule editor lists it.
struct StoredRule
{
    qint64 id = 0;
    QString matchType;
    QString itemName;
    QString sourceName;
    int showOrd = 0;
};
// The rules of one import kind in the order they were stored.
Result<QList<StoredRule>> storedRules(const QSqlDatabase& db, const QString& type = matchType);
// Stores the accepted titles of one rule.
Status setSourceName(const QSqlDatabase& db, qint64 id, const QString& sourceName);
// The accepted titles as typed, tidied: blanks at the ends, "'" and "?" removed, "，" as ",", no doubled ",".
QString cleanSourceText(const QString& typed);

// Whether a column title is accepted by a comma-separated list of accepted titles: "*" marks a containment test
// (case kept), "!" an exclusion that answers no at once, anything else equality ignoring the case of ASCII letters.
bool MatchColumnOK(const QString& title, const QString& accepted);

// The accepted titles of one rule name (the first stored rule of the import kind, names compared without regard to
// ASCII case); the name itself when there is no such rule, it cannot be read or its value is empty.
QString LoadConstColumnPair(const QSqlDatabase& db, const QString& itemName);
// The accepted titles of every import field, indexed by ImportField.
QStringList LoadAllConstColumnPair(const QSqlDatabase& db);
// The same without a database: every field accepts its rule name only.
QStringList ruleNamesOnly();

// The listed columns of a sheet's title row: titles trimmed with all blanks removed; untitled columns are left out
// but keep their numbers; at most maxColumns columns.
QList<SheetColumn> listColumns(const QStringList& titles);
// The column number of a combo item "列<n>:<title>"; -1 for the blank item or any other text.
int columnOfItem(const QString& itemText);
// The column a group text names: a listed column's item text ("列3:分组"); -1 for a plain group name, and for a text
// with ":" that names no listed column (it is then a group name).
int groupColumn(const QString& groupText, const QList<SheetColumn>& columns);

// The automatic binding: every listed column, in order, goes to the first still unbound field whose accepted titles
// match it (common fields, the address book's own fields, the group field when groupFromColumn, then the waybill
// fields of the batch list). acceptedTitles is indexed by ImportField.
ColumnBinding autoNewMatchProperty(const QList<SheetColumn>& columns, const QStringList& acceptedTitles,
                                   ImportTarget target, bool groupFromColumn);

} // namespace MatchRules

} // namespace qsn
