/*
 * Keeps the spreadsheet-import rules: a field table giving each ImportField its rule name, the
 * default rules, and their storage in the SQLite table MatchColumn. Callers first run ensureRules
 * or createMatchColumnTable; LoadAllConstColumnPair then reads the accepted titles of every field
 * into a list indexed by ImportField. listColumns turns a sheet's title row into numbered columns,
 * and autoNewMatchProperty binds each column to a field through MatchColumnOK. Combo items made by
 * SheetColumn::itemText are read back to column numbers by columnOfItem and groupColumn.
 */
#include "core/sheets/MatchRules.h"

#include "core/storage/Database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qsn {

namespace {

// Each entry's position must equal its ImportField value, because importFieldInfo indexes this
// list by int(field) and LoadAllConstColumnPair relies on the same order to build a list indexed
// by ImportField.
const QList<ImportFieldInfo>& fieldTable()
{
    // In ImportField order.
    static const QList<ImportFieldInfo> table = {
        {ImportField::Name, QStringLiteral("单位全称"), QStringLiteral("cbName"), true, true},
        {ImportField::Contactor, QStringLiteral("联系人"), QStringLiteral("cbContactor"), true, true},
        {ImportField::Phone, QStringLiteral("电话"), QStringLiteral("cbPhone"), true, true},
        {ImportField::Handset, QStringLiteral("手机"), QStringLiteral("cbHandset"), true, true},
        {ImportField::Province, QStringLiteral("省"), QStringLiteral("cbProvince"), true, true},
        {ImportField::City, QStringLiteral("市"), QStringLiteral("cbCity"), true, true},
        {ImportField::Town, QStringLiteral("镇区"), QStringLiteral("cbTown"), true, true},
        {ImportField::Address, QStringLiteral("地址"), QStringLiteral("cbAddress"), true, true},
        {ImportField::ZipCode, QStringLiteral("邮编"), QStringLiteral("cbZipCode"), true, true},
        {ImportField::Country, QStringLiteral("国家"), QStringLiteral("cbCountry"), true, true},
        {ImportField::Remark, QStringLiteral("备注"), QStringLiteral("cbRemark"), true, true},
        // The stored group rule is named 批打分组 (it accepts 分组 among others).
        {ImportField::Group, QStringLiteral("批打分组"), QStringLiteral("cbGroup"), true, true},
        {ImportField::AccType, QStringLiteral("单位类型"), QStringLiteral("cbACCType"), false, true},
        {ImportField::InputCode, QStringLiteral("助记码"), QStringLiteral("cbInputCode"), false, true},
        {ImportField::Goods, QStringLiteral("物品内容"), QStringLiteral("cbWPNR"), true, false},
        {ImportField::OtherItem, QStringLiteral("其他项目"), QStringLiteral("cbFreeMan"), true, false},
        {ImportField::DestSite, QStringLiteral("目的站"), QStringLiteral("cbDestSite"), true, false},
        {ImportField::Amount, QStringLiteral("件数"), QStringLiteral("cbAmount"), true, false},
        {ImportField::Weight, QStringLiteral("重量"), QStringLiteral("cbWeight"), true, false},
        {ImportField::Money, QStringLiteral("费用"), QStringLiteral("cbMoney"), true, false},
        {ImportField::BaoJiaFee, QStringLiteral("保价费"), QStringLiteral("cbBaoJiaFee"), true, false},
        {ImportField::BaoJiaJE, QStringLiteral("保价金额"), QStringLiteral("cbBaoJiaJE"), true, false},
        {ImportField::JiaJiFee, QStringLiteral("加急费"), QStringLiteral("cbJiaJiFee"), true, false},
        {ImportField::YunFee, QStringLiteral("运费"), QStringLiteral("cbYunFee"), true, false},
        {ImportField::SongHFee, QStringLiteral("送货费"), QStringLiteral("cbSongHFee"), true, false},
        {ImportField::TiJi, QStringLiteral("体积"), QStringLiteral("cbTiJi"), true, false},
        {ImportField::BaoZFee, QStringLiteral("包装费"), QStringLiteral("cbBaoZFee"), true, false},
        {ImportField::DaisJE, QStringLiteral("代收金额"), QStringLiteral("cbDaisJE"), true, false},
        {ImportField::ShouxFee, QStringLiteral("手续费"), QStringLiteral("cbShouxFee"), true, false},
        {ImportField::QiTaFee, QStringLiteral("其他费"), QStringLiteral("cbQiTaFee"), true, false},
        {ImportField::Def3, QStringLiteral("自定义3"), QStringLiteral("cbDef3"), true, false},
        {ImportField::Def4, QStringLiteral("自定义4"), QStringLiteral("cbDef4"), true, false},
        {ImportField::Def5, QStringLiteral("自定义5"), QStringLiteral("cbDef5"), true, false},
        {ImportField::JEDX1, QStringLiteral("金额大写1"), QStringLiteral("cbJEDX1"), true, false},
        {ImportField::BigArea, QStringLiteral("大头笔"), QStringLiteral("cbBigArea"), true, false},
        {ImportField::OrderId, QStringLiteral("订单号"), QString(), true, false},
        {ImportField::MemberId, QStringLiteral("会员Id"), QString(), true, false},
        {ImportField::WaybillNo, QStringLiteral("快递单号"), QString(), true, false},
    };
    return table;
}

// Equality that ignores the case of ASCII letters only, as the database compares texts.
bool equalsAsciiNoCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        // Only A to Z are lowered, by adding 32, so "Mobile" equals "MOBILE" while full-width or
        // accented letters must match exactly.
        const char16_t lx = (x >= u'A' && x <= u'Z') ? char16_t(x + 32) : x;
        const char16_t ly = (y >= u'A' && y <= u'Z') ? char16_t(y + 32) : y;
        if (lx != ly)
            return false;
    }
    return true;
}

