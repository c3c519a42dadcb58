/*
 * Tests SheetImport::run, which writes a Sheet's rows into ReceiverList or ckPersonalInfoTable
 * using a ColumnBinding built from the titles and ImportOptions. A ScriptedPrompter hands out
 * queued yes/no answers in order and records each question and message, so every test queues
 * answers in the order run asks them. When no duplicate criteria are chosen, the first question
 * asks whether duplicates are allowed. Results are checked through the returned counts, the table
 * contents and the INI log run writes. init empties both tables and drops the test trigger, so
 * every slot starts from empty tables.
 */
#include "core/sheets/SheetImport.h"

#include "core/common/IniFile.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace qsn;
using qsn::test::ScriptedPrompter;
using qsn::test::TestHome;
using F = ImportField;

namespace {

QSqlDatabase db()
{
    return Database::connection();
}

// Returns -1 when the query fails, so a failure never looks like an empty table.
int count(const QString& table)
{
    auto v = scalar(db(), QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return v ? v.value().toInt() : -1;
}

// The named columns of every row of a table, in id order, joined with "|".
QStringList rowsOf(const QString& table, const QString& columns)
{
    // On a failed query the error text becomes the only entry, so a failing comparison shows it.
    // NULL cells convert to empty strings, which is why unset columns appear as nothing between
    // the bars.
    QStringList out;
    auto q = runSql(db(), QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(columns, table));
    if (!q)
        return {q.error()};
    while (q.value().next()) {
        QStringList cells;
        for (int i = 0; i < q.value().record().count(); ++i)
            cells << q.value().value(i).toString();
        out << cells.join('|');
    }
    return out;
}

// Accepted lists come from ruleNamesOnly rather than from MatchColumn, so bindings here do not
// read the database.
ColumnBinding bindByTitles(const Sheet& sheet, ImportTarget target, bool groupColumn = false)
{
    return MatchRules::autoNewMatchProperty(MatchRules::listColumns(sheet.titles), MatchRules::ruleNamesOnly(), target,
                                            groupColumn);
}

// Row i holds prefix+i and phone 13800000000+i; for example row 7 is 客户7 with 13800000007, which
// failureLeavesNothing relies on.
Sheet contacts(int rows, const QString& prefix = "客户")
{
    Sheet s{"订单", {"联系人", "电话", "地址"}, {}};
    for (int i = 0; i < rows; ++i)
        s.rows << QStringList{prefix + QString::number(i), QString::number(13800000000LL + i), "杭州市西湖区文三路"};
    return s;
}

ImportOptions receiverOptions()
{
    ImportOptions o;
    o.target = ImportTarget::Receivers;
    o.bigAreaMode = BigAreaMode::Import;
    return o;
}

// With duplicate checks by contact and phone turned on, run asks no duplicates question;
// duplicatesAndEmptyRows expects none.
ImportOptions byContactAndPhone(ImportTarget target)
{
    ImportOptions o;
    o.target = target;
    o.judgeRepeated = o.byContactor = o.byPhone = true;
    o.bigAreaMode = BigAreaMode::Import;
    return o;
}

} // namespace

class TstSheetImport : public QObject
{
    Q_OBJECT
    TestHome m_home;

    // Log keys are N followed by the sheet row number, counting the title row as row 1, so N2 is
    // the first data row.
    IniFile log() const { return IniFile(SheetImport::defaultLogFile()); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Database::openMain().ok()); }
    void cleanupTestCase() { Database::close(Database::mainConnection); }
    void init()
    {
        QVERIFY(runSql(db(), "DELETE FROM ReceiverList").ok());
        QVERIFY(runSql(db(), "DELETE FROM ckPersonalInfoTable").ok());
        QVERIFY(runSql(db(), "DROP TRIGGER IF EXISTS refuse_bad").ok());
    }

