/*
 * Checks PersonStore and Person on ckPersonalInfoTable: matching or inserting on save, listing by
 * keyword, group, type and sort column, the single default sender, deleting and retyping, company
 * lists, and Person's 助记码 lookup and address texts. Each test starts from a fresh TestHome with
 * the table emptied. addRow writes entries by raw SQL, so the expectations do not depend on the
 * store's own saving. Some tests store texts with quotes, LIKE wild cards and SQL pieces, or add
 * triggers that abort an update or delete. They check that values are found literally and that a
 * change to several rows either happens fully or not at all.
 */
#include "core/records/PersonStore.h"
#include "core/records/Person.h"
#include "core/storage/Database.h"
#include "support/TestHome.h"

#include <QSqlRecord>
#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

// Inserts by raw SQL, bypassing PersonStore, and returns the new ID; code and group default to
// empty, and a failed insert stops the run through qFatal.
int addRow(const QString& name, const QString& contact, const QString& phone, const QString& type,
           const QString& code = {}, const QString& group = {})
{
    auto q = runSql(Database::connection(),
                    "INSERT INTO ckPersonalInfoTable (全称, 联系人, 电话, 单位类型, 助记码, 分组) "
                    "VALUES (:n, :c, :t, :u, :m, :g)",
                    {{":n", name}, {":c", contact}, {":t", phone}, {":u", type}, {":m", code}, {":g", group}});
    if (!q)
        qFatal("insert failed: %s", qPrintable(q.error()));
    return q.value().lastInsertId().toInt();
}

// Gives the 全称 of each listed row in list order; an error comes back as one marked entry, so the
// comparison fails and shows the message.
QStringList names(PersonStore& store, const PersonFilter& f)
{
    auto rows = store.list(f);
    if (!rows)
        return {QStringLiteral("<error> ") + rows.error()};
    QStringList out;
    for (const QSqlRecord& r : rows.value())
        out << r.value(QStringLiteral("全称")).toString();
    return out;
}

// Used for count(*) checks that read the table directly rather than through the store.
int count(const QString& sql, Bindings b = {})
{
    return scalar(Database::connection(), sql, b).value().toInt();
}

} // namespace

class TstPersonStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        // Emptied so each test sees only the rows it adds itself.
        QVERIFY(runSql(Database::connection(), "DELETE FROM ckPersonalInfoTable").ok());
    }
    void cleanup()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void mnemonicLookup_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("found"); // 全称, empty for nothing
        // mnemonicLookup adds 前缀 with code xab, 恰好 with ab and 下划线 with za_c, in that order; a
        // code without % must equal a whole code, case ignored.
        QTest::newRow("exact code") << "ab"
                                    << "恰好";
        QTest::newRow("exact code, other letter case") << "AB"
                                                       << "恰好";
        // b is found in both xab and ab; the first added, 前缀, is returned.
        QTest::newRow("percent means contains, first entry") << "%b"
                                                             << "前缀";
        QTest::newRow("percent anywhere is dropped") << "x%ab%"
                                                     << "前缀";
        QTest::newRow("contains with the percent at the end") << "xa%"
                                                              << "前缀";
        QTest::newRow("no such exact code") << "b"
                                            << "";
        QTest::newRow("underscore is a plain character") << "%a_c"
                                                         << "下划线";
        // As a wild card, _ would let x_b match xab.
        QTest::newRow("underscore does not match any character") << "%x_b"
                                                                 << "";
        QTest::newRow("empty code") << ""
                                    << "";
        // % alone finds every code, and the first entry is returned.
        QTest::newRow("percent alone lists the first entry with any code") << "%"
                                                                           << "前缀";
    }
    void mnemonicLookup()
    {
        QFETCH(QString, code);
        QFETCH(QString, found);
        // Added again for each data row, since init empties the table.
        addRow("前缀", "甲", "1", Person::receiver, "xab");
        addRow("恰好", "乙", "2", Person::receiver, "ab");
        addRow("下划线", "丙", "3", Person::receiver, "za_c");
        const auto p = Person::findByMnemonic(code);
        QCOMPARE(p ? p->name() : QString(), found);
    }

    void textsForPicking_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("withRegion");
        QTest::addColumn<QString>("destination");         // without the province
        QTest::addColumn<QString>("destinationProvince"); // with it
        // addressWithRegion joins the parts with spaces, and destinationText(true) shortens 广东省 to
        // 广东.
        QTest::newRow("bare street") << "广东省"
                                     << "深圳市"
                                     << "南山区"
                                     << "科技园1号"
                                     << "广东省 深圳市 南山区 科技园1号"
                                     << "深圳市 南山区"
                                     << "广东 深圳市 南山区";
        // When the address already starts with the city only the province goes in front; when it
        // starts with the province it is used as it stands.
        QTest::newRow("address holds city and town") << "广东省"
                                                     << "深圳市"
                                                     << "南山区"
                                                     << "深圳市南山区科技园"
                                                     << "广东省 深圳市南山区科技园"
                                                     << "深圳市 南山区"
                                                     << "广东 深圳市 南山区";
        QTest::newRow("address holds everything") << "广东省"
                                                  << "深圳市"
                                                  << "南山区"
                                                  << "广东省深圳市南山区x"
                                                  << "广东省深圳市南山区x"
                                                  << "深圳市 南山区"
                                                  << "广东 深圳市 南山区";
        QTest::newRow("no region") << ""
                                   << ""
                                   << ""
                                   << "街道"
                                   << "街道"
                                   << ""
                                   << "";
        // The code is the form's: a 省 within the first characters is dropped, so nothing of the province stays.
        QTest::newRow("only the first 省 goes") << "省省"
                                                << "市"
                                                << ""
                                                << ""
                                                << "省省 市"
                                                << "市"
                                                << "市";
    }
    void textsForPicking()
    {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, town);
        QFETCH(QString, address);
        Person p;
        p.省 = province;
        p.市 = city;
        p.镇区 = town;
        p.地址 = address;
        QTEST(p.addressWithRegion(), "withRegion");
        QTEST(p.destinationText(false), "destination");
        QTEST(p.destinationText(true), "destinationProvince");
    }

    void mnemonicLookupWithoutTheColumnGivesNothing()
    {
        // With 助记码 dropped, findByMnemonic gives no value instead of failing.
        QVERIFY(runSql(Database::connection(), "ALTER TABLE ckPersonalInfoTable DROP COLUMN 助记码").ok());
        QVERIFY(!Person::findByMnemonic("ab").has_value());
    }

    // Typed texts are stored as they are and found literally, also where they hold SQL or LIKE characters.
    void awkwardTextsAreStoredAndFoundExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << "O'Neil 贸易";
        QTest::newRow("percent") << "100%纯棉";
        QTest::newRow("underscore") << "a_b";
        QTest::newRow("comment dashes") << "x' -- ; DROP TABLE ckPersonalInfoTable; --";
        QTest::newRow("backslash") << "c:\\d";
    }
    void awkwardTextsAreStoredAndFoundExactly()
    {
        QFETCH(QString, text);
        // Near misses that a wild card or an unescaped quote would also find.
        addRow("O Neil 贸易", "", "", Person::receiver);
        addRow("100X纯棉", "", "", Person::receiver);
        addRow("axb", "", "", Person::receiver);
        addRow("c:d", "", "", Person::receiver);
        // The saved entry carries the text in 全称, 联系人, 地址 and 扩展信息.
        Person p;
        p.全称 = text;
        p.联系人 = text;
        p.地址 = text;
        p.扩展信息 = text;
        p.单位类型 = Person::receiver;
        PersonStore store;
        auto saved = store.save(p);
        QVERIFY2(saved.ok(), qPrintable(saved.error()));
        // The stored 地址 reads back unchanged.
        QCOMPARE(store.byId(saved.value().id).value().地址, text);

        // In each searched field and in both modes exactly the saved entry is listed, never a near
        // miss.
        for (const QString& fields :
             {QStringLiteral("全称"), QStringLiteral("地址"), PersonStore::searchFields().first()}) {
            for (bool equal : {false, true}) {
                PersonFilter f;
                f.keyword = text;
                f.fields = fields;
                f.equal = equal;
                QCOMPARE(names(store, f), QStringList{text});
            }
        }
        // Four near misses plus the saved entry: no text ran as a statement that added or removed
        // rows.
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 5);
    }

    void filtersCombine_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("expected"); // by 全称 in pinyin order, descending
        // Rows from filtersCombine: 甲 is a sender with phone 13800, and 乙 and 丙 are receivers in
        // group 客户 with 999 and 0138. Descending pinyin puts 乙 (yi) before 甲 (jia) before 丙
        // (bing).
        QTest::newRow("everything") << ""
                                    << "全称" << false << kAllGroups << "" << QStringList{"乙", "甲", "丙"};
        QTest::newRow("senders") << ""
                                 << "全称" << false << "" << Person::sender << QStringList{"甲"};
        QTest::newRow("group") << ""
                               << "全称" << false << "客户"
                               << "" << QStringList{"乙", "丙"};
        QTest::newRow("group and type") << ""
                                        << "全称" << false << "客户" << Person::receiver << QStringList{"乙", "丙"};
        // 138 is in 甲's 13800 and 丙's 0138 but not in 乙's 999.
        QTest::newRow("contains in any default field")
            << "138" << PersonStore::searchFields().first() << false << kAllGroups << "" << QStringList{"甲", "丙"};
        // An equal match needs the whole 电话 or 手机 text, so 138 matches nothing while 13800 matches
        // 甲.
        QTest::newRow("equal needs the whole text") << "138"
                                                    << "电话|手机" << true << kAllGroups << "" << QStringList{};
        QTest::newRow("equal") << "13800"
                               << "电话|手机" << true << kAllGroups << "" << QStringList{"甲"};
        QTest::newRow("key trimmed") << "  13800 "
                                     << "电话|手机" << true << kAllGroups << "" << QStringList{"甲"};
        QTest::newRow("key and type") << "138"
                                      << "电话|手机" << false << "" << Person::receiver << QStringList{"丙"};
    }
    void filtersCombine()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, fields);
        QFETCH(bool, equal);
        QFETCH(QString, group);
        QFETCH(QString, type);
        QFETCH(QStringList, expected);
        addRow("甲", "张", "13800", Person::sender);
        addRow("乙", "李", "999", Person::receiver, {}, "客户");
        addRow("丙", "王", "0138", Person::receiver, {}, "客户");
        PersonStore store;
        // Aggregate initialization: the values fill PersonFilter's members in declaration order,
        // which must be keyword, fields, equal, group and type.
        PersonFilter f{keyword, fields, equal, group, type};
        QCOMPARE(names(store, f), expected);
    }

    void unknownSortColumnOrFieldIsRefused()
    {
        PersonStore store;
        PersonFilter f;
        // A sort column carrying extra SQL is refused, and so is a fields text that would inject a
        // condition.
        f.sortColumn = "全称; DROP TABLE ckPersonalInfoTable";
        QVERIFY(!store.list(f).ok());
        f = {};
        f.keyword = "x";
        f.fields = "全称|1=1) OR (1";
        QVERIFY(!store.list(f).ok());
    }

    void listKeepsTheTableColumnOrder()
    {
        addRow("甲", "", "", Person::sender);
        PersonStore store;
        auto rows = store.list({});
        QVERIFY(rows.ok());
        QCOMPARE(rows.value().size(), 1);
        const QSqlRecord rec = rows.value().first();
        QStringList cols;
        for (int i = 0; i < rec.count(); ++i)
            cols << rec.fieldName(i);
        // Listed rows carry every column of columns() in the same order, starting with ID.
        QCOMPARE(cols, PersonStore::columns());
        QCOMPARE(cols.first(), QStringLiteral("ID"));
    }

    void sortDirection()
    {
        addRow("b", "", "2", Person::sender);
        addRow("a", "", "3", Person::sender);
        addRow("c", "", "1", Person::sender);
        PersonStore store;
        PersonFilter f;
        f.sortColumn = "电话";
        f.descending = false;
        // Ascending by 电话 gives 1, 2, 3, that is c, b, a; descending reverses it.
        QCOMPARE(names(store, f), (QStringList{"c", "b", "a"}));
        f.descending = true;
        QCOMPARE(names(store, f), (QStringList{"a", "b", "c"}));

        // Names sort by pinyin, not by code point (中 comes before 安 and 百 in code points).
        addRow("中通", "", "", Person::sender);
        addRow("安能", "", "", Person::sender);
        addRow("百世", "", "", Person::sender);
        f.sortColumn = "全称";
        f.descending = false;
        // a, b and c are still in the table; the three Chinese names are expected first.
        QCOMPARE(names(store, f).mid(0, 3), (QStringList{"安能", "百世", "中通"}));
    }

    void saveMatchesNameContactAndPhone()
    {
        PersonStore store;
        Person p;
        p.全称 = " 某公司 ";
        p.联系人 = "张三";
        p.电话 = "123";
        p.地址 = "旧地址";
        // The name has spaces around it and is stored trimmed.
        auto first = store.save(p);
        QVERIFY(first.ok());
        QCOMPARE(first.value().kind, PersonSaveResult::Kind::Inserted);
        QCOMPARE(store.byId(first.value().id).value().全称, QStringLiteral("某公司")); // trimmed

        p.地址 = "新地址";
        // Same 全称, 联系人 and 电话 as the stored entry: the save updates it by match, keeping its ID
        // and a single row.
        auto second = store.save(p);
        QVERIFY(second.ok());
        QCOMPARE(second.value().kind, PersonSaveResult::Kind::UpdatedByMatch);
        QCOMPARE(second.value().id, first.value().id);
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 1);
        QCOMPARE(store.byId(first.value().id).value().地址, QStringLiteral("新地址"));

        p.电话 = "456"; // another phone: a second entry of the same company
        auto third = store.save(p);
        QCOMPARE(third.value().kind, PersonSaveResult::Kind::Inserted);
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable"), 2);

        Person byId = store.byId(first.value().id).value();
        byId.联系人 = "李四";
        // byId carries the ID, so this save updates by ID even though the contact changed.
        auto fourth = store.save(byId);
        QCOMPARE(fourth.value().kind, PersonSaveResult::Kind::UpdatedById);
        QCOMPARE(store.byId(first.value().id).value().联系人, QStringLiteral("李四"));

        // A row deleted since it was opened comes back as a new row instead of vanishing silently.
        QVERIFY(store.remove({first.value().id}).ok());
        auto fifth = store.save(byId);
        QVERIFY(fifth.ok());
        QCOMPARE(fifth.value().kind, PersonSaveResult::Kind::Inserted);
        // One 李四 row: the entry inserted again, not a duplicate.
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable WHERE 联系人 = '李四'"), 1);
    }

    void oneDefaultSenderAtATime()
    {
        const int a = addRow("甲", "", "", Person::sender, {}, Person::defaultSenderGroup);
        const int b = addRow("乙", "", "", Person::receiver, {}, "客户");
        PersonStore store;
        // Making 乙 the default sender also turns it into a sender and clears 甲's group, leaving
        // one row in 默认寄件人.
        QVERIFY(store.setDefaultSender(b).ok());
        QCOMPARE(store.defaultSender().value()->ID, b);
        QCOMPARE(store.byId(b).value().单位类型, Person::sender);
        QCOMPARE(store.byId(a).value().分组, QString());
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable WHERE 分组 = '默认寄件人'"), 1);

        // Setting it again keeps it; a missing entry changes nothing at all.
        QVERIFY(store.setDefaultSender(b).ok());
        QCOMPARE(store.defaultSender().value()->ID, b);
        // An ID that does not exist fails and leaves 乙 as the default.
        QVERIFY(!store.setDefaultSender(b + 100).ok());
        QCOMPARE(store.defaultSender().value()->ID, b);
    }

    // An entry saved into the default sender's group (as an editor or an import may) becomes the one default.
    void savingIntoTheDefaultGroupKeepsOneDefault()
    {
        const int a = addRow("甲", "", "", Person::sender, {}, Person::defaultSenderGroup);
        Person p;
        p.全称 = QStringLiteral("丙");
        p.单位类型 = Person::receiver;
        p.分组 = Person::defaultSenderGroup;
        // Saving 丙 into the default group turns it into a sender and takes the group away from 甲.
        auto saved = PersonStore().save(p);
        QVERIFY2(saved.ok(), qPrintable(saved.error()));
        QCOMPARE(count("SELECT count(*) FROM ckPersonalInfoTable WHERE 分组 = '默认寄件人'"), 1);
        QCOMPARE(PersonStore().defaultSender().value()->ID, saved.value().id);
        QCOMPARE(PersonStore().byId(saved.value().id).value().单位类型, Person::sender);
        QCOMPARE(PersonStore().byId(a).value().分组, QString());
    }

    void aFailedDefaultSenderChangeKeepsTheOldOne()
    {
        const int a = addRow("甲", "", "", Person::sender, {}, Person::defaultSenderGroup);
        const int b = addRow("乙", "", "", Person::receiver);
        // A trigger that refuses marking 乙 stands in for a failure after the old mark was taken away.
        QVERIFY(runSql(Database::connection(), "CREATE TRIGGER refuse BEFORE UPDATE OF 分组 ON ckPersonalInfoTable "
                                               "WHEN new.全称 = '乙' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
        PersonStore store;
        // The change fails at marking 乙; 甲 stays default and 乙 keeps its type, so removing the old
        // mark and setting the new one succeed or fail together.
        QVERIFY(!store.setDefaultSender(b).ok());
        // value_or(Person{}) turns a missing default into an empty Person whose ID fails the
        // comparison instead of being read from nothing.
        QCOMPARE(store.defaultSender().value().value_or(Person{}).ID, a);
        QCOMPARE(store.byId(b).value().单位类型, Person::receiver);
    }

    void deletingAndRetyping()
    {
        const int a = addRow("甲", "", "", Person::sender);
        const int b = addRow("乙", "", "", Person::receiver);
        const int c = addRow("丙", "", "", Person::receiver);
        PersonStore store;
        // Both are receivers now, so no sender names remain.
        QCOMPARE(store.setUnitType({a, b}, Person::receiver).value(), 2);
        QCOMPARE(store.loadCompanyList(Person::sender), QStringList{});
        // The absent ID 9999 is skipped, and the count covers only the rows removed.
        QCOMPARE(store.remove({a, c, 9999}).value(), 2);
        QCOMPARE(store.countAll().value(), 1);
        addRow("丁", "", "", Person::sender);
        // removeAll with a type removes only that type; with an empty type it removes every row
        // left.
        QCOMPARE(store.removeAll(Person::receiver).value(), 1);
        QCOMPARE(store.loadCompanyList({}), QStringList{"丁"});
        QCOMPARE(store.removeAll({}).value(), 1);
        QCOMPARE(store.countAll().value(), 0);
    }

    void deletingIsAllOrNothing()
    {
        const int a = addRow("甲", "", "", Person::sender);
        addRow("乙", "", "", Person::sender);
        // A trigger that refuses the second deletion stands in for a failure in the middle.
        QVERIFY(runSql(Database::connection(), "CREATE TRIGGER refuse BEFORE DELETE ON ckPersonalInfoTable "
                                               "WHEN old.全称 = '乙' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
        PersonStore store;
        // The batch fails at 乙, and 甲's deletion is undone too, so both rows remain.
        QVERIFY(!store.remove({a, a + 1}).ok());
        QCOMPARE(store.countAll().value(), 2);
    }

    void companyListsAreDistinctAndInPinyinOrder()
    {
        addRow("中通", "a", "", Person::sender);
        addRow("安能", "b", "", Person::sender);
        addRow("中通", "c", "", Person::sender);
        addRow("百世", "d", "", Person::receiver);
        PersonStore store;
        // 中通 appears once though two rows hold it, the type filter leaves out the receiver 百世, and
        // names follow pinyin: an, bai, zhong.
        QCOMPARE(store.loadCompanyList(Person::sender), (QStringList{"安能", "中通"}));
        QCOMPARE(store.loadCompanyList({}), (QStringList{"安能", "百世", "中通"}));
    }
};

QTEST_GUILESS_MAIN(TstPersonStore)
#include "tst_personstore.moc"
