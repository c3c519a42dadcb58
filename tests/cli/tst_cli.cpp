#include "support/TestHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using qsn::test::TestHome;

namespace {
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Runs the program as a service would: without a login session's runtime folder.
Run cli(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QSN_CLI), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

class TstCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionAndDatabaseCheck()
    {
        const Run v = cli({"version"});
        QCOMPARE(v.code, 0);
        QVERIFY(v.out.startsWith("10.0.17."));
        TestHome home;
        const Run ok = cli({"db-check", "--home", home.path()});
        QCOMPARE(ok.code, 0);
        QVERIFY(ok.out.contains("CKTypeTable\t3"));
        QVERIFY(ok.out.contains("UserTable\t1"));
        TestHome empty(TestHome::Db::None);
        const Run missing = cli({"db-check", "--home", empty.path()});
        QCOMPARE(missing.code, 1);
        QVERIFY(!QFile::exists(empty.databaseFile()));
        QCOMPARE(cli({"no-such-command"}).code, 2);
    }

    // Commands that succeed write their result to stdout and nothing to stderr, also without a runtime folder;
    // recognising needs no GUI application, printing has one for its fonts.
    void nothingOnStderrWhenAllGoesWell()
    {
        TestHome home;
        const Run v = cli({"version"});
        QCOMPARE(v.err, QString());
        const Run r = cli({"recognize", "--home", home.path(), "--jsonl"},
                          QStringLiteral("\"张三 13812345678 广东省深圳市南山区科技园1号\"\n").toUtf8());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        const QJsonObject fields = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(fields.value("name").toString(), QStringLiteral("张三"));
        QCOMPARE(fields.value("district").toString(), QStringLiteral("南山区"));
        const Run bad = cli({"recognize", "--home", home.path(), "--jsonl"}, "not json\n");
        QCOMPARE(bad.code, 1);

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

    void printsAWaybillIntoAPdf()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("poppler-utils is not installed");
        TestHome home;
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
        p.waitForFinished(30000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& expected : {QStringLiteral("浙江省义乌市福田商贸城"), QStringLiteral("26.5kg"),
                                        QStringLiteral("K01"), QStringLiteral("√")})
            QVERIFY2(text.contains(expected), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("√")), 1);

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
