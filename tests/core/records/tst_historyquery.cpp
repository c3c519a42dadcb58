/*
 * Checks that HistoryQuery finds the same waybill rows through its search index as through a plain
 * statement, and that its filters, date range, sorting, totals, write-backs and deletions behave
 * on awkward texts. Before each test, init fills a fresh TestHome database with the seven kRows
 * waybills. The expectations name those rows by 流水号 1 to 7 in list order and expect unsorted
 * results in descending 流水号 order. Some tests drop the index tables or let the sqlite3 shell write
 * the file. They then check that the next query or a reopened database brings the index and the
 * running totals back in line.
 */
#include "core/common/AppRoot.h"
#include "core/records/HistoryQuery.h"
#include "core/records/WaybillStore.h"
#include "core/storage/Database.h"
#include "core/storage/SearchIndex.h"
#include "support/TestHome.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

// One waybill held as plain texts; init parses sent with the format yyyy-MM-dd HH:mm:ss and writes
// state into 对方已签收 with its own UPDATE.
struct Row
{
    // fee includes empty, blank and non-numeric texts, which the expected sums such as 122.75
    // depend on.
    QString receiver, contact, sender, number, mobile, fee, sent, state;
};

// Values with the characters that break hand-built statements or naive indexes.
const QList<Row> kRows = {
    {"上海浦东新区张江镇", "张三", "义乌福田商贸", "SF1234567890", "13800138000", "12.5", "2026-12-01 09:00:00", "已签收"},
    {"O'Brien & Co", "张三丰", "杭州'西湖'", "YT0099", "138-0013-8000", "", "2026-12-02 10:00:00", "未签收"},
    {"100%纯棉_服饰", "李四", "广州--白云", "yt0100", "021-6234 5678", "7", "2026-12-03 11:00:00", ""},
    {"abc公司", "Lily Wang", "ABC Trading", "KD%_01", "+86 139 0000 1111", "  ", "2026-12-04 12:00:00", "问题件"},
    {"张", "三", "", "", "", "3.25", "2026-12-05 13:00:00", "已签收"},
    {"😀表情小店", "王五", "深圳🚚物流", "EMS😀1", "0755-88886666转123", "abc", "2026-12-06 14:00:00", ""},
    {"北京市海淀区", "欧阳修", "上海浦东", "SF1234567891", "13900139000", "100", "2026-12-31 23:59:59", ""},
};

} // namespace

// Every test works on the seven kRows rows added by init; the helpers turn query results into id
// lists and compare the indexed search with the plain one.
class TstHistoryQuery : public QObject
{
    Q_OBJECT

