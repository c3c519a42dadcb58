#include "core/model/BillType.h"
#include "core/storage/Database.h"
#include "support/CliRun.h"
#include "support/StandInSite.h"
#include "support/TestHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qsn;
using namespace qsn::test;

namespace {
using qsn::test::cli;
using qsn::test::runProgram;
using Run = qsn::test::CliRun;

} // namespace

class TstCliDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The templates of the ids are listed, downloaded and imported: one JSON line, nothing on stderr.
    void downloadsAndImports()
    {
        TestHome home;
        StandInSite site;
        QVERIFY(site.start());
        QVERIFY(site.configure(home.path()));
        const QString type = u"快递单（通用标准快递单）"_s;
        QVERIFY(Database::openMain().ok());
        // The package bytes come from the home's own database, so the main connection must be open
        // here and is closed right after.
        const QByteArray package = exportPackage({type}, home.path());
        Database::close(Database::mainConnection);
        QVERIFY(!package.isEmpty());
        // The archive holds one entry, std.hwk, carrying the exported package, and is served at
        // /down/std.zip.
        site.addArchive("/down/std.zip", templateArchive({{u"std.hwk"_s, package}}));
        // The site's template list has one entry, id 7, whose download path is the archive added
        // above.
        site.setTemplates({{u"7"_s, type, u"70K"_s, u"/down/std.zip"_s}});

        const Run run = cli({"template", "download", "--home", home.path(), "--ids", "7"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.code, 0);
        // The whole of stdout must be a single JSON object once the trailing newline is trimmed.
        const QJsonObject o = QJsonDocument::fromJson(run.out.trimmed().toUtf8()).object();
        QCOMPARE(o.value("listed").toInt(), 1);
        QCOMPARE(o.value("downloaded").toInt(), 1);
        QCOMPARE(o.value("imported").toInt(), 1);
        QCOMPARE(o.value("types").toArray(), QJsonArray{type});
        // The ids reach the site exactly as given on the command line.
        QCOMPARE(site.lastRequestedIds(), u"7"_s);
        // The downloaded archive is kept under Temp/hwk in the home.
        QVERIFY(QFile::exists(home.file(u"Temp/hwk/std.zip"_s)));
    }

    // Failures are a Chinese message on stderr and a non-zero exit code.
    void failures_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QByteArray>("listAnswer");
        QTest::addColumn<QString>("message");
        // An empty list answer with no configured site: the command fails before asking the site.
        QTest::newRow("no site") << false << QByteArray() << u"尚未设置青隼服务网站地址"_s;
        QTest::newRow("site error") << true << QByteArray("<qingsun><error>x</error></qingsun>")
                                    << u"联网获取模版信息失败~"_s;
        QTest::newRow("archive missing") << true << StandInSite::listXml({{u"7"_s, u"a"_s, {}, u"/down/missing.zip"_s}})
                                         << u"下载模版失败，请检查电脑是否可以正常联网(127.0.0.1)!"_s;
    }
    void failures()
    {
        QFETCH(bool, configured);
        QFETCH(QByteArray, listAnswer);
        QFETCH(QString, message);
        TestHome home;
        StandInSite site;
        QVERIFY(site.start());
        if (configured)
            QVERIFY(site.configure(home.path()));
        // Only the body is set; the other response fields keep their defaults, and the answer is
        // set even where the site is never configured.
        LocalHttpServer::Response answer;
        answer.body = listAnswer;
        site.setListAnswer(answer);
        const Run run = cli({"template", "download", "--home", home.path(), "--ids", "7"});
        QVERIFY(run.code != 0);
        // startsWith lets the message carry trailing detail; the full stderr is printed when the
        // check fails.
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
    }
};

QTEST_MAIN(TstCliDownload)
#include "tst_cli_download.moc"