// The create text is followed by a line break and then the database error; the init text is joined
// to the error directly.
const QString kCreateFailed = QStringLiteral("创建表格失败") + QStringLiteral("MatchColumn");
const QString kInitFailed = QStringLiteral("MatchColumn表格初始化数据失败!");

// Looks the table up in sqlite_master, so it works only on SQLite; a failing query is passed on as
// a failure rather than read as an absent table.
Result<bool> tableExists(const QSqlDatabase& db)
{
    auto n = scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = :n"),
                    {{QStringLiteral(":n"), QStringLiteral("MatchColumn")}});
    if (!n)
        return Result<bool>::failure(n.error());
    return n.value().toInt() > 0;
}

// COLLATE NOCASE on the text columns makes lookups such as LoadConstColumnPair's ItemName
// comparison ignore ASCII case.
Status createTable(const QSqlDatabase& db)
{
    auto q = runSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS MatchColumn (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "MatchType VARCHAR(50) COLLATE NOCASE, ItemName VARCHAR(50) COLLATE NOCASE, "
                                       "SourceName VARCHAR(200) COLLATE NOCASE, ShowOrd INTEGER DEFAULT 0)"));
    if (!q)
        return Status::failure(kCreateFailed + QLatin1Char('\n') + q.error());
    return {};
}

// The statement is prepared once and rebound for each default rule. The first failing insert stops
// the loop and returns its error; both callers run this inside inTransaction.
Status insertDefaults(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO MatchColumn (MatchType, ItemName, SourceName, ShowOrd) "
                                  "VALUES (:t, :i, :s, 0)")))
        return Status::failure(q.lastError().text());
    // Every default row gets the same MatchType and ShowOrd 0, so Id order is the only order among
    // them.
    for (const MatchRules::Rule& r : MatchRules::defaultRules()) {
        q.bindValue(QStringLiteral(":t"), MatchRules::matchType);
        q.bindValue(QStringLiteral(":i"), r.itemName);
        q.bindValue(QStringLiteral(":s"), r.sourceName);
        if (!q.exec())
            return Status::failure(q.lastError().text());
    }
    return {};
}

} // namespace

const ImportFieldInfo& importFieldInfo(ImportField field)
{
    return fieldTable().at(int(field));
}

// For index 3 and title 分组, the text is 列3:分组, which is the form columnOfItem parses back.
QString SheetColumn::itemText() const
{
    return QStringLiteral("列") + QString::number(index) + QLatin1Char(':') + title;
}