    // Every batch-list value as it is stored: goods with prefix and other item, remark with order and member id,
    // quotes taken off phones, the fixed group, the destination from its column.
    void receiverRowValues()
    {
        // In the expected row, the full name is trimmed and leading apostrophes leave the phones.
        // Goods become trimmed prefix + goods + "-" + other item, or prefix + other item when
        // goods are empty. The remark gains " 订单号:A001;会员ID:wang5", and the province in the
        // destination is shortened to 新疆.
        Sheet s{"订单",
                {"单位全称", "联系人", "电话", "手机", "地址", "物品内容", "其他项目", "备注", "订单号", "会员Id",
                 "大头笔", "件数", "代收金额", "送货费"},
                {{" 星光商行 ", "王五", "'0571-8888", "'13900001111", "杭州市西湖区", "衬衫", "XL", "轻放", "A001",
                  "wang5", "新疆维吾尔自治区 乌鲁木齐", "2", "99.5", "8"},
                 {"", "赵六", "", "", "宁波市", "", "M码", "", "", "", "", "", "", ""}}};
        ImportOptions o = receiverOptions();
        o.group = "批次一";
        o.goodsPrefix = " 服装 ";
        o.orderIdOn = o.memberIdOn = true;
        ScriptedPrompter prompter;
        prompter.answer(true); // no duplicate criteria: allow duplicates
        auto r = SheetImport(db(), prompter).run(s, bindByTitles(s, ImportTarget::Receivers), o);
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QCOMPARE(prompter.questions.size(), 1);
        QVERIFY(prompter.questions[0].contains("你未选择任何重复判断依据"));
        QCOMPARE(r->imported, 2);
        QCOMPARE(
            rowsOf("ReceiverList", "全称,联系人,电话,手机,地址,内件说明,备注,批打分组,大头笔,件数,代收金额,送货费"),
            (QStringList{"星光商行|王五|0571-8888|13900001111|杭州市西湖区|服装衬衫-XL|轻放 订单号:A001;会员ID:wang5|"
                         "批次一|新疆 乌鲁木齐|2|99.5|8",
                         "|赵六|||宁波市|服装M码||批次一||||"}));
        QCOMPARE(r->finishText, QString("导入结束，共有 2 条导入成功！\n"));
    }

