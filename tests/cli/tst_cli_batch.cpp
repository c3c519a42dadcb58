/*
 * Runs qsnkdd-cli batch, which prints receivers from ReceiverList into one PDF, and reads the
 * pages back with pdfinfo and pdftotext. init makes a fresh TestHome for each test and inserts
 * three receivers, ids 1 to 3 in insert order, two of them in group A. It also writes a sender
 * file that every run passes with --sender; cleanup drops the home. batch() builds the shared
 * argument prefix of type and sender, and each test adds its selection, numbering and output
 * options.
 */
#include "core/storage/Database.h"
#include "support/CliRun.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using qsn::test::TestHome;

namespace {
using qsn::test::cli;
using qsn::test::runProgram;
using Run = qsn::test::CliRun;

// Reads the "Pages:" line from pdfinfo. It returns -1 when that line is missing, as when the file
// is absent or pdfinfo fails.
int pageCount(const QString& pdf)
{
    const Run info = runProgram(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Giving pdftotext the same first and last page extracts the text of that page only.
QString pageText(const QString& pdf, int page)
{
    return runProgram(QStringLiteral("pdftotext"), {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"}).out;
}

} // namespace

class TstCliBatch : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

    // Adds the caller's options to the fixed type and sender arguments. m_home must already exist,
    // so this can be used only between init and cleanup.
    QStringList batch(const QStringList& more) const
    {
        return QStringList{"batch",
                           "--home",
                           m_home->path(),
                           "--type",
                           QStringLiteral("通用标准快递单"),
                           "--sender",
                           m_home->file("sender.json")} +
               more;
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(qsn::Database::openMain().ok());
        // The second field is the batch group: A for the first and third receiver, empty for the
        // second.
        const QList<QStringList> rows = {{"义乌福田商贸", "A"}, {"宁波海曙书店", ""}, {"温州鹿城鞋业", "A"}};
        for (const QStringList& r : rows)
            QVERIFY(qsn::runSql(qsn::Database::connection(),
                                "INSERT INTO ReceiverList (全称, 电话, 批打分组) VALUES (:n, '0579-1', :g)",
                                {{":n", r[0]}, {":g", r[1]}})
                        .ok());
        qsn::Database::close(qsn::Database::mainConnection);
        QFile f(m_home->file("sender.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The sender's DEFCHECK0 is 1, which gives exactly one check mark on every page.
        f.write(QJsonDocument(QJsonObject{{"zdHKR", QStringLiteral("杭州青隼电子商务")}, {"DEFCHECK0", "1"}}).toJson());
    }
    void cleanup() { m_home.reset(); }

    void printsTheChosenRowsIntoOnePdf_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("receivers"); // page by page
        QTest::newRow("all") << QStringList{} << QStringList{"义乌福田商贸", "宁波海曙书店", "温州鹿城鞋业"};
        QTest::newRow("group") << QStringList{"--group", "A"} << QStringList{"义乌福田商贸", "温州鹿城鞋业"};
        // 全部分组 selects every receiver, including the one with no group.
        QTest::newRow("every group") << QStringList{"--group", "全部分组"}
                                     << QStringList{"义乌福田商贸", "宁波海曙书店", "温州鹿城鞋业"};
        // --ids prints in ID order, not the order given: 3,2 prints row 2, then row 3.
        QTest::newRow("ids in ID order") << QStringList{"--ids", "3,2"} << QStringList{"宁波海曙书店", "温州鹿城鞋业"};
    }
    void printsTheChosenRowsIntoOnePdf()
    {
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
            QSKIP("poppler-utils is not installed");
        QFETCH(QStringList, selection);
        QFETCH(QStringList, receivers);
        const QString pdf = m_home->file("batch.pdf");
        const Run r = cli(batch(selection + QStringList{"--pdf", pdf}));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        // stdout is just the page count as JSON, one page per chosen receiver.
        QCOMPARE(r.out.trimmed(), QStringLiteral("{\"pages\": %1}").arg(receivers.size()));
        QCOMPARE(pageCount(pdf), int(receivers.size()));
        for (int i = 0; i < receivers.size(); ++i) {
            const QString text = pageText(pdf, i + 1);
            QVERIFY2(text.contains(receivers.at(i)), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("杭州青隼电子商务")));
            QCOMPARE(text.count(QStringLiteral("√")), 1);
        }
    }

    // Two runs into the same file at once: each that reports success wrote a whole document, and the file is one
    // of them, never a mix or a torn file.
    void twoRunsIntoOneFileLeaveAWholeDocument()
    {
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
            QSKIP("poppler-utils is not installed");
        const QString pdf = m_home->file("same.pdf");
        QProcess first, second;
        // Both processes are started before either is waited on, so they write the same file at
        // the same time.
        for (QProcess* p : {&first, &second})
            p->start(QStringLiteral(QSN_CLI), batch({"--pdf", pdf}));
        QVERIFY(first.waitForFinished(120000));
        QVERIFY(second.waitForFinished(120000));
        // Only one run has to succeed. The other may fail, but the file must still hold three
        // pages.
        QVERIFY2(first.exitCode() == 0 || second.exitCode() == 0, "neither run printed");
        QCOMPARE(pageCount(pdf), 3);
        // No extra file named after same.pdf with a suffix may remain beside it.
        QCOMPARE(QDir(m_home->path()).entryList({"same.pdf.*"}, QDir::Files), QStringList());
    }

    void refusesWhatItCannotPrint_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Each row gives the extra arguments, the expected exit code and a piece of the stderr
        // text. Data errors exit with 1 and argument errors with 2.
        QTest::newRow("missing id") << QStringList{"--ids", "1,9", "--pdf", "OUT"} << 1
                                    << QStringLiteral("找不到收件人记录，编号=9");
        QTest::newRow("empty group") << QStringList{"--group", "无此分组", "--pdf", "OUT"} << 1
                                     << QStringLiteral("该分组没有收件人");
        QTest::newRow("bad ids") << QStringList{"--ids", "1,x", "--pdf", "OUT"} << 2 << QStringLiteral("--ids");
        QTest::newRow("no output") << QStringList{} << 2 << QStringLiteral("用法");
        QTest::newRow("group and ids") << QStringList{"--group", "A", "--ids", "1", "--pdf", "OUT"} << 2
                                       << QStringLiteral("用法");
        QTest::newRow("unknown check digit rule")
            << QStringList{"--number-start", "100", "--number-count", "5", "--check-digit", "mod9", "--pdf", "OUT"}
            << 2 << QStringLiteral("mod11");
        // --number-count needs --number-start, and --number-range cannot be combined with
        // --number-start.
        QTest::newRow("count without start") << QStringList{"--number-count", "5", "--pdf", "OUT"} << 2
                                             << QStringLiteral("--number-start");
        QTest::newRow("range and start") << QStringList{"--number-range", "1", "--number-start", "1", "--pdf", "OUT"}
                                         << 2 << QStringLiteral("只能选一个");
        QTest::newRow("no such range") << QStringList{"--number-range", "42", "--pdf", "OUT"} << 1
                                       << QStringLiteral("找不到号段");
        QTest::newRow("range too small") << QStringList{"--number-start", "8", "--number-count", "3", "--pdf", "OUT"}
                                         << 1 << QStringLiteral("号段超出");
    }
    void refusesWhatItCannotPrint()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // OUT becomes a path inside the home. A refused run must write nothing to stdout and
        // create no file there.
        args.replaceInStrings(QStringLiteral("OUT"), m_home->file("o.pdf"));
        const Run r = cli(batch(args));
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QVERIFY(!QFileInfo::exists(m_home->file("o.pdf")));
    }

    // Numbers out of a range: the rows without one get the range's next numbers, which print and go into the
    // history; a second run goes on with the range by its id, and the same first number cannot be entered again.
    void givesRangeNumbersOnceAcrossRuns()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("poppler-utils is not installed");
        const QString pdf = m_home->file("numbers.pdf");
        // Rows 1 and 2 take the first two of the three numbers from SF0100, each with its mod7
        // check digit, and the run saves them to the history. The new range gets id 1.
        const Run first = cli(batch({"--ids", "1,2", "--number-start", "SF0100", "--number-count", "3",
                                     "--check-digit", "mod7", "--save-history", "--pdf", pdf}));
        QVERIFY2(first.code == 0, qPrintable(first.err));
        QCOMPARE(first.err, QString());
        QCOMPARE(first.out.trimmed(), QStringLiteral("{\"pages\": 2, \"numberRange\": 1, \"numbersAssigned\": 2}"));
        // 100 mod 7 = 2, 101 mod 7 = 3
        QVERIFY2(pageText(pdf, 1).contains("SF01002"), qPrintable(pageText(pdf, 1)));
        QVERIFY(pageText(pdf, 2).contains("SF01013"));

        // Entering the range again with its first number already handed out is refused with 1 as
        // an overlap.
        const Run again = cli(batch({"--ids", "3", "--number-start", "SF01002", "--number-count", "1", "--pdf", pdf}));
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains(QStringLiteral("重叠")), qPrintable(again.err));