namespace MatchRules {

// List order becomes Id order once the rules are inserted, and LoadConstColumnPair takes the
// lowest Id per name. Item names are matched to the field table's rule names ignoring ASCII case,
// so 会员ID serves the field named 会员Id. Fields with no rule here, such as 送货费 and 单位类型, fall back
// to their own name. Some rules, such as the bank ones, name no import field.
const QList<Rule>& defaultRules()
{
    static const QList<Rule> rules = {
        {QStringLiteral("联系人"), QStringLiteral("联系人,收件人,收货人,收件联系人,姓名*,name,fullname")},
        {QStringLiteral("单位全称"),
         QStringLiteral("!快递公司,会员ID,买家会员名,全称,单位全称,收件单位,收件公司,公司*,企业名称")},
        {QStringLiteral("电话"), QStringLiteral("收件电话,固定电话,联系方式,联系电话,*电话*")},
        {QStringLiteral("手机"), QStringLiteral("收件手机,Mobile,移动电话,*手机*")},
        {QStringLiteral("地址"), QStringLiteral("收件地址,地址*,address")},
        {QStringLiteral("省"), QStringLiteral("*省*,州,Province")},
        {QStringLiteral("市"), QStringLiteral("市,县市,城市,二级区划,city")},
        {QStringLiteral("镇区"), QStringLiteral("镇区,区县,三级区划,区镇,区")},
        {QStringLiteral("大头笔"), QStringLiteral("大头笔*,省市区,大字笔")},
        {QStringLiteral("邮编"), QStringLiteral("邮政编码,邮编,PostCode")},
        {QStringLiteral("银行账号"), QStringLiteral("账号,银行账号,开户行账号,帐号")},
        {QStringLiteral("银行行号"), QStringLiteral("银行行号,开户行行号,*行号")},
        {QStringLiteral("银行地址"), QStringLiteral("银行地址,*行地址")},
        {QStringLiteral("开户银行"), QStringLiteral("开户行,开户银行,银行名称,银行")},
        {QStringLiteral("物品内容"), QStringLiteral("物品内容,内件说明,商品名称,宝贝名称,宝贝标题")},
        {QStringLiteral("其他项目"), QStringLiteral("其他项目,型号,规格,类型")},
        {QStringLiteral("重量"), QStringLiteral("重量,计费重量,weight")},
        {QStringLiteral("国家"), QStringLiteral("国家,country")},
        {QStringLiteral("备注"), QStringLiteral("备注,买家留言,扩展信息")},
        {QStringLiteral("目的站"), QStringLiteral("目的地,目的站,城市")},
        {QStringLiteral("件数"), QStringLiteral("件数,数量*")},
        {QStringLiteral("费用"), QStringLiteral("费用,总费用,费用合计")},
        {QStringLiteral("订单号"), QStringLiteral("\t订单编号,订单ID,订单号")},
        {QStringLiteral("会员ID"), QStringLiteral("QQ,旺旺,会员ID,客户编号")},
        {QStringLiteral("保价金额"), QStringLiteral("保价金额,声明价值,保险金额")},
        {QStringLiteral("保价费"), QStringLiteral("保价费,保险费")},
        {QStringLiteral("代收金额"), QStringLiteral("代收金额,代收金额小写,代收款")},
        {QStringLiteral("金额大写1"), QStringLiteral("金额大写1,金额大写*")},
        {QStringLiteral("运费"), QStringLiteral("运费,运输费")},
        {QStringLiteral("加急费"), QStringLiteral("加急费")},
        {QStringLiteral("其他费"), QStringLiteral("其他费")},
        {QStringLiteral("包装费"), QStringLiteral("包装费")},
        {QStringLiteral("体积"), QStringLiteral("体积")},
        {QStringLiteral("手续费"), QStringLiteral("手续费,代收费")},
        {QStringLiteral("自定义3"), QStringLiteral("自定义3")},
        {QStringLiteral("自定义4"), QStringLiteral("自定义4")},
        {QStringLiteral("自定义5"), QStringLiteral("自定义5")},
        {QStringLiteral("助记码"), QStringLiteral("助记码")},
        {QStringLiteral("批打分组"), QStringLiteral("分组,批打分组,导入分组")},
        {QStringLiteral("快递单号"), QStringLiteral("运单号,快递单号,面单号")},
    };
    return rules;
}

// Unlike ensureRules, this deletes every stored row, including rows of other MatchType kinds and
// the user's edits, before inserting the defaults.
Status createMatchColumnTable(const QSqlDatabase& db)
{
    auto exists = tableExists(db);
    if (!exists)
        return Status::failure(kInitFailed + exists.error());
    if (!exists.value()) {
        Status created = createTable(db);
        if (!created)
            return created;
    }
    // The delete and the inserts run as one inTransaction unit; an error from either is returned
    // with the init prefix.
    Status s = inTransaction(db, [&]() -> Status {
        auto del = runSql(db, QStringLiteral("DELETE FROM MatchColumn"));
        if (!del)
            return Status::failure(del.error());
        return insertDefaults(db);
    });
    if (!s)
        return Status::failure(kInitFailed + s.error());
    return {};
}

Status ensureRules(const QSqlDatabase& db)
{
    auto exists = tableExists(db);
    if (!exists)
        return Status::failure(kInitFailed + exists.error());
    if (!exists.value()) {
        Status created = createTable(db);
        if (!created)
            return created;
    }
    auto rows = scalar(db, QStringLiteral("SELECT count(*) FROM MatchColumn"));
    if (!rows)
        return Status::failure(kInitFailed + rows.error());
    // Any row at all, even one of another MatchType, counts as existing rules, so the defaults are
    // added only to a completely empty table.
    if (rows.value().toInt() > 0)
        return {};
    Status s = inTransaction(db, [&]() { return insertDefaults(db); });
    if (!s)
        return Status::failure(kInitFailed + s.error());
    return {};
}

// Rows come back in Id order, so the editor lists them as they were inserted; the columns are read
// by position in SELECT order.
Result<QList<StoredRule>> storedRules(const QSqlDatabase& db, const QString& type)
{
    auto q = runSql(db,
                    QStringLiteral("SELECT Id, MatchType, ItemName, SourceName, ShowOrd FROM MatchColumn "
                                   "WHERE MatchType = :t ORDER BY Id"),
                    {{QStringLiteral(":t"), type}});
    if (!q)
        return Result<QList<StoredRule>>::failure(q.error());
    QList<StoredRule> out;
    while (q.value().next()) {
        const QSqlQuery& r = q.value();
        out.append({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                    r.value(4).toInt()});
    }
    return out;
}

Status setSourceName(const QSqlDatabase& db, qint64 id, const QString& sourceName)
{
    auto q = runSql(db, QStringLiteral("UPDATE MatchColumn SET SourceName = :s WHERE Id = :id"),
                    {{QStringLiteral(":s"), sourceName}, {QStringLiteral(":id"), id}});
    if (!q)
        return Status::failure(q.error());
    return {};
}

QString cleanSourceText(const QString& typed)
{
    QString s = typed.trimmed();
    s.remove(QLatin1Char('\'')).remove(QLatin1Char('?'));
    s.replace(QStringLiteral("，"), QStringLiteral(","));
    // Each ",," pass shortens runs of commas. For example, 联系人，，，，姓名 becomes 联系人,,,,姓名 after the
    // full-width swap and 联系人,姓名 after the two passes.
    s.replace(QStringLiteral(",,"), QStringLiteral(","));
    s.replace(QStringLiteral(",,"), QStringLiteral(","));
    return s.trimmed();
}

// Alternatives are tried left to right and the first decisive one wins. A "!" entry therefore
// excludes a title only when it comes before any entry that accepts it, as 快递公司 does at the head
// of the 单位全称 rule.
bool MatchColumnOK(const QString& title, const QString& accepted)
{
    const QStringList alternatives = accepted.split(QLatin1Char(','));
    for (const QString& alt : alternatives) {
        if (alt.isEmpty())
            continue;
        // A "*" anywhere makes this a containment test on the text with every "*" removed: 姓名*
        // accepts both 收件人姓名 and 姓名备注. This test is checked first, so an entry carrying both marks
        // is treated as a containment test.
        if (alt.contains(QLatin1Char('*'))) {
            const QString rest = QString(alt).remove(QLatin1Char('*'));
            if (title.contains(rest))
                return true;
        } else if (alt.contains(QLatin1Char('!'))) {
            // The exclusion compares exactly, case included, after the "!" is removed; a title
            // that differs is not decided here and the loop moves on.
            if (QString(alt).remove(QLatin1Char('!')) == title)
                return false;
        } else if (equalsAsciiNoCase(title, alt)) {
            return true;
        }
    }
    return false;
}

QString LoadConstColumnPair(const QSqlDatabase& db, const QString& itemName)
{
    // ORDER BY Id with LIMIT 1 picks the earliest stored rule when several share a name.
    auto v = scalar(db,
                    QStringLiteral("SELECT SourceName FROM MatchColumn WHERE ItemName = :i AND MatchType = :t "
                                   "ORDER BY Id LIMIT 1"),
                    {{QStringLiteral(":i"), itemName}, {QStringLiteral(":t"), matchType}});
    if (!v || v.value().isNull() || v.value().toString().isEmpty())
        return itemName;
    return v.value().toString();
}

// Walks the field table in ImportField order, one query per field, so entry i holds the accepted
// list of ImportField i.
QStringList LoadAllConstColumnPair(const QSqlDatabase& db)
{
    QStringList out;
    out.reserve(ImportFieldCount);
    for (const ImportFieldInfo& info : fieldTable())
        out << LoadConstColumnPair(db, info.ruleName);
    return out;
}

QStringList ruleNamesOnly()
{
    QStringList out;
    for (const ImportFieldInfo& info : fieldTable())
        out << info.ruleName;
    return out;
}

// Example: titles {" 姓名 ", "", "电 话"} give 1:姓名 and 3:电话.
QList<SheetColumn> listColumns(const QStringList& titles)
{
    QList<SheetColumn> out;
    // The cap counts listed columns only, so skipped untitled columns do not use it up.
    for (qsizetype i = 0; i < titles.size() && out.size() < maxColumns; ++i) {
        QString t = titles.at(i).trimmed();
        t.remove(QLatin1Char(' '));
        t.remove(QChar(0x3000)); // the full-width blank of Chinese input
        if (t.isEmpty())
            continue;
        out.append({int(i) + 1, t});
    }
    return out;
}

int columnOfItem(const QString& itemText)
{
    if (!itemText.startsWith(QStringLiteral("列")))
        return -1;
    const qsizetype colon = itemText.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return -1;
    bool ok = false;
    // The number sits between 列 (a single character) and the colon: 列12:电话 yields 12, while 列0:x,
    // 列:x or 列a:x yield -1.
    const int n = itemText.mid(1, colon - 1).toInt(&ok);
    return ok && n > 0 ? n : -1;
}

int groupColumn(const QString& groupText, const QList<SheetColumn>& columns)
{
    // Without a colon the text cannot be an item, so it is a group name. With a colon, the number
    // must also belong to a listed column, so 列9:x against columns 1 to 3 gives -1.
    if (!groupText.contains(QLatin1Char(':')))
        return -1;
    const int n = columnOfItem(groupText.trimmed());
    for (const SheetColumn& c : columns) {
        if (c.index == n)
            return n;
    }
    return -1;
}

ColumnBinding autoNewMatchProperty(const QList<SheetColumn>& columns, const QStringList& acceptedTitles,
                                   ImportTarget target, bool groupFromColumn)
{
    using F = ImportField;
    static const QList<F> common = {F::Name, F::Contactor, F::Phone,   F::Handset, F::Province, F::City,
                                    F::Town, F::Address,   F::ZipCode, F::Country, F::Remark};
    static const QList<F> bookOnly = {F::AccType, F::InputCode};
    static const QList<F> waybill = {F::Goods,    F::OtherItem, F::DestSite, F::Amount,   F::Weight,
                                     F::Money,    F::BaoJiaFee, F::BaoJiaJE, F::JiaJiFee, F::YunFee,
                                     F::SongHFee, F::TiJi,      F::BaoZFee};
    static const QList<F> more = {F::JEDX1, F::ShouxFee, F::QiTaFee, F::Def3,    F::BigArea,
                                  F::Def4,  F::Def5,     F::OrderId, F::MemberId, F::WaybillNo};

    ColumnBinding b;
    // A field accepts a column only while it is still unbound, so each field keeps the first
    // matching column in sheet order. A field beyond the end of acceptedTitles falls back to its
    // rule name.
    const auto accepts = [&](F f, const QString& title) {
        return b[f] < 0 && MatchColumnOK(title, acceptedTitles.value(int(f), importFieldInfo(f).ruleName));
    };
    // Tries the fields in list order and binds the column to the first one that accepts it;
    // returns whether any field was bound.
    const auto bindFirst = [&](const QList<F>& fields, const SheetColumn& c) {
        for (F f : fields) {
            if (accepts(f, c.title)) {
                b[f] = c.index;
                // The prefix is set whenever some column binds to MemberId, which only the batch
                // receiver list reaches.
                if (f == F::MemberId)
                    b.memberPrefix = QStringLiteral(" 会员ID:");
                return true;
            }
        }
        return false;
    };

    // A column bound in an earlier group skips the later groups, so a title matching both a common
    // field and a waybill field goes to the common one.
    for (const SheetColumn& c : columns) {
        if (bindFirst(common, c))
            continue;
        if (target == ImportTarget::AddressBook && bindFirst(bookOnly, c))
            continue;
        if (groupFromColumn && bindFirst({F::Group}, c))
            continue;
        // Address book imports stop here; the waybill and fee fields belong to the batch receiver
        // list only.
        if (target != ImportTarget::Receivers)
            continue;
        if (bindFirst(waybill, c))
            continue;
        // A cash-on-delivery column may also feed one of the fields after it.
        bindFirst({F::DaisJE}, c);
        // The 代收金额 attempt's result is ignored, so a single column may bind both 代收金额 and one
        // field of this last group.
        bindFirst(more, c);
    }
    return b;
}

} // namespace MatchRules

} // namespace qsn
