/*
 * Runs the qsnkdd-cli program through cli() and checks its exit code, stdout and stderr for the
 * history, user, version, db-check, help, recognize and print commands. Each test builds its own
 * TestHome folder, so no test depends on another's rows or files. Where a test needs rows, it
 * opens the main database in-process, writes through the stores, and closes the main connection
 * before any command runs against that folder. Throughout these checks, 0 means success, 1 means
 * the requested work failed, and 2 means the command could not accept its arguments.
 */
#include "core/common/AppRoot.h"
#include "core/records/WaybillStore.h"
#include "core/sheets/XlsxWriter.h"
#include "core/storage/Database.h"
#include "support/CliRun.h"
#include "support/TestHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

using qsn::test::TestHome;

namespace {
using qsn::test::cli;
using qsn::test::runProgram;
using Run = qsn::test::CliRun;
} // namespace

class TstCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Saves three waybills, then runs history with each filter and export against them. Ids follow
    // the save order, so 张三丰, the third row, has id 3 and is the newest.
    void searchesTheHistory()
    {
        TestHome home;
        {
            // The rows are written in-process, and the main connection is closed inside this block
            // before any command reads the same database.
            QVERIFY(qsn::Database::openMain().ok());
            qsn::WaybillStore store;
            // The second row holds a comma and double quotes, which the JSON and CSV output must
            // escape. The third row has an empty 总费用, so it adds nothing to a summary's sum.
            const QList<QStringList> rows = {{"张三", "上海浦东", "12.5", "SF001"},
                                             {"李四", "O'Brien, \"Ltd\"", "7", "SF002"},
                                             {"张三丰", "杭州", "", "YT003"}};
            // day++ dates the rows 1, 2 and 3 December at nine o'clock, which the --from/--to
            // checks below rely on.
            int day = 1;
            for (const QStringList& r : rows) {
                qsn::WaybillRecord w;
                w.insert("收件联系人", r[0]);
                w.insert("收件单位", r[1]);
                w.insert("总费用", r[2]);
                w.insert("快递单号", r[3]);
                w.insert("寄件日期", QDateTime(QDate(2026, 12, day++), QTime(9, 0)));
                QVERIFY(store.save(-1, w).ok());
            }
            qsn::Database::close(qsn::Database::mainConnection);
        }
        // With no filter, all three rows come back, one JSON object per line.
        const Run all = cli({"history", "--home", home.path()});
        QVERIFY2(all.code == 0, qPrintable(all.err));
        QVERIFY(all.err.isEmpty());
        const QStringList lines = all.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(QStringLiteral("{\"流水号\":3,"))); // newest first, the id first
        const QJsonObject second = QJsonDocument::fromJson(lines[1].toUtf8()).object();
        QCOMPARE(second.value("收件单位").toString(), QStringLiteral("O'Brien, \"Ltd\""));

        // --receiver matches part of the name, so 张三 finds both 张三 and 张三丰; adding --exact leaves
        // only 张三.
        const Run zhang = cli({"history", "--home", home.path(), "--receiver", QStringLiteral("张三")});
        QCOMPARE(zhang.out.split('\n', Qt::SkipEmptyParts).size(), 2);
        const Run exact = cli({"history", "--home", home.path(), "--receiver", QStringLiteral("张三"), "--exact"});
        QCOMPARE(exact.out.split('\n', Qt::SkipEmptyParts).size(), 1);

        // 张 matches 张三 (12.5) and 张三丰 (empty). That gives count 2 and sum 12.5, while total stays
        // 3, the number of all rows.
        const Run sum = cli({"history", "--home", home.path(), "--receiver", QStringLiteral("张"), "--summary"});
        QCOMPARE(QJsonDocument::fromJson(sum.out.toUtf8()).object(),
                 (QJsonObject{{"count", 2}, {"total", 3}, {"sum", "12.5"}}));
        // Both ends of the range are included: 2 to 3 December gives the rows of the 2nd and the
        // 3rd, count 2.
        const Run dates = cli({"history", "--home", home.path(), "--from", "2026-12-02", "--to", "2026-12-03", "--summary"});
        QCOMPARE(QJsonDocument::fromJson(dates.out.toUtf8()).object().value("count").toInt(), 2);
        // The lower-case keyword sf00 matches SF001 and SF002 but not YT003, so the match ignores
        // case.
        const Run phone = cli({"history", "--home", home.path(), "--field", QStringLiteral("快递单号"), "--keyword", "sf00",
                               "--summary"});
        QCOMPARE(QJsonDocument::fromJson(phone.out.toUtf8()).object().value("count").toInt(), 2);

        const QString csv = home.file("h.csv");
        // The CSV doubles each embedded quote and wraps the field in quotes. Its lines end in
        // CRLF, four of them for the three rows.
        const Run exported = cli({"history", "--home", home.path(), "--csv", csv, "--utf8"});
        QCOMPARE(exported.code, 0);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("\"O'Brien, \"\"Ltd\"\"\"")));
        QCOMPARE(text.count("\r\n"), 4);

        const QString book = home.file("h.xlsx");
        // With --xlsx, stdout carries only the number of rows written. The sheet has three rows
        // for the two records, and its second row starts with 3, the newest matching id, so the
        // sheet keeps the same newest-first order.
        const Run workbook = cli({"history", "--home", home.path(), "--receiver", QStringLiteral("张"), "--xlsx", book});
        QVERIFY2(workbook.code == 0, qPrintable(workbook.err));
        QCOMPARE(workbook.out.trimmed(), QStringLiteral("2"));
        auto cells = qsn::readXlsxCells(book);
        QVERIFY(cells.ok());
        QCOMPARE(cells.value().size(), 3);
        QCOMPARE(cells.value().at(1).value(0), QStringLiteral("3"));

        // A --from later than --to is refused as an argument error (2) with the date message, and
        // so is an unknown --field name.
        const Run reversed = cli({"history", "--home", home.path(), "--from", "2026-12-03", "--to", "2026-12-01"});
        QCOMPARE(reversed.code, 2);
        QVERIFY(reversed.err.contains(QStringLiteral("日期选择有误")));
        QCOMPARE(cli({"history", "--home", home.path(), "--field", "nope", "--keyword", "x"}).code, 2);
    }

    // The password is given as the program's input text, not as an argument, and each check
    // answers only through its exit code and stderr.
    void setsAndChecksTheLoginPassword()
    {
        TestHome home;
        const QStringList set{"user", "set-password", "--home", home.path(), "--name", QStringLiteral("管理员")};
        const QStringList check{"user", "check", "--home", home.path(), "--name", QStringLiteral("管理员")};
        // The shipped database has no password: an empty one matches.
        QCOMPARE(cli(check, "\n").code, 0);

        const Run r = cli(set, "Secret-密码7\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.err.isEmpty());
        // The raw database file is searched for the plain password's leading text after
        // set-password.
        QFile db(home.databaseFile());
        QVERIFY(db.open(QIODevice::ReadOnly));
        QVERIFY2(!db.readAll().contains(QByteArray("Secret-")), "the password is stored in the clear");
        db.close();

        const Run right = cli(check, "Secret-密码7\n");
        QCOMPARE(right.code, 0);
        QVERIFY(right.err.isEmpty());
        QCOMPARE(cli(check, "  Secret-密码7  \r\n").code, 0); // blanks around it do not count, as at the login
        // The comparison is case-sensitive: changing one letter's case gives exit code 1 with a
        // message.
        const Run wrong = cli(check, "secret-密码7\n");
        QCOMPARE(wrong.code, 1);
        QVERIFY(!wrong.err.isEmpty());
        // Once a password is set, an empty line no longer matches.
        QCOMPARE(cli(check, "\n").code, 1);
        // Input built to match every row if it were pasted into SQL text is still rejected.
        QCOMPARE(cli(check, "x' OR '1'='1\n").code, 1);

        // An empty password removes the password again.
        QCOMPARE(cli(set, "\n").code, 0);
        // After clearing, even no input at all checks out.
        QCOMPARE(cli(check, "").code, 0);

        // An unknown --name is an argument error (2), and the message names it. Leaving out --name
        // is also 2.
        const Run unknown = cli({"user", "check", "--home", home.path(), "--name", "nobody"}, "\n");
        QCOMPARE(unknown.code, 2);
        QVERIFY(unknown.err.contains(QStringLiteral("nobody")));
        QCOMPARE(cli({"user", "check", "--home", home.path()}).code, 2);
    }

    void versionAndDatabaseCheck()
    {
        // version needs no --home.
        const Run v = cli({"version"});
        QCOMPARE(v.code, 0);
        QVERIFY(v.out.startsWith("10.0.17."));
        TestHome home;
        // db-check prints one table name and its row count per line, separated by a tab.
        const Run ok = cli({"db-check", "--home", home.path()});
        QCOMPARE(ok.code, 0);
        QVERIFY(ok.out.contains("CKTypeTable\t4"));
        QVERIFY(ok.out.contains("UserTable\t1"));
        // Db::None makes a home without a database file. db-check then fails with 1 and must not
        // create the file while checking.
        TestHome empty(TestHome::Db::None);
        const Run missing = cli({"db-check", "--home", empty.path()});
        QCOMPARE(missing.code, 1);
        QVERIFY(!QFile::exists(empty.databaseFile()));
        QCOMPARE(cli({"no-such-command"}).code, 2);
    }

    // --help is an answer, not a mistake: the commands on stdout, nothing on stderr, exit code 0.
    void helpListsTheCommands()
    {
        // The bare word help is accepted as well as the two option spellings, and each must list
        // these five commands.
        for (const char* option : {"--help", "-h", "help"}) {
            const Run r = cli({option});
            QCOMPARE(r.code, 0);
            QVERIFY(r.err.isEmpty());
            for (const char* command : {"print", "batch", "history", "import", "upgrade"})
                QVERIFY2(r.out.contains(QStringLiteral("qsnkdd-cli ") + QLatin1String(command)), command);
        }
    }

    // Each command explains itself, asked either way, without running: every option the command list names for it is
    // in its help; the printing commands answer without their module.
    void eachCommandHasItsHelp()
    {
        // Builds a map from each command named in the overall help to the set of --options its
        // line mentions. The help line itself is skipped.
        const Run all = cli({"--help"});
        QMap<QString, QSet<QString>> named;
        static const QRegularExpression commandLine(QStringLiteral("qsnkdd-cli ([a-z-]+)(.*)"));
        static const QRegularExpression option(QStringLiteral("--[a-z0-9]+"));
        for (const QString& line : all.out.split(QLatin1Char('\n'))) {
            const auto m = commandLine.match(line);
            if (!m.hasMatch() || m.captured(1) == QLatin1String("help"))
                continue;
            QSet<QString>& options = named[m.captured(1)];
            // globalMatch collects every --option on the rest of the command's line, such as
            // --home or --pdf.
            for (auto it = option.globalMatch(m.captured(2)); it.hasNext();)
                options.insert(it.next().captured());
        }
        // Fifteen commands must be found, so adding or removing a command means changing this
        // count.
        QCOMPARE(named.size(), 15);
        for (auto it = named.cbegin(); it != named.cend(); ++it) {
            // Both spellings, "cmd --help" and "help cmd", must print usage that starts with the
            // command and names every option the overview listed for it.
            for (const QStringList& asked : {QStringList{it.key(), "--help"}, QStringList{"help", it.key()}}) {
                const Run r = cli(asked);
                QCOMPARE(r.code, 0);
                QCOMPARE(r.err, QString());
                QVERIFY2(r.out.startsWith(QStringLiteral("用法:\n  qsnkdd-cli ") + it.key()), qPrintable(r.out));
                for (const QString& o : it.value())
                    QVERIFY2(r.out.contains(o), qPrintable(it.key() + ' ' + o));
            }
        }
        // Asking help for an unknown command writes only to stderr and exits with 2.
        const Run unknown = cli({"help", "no-such-command"});
        QCOMPARE(unknown.code, 2);
        QVERIFY(unknown.out.isEmpty() && unknown.err.contains(QStringLiteral("没有这个命令")));
    }

    // Commands that succeed write their result to stdout and nothing to stderr, also without a runtime folder;
    // recognising needs no GUI application, printing has one for its fonts.
    void nothingOnStderrWhenAllGoesWell()
    {
        TestHome home;
        const Run v = cli({"version"});
        QCOMPARE(v.err, QString());
        // --jsonl takes one JSON string per input line and answers each with a JSON object. Here
        // the name and district must be split out of one pasted line.
        const Run r = cli({"recognize", "--home", home.path(), "--jsonl"},
                          QStringLiteral("\"张三 13812345678 广东省深圳市南山区科技园1号\"\n").toUtf8());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        const QJsonObject fields = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(fields.value("name").toString(), QStringLiteral("张三"));
        QCOMPARE(fields.value("district").toString(), QStringLiteral("南山区"));
        // An input line that is not JSON makes the run exit with 1.
        const Run bad = cli({"recognize", "--home", home.path(), "--jsonl"}, "not json\n");
        QCOMPARE(bad.code, 1);

        // A values file sets one field, and print writes it into a PDF without a printer.
        QFile f(home.file("v.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"zdSKR", QStringLiteral("浙江省义乌市")}}).toJson());
        f.close();
        const Run print = cli({"print", "--home", home.path(), "--type", QStringLiteral("通用标准快递单"), "--values",
                               home.file("v.json"), "--pdf", home.file("out.pdf")});
        QCOMPARE(print.code, 0);
        QCOMPARE(print.err, QString());
        QVERIFY(QFileInfo(home.file("out.pdf")).size() > 0);
    }

    // The paste's limit holds on the command line: a text wider than 2,048 (a Chinese character counts 2) is refused
    // at once with the form's message, the widest allowed one is recognised.
    void recognizerTakesNoMoreThanAPaste()
    {
        TestHome home;
        // 1024 Chinese characters count 2 each, giving 2048, exactly the limit, so this input must
        // be recognised.
        const QByteArray fits = QString(1024, u'路').toUtf8();
        const Run ok = cli({"recognize", "--home", home.path()}, fits);
        QCOMPARE(ok.code, 0);
        QCOMPARE(ok.err, QString());
        QElapsedTimer t;
        t.start();
        // 4 MiB of ASCII in front of the fitting text must be refused with the form's message and
        // nothing on stdout. The whole run, including starting the program, must finish within
        // eight seconds.
        const Run tooLong = cli({"recognize", "--home", home.path()}, QByteArray(4 * 1024 * 1024, 'a') + fits);
        QCOMPARE(tooLong.code, 1);
        QVERIFY2(tooLong.err.contains(QStringLiteral("剪切板数据过长，青隼处理不了！")), qPrintable(tooLong.err));
        QCOMPARE(tooLong.out, QString());
        QVERIFY(t.elapsed() < 8000);
        // In --jsonl mode each line is judged alone. The 1025 characters (2050) get an error
        // object, the next line is still recognised, and the exit code is 1 because one line
        // failed.
        const Run lines = cli({"recognize", "--home", home.path(), "--jsonl"},
                              "\"" + QString(1025, u'路').toUtf8() + "\"\n\"张三 13812345678 杭州市西湖区\"\n");
        QCOMPARE(lines.code, 1);
        QCOMPARE(lines.lines().size(), 2);
        QCOMPARE(QJsonDocument::fromJson(lines.lines()[0].toUtf8()).object().value("error").toString(),
                 QStringLiteral("剪切板数据过长，青隼处理不了！"));
        QCOMPARE(QJsonDocument::fromJson(lines.lines()[1].toUtf8()).object().value("name").toString(), QStringLiteral("张三"));
    }

    void printsAWaybillIntoAPdf()
    {
        // The text check needs pdftotext, so the test is skipped without it.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("poppler-utils is not installed");
        TestHome home;
        // DEFCHECK0 is 1 and DEFCHECK1 is 0, so exactly one check mark must appear in the page
        // text.
        QJsonObject values{{"zdSKR", QStringLiteral("浙江省义乌市福田商贸城")},
                           {"EDTWEIGHT", "26.5kg"},
                           {"zdPJBH", "K01"},
                           {"DEFCHECK0", "1"},
                           {"DEFCHECK1", "0"}};
        QFile f(home.file("v.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(values).toJson());
        f.close();
        const QString pdf = home.file("out.pdf");
        const Run r = cli({"print", "--home", home.path(), "--type", QStringLiteral("通用标准快递单"), "--values",
                           home.file("v.json"), "--pdf", pdf});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QProcess p;
        p.start("pdftotext", {pdf, "-"});
        // pdftotext writes the page text to stdout because of "-", so no second file is needed.
        p.waitForFinished(30000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& expected : {QStringLiteral("浙江省义乌市福田商贸城"), QStringLiteral("26.5kg"),
                                        QStringLiteral("K01"), QStringLiteral("√")})
            QVERIFY2(text.contains(expected), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("√")), 1);

        // An unknown --type fails with 1 and the missing-type message. Giving both --pdf and
        // --printer is an argument error (2).
        const Run unknown =
            cli({"print", "--home", home.path(), "--type", "nope", "--values", home.file("v.json"), "--pdf", pdf});
        QCOMPARE(unknown.code, 1);
        QVERIFY(unknown.err.contains(QStringLiteral("没有找到快递单类型")));
        const Run both =
            cli({"print", "--home", home.path(), "--type", "x", "--values", "v", "--pdf", "a", "--printer", "b"});
        QCOMPARE(both.code, 2);
    }
};

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