    void groupChoice_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("fromColumn");
        QTest::addColumn<QString>("stored");
        QTest::newRow("全部分组 stores none") << "全部分组" << false << "";
        QTest::newRow("plain name") << "华东:上海" << false << "华东:上海";
        QTest::newRow("column") << "列2:分组" << true << "甲组";
    }
    void groupChoice()
    {
        QFETCH(QString, group);
        QFETCH(bool, fromColumn);
        QFETCH(QString, stored);
        Sheet s{"订单", {"联系人", "分组"}, {{"张三", "甲组"}}};
        const auto cols = MatchRules::listColumns(s.titles);
        ColumnBinding b = bindByTitles(s, ImportTarget::Receivers);
        // The stored group is the cell of the chosen column for a listed "列N:" item, nothing for
        // 全部分组, and otherwise the text as given.
        b[F::Group] = MatchRules::groupColumn(group, cols);
        QCOMPARE(b[F::Group] > 0, fromColumn);
        ImportOptions o = receiverOptions();
        o.group = group;
        ScriptedPrompter prompter;
        prompter.answer(true);
        QVERIFY(SheetImport(db(), prompter).run(s, b, o).ok());
        QCOMPARE(rowsOf("ReceiverList", "批打分组"), QStringList{stored});
    }

    // Duplicates of stored rows and of rows of the same run are skipped and logged; empty rows are skipped; a row
    // whose compared values are all empty is compared with nothing.
    void duplicatesAndEmptyRows_data()
    {
        QTest::addColumn<int>("target");
        QTest::newRow("receiver list") << int(ImportTarget::Receivers);
        QTest::newRow("address book") << int(ImportTarget::AddressBook);
    }
    void duplicatesAndEmptyRows()
    {
        QFETCH(int, target);
        const auto t = ImportTarget(target);
        const QString table = t == ImportTarget::Receivers ? "ReceiverList" : "ckPersonalInfoTable";
        // The first sheet row matches this stored row once ASCII case is ignored.
        QVERIFY(runSql(db(), QString("INSERT INTO %1 (联系人, 电话) VALUES ('Zhang San', '138')").arg(table)).ok());
        Sheet s{"订单",
                {"联系人", "电话", "地址", "单位类型"},
                {{"zhang san", "138", "老地址", "发件单位"}, // stored already (case of ASCII letters ignored)
                 {"李四", "139", "杭州", ""},
                 {"", "", "", ""},
                 {"李四", "139", "宁波", ""}, // same as the row before
                 {"李四", "137", "温州", "发件单位"},
                 {"", "", "只有地址", ""},
                 {"", "", "又一个地址", ""}}};
        ScriptedPrompter prompter;
        auto r = SheetImport(db(), prompter).run(s, bindByTitles(s, t), byContactAndPhone(t));
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QVERIFY(prompter.questions.isEmpty());
        // Trace: 7 rows are read. Sheet row 2 duplicates the stored row and row 5 duplicates row
        // 3, giving 2 duplicates. Row 4 is empty, giving 1 skipped. The other 4 are imported,
        // including rows 7 and 8, whose contact and phone are both empty and so are compared with
        // nothing. The finish text counts 2+1 = 3.
        QCOMPARE(r->read, 7);
        QCOMPARE(r->imported, 4);
        QCOMPARE(r->duplicates, 2);
        QCOMPARE(r->skipped, 1);
        QVERIFY(r->finishText.contains(" 其中跳过了3 条重复的或无效"));
        QCOMPARE(rowsOf(table, "联系人,电话,地址"),
                 (QStringList{"Zhang San|138|", "李四|139|杭州", "李四|137|温州", "||只有地址", "||又一个地址"}));
        if (t == ImportTarget::AddressBook)
            QCOMPARE(rowsOf(table, "单位类型").mid(1), (QStringList{"收件单位", "发件单位", "收件单位", "收件单位"}));

        const IniFile l = log();
        // Only skipped rows get LOG entries, and Finish is the finish text with line breaks turned
        // into spaces and trimmed.
        QCOMPARE(l.keys("LOG"), (QStringList{"N2", "N4", "N5"}));
        QVERIFY(l.readString("LOG", "N2").startsWith("重复，单位：,联系人：zhang san,电话：138"));
        QCOMPARE(l.readString("LOG", "N4"), QString("无效行，全称、联系人、电话、地址均为空！"));
        QCOMPARE(l.readString("INFO", "Total"), QString("本次任务数据共有：7行"));
        QCOMPARE(l.readString("INFO", "Finish"), QString(r->finishText).replace('\n', ' ').trimmed());
    }

    void askPerDuplicate_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("yes skips") << true;
        QTest::newRow("no adds") << false;
    }
    void askPerDuplicate()
    {
        QFETCH(bool, skip);
        QVERIFY(runSql(db(), "INSERT INTO ReceiverList (全称, 联系人, 电话) VALUES ('星光', '王五', '1')").ok());
        Sheet s{"订单", {"单位全称", "联系人", "电话"}, {{"星光", "王五", "1"}}};
        ImportOptions o = byContactAndPhone(ImportTarget::Receivers);
        // One question is asked per duplicate: Yes skips the row and counts it, No inserts it
        // anyway without counting a duplicate.
        o.askPerDuplicate = true;
        ScriptedPrompter prompter;
        prompter.answer(skip);
        auto r = SheetImport(db(), prompter).run(s, bindByTitles(s, ImportTarget::Receivers), o);
        QVERIFY(r.ok());
        QCOMPARE(prompter.questions,
                 QStringList{"单位\"星光(联系人:王五)\"已经存在,是否跳过？点击\"是\"跳过,点击\"否\"继续添加！"});
        QCOMPARE(count("ReceiverList"), skip ? 1 : 2);
        QCOMPARE(r->duplicates, skip ? 1 : 0);
    }

    void refusedRuns_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("allowDuplicates");
        QTest::addColumn<QString>("error");
        // Declining the duplicates question returns ok with cancelled set. Binding none of full
        // name, contact and address fails with an error even when duplicates are allowed. Neither
        // case writes a row.
        QTest::newRow("no duplicate criteria, declined") << QStringList{"联系人"} << false << "";
        QTest::newRow("name, contact and address unbound")
            << QStringList{"电话", "重量"} << true
            << "收、发件单位名称、联系人、地址不能同时为空，请选择有效的Excel数据文件并匹配项目！";
    }
    void refusedRuns()
    {
        QFETCH(QStringList, titles);
        QFETCH(bool, allowDuplicates);
        QFETCH(QString, error);
        Sheet s{"订单", titles, {QStringList(titles.size(), "1")}};
        ScriptedPrompter prompter;
        prompter.answer(allowDuplicates);
        auto r = SheetImport(db(), prompter).run(s, bindByTitles(s, ImportTarget::Receivers), receiverOptions());
        QCOMPARE(r.ok(), error.isEmpty());
        if (r.ok())
            QVERIFY(r->cancelled);
        else
            QCOMPARE(r.error(), error);
        QCOMPARE(count("ReceiverList"), 0);
    }

    // At most 6,000 data rows; the rows left out are named.
    void rowLimit()
    {
        // Trace: 6005 data rows, so the first 6000 are imported. Data row 6001 is sheet row 6002
        // because of the title, so the left-out range is 6002 to 6006 in the message and in the
        // OverMaxLine log entry.
        const Sheet s = contacts(6005);
        ScriptedPrompter prompter;
        prompter.answer(true);
        auto r = SheetImport(db(), prompter).run(s, bindByTitles(s, ImportTarget::Receivers), receiverOptions());
        QVERIFY(r.ok());
        QCOMPARE(r->read, 6000);
        QCOMPARE(r->imported, 6000);
        QCOMPARE(count("ReceiverList"), 6000);
        QCOMPARE(rowsOf("ReceiverList", "联系人").last(), QString("客户5999"));
        QCOMPARE(r->firstLeftOut, 6002);
        QCOMPARE(r->lastLeftOut, 6006);
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(prompter.messages[0].startsWith("超过6000条的跳过了，系统设定一次最多可以导入6000行！"));
        QVERIFY(prompter.messages[0].contains("表格第6002行至第6006行未导入"));
        QVERIFY(log().readString("INFO", "OverMaxLine").contains("第6002行至第6006行"));
    }

    // The cap counts orders: blank rows between them count for nothing, so exactly 6,000 orders import whole; rows
    // the reader left out past its cap are named in the message.
    void capCountsOrdersNotRows()
    {
        Sheet s{"订单", {"联系人", "电话", "地址"}, {}};
        for (int i = 0; i < 6000; ++i) {
            s.rows << QStringList{"客户" + QString::number(i), QString::number(13800000000LL + i), "杭州"};
            // A blank row follows every 50th order, 120 in all. A cell of one space still counts
            // as empty, so these rows are skipped without counting toward the cap, all 6000 orders
            // import and nothing is left out.
            if (i % 50 == 0)
                s.rows << QStringList{"", " ", ""};
        }
        ScriptedPrompter prompter;
        prompter.answer(true);
        auto r = SheetImport(db(), prompter).run(s, bindByTitles(s, ImportTarget::Receivers), receiverOptions());
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QCOMPARE(r->imported, 6000);
        QCOMPARE(count("ReceiverList"), 6000);
        QCOMPARE(r->firstLeftOut, 0);
        QVERIFY(prompter.messages.isEmpty());

        QVERIFY(runSql(db(), "DELETE FROM ReceiverList").ok());
        Sheet read = contacts(6000);
        // These fields stand for rows the sheet reader dropped past its own cap. run names their
        // range, and Total adds leftOutRows to the 6000 read, giving 6100.
        read.leftOutFirst = 6100;
        read.leftOutLast = 6203;
        read.leftOutRows = 100;
        ScriptedPrompter p2;
        p2.answer(true);
        auto r2 = SheetImport(db(), p2).run(read, bindByTitles(read, ImportTarget::Receivers), receiverOptions());
        QVERIFY(r2.ok());
        QCOMPARE(r2->imported, 6000);
        QCOMPARE(p2.messages.size(), 1);
        QVERIFY2(p2.messages[0].contains("表格第6100行至第6203行未导入"), qPrintable(p2.messages[0]));
        QCOMPARE(log().readString("INFO", "Total"), QString("本次任务数据共有：6100行"));
    }

    // A text longer than its column is cut to the column's size, and the log names the row and the columns.
    void longTextsAreCutToTheirColumns()
    {
        // Trace: 地址 is cut to 255 characters and 备注 to 240, and log entry N2 names both sizes. The
        // second data row needs no cut, so there is no N3.
        Sheet s{"订单",
                {"联系人", "地址", "备注", "邮编"},
                {{"张三", QString(100000, u'路'), QString(300, u'x'), "310012"}, {"李四", "杭州", "", ""}}};
        ScriptedPrompter prompter;
        prompter.answer(true);
        auto r = SheetImport(db(), prompter).run(s, bindByTitles(s, ImportTarget::Receivers), receiverOptions());
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QCOMPARE(r->imported, 2);
        QCOMPARE(rowsOf("ReceiverList", "length(地址),length(备注),邮编"), (QStringList{"255|240|310012", "2|0|"}));
        QCOMPARE(log().readString("LOG", "N2"), QString("超长，已截断：地址(255字),备注(240字)"));
        QVERIFY(!log().keys("LOG").contains("N3"));
    }

    // Two imports at once: the second waits for the first's write and then finds its rows as duplicates, because
    // the duplicate check runs inside the transaction that writes.
    void concurrentImportsFindEachOthersRows()
    {
        // A second connection to the same file starts BEGIN IMMEDIATE and inserts 客户1 without
        // committing, holding the write lock.
        const QString path = m_home.databaseFile();
        // Another writer holds the write lock with rows not yet committed.
        auto other = Database::open(path, "other-writer");
        QVERIFY2(other.ok(), qPrintable(other.error()));
        QVERIFY(runSql(other.value(), "BEGIN IMMEDIATE").ok());
        QVERIFY(runSql(other.value(), "INSERT INTO ckPersonalInfoTable (联系人, 电话) VALUES ('客户1', '13800000001')").ok());

        std::atomic<int> imported{-1};
        QString error;
        // The inner scope ends the importer's connection handle and its objects before
        // Database::close runs for that name.
        std::thread importer([&] {
            {
                auto mine = Database::open(path, "importer");
                if (!mine) {
                    error = mine.error();
                    return;
                }
                const Sheet s = contacts(3);
                ScriptedPrompter prompter;
                auto r = SheetImport(mine.value(), prompter)
                             .run(s, bindByTitles(s, ImportTarget::AddressBook), byContactAndPhone(ImportTarget::AddressBook));
                if (r)
                    imported = r->imported;
                else
                    error = r.error();
            }
            Database::close("importer");
        });
        // The pause lets the importer reach the lock before the commit. Once 客户1 is committed, the
        // importer's check finds it a duplicate and writes only 客户0 and 客户2, so 2 rows are
        // imported.
        QThread::msleep(400);
        QVERIFY(runSql(other.value(), "COMMIT").ok());
        importer.join();
        Database::close("other-writer");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(imported.load(), 2);
        QCOMPARE(rowsOf("ckPersonalInfoTable", "联系人"), (QStringList{"客户1", "客户0", "客户2"}));
    }

    // The 101st skipped row in a row asks whether to go on (naming 100); after Yes the 201st further one asks again
    // (naming 200); No ends the run and keeps what was imported.
    void consecutiveSkipQuestion()
    {
        // One valid row is followed by 400 empty ones. Trace: the question comes after 101
        // consecutive skips (naming 100) and is answered Yes, then after 201 more (naming 200) it
        // is answered No. That gives read = 303, cancelled set, and the one imported row kept.
        Sheet s = contacts(1);
        for (int i = 0; i < 400; ++i)
            s.rows << QStringList{"", "", ""};
        ScriptedPrompter prompter;
        prompter.answer(true);  // allow duplicates
        prompter.answer(true);  // go on after 100
        prompter.answer(false); // stop after 200
        auto r = SheetImport(db(), prompter).run(s, bindByTitles(s, ImportTarget::Receivers), receiverOptions());
        QVERIFY(r.ok());
        QCOMPARE(prompter.questions.size(), 3);
        QVERIFY(prompter.questions[1].startsWith("青隼检测到已有 100 条记录因无效连续跳过,可能原因："));
        QVERIFY(prompter.questions[1].contains("表格末尾有连续的无效空行，后续行已经无有效数据了。"));
        QVERIFY(prompter.questions[2].startsWith("青隼检测到已有 200 条记录因无效连续跳过"));
        QCOMPARE(r->read, 1 + 101 + 201);
        QVERIFY(r->cancelled);
        QCOMPARE(count("ReceiverList"), 1);
    }

    // A database failure halfway undoes the whole run; the log names the row.
    void failureLeavesNothing()
    {
        // The trigger aborts the insert of 客户7, the 8th data row and sheet row 9. The whole run is
        // rolled back, leaving only the earlier 已有 row, and ERR N9 records the refused row.
        QVERIFY(runSql(db(), "CREATE TRIGGER refuse_bad BEFORE INSERT ON ReceiverList WHEN NEW.联系人 = '客户7' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
        QVERIFY(runSql(db(), "INSERT INTO ReceiverList (联系人) VALUES ('已有')").ok());
        const Sheet s = contacts(20);
        ScriptedPrompter prompter;
        prompter.answer(true);
        auto r = SheetImport(db(), prompter).run(s, bindByTitles(s, ImportTarget::Receivers), receiverOptions());
        QVERIFY(!r.ok());
        QVERIFY2(r.error().contains("第9行"), qPrintable(r.error()));
        QCOMPARE(rowsOf("ReceiverList", "联系人"), QStringList{"已有"});
        QCOMPARE(log().readString("ERR", "N9"), QString("错误，单位：,联系人：客户7,电话：13800000007"));
        // The connection is usable afterwards: no transaction left open.
        QVERIFY(runSql(db(), "DROP TRIGGER refuse_bad").ok());
        // A new transaction can begin and roll back only if run left none open.
        QVERIFY(db().transaction());
        QVERIFY(db().rollback());
    }

    void stopRequest_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void stopRequest()
    {
        QFETCH(bool, confirm);
        const Sheet s = contacts(35);
        ScriptedPrompter prompter;
        prompter.answer(true);
        prompter.answer(confirm);
        QList<ImportProgress> seen;
        SheetImport run(db(), prompter);
        // Returning true from the handler asks to stop. The first report comes at 10 of 35 rows,
        // and returning true at 20 triggers the stop question, second after the duplicates one.
        // Confirming keeps the 20 rows written, and declining imports all 35.
        run.setProgressHandler([&](const ImportProgress& p) {
            seen << p;
            return p.processed == 20;
        });
        auto r = run.run(s, bindByTitles(s, ImportTarget::Receivers), receiverOptions());
        QVERIFY(r.ok());
        QCOMPARE(prompter.questions.value(1), QString("需要中止导出操作吗？"));
        QCOMPARE(r->cancelled, confirm);
        QCOMPARE(count("ReceiverList"), confirm ? 20 : 35);
        QCOMPARE(seen.first().total, 35);
        QCOMPARE(seen.first().processed, 10);
    }

    void bigArea_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("parts"); // province, city, district, address, column
        QTest::addColumn<QString>("expected");
        // Merge joins province, city and district with spaces, shortening the province (新疆维吾尔自治区
        // to 新疆) and dropping a district equal to the city. Import takes the column's text and
        // shortens its province the same way.
        QTest::newRow("merge") << int(BigAreaMode::Merge)
                               << QStringList{"新疆维吾尔自治区", "乌鲁木齐市", "天山区", "", ""}
                               << "新疆 乌鲁木齐市 天山区";
        QTest::newRow("merge, city equals district")
            << int(BigAreaMode::Merge) << QStringList{"北京", "朝阳区", "朝阳区", "", ""} << "北京 朝阳区";
        QTest::newRow("merge, nothing") << int(BigAreaMode::Merge) << QStringList{"", "", "", "", ""} << "";
        QTest::newRow("column") << int(BigAreaMode::Import) << QStringList{"", "", "", "", "内蒙古自治区 呼和浩特"}
                                << "内蒙古 呼和浩特";
    }
    void bigArea()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, parts);
        QFETCH(QString, expected);
        QCOMPARE(SheetImport::bigAreaText(BigAreaMode(mode), parts[0], parts[1], parts[2], parts[3], parts[4]),
                 expected);
    }

    // With the destination found in the address, the new rows are handed on with their ids for the result check.
    void matchedDestinations()
    {
        // In Match mode each new row is returned with its ID, destination and address, in
        // insertion order, and must equal the stored row at the same position.
        Sheet s{"订单", {"联系人", "地址"}, {{"甲", "广东省深圳市南山区科技园"}, {"乙", "浙江省杭州市西湖区文三路"}}};
        ImportOptions o = receiverOptions();
        o.bigAreaMode = BigAreaMode::Match;
        ScriptedPrompter prompter;
        prompter.answer(true);
        auto r = SheetImport(db(), prompter).run(s, bindByTitles(s, ImportTarget::Receivers), o);
        QVERIFY(r.ok());
        QCOMPARE(r->matched.size(), 2);
        const QStringList stored = rowsOf("ReceiverList", "ID,大头笔,地址");
        for (int i = 0; i < 2; ++i) {
            const auto& m = r->matched[i];
            QCOMPARE(QString("%1|%2|%3").arg(m.id).arg(m.bigArea, m.address), stored[i]);
            QVERIFY2(m.bigArea.contains(i == 0 ? "深圳" : "杭州"), qPrintable(m.bigArea));
        }
    }
};

QTEST_GUILESS_MAIN(TstSheetImport)
#include "tst_sheetimport.moc"
