/*
 * Tests MatchRules against the main database opened inside a TestHome. It covers matching a column
 * title against a comma-separated accepted list, and the 40 default rules stored in MatchColumn.
 * It checks how ensureRules fills and createMatchColumnTable resets that table, and how accepted
 * lists are looked up per item name. It also covers listing sheet columns as "列N:title" items,
 * binding titles to ImportFields automatically, and cleaning typed source text. Several slots edit
 * MatchColumn, so later slots call createMatchColumnTable first instead of relying on the table's
 * earlier state.
 */
#include "core/sheets/MatchRules.h"

#include "core/storage/Database.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;
using F = ImportField;

namespace {

QSqlDatabase db()
{
    return Database::connection();
}

// Returns -1 when the query fails, so a failed count never passes as an empty table.
int count(const QString& sql)
{
    auto v = scalar(db(), sql);
    return v ? v.value().toInt() : -1;
}

// "field=column" for every bound field, in field order, with the short names used in the test tables.
QString describe(const ColumnBinding& b)
{
    // Each ImportField maps to the short label used in the expected strings; a field missing from
    // this map would print with an empty label, because QHash::value returns a default QString.
    static const QHash<F, QString> names = {
        {F::Name, "全称"},        {F::Contactor, "联系人"},  {F::Phone, "电话"},      {F::Handset, "手机"},
        {F::Province, "省"},      {F::City, "市"},           {F::Town, "镇区"},       {F::Address, "地址"},
        {F::ZipCode, "邮编"},     {F::Country, "国家"},      {F::Remark, "备注"},     {F::Group, "分组"},
        {F::AccType, "单位类型"}, {F::InputCode, "助记码"},  {F::Goods, "物品"},      {F::OtherItem, "其他项目"},
        {F::DestSite, "目的站"},  {F::Amount, "件数"},       {F::Weight, "重量"},     {F::Money, "费用"},
        {F::BaoJiaFee, "保价费"}, {F::BaoJiaJE, "保价金额"}, {F::JiaJiFee, "加急费"}, {F::YunFee, "运费"},
        {F::SongHFee, "送货费"},  {F::TiJi, "体积"},         {F::BaoZFee, "包装费"},  {F::DaisJE, "代收金额"},
        {F::ShouxFee, "手续费"},  {F::QiTaFee, "其他费"},    {F::Def3, "自定义3"},    {F::Def4, "自定义4"},
        {F::Def5, "自定义5"},     {F::JEDX1, "金额大写1"},   {F::BigArea, "大头笔"},  {F::OrderId, "订单号"},
        {F::MemberId, "会员Id"},  {F::WaybillNo, "快递单号"}};
    QStringList parts;
    // Walks fields by enum index, so the output follows field order, not column order; the shop
    // export row expects "...备注=9 物品=7 件数=8". A negative column means the field is unbound.
    for (int i = 0; i < ImportFieldCount; ++i) {
        if (b.columns[size_t(i)] >= 0)
            parts << names.value(F(i)) + '=' + QString::number(b.columns[size_t(i)]);
    }
    return parts.join(' ');
}

// Gives the default accepted list for an item name, or an empty string when no default rule has
// that name; this ties expectations to the defaults instead of copying their text.
QString acceptedOf(const QString& itemName)
{
    for (const MatchRules::Rule& r : MatchRules::defaultRules()) {
        if (r.itemName == itemName)
            return r.sourceName;
    }
    return {};
}

} // namespace

class TstMatchRules : public QObject
{
    Q_OBJECT
    TestHome m_home;

private Q_SLOTS:
    // The database is opened once for all slots, and cleanupTestCase closes it by its connection
    // name.
    void initTestCase() { QVERIFY(Database::openMain().ok()); }
    void cleanupTestCase() { Database::close(Database::mainConnection); }