        // The third row takes 102, the range's next number, with check digit 102 mod 7 = 4, giving
        // SF01024. Rows 1 and 2 print with their earlier numbers, so only one number is assigned.
        const Run next = cli(batch({"--number-range", "1", "--save-history", "--pdf", pdf}));
        QVERIFY2(next.code == 0, qPrintable(next.err));
        QCOMPARE(next.out.trimmed(), QStringLiteral("{\"pages\": 3, \"numberRange\": 1, \"numbersAssigned\": 1}"));
        QVERIFY(pageText(pdf, 3).contains("SF01024"));

        // History holds five waybills, two from the first run and three from the last, with rows 1
        // and 2 repeating their numbers.
        QVERIFY(qsn::Database::openMain().ok());
        QCOMPARE(qsn::textColumn(qsn::Database::connection(), "SELECT 快递单号 FROM dataKDDTable ORDER BY 流水号").value(),
                 QStringList({"SF01002", "SF01013", "SF01002", "SF01013", "SF01024"}));
        qsn::Database::close(qsn::Database::mainConnection);
    }

    void refusesAnUnknownTypeAndABadSenderFile()
    {
        // An unknown --type fails with 1 before anything is printed.
        const Run unknown = cli({"batch", "--home", m_home->path(), "--type", "nope", "--sender",
                                 m_home->file("sender.json"), "--pdf", m_home->file("o.pdf")});
        QCOMPARE(unknown.code, 1);
        QVERIFY(unknown.err.contains(QStringLiteral("没有找到快递单类型")));
        QFile f(m_home->file("bad.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[1, 2");
        f.close();
        // A sender file that is not valid JSON fails with 1, and the message names JSON.
        const Run bad = cli({"batch", "--home", m_home->path(), "--type", QStringLiteral("通用标准快递单"), "--sender",
                             m_home->file("bad.json"), "--pdf", m_home->file("o.pdf")});
        QCOMPARE(bad.code, 1);
        QVERIFY2(bad.err.contains(QStringLiteral("JSON")), qPrintable(bad.err));
    }
};

QTEST_GUILESS_MAIN(TstCliBatch)
#include "tst_cli_batch.moc"
