/*
 * Tests ReceiverListStore against a freshly opened main database, with one TestHome per test. The
 * cases cover listing by group, keyword and sort order, dropping stored columns that no longer
 * exist, groups, filling a column from parts, filling waybill numbers around duplicates, proposing
 * and writing codes, the import row writer, and deleting. Three helpers sit in front of the store:
 * addRow inserts a row, column lists one column, and cell reads a single value with plain SQL, so
 * the checks do not depend on the store's own read path. init empties the table before each test
 * and cleanup closes the connection before the home goes away.
 */
#include "core/records/ReceiverListStore.h"
#include "core/storage/Database.h"
#include "support/TestHome.h"

#include <QSqlRecord>
#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

// Stops the whole test run with qFatal when an insert fails, so every later check can use the
// returned id without testing it first.
qint64 addRow(ReceiverListStore& store, const QHash<QString, QString>& values)
{
    auto id = store.insert(values);
    if (!id)
        qFatal("insert failed: %s", qPrintable(id.error()));
    return id.value();
}

// On a failed list this returns one "<error> …" entry instead of nothing, so a QCOMPARE failure
// shows the store's message.
QStringList column(ReceiverListStore& store, const ReceiverFilter& f, const QString& col)
{
    auto rows = store.list(f);
    if (!rows)
        return {QStringLiteral("<error> ") + rows.error()};
    QStringList out;
    for (const QSqlRecord& r : rows.value())
        out << r.value(col).toString();
    return out;
}

// The column name is pasted into the SQL text with arg and only the id is bound, so callers pass
// only the fixed column names used in these tests.
QString cell(qint64 id, const QString& col)
{
    return scalar(Database::connection(), QStringLiteral("SELECT %1 FROM ReceiverList WHERE ID = :id").arg(col),
                  {{":id", id}})
        .value()
        .toString();
}

} // namespace

class TstReceiverListStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    // Each test gets a new home and an open main database, and removeAll starts it from an empty
    // table, so row counts such as the four in the first test hold.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        ReceiverListStore store;
        QVERIFY(store.removeAll().ok());
    }
    // The connection is closed before m_home is reset, so the database is no longer in use when
    // the home is dropped.
    void cleanup()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // Group, keyword (contained or equal, over several columns) and order; typed quotes and wild cards are texts.
    void listsByGroupKeywordAndOrder()
    {
        ReceiverListStore store;
        addRow(store, {{"全称", "张三商行"}, {"联系人", "张三"}, {"件数", "10"}, {"批打分组", "早班"}});
        addRow(store, {{"全称", "阿里小店"}, {"联系人", "李四"}, {"件数", "9"}, {"批打分组", "早班"}});
        addRow(store, {{"全称", "O'Brien 100%"}, {"联系人", "王五"}, {"件数", "2"}, {"批打分组", "晚班"}});
        addRow(store, {{"全称", "无分组"}, {"件数", "1"}});

        ReceiverFilter f;
        QCOMPARE(column(store, f, "全称").size(), 4);
        // kAllPrintGroups acts like no group at all: it still lists all four rows, including the
        // row that has no 批打分组.
        f.group = kAllPrintGroups;
        QCOMPARE(column(store, f, "全称").size(), 4);
        f.group = "早班";
        QCOMPARE(column(store, f, "全称"), QStringList({"张三商行", "阿里小店"}));
        f.sortColumn = "全称";
        QCOMPARE(column(store, f, "全称"), QStringList({"阿里小店", "张三商行"})); // pinyin order
        f.sortColumn = "件数";
        QCOMPARE(column(store, f, "全称"), QStringList({"阿里小店", "张三商行"})); // 9 before 10
        f.descending = true;
        QCOMPARE(column(store, f, "全称"), QStringList({"张三商行", "阿里小店"}));

        // fields names several columns joined by "|", and the keyword may match any of them; the
        // quote and the percent sign are matched as plain text.
        ReceiverFilter k;
        k.fields = "联系人|全称";
        k.keyword = "'Brien 100%";
        QCOMPARE(column(store, k, "联系人"), QStringList({"王五"}));
        // A bare "%" matches only the row whose 全称 really holds a percent sign, not every row.
        k.keyword = "%";
        QCOMPARE(column(store, k, "联系人"), QStringList({"王五"}));
        k.keyword = "张三";
        // With equal set, the whole value must match: "张三" equals the first row's 联系人, so that row
        // is found even though its 全称 "张三商行" only contains the keyword.
        k.equal = true;
        QCOMPARE(column(store, k, "全称"), QStringList({"张三商行"}));

        // A sort column or a field list that is not a plain column name makes list fail, rather
        // than being put into the query.
        ReceiverFilter bad;
        bad.sortColumn = "ID; DROP TABLE ReceiverList";
        QVERIFY(!store.list(bad).ok());
        bad = {};
        bad.fields = "全称) OR (1=1";
        bad.keyword = "x";
        QVERIFY(!store.list(bad).ok());
    }

    // A stored column list naming a column that no longer exists still lists the others.
    void storedColumnsAreIntersected()
    {
        ReceiverListStore store;
        addRow(store, {{"全称", "甲"}, {"电话", "1"}});
        ReceiverFilter f;
        // "旧列" is not a column, so it is dropped and the row comes back with three fields: ID
        // first, then 全称 and 电话.
        f.columns = {"全称", "旧列", "电话"};
        auto rows = store.list(f);
        QVERIFY2(rows.ok(), qPrintable(rows.error()));
        QCOMPARE(rows.value().first().count(), 3);
        QCOMPARE(rows.value().first().fieldName(0), QStringLiteral("ID"));
        QVERIFY(ReceiverListStore::usableColumns({"旧列"}).isEmpty());
    }

    void groupsJoinRowsAndDictionary()
    {
        ReceiverListStore store;
        // The stored group " 早班 " is listed trimmed, and groups() merges the rows' groups with the
        // 批打分组 entries in DMTable, expected in the order 早班 and then 夜班.
        const qint64 a = addRow(store, {{"全称", "甲"}, {"批打分组", " 早班 "}});
        const qint64 b = addRow(store, {{"全称", "乙"}});
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('批打分组', '夜班', 0)")
                    .ok());
        QCOMPARE(store.groups().value(), QStringList({"早班", "夜班"}));
        // Id 999 has no row, so only a and b are moved and the count is 2.
        QCOMPARE(store.moveToGroup({a, b, 999}, "夜班").value(), 2);
        QCOMPARE(cell(b, "批打分组"), QStringLiteral("夜班"));
        // Moving a row to kAllPrintGroups clears its group, which cell then reads as an empty
        // string.
        QCOMPARE(store.moveToGroup({a}, kAllPrintGroups).value(), 1);
        QCOMPARE(cell(a, "批打分组"), QString());
    }

    // Parts are texts or columns; a row without a value in a column part still gets the other parts.
    void fillsColumnFromParts()
    {
        ReceiverListStore store;
        const qint64 a = addRow(store, {{"内件说明", "书"}, {"批打分组", "G"}});
        const qint64 b = addRow(store, {{"批打分组", "G"}});
        const qint64 other = addRow(store, {{"内件说明", "光盘"}, {"批打分组", "H"}, {"备注", "原样"}});
        // Parts are joined in order: "@内件说明" takes that column's value, "" adds nothing and "本" is
        // literal text. Only group G is touched, so a gets "书本", b (which has no 内件说明) gets "本",
        // and the H row is not changed.
        QCOMPARE(store.fillColumn("备注", {"@内件说明", "", "本"}, "G").value(), 2);
        QCOMPARE(cell(a, "备注"), QStringLiteral("书本"));
        QCOMPARE(cell(b, "备注"), QStringLiteral("本"));
        QCOMPARE(cell(other, "备注"), QStringLiteral("原样"));
        // Text made of SQL characters is stored exactly as given, and kAllPrintGroups reaches all
        // three rows.
        QCOMPARE(store.fillColumn("备注", {"'); DELETE FROM ReceiverList; --"}, kAllPrintGroups).value(), 3);
        QCOMPARE(cell(other, "备注"), QStringLiteral("'); DELETE FROM ReceiverList; --"));
        // An empty parts list clears the column for the one row in group H.
        QCOMPARE(store.fillColumn("备注", {}, "H").value(), 1);
        QCOMPARE(cell(other, "备注"), QString());
        // The ID column cannot be filled, and a part that names a missing column makes the whole
        // call fail.
        QVERIFY(!store.fillColumn("ID", {"1"}, {}).ok());
        QVERIFY(!store.fillColumn("备注", {"@不存在"}, {}).ok());
    }

    // A number already on the list: Yes leaves that row alone and uses up the number, No stops.
    void fillsNumbersAroundDuplicates()
    {
        ReceiverListStore store;
        const qint64 a = addRow(store, {{"全称", "a"}});
        const qint64 b = addRow(store, {{"全称", "b"}, {"快递单号", "keep"}});
        const qint64 c = addRow(store, {{"全称", "c"}});
        addRow(store, {{"全称", "holder"}, {"快递单号", "1001"}});

        QStringList asked;
        // a takes 1000. The next number, 1001, is already held by "holder", so the callback is
        // asked once. Answering yes leaves b with "keep" and uses up 1001, and c takes 1002, so
        // two rows are written.
        auto run = store.fillNumbers({a, b, c}, "1000", [&](const QString& n) {
            asked << n;
            return true;
        });
        QCOMPARE(asked, QStringList({"1001"}));
        QCOMPARE(run.written, 2);
        QVERIFY(!run.stopped);
        QCOMPARE(cell(a, "快递单号"), QStringLiteral("1000"));
        QCOMPARE(cell(b, "快递单号"), QStringLiteral("keep"));
        QCOMPARE(cell(c, "快递单号"), QStringLiteral("1002"));

        // No: the rows before the question keep their new numbers, the rest stays.
        run = store.fillNumbers({c, a, b}, "AB0999X", [](const QString&) { return false; });
        QCOMPARE(run.written, 3);
        QCOMPARE(cell(b, "快递单号"), QStringLiteral("AB1001X"));
        // a already holds AB1000X, so the very first number raises the question. Answering no
        // stops before anything is written, and lastNumber reports the number that clashed.
        run = store.fillNumbers({c, a}, "AB1000X", [](const QString&) { return false; });
        QVERIFY(run.stopped);
        QCOMPARE(run.written, 0);
        QCOMPARE(run.lastNumber, QStringLiteral("AB1000X"));
        QCOMPARE(cell(c, "快递单号"), QStringLiteral("AB0999X"));

        // Eighteen digits count exactly.
        run = store.fillNumbers({a, c}, "123456789012345678", {});
        QCOMPARE(cell(c, "快递单号"), QStringLiteral("123456789012345679"));
    }

    void codesKeepOwnAndDeriveTheRest()
    {
        ReceiverListStore store;
        const qint64 own = addRow(store, {{"大头笔", "自填"}, {"地址", "广东省广州市天河区体育西路1号"}});
        const qint64 fromAddress = addRow(store, {{"地址", "浙江省杭州市西湖区文三路5号"}});
        const qint64 fromParts = addRow(store, {{"省", "江苏省"}, {"市", "南京市"}, {"地址", "某某路"}});

        // Empty only proposes codes for rows whose 大头笔 is empty, so "own" is left out and two
        // proposals come back: one from the full address and one from the 省 and 市 columns, where
        // "江苏省" becomes "江苏".
        auto all = store.proposeCodes(ReceiverListStore::CodeScope::Empty);
        QVERIFY2(all.ok(), qPrintable(all.error()));
        QCOMPARE(all.value().size(), 2);
        QCOMPARE(all.value().at(0).id, fromAddress);
        QVERIFY2(all.value().at(0).code.contains("杭州"), qPrintable(all.value().at(0).code));
        QCOMPARE(all.value().at(1).code, QStringLiteral("江苏 南京市"));

        // Rows returns one proposal per requested id, in that order. A row that already has a code
        // is marked kept and carries its own value.
        auto picked = store.proposeCodes(ReceiverListStore::CodeScope::Rows, {fromParts, own});
        QCOMPARE(picked.value().size(), 2);
        QCOMPARE(picked.value().at(0).id, fromParts); // in the order asked for
        QVERIFY(picked.value().at(1).kept);
        QCOMPARE(picked.value().at(1).code, QStringLiteral("自填"));

        // Only the proposal that is not kept is written, so the count is 1 and "own" keeps "自填".
        QCOMPARE(store.writeCodes(picked.value()).value(), 1);
        QCOMPARE(cell(fromParts, "大头笔"), QStringLiteral("江苏 南京市"));
        QCOMPARE(cell(own, "大头笔"), QStringLiteral("自填"));
    }

    // The import's writer names only the table's own columns (never the ID), and stores an empty text as a text.
    void importWriterTakesOnlyTheTablesColumns()
    {
        ReceiverListStore store;
        // The writer is refused for an unknown column, for ID, and for a column name that carries
        // SQL.
        QVERIFY(!store.rowWriter({"全称", "无此列"}).ok());
        QVERIFY(!store.rowWriter({"ID", "全称"}).ok());
        QVERIFY(!store.rowWriter({"全称) VALUES ('x'); DROP TABLE ReceiverList; --"}).ok());
        auto writer = store.rowWriter({"全称", "电话"});
        QVERIFY2(writer.ok(), qPrintable(writer.error()));
        // Values are given in the order of the writer's columns; finish is called before the row
        // is read back through the connection.
        const auto id = writer.value().add({"青禾", QString()});
        QVERIFY2(id.ok(), qPrintable(id.error()));
        writer.value().finish();
        QCOMPARE(cell(id.value(), "全称"), QStringLiteral("青禾"));
        QCOMPARE(scalar(Database::connection(), "SELECT typeof(电话) FROM ReceiverList WHERE ID = :id",
                        {{":id", id.value()}})
                     .value()
                     .toString(),
                 QStringLiteral("text"));
    }

    void deletesAndStartsIdsAgain()
    {
        ReceiverListStore store;
        const qint64 a = addRow(store, {{"全称", "a"}});
        const qint64 b = addRow(store, {{"全称", "b"}});
        addRow(store, {{"全称", "c"}});
        // Id 12345 does not exist, so two rows are removed. removeAll then reports the one row
        // left, and the next insert gets id 1 again.
        QCOMPARE(store.remove({a, b, 12345}).value(), 2);
        QCOMPARE(store.countAll().value(), 1);
        QCOMPARE(store.removeAll().value(), 1);
        QCOMPARE(addRow(store, {{"全称", "new"}}), 1);
        // An unknown column makes insert fail, and updating a missing id fails instead of
        // succeeding on zero rows.
        QVERIFY(!store.insert({{"无此列", "x"}}).ok());
        QVERIFY(store.updateCell(1, "电话", "123").ok());
        QVERIFY(!store.updateCell(99, "电话", "123").ok());
        // A missing id gives a successful result that holds an empty optional, not an error.
        QVERIFY(!store.row(99).value().has_value());
        QCOMPARE(store.row(1).value()->value("电话").toString(), QStringLiteral("123"));
    }
};

QTEST_GUILESS_MAIN(TstReceiverListStore)
#include "tst_receiverliststore.moc"