    QList<int> ids(Result<QSqlQuery> q)
    {
        QList<int> out;
        // A failed query yields {-1}, a list no expectation uses, so an error fails the comparison
        // instead of passing as an empty result.
        if (!q.ok()) {
            qWarning() << q.error();
            return {-1};
        }
        while (q.value().next())
            out << q.value().value(0).toInt();
        return out;
    }
    // Runs one filter through rows and through rowsWithoutIndex, both asking only for 流水号, and
    // demands the same ids in the same order; the failure message names every filter text so a
    // mismatch can be repeated.
    void compareWithPlainLike(const HistoryFilter& f)
    {
        const HistoryQuery h;
        const QList<int> indexed = ids(h.rows(f, {"流水号"}));
        const QList<int> plain = ids(h.rowsWithoutIndex(f, {"流水号"}));
        QVERIFY2(indexed == plain, qPrintable(QStringLiteral("receiver=%1 sender=%2 number=%3 keyword=%4 exact=%5")
                                                  .arg(f.receiver, f.sender, f.number, f.keyword)
                                                  .arg(f.exact)));
    }

private Q_SLOTS:
    void init()
    {
        // A fresh TestHome for each test, so every test starts from the same seven rows whatever
        // an earlier test deleted or dropped.
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        WaybillStore store;
        for (const Row& r : kRows) {
            WaybillRecord w;
            w.insert("收件单位", r.receiver);
            w.insert("收件联系人", r.contact);
            w.insert("寄件单位", r.sender);
            w.insert("快递单号", r.number);
            w.insert("收方手机", r.mobile);
            w.insert("总费用", r.fee);
            w.insert("寄件日期", QDateTime::fromString(r.sent, "yyyy-MM-dd HH:mm:ss"));
            // The tests rely on these saves producing 流水号 1 to 7 in kRows order.
            auto id = store.save(-1, w);
            QVERIFY2(id.ok(), qPrintable(id.error()));
            // The state goes in by a separate UPDATE on the id just returned, so empty states are
            // stored as given.
            QVERIFY(runSql(Database::connection(), "UPDATE dataKDDTable SET 对方已签收 = :s WHERE 流水号 = :id",
                           {{":s", r.state}, {":id", id.value()}})
                        .ok());
        }
        // The index must exist once the rows are in; indexIsBuiltForAnOlderDatabase later compares
        // this with a database that lacks it.
        QVERIFY(SearchIndex::exists(Database::connection()));
    }
    void cleanup()
    {
        // The connection is closed before the TestHome is released, and the next init opens a new
        // one.
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // Every piece of every stored value, searched by each filter, finds exactly what the plain statement finds.
    void indexedSearchEqualsPlainLike()
    {
        // Fixed texts with LIKE wild cards, a quote, comment dashes, letter case, emoji and a
        // space between characters; every piece of up to four characters of each searchable value
        // is added below.
        QStringList texts = {"%", "_", "'", "--", "SF", "sf", "yt", "abc", "ABC", "😀", "🚚物", "张三", "张 三", "0013-8", "转1"};
        for (const Row& r : kRows) {
            for (const QString& v : {r.receiver, r.contact, r.sender, r.number, r.mobile}) {
                for (int len = 1; len <= 4; ++len)
                    for (int i = 0; i + len <= v.size(); ++i)
                        texts << v.mid(i, len);
                texts << v;
            }
        }
        // Each text is compared once per filter and mode.
        texts.removeDuplicates();
        for (const QString& t : std::as_const(texts)) {
            // Each text goes through four filters in both modes: receiver, sender and number with
            // exact off and on, and a keyword over four columns with keywordEqual set the same
            // way. f is reset between them so only one condition is active at a time.
            for (bool exact : {false, true}) {
                HistoryFilter f;
                f.exact = exact;
                f.receiver = t;
                compareWithPlainLike(f);
                f = {};
                f.exact = exact;
                f.sender = t;
                compareWithPlainLike(f);
                f = {};
                f.exact = exact;
                f.number = t;
                compareWithPlainLike(f);
                f = {};
                f.field = "收件单位|收件联系人|收件电话|收方手机";
                f.keyword = t;
                f.keywordEqual = exact;
                compareWithPlainLike(f);
            }
        }
    }

    void filtersFindTheRightRows_data()
    {
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QList<int>>("expected");
        // 张三 is contained in row 1's contact and in row 2's 张三丰, but with exact only row 1's
        // contact equals it whole.
        QTest::newRow("receiver contact contains") << "张三" << "" << "" << false << "" << "" << QList<int>{2, 1};
        QTest::newRow("receiver exact matches company or contact") << "张三" << "" << "" << true << "" << "" << QList<int>{1};
        QTest::newRow("quote in a company") << "O'Brien" << "" << "" << false << "" << "" << QList<int>{2};
        QTest::newRow("percent found literally") << "100%" << "" << "" << false << "" << "" << QList<int>{3};
        // As wild cards, % and _ would match nearly every row; taken literally, no receiver has %
        // directly followed by _ (row 3 has 100%纯棉_服饰).
        QTest::newRow("underscore found literally") << "%_" << "" << "" << false << "" << "" << QList<int>{};
        // sf12345678 starts both SF1234567890 (row 1) and SF1234567891 (row 7), so case is
        // ignored; YT0100 equals row 3's yt0100 only with case ignored as well.
        QTest::newRow("number without case") << "" << "" << "sf12345678" << false << "" << "" << QList<int>{7, 1};
        QTest::newRow("number exact without case") << "" << "" << "YT0100" << true << "" << "" << QList<int>{3};
        QTest::newRow("sender with dashes") << "" << "广州--" << "" << false << "" << "" << QList<int>{3};
        QTest::newRow("one character") << "张" << "" << "" << false << "" << "" << QList<int>{5, 2, 1};
        // Row 2's mobile 138-0013-8000 contains 0013-8; row 1's 13800138000 has the same digits
        // without the dash and must not match.
        QTest::newRow("phone fragment across a dash") << "" << "" << "" << false << "收件电话|收方手机" << "0013-8"
                                                      << QList<int>{2};
        // An equal match on 已签收 finds rows 1 and 5 and not row 2's 未签收.
        QTest::newRow("state equal") << "" << "" << "" << false << "对方已签收" << "已签收" << QList<int>{5, 1};
        // Filters combine with AND: row 5 also contains 张 but has an empty sender.
        QTest::newRow("two filters together") << "张" << "义乌" << "" << false << "" << "" << QList<int>{1};
    }
    void filtersFindTheRightRows()
    {
        QFETCH(QString, receiver);
        QFETCH(QString, sender);
        QFETCH(QString, number);
        QFETCH(bool, exact);
        QFETCH(QString, field);
        QFETCH(QString, keyword);
        QFETCH(QList<int>, expected);
        HistoryFilter f;
        f.receiver = receiver;
        f.sender = sender;
        f.number = number;
        f.exact = exact;
        f.field = field;
        f.keyword = keyword;
        // keywordEqual is on only for the 对方已签收 row; the phone row searches by containment.
        f.keywordEqual = field == "对方已签收";
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), expected);
    }

    void indexFollowsUpdatesAndDeletes()
    {
        QSqlDatabase db = Database::connection();
        HistoryFilter f;
        f.receiver = "赵六六";
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), QList<int>{});
        // The update goes through raw SQL rather than WaybillStore, yet the next search must
        // already see the new contact.
        QVERIFY(runSql(db, "UPDATE dataKDDTable SET 收件联系人 = '赵六六' WHERE 流水号 = 3").ok());
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), QList<int>{3});
        f.receiver = "李四"; // the old value is gone from the index too
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), QList<int>{});
        QVERIFY(runSql(db, "DELETE FROM dataKDDTable WHERE 流水号 = 3").ok());
        // After the delete, 赵六, a piece of the deleted contact, finds nothing, and the plain
        // statement agrees.
        f.receiver = "赵六";
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), QList<int>{});
        compareWithPlainLike(f);
    }

    void indexIsBuiltForAnOlderDatabase()
    {
        QSqlDatabase db = Database::connection();
        // Removes the index tables and the triggers that keep them, leaving a database with rows
        // but no index.
        for (const char* sql : {"DROP TRIGGER kdd_changes_ai", "DROP TRIGGER kdd_changes_ad", "DROP TRIGGER kdd_changes_au",
                                "DROP TABLE kdd_changes", "DROP TABLE kdd_search", "DROP TABLE kdd_totals"})
            QVERIFY(runSql(db, sql).ok());
        // An earlier version kept the index with triggers calling the program's own functions.
        QVERIFY(runSql(db, "CREATE TRIGGER kdd_totals_ai AFTER INSERT ON dataKDDTable BEGIN SELECT val(new.总费用); END").ok());
        // Without those tables exists reports false, and rows still answers through the plain
        // search.
        QVERIFY(!SearchIndex::exists(db));
        HistoryFilter f;
        f.receiver = "张三";
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), (QList<int>{2, 1})); // plain search meanwhile
        Database::close(Database::mainConnection);
        QVERIFY(Database::openMain().ok()); // opening adds it, filled from the rows already there
        QVERIFY(SearchIndex::exists(Database::connection()));
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), (QList<int>{2, 1}));
        compareWithPlainLike(f);
        // The totals are rebuilt as well: 12.5 + 7 + 3.25 + 100 gives 122.75, as in
        // summarySkipsEmptyCharges.
        QCOMPARE(HistoryQuery().summary({}).value().sumText(), QStringLiteral("122.75"));
        // No stored schema text may still call val, qsn_grams, cdate or ucase, so the
        // kdd_totals_ai trigger created above must be gone after reopening.
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%val(%' OR "
                                                "sql LIKE '%qsn_grams%' OR sql LIKE '%cdate(%' OR sql LIKE '%ucase(%'")
                     .value()
                     .toInt(),
                 0);
    }

    // The file stays a plain SQLite database: the sqlite3 shell writes the history, with the program running and
    // while it is closed, and the program's searches and totals then agree with the plain statements.
    void anotherClientWritesTheHistory()
    {
        // The test fails outright when the sqlite3 shell is not on the PATH.
        const QString shell = QStandardPaths::findExecutable("sqlite3");
        QVERIFY2(!shell.isEmpty(), "the sqlite3 shell is needed (scripts/deps installs it)");
        const QString file = AppRoot::databaseFile();
        // Runs one SQL script through the shell against the same database file, failing on any
        // output to stderr, a non-zero exit code or a run longer than ten seconds.
        auto sqlite3 = [&](const QString& sql) {
            QProcess p;
            p.start(shell, {file, sql});
            QVERIFY(p.waitForFinished(10000));
            QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
            QCOMPARE(p.exitCode(), 0);
        };
        // With the program's connection open, the shell adds row 8, changes row 1's 收件单位 and its
        // charge from 12.5 to 20, and deletes row 2.
        sqlite3("INSERT INTO dataKDDTable (收件单位, 收件联系人, 总费用, 寄件日期) VALUES ('钱七七商行', '钱七', '5', "
                "'2026-12-07 08:00:00'); UPDATE dataKDDTable SET 收件单位 = '新开的单位', 总费用 = '20' WHERE 流水号 = 1; "
                "DELETE FROM dataKDDTable WHERE 流水号 = 2;");
        for (const char* text : {"钱七", "新开的", "浦东新区", "O'Brien", "张三"}) {
            HistoryFilter f;
            f.receiver = QString::fromUtf8(text);
            compareWithPlainLike(f);
        }
        HistoryFilter f;
        f.receiver = "钱七";
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), QList<int>{8});
        auto s = HistoryQuery().summary({});
        // Seven rows: one added, one deleted.
        QCOMPARE(s.value().total, 7);
        QCOMPARE(s.value().sumText(), QStringLiteral("135.25")); // 122.75 - 12.5 + 20 + 5

        // Second round with the connection closed: the shell removes row 8 and renames row 3's
        // contact, and reopening must bring the index and the totals up to date.
        Database::close(Database::mainConnection);
        sqlite3("DELETE FROM dataKDDTable WHERE 收件联系人 = '钱七'; UPDATE dataKDDTable SET 收件联系人 = '孙八' WHERE 流水号 = 3;");
        QVERIFY(Database::openMain().ok());
        f.receiver = "钱七";
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), QList<int>{});
        f.receiver = "孙八";
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), QList<int>{3});
        f.receiver = "李四";
        compareWithPlainLike(f);
        s = HistoryQuery().summary({});
        // One row fewer and 5 less: 135.25 - 5 = 130.25.
        QCOMPARE(s.value().total, 6);
        QCOMPARE(s.value().sumText(), QStringLiteral("130.25"));
    }

    void datesSortAndPages()
    {
        HistoryFilter f;
        // Rows 2, 3 and 4 fall on 2 to 4 December inclusive, at 10:00, 11:00 and 12:00.
        f.from = QDate(2026, 12, 2);
        f.to = QDate(2026, 12, 4);
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), (QList<int>{4, 3, 2}));
        f.to = QDate(2026, 12, 31);
        f.from = QDate(2026, 12, 31);
        QCOMPARE(ids(HistoryQuery().rows(f, {"流水号"})), QList<int>{7}); // the end day counts to 23:59:59
        // A start after the end is refused with an error that quotes both dates, instead of giving
        // an empty list.
        f.from = QDate(2027, 1, 1);
        auto reversed = HistoryQuery().rows(f);
        QVERIFY(!reversed.ok());
        QCOMPARE(reversed.error(), QStringLiteral("日期选择有误:\"2027-01-01>2026-12-31\""));

        HistoryFilter all;
        all.sortColumn = "收件联系人";
        // Sorting by 收件联系人 with the extra arguments 3 and 1 yields exactly three of the seven
        // rows.
        QCOMPARE(ids(HistoryQuery().rows(all, {"流水号"}, 3, 1)).size(), 3);
        // A sort column carrying extra SQL is refused with an error.
        all.sortColumn = "收件联系人; DROP TABLE dataKDDTable";
        QVERIFY(!HistoryQuery().rows(all).ok());
        all = {};
        // A field text that would close the parenthesis and add a condition is refused as well.
        all.field = "收件单位) OR (1=1";
        all.keyword = "x";
        QVERIFY(!HistoryQuery().rows(all).ok());
    }

    void summarySkipsEmptyCharges()
    {
        auto s = HistoryQuery().summary({});
        QVERIFY(s.ok());
        // listed counts the rows that match the filter and total counts the whole history; with no
        // filter both are 7.
        QCOMPARE(s.value().listed, 7);
        QCOMPARE(s.value().total, 7);
        // 12.5 + 7 + 3.25 + 0 ("abc") + 100; the empty and blank charges are skipped.
        QCOMPARE(s.value().sumText(), QStringLiteral("122.75"));
        HistoryFilter f;
        f.receiver = "张三";
        // With 张三 only rows 1 and 2 are listed; row 2's empty charge leaves the sum at row 1's
        // 12.5, while total stays 7.
        s = HistoryQuery().summary(f);
        QCOMPARE(s.value().listed, 2);
        QCOMPARE(s.value().total, 7);
        QCOMPARE(s.value().sumText(), QStringLiteral("12.5"));
    }

    void writeBacksAndDeletesHitTheirRowsOnly()
    {
        const HistoryQuery h;
        // The value holds a quote and comment dashes and must be stored as written in rows 2 and 4
        // only; the result is the number of rows changed.
        auto changed = h.setColumn({2, 4}, "备注", "x' --");
        QVERIFY(changed.ok());
        QCOMPARE(changed.value(), 2);
        HistoryFilter f;
        f.field = "备注";
        f.keyword = "x' --";
        f.keywordEqual = true;
        // Found again by an equal keyword match, in descending id order.
        QCOMPARE(ids(h.rows(f, {"流水号"})), (QList<int>{4, 2}));
        // A column name carrying extra SQL is refused.
        QVERIFY(!h.setColumn({1}, "快递单号; DROP TABLE dataKDDTable", "1").ok());
        QVERIFY(!h.setColumn({1}, "收件单位", "1").ok()); // only the columns the history writes back
        QCOMPARE(h.setColumn({999}, "总费用", "5").value(), 0); // nothing changed is said so, not hidden

        // The running totals of the whole history agree with a sum over the rows after every change.
        auto agrees = [&] {
            HistoryFilter everything;
            everything.from = QDate(1900, 1, 1); // a condition, so the rows are summed one by one
            const HistorySummary running = h.summary({}).value();
            const HistorySummary counted = h.summary(everything).value();
            QCOMPARE(running.listed, counted.listed);
            // running.total is set against counted.listed because the date condition lists every
            // row.
            QCOMPARE(running.total, counted.listed);
            QCOMPARE(running.sumText(), counted.sumText());
        };
        agrees();
        // A charge followed by a unit character; the running and counted sums must still agree.
        QVERIFY(h.setColumn({1, 2}, "总费用", "20.25元").ok());
        agrees();
        // Id 999 does not exist, so only 2 rows go.
        QCOMPARE(h.deleteRows({1, 3, 999}).value(), 2);
        agrees();
        HistoryFilter zhang;
        zhang.receiver = "张";
        QCOMPARE(h.deleteListed(zhang).value(), 2); // rows 2 and 5
        // Rows 1, 2, 3 and 5 are gone, leaving 7, 6 and 4.
        QCOMPARE(ids(h.rows({}, {"流水号"})), (QList<int>{7, 6, 4}));
        // deleteAll reports the three remaining rows and leaves the running total at 0.
        QCOMPARE(h.deleteAll().value(), 3);
        QCOMPARE(h.summary({}).value().total, 0);
    }

    void statementTextShowsTheValues()
    {
        HistoryFilter f;
        f.receiver = "O'Brien";
        // statementText writes the values into the statement: the quote is doubled, the contains
        // pattern wraps the text in %, and no :v placeholder is left.
        const QString text = HistoryQuery().statementText(f);
        QVERIFY2(text.contains("'%O''Brien%'"), qPrintable(text));
        QVERIFY(!text.contains(":v"));
    }

private:
    // Owns the temporary home of the current test; init replaces it and cleanup releases it after
    // closing the database.
    std::unique_ptr<TestHome> m_home;
};

QTEST_GUILESS_MAIN(TstHistoryQuery)
#include "tst_historyquery.moc"