    // These rows show that alternatives are tried in list order and the first one that decides
    // wins. A leading ! excludes the title, so the default list turns 快递公司 away before 公司* can
    // take it, but "公司*,!快递公司" accepts it. Stars make prefix, suffix or contains matches that keep
    // case, while whole equality ignores ASCII case only: NAME equals name, but ÄB does not equal
    // äb.
    void matchColumnOK_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<bool>("expected");
        const QString company = acceptedOf("单位全称");
        QTest::newRow("快递公司 excluded before 公司*") << "快递公司" << company << false;
        QTest::newRow("公司名称 by 公司*") << "公司名称" << company << true;
        QTest::newRow("exclusion only where it stands") << "快递公司"
                                                        << "公司*,!快递公司" << true;
        QTest::newRow("Name equals name") << "Name" << acceptedOf("联系人") << true;
        QTest::newRow("NAME equals name") << "NAME"
                                          << "name" << true;
        QTest::newRow("contains Name, case kept") << "FullName"
                                                  << "*Name*" << true;
        QTest::newRow("contains, other case") << "fullname"
                                              << "*Name*" << false;
        QTest::newRow("star at end") << "姓名(必填)" << acceptedOf("联系人") << true;
        // The default 订单号 list starts with a tab before 订单编号 (checked in
        // ensureRulesFillsOnceAndKeepsEdits), so a title of plain 订单编号 never equals it.
        QTest::newRow("tab 订单编号 never equal") << "订单编号" << acceptedOf("订单号") << false;
        QTest::newRow("订单号 equal") << "订单号" << acceptedOf("订单号") << true;
        QTest::newRow("*电话* inside") << "收货人电话" << acceptedOf("电话") << true;
        QTest::newRow("equality is whole") << "收件人姓"
                                           << "收件人" << false;
        QTest::newRow("empty alternatives skipped") << "备注"
                                                    << ",,备注," << true;
        QTest::newRow("nothing accepted") << "备注"
                                          << "" << false;
        QTest::newRow("non-ASCII case not folded") << "ÄB"
                                                   << "äb" << false;
    }
    void matchColumnOK()
    {
        QFETCH(QString, title);
        QFETCH(QString, accepted);
        QFETCH(bool, expected);
        QCOMPARE(MatchRules::MatchColumnOK(title, accepted), expected);
    }

    // The shipped database carries the default rules, TAB included.
    void shippedDatabaseHasTheDefaultRules()
    {
        // Each stored rule is compared as item=source=showOrd, so order, text and a ShowOrd of 0
        // must all match the defaults exactly.
        auto stored = MatchRules::storedRules(db());
        QVERIFY(stored.ok());
        QStringList got, expected;
        for (const MatchRules::StoredRule& r : stored.value())
            got << r.itemName + '=' + r.sourceName + '=' + QString::number(r.showOrd);
        for (const MatchRules::Rule& r : MatchRules::defaultRules())
            expected << r.itemName + '=' + r.sourceName + "=0";
        QCOMPARE(got, expected);
    }

    // An empty rule table gets the default rules once; stored rules are never dropped by the check.
    void ensureRulesFillsOnceAndKeepsEdits()
    {
        // After emptying, ensureRules writes exactly 40 rules of the 收件信息导入 kind with ShowOrd 0,
        // inserted in default order from 联系人 to 快递单号.
        QVERIFY(runSql(db(), "DELETE FROM MatchColumn").ok());
        QVERIFY(MatchRules::ensureRules(db()).ok());
        QCOMPARE(count("SELECT count(*) FROM MatchColumn"), 40);
        QCOMPARE(count("SELECT count(*) FROM MatchColumn WHERE MatchType = '收件信息导入' AND ShowOrd = 0"), 40);
        auto first = textColumn(db(), "SELECT ItemName FROM MatchColumn ORDER BY Id");
        QVERIFY(first.ok());
        QCOMPARE(first->first(), QString("联系人"));
        QCOMPARE(first->last(), QString("快递单号"));
        auto order = scalar(db(), "SELECT SourceName FROM MatchColumn WHERE ItemName = '订单号'");
        QVERIFY(order.ok());
        // The leading tab of the 订单号 list survives storage.
        QVERIFY(order->toString().startsWith(QStringLiteral("\t订单编号,")));

        QVERIFY(runSql(db(), "UPDATE MatchColumn SET SourceName = '客户' WHERE ItemName = '联系人'").ok());
        QVERIFY(MatchRules::ensureRules(db()).ok());
        QCOMPARE(MatchRules::LoadConstColumnPair(db(), "联系人"), QString("客户"));
        QCOMPARE(count("SELECT count(*) FROM MatchColumn"), 40);
    }

    void resetReplacesRulesAndCreatesMissingTable()
    {
        // createMatchColumnTable discards the edit and the foreign row, leaves only the 40
        // defaults, and also creates the table again after it is dropped.
        QVERIFY(runSql(db(), "UPDATE MatchColumn SET SourceName = '客户' WHERE ItemName = '联系人'").ok());
        QVERIFY(runSql(db(), "INSERT INTO MatchColumn (MatchType, ItemName, SourceName) VALUES ('x', 'y', 'z')").ok());
        QVERIFY(MatchRules::createMatchColumnTable(db()).ok());
        QCOMPARE(count("SELECT count(*) FROM MatchColumn"), 40);
        QCOMPARE(MatchRules::LoadConstColumnPair(db(), "联系人"), acceptedOf("联系人"));

        QVERIFY(runSql(db(), "DROP TABLE MatchColumn").ok());
        QCOMPARE(MatchRules::LoadConstColumnPair(db(), "电话"), QString("电话")); // unreadable: the name itself
        QVERIFY(MatchRules::createMatchColumnTable(db()).ok());
        QCOMPARE(count("SELECT count(*) FROM MatchColumn"), 40);
    }

    // Item names match rules ignoring ASCII case (会员Id finds the 会员ID rule). The item name itself
    // is returned when no rule exists, when the rule's list is empty, or when the rule belongs to
    // another match type.
    void loadConstColumnPair_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored") << "电话" << acceptedOf("电话");
        QTest::newRow("name ignores ASCII case") << "会员Id" << acceptedOf("会员ID");
        QTest::newRow("no rule: the name") << "送货费"
                                           << "送货费";
        QTest::newRow("empty rule: the name") << "保价费"
                                              << "保价费";
        QTest::newRow("other import kind ignored") << "运费"
                                                   << "运费";
    }
    void loadConstColumnPair()
    {
        QFETCH(QString, item);
        QFETCH(QString, expected);
        // Each row rebuilds the defaults, then empties the 保价费 list and moves 运费 to another import
        // kind to create the two fallback cases.
        QVERIFY(MatchRules::createMatchColumnTable(db()).ok());
        QVERIFY(runSql(db(), "UPDATE MatchColumn SET SourceName = '' WHERE ItemName = '保价费'").ok());
        QVERIFY(runSql(db(), "UPDATE MatchColumn SET MatchType = '发件信息导入' WHERE ItemName = '运费'").ok());
        QCOMPARE(MatchRules::LoadConstColumnPair(db(), item), expected);
    }

    void listColumnsAndItems()
    {
        // listColumns trims titles, removes inner spaces and skips blank titles, but keeps each
        // column's 1-based sheet position in its item text; the third title "联系 电话" becomes
        // "列3:联系电话".
        const auto cols = MatchRules::listColumns({" 收货人 ", "", "联系 电话", "  "});
        QCOMPARE(cols.size(), 2);
        QCOMPARE(cols[0].itemText(), QString("列1:收货人"));
        QCOMPARE(cols[1].itemText(), QString("列3:联系电话"));
        QStringList many;
        for (int i = 0; i < 70; ++i)
            many << QString("c%1").arg(i);
        // From 70 titles only 61 columns are listed, so the list has a cap.
        QCOMPARE(MatchRules::listColumns(many).size(), 61);
        QVERIFY(MatchRules::listColumns({"", " "}).isEmpty());

        QCOMPARE(MatchRules::columnOfItem("列3:联系电话"), 3);
        // columnOfItem reads the number between 列 and the first colon and gives -1 when there is
        // no such prefix or the number does not parse.
        QCOMPARE(MatchRules::columnOfItem("列12:a:b"), 12);
        QCOMPARE(MatchRules::columnOfItem(" "), -1);
        QCOMPARE(MatchRules::columnOfItem("列x:电话"), -1);
        QCOMPARE(MatchRules::columnOfItem("华东:上海"), -1);

        // groupColumn yields a column only for an item naming a listed column; "列2:分组" gives -1
        // because the second title was blank and not listed, so that text counts as a group name.
        QCOMPARE(MatchRules::groupColumn("列3:联系电话", cols), 3);
        QCOMPARE(MatchRules::groupColumn("列2:分组", cols), -1); // no such listed column: a group name
        QCOMPARE(MatchRules::groupColumn("华东:上海", cols), -1);
        QCOMPARE(MatchRules::groupColumn("批次一", cols), -1);
    }

    // These rows show that each field takes its first matching column and a later equal title
    // stays unbound. The group is bound only when it is chosen as a column. The address book binds
    // neither waybill fields such as 重量 or 大头笔 nor the waybill number. Three titles (运单号, 面单号,
    // 快递单号) bind 快递单号 while 订单号 stays a separate field.
    void autoBinding_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("addressBook");
        QTest::addColumn<bool>("groupFromColumn");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shop export") << QStringList{"订单编号", "买家会员名", "收货人", "联系电话", "联系手机",
                                                    "收货地址", "宝贝标题",   "数量",   "买家留言"}
                                     << false << false << "全称=2 联系人=3 电话=4 手机=5 地址=6 备注=9 物品=7 件数=8";
        QTest::newRow("快递公司 left, 公司名称 taken")
            << QStringList{"快递公司", "公司名称", "Name"} << false << false << "全称=2 联系人=3";
        QTest::newRow("first of equal titles wins")
            << QStringList{"电话", "联系电话", "省份", "城市", "区"} << false << false << "电话=1 省=3 市=4 镇区=5";
        QTest::newRow("group only when chosen as column")
            << QStringList{"姓名", "分组", "重量"} << false << false << "联系人=1 重量=3";
        QTest::newRow("group column") << QStringList{"姓名", "分组", "重量"} << false << true
                                      << "联系人=1 分组=2 重量=3";
        QTest::newRow("address book fields, no waybill fields")
            << QStringList{"单位全称", "单位类型", "助记码", "重量", "大头笔"} << true << false
            << "全称=1 单位类型=2 助记码=3";
        QTest::newRow("waybill fields")
            << QStringList{"收件人", "目的地", "计费重量", "保险费", "声明价值", "代收款", "金额大写",
                           "代收费", "大头笔", "自定义5",  "订单号", "旺旺",     "型号"}
            << false << false
            << "联系人=1 其他项目=13 目的站=2 重量=3 保价费=4 保价金额=5 代收金额=6 手续费=8 自定义5=10 "
               "金额大写1=7 大头笔=9 订单号=11 会员Id=12";
        // A shop's export names the waybill number in one of three ways; the order number stays apart.
        QTest::newRow("运单号") << QStringList{"订单号", "运单号", "收货人"} << false << false
                                << "联系人=3 订单号=1 快递单号=2";
        QTest::newRow("面单号") << QStringList{"面单号", "收货人"} << false << false << "联系人=2 快递单号=1";
        QTest::newRow("快递单号, first of two") << QStringList{"快递单号", "运单号"} << false << false << "快递单号=1";
        QTest::newRow("no waybill number in the address book")
            << QStringList{"单位全称", "运单号"} << true << false << "全称=1";
        QTest::newRow("tab 订单编号 unbound") << QStringList{"订单编号", "联系人"} << false << false << "联系人=2";
    }
    void autoBinding()
    {
        QFETCH(QStringList, titles);
        QFETCH(bool, addressBook);
        QFETCH(bool, groupFromColumn);
        QFETCH(QString, expected);
        QVERIFY(MatchRules::createMatchColumnTable(db()).ok());
        // The accepted lists come from the table just reset, so every row sees the defaults.
        const ColumnBinding b = MatchRules::autoNewMatchProperty(
            MatchRules::listColumns(titles), MatchRules::LoadAllConstColumnPair(db()),
            addressBook ? ImportTarget::AddressBook : ImportTarget::Receivers, groupFromColumn);
        QCOMPARE(describe(b), expected);
    }

    void cleanSourceText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // cleanSourceText trims the text, turns full-width commas into ASCII commas, drops
        // apostrophes and question marks, and collapses runs of commas into one. A tab inside the
        // text is kept, so the 订单编号 default survives an edit.
        QTest::newRow("full-width commas") << " 收件人，姓名 "
                                           << "收件人,姓名";
        QTest::newRow("quotes and question marks") << "O'Neil?,name"
                                                   << "ONeil,name";
        QTest::newRow("four commas in a row") << "a,,,,b"
                                              << "a,b";
        QTest::newRow("keeps a leading tab inside") << "x,\t订单编号"
                                                    << "x,\t订单编号";
        QTest::newRow("nothing left") << " ' ? "
                                      << "";
    }
    void cleanSourceText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(MatchRules::cleanSourceText(typed), stored);
    }

    void storedRulesAndEdit()
    {
        QVERIFY(MatchRules::createMatchColumnTable(db()).ok());
        auto rules = MatchRules::storedRules(db());
        QVERIFY(rules.ok());
        QCOMPARE(rules->size(), 40);
        // Index 2 holds 电话 because storedRules returns rules in default order after the reset.
        const MatchRules::StoredRule phone = rules->at(2);
        QCOMPARE(phone.itemName, QString("电话"));
        // setSourceName edits by row id, and the next lookup by item name returns the new text
        // unchanged.
        QVERIFY(MatchRules::setSourceName(db(), phone.id, "电话号码,*电话*").ok());
        QCOMPARE(MatchRules::LoadConstColumnPair(db(), "电话"), QString("电话号码,*电话*"));
    }

    void memberColumnSetsPrefix()
    {
        QVERIFY(MatchRules::createMatchColumnTable(db()).ok());
        const auto accepted = MatchRules::LoadAllConstColumnPair(db());
        // For the receiver list the QQ column binds as member id with the prefix " 会员ID:", while
        // the address book leaves it unbound and the prefix empty.
        const auto cols = MatchRules::listColumns({"收件人", "QQ"});
        ColumnBinding b = MatchRules::autoNewMatchProperty(cols, accepted, ImportTarget::Receivers, false);
        QCOMPARE(b[F::MemberId], 2);
        QCOMPARE(b.memberPrefix, QString(" 会员ID:"));
        b = MatchRules::autoNewMatchProperty(cols, accepted, ImportTarget::AddressBook, false);
        QCOMPARE(b[F::MemberId], -1);
        QVERIFY(b.memberPrefix.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstMatchRules)
#include "tst_matchrules.moc"
