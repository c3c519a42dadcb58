/*
 * Checks the command-line upgrade of an old-format database in a test home, using SHA-256
 * checksums to prove which files changed. upgradesThenFindsNothingToDo builds a 9.2.8 database and
 * upgrades it. It checks the JSON summary and that the named backup matches the original bytes,
 * then runs again and expects an empty step list. refusesWithoutTouchingTheFile checks that a
 * version outside the supported range leaves the file unchanged and creates no backup folder.
 */
#include "support/CliRun.h"
#include "support/OldDatabase.h"
#include "support/TestHome.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using qsn::test::TestHome;

namespace {
using qsn::test::cli;
using qsn::test::runProgram;
using Run = qsn::test::CliRun;
// An unreadable file gives an empty array, so two unreadable files would compare equal.
QByteArray checksum(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}
} // namespace

class TstCliUpgrade : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void upgradesThenFindsNothingToDo()
    {
        TestHome home;
        QVERIFY(qsn::test::makeOldDatabase(home.databaseFile(), QStringLiteral("9.2.8")));
        const QByteArray old = checksum(home.databaseFile());

        const Run first = cli({"upgrade", "--home", home.path()});
        QCOMPARE(first.err, QString());
        QCOMPARE(first.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(first.out.toUtf8()).object();
        QCOMPARE(o.value("from").toString(), QStringLiteral("9.2.8"));
        QCOMPARE(o.value("to").toString(), QStringLiteral("10.0.17"));
        QCOMPARE(o.value("steps").toArray(), (QJsonArray{"A", "B", "C", "D"}));
        // Parsing hides key order and spacing; this prefix check pins the compact form and the
        // order from, to, steps.
        QVERIFY(first.out.startsWith(
            QStringLiteral("{\"from\":\"9.2.8\",\"to\":\"10.0.17\",\"steps\":[\"A\",\"B\",\"C\",\"D\"]")));
        // The copy taken before is the old file.
        const QString backup = o.value("backup").toString();
        // The backup's name starts with epdata- and the version it came from.
        QVERIFY(QFileInfo(backup).fileName().startsWith(QStringLiteral("epdata-9.2.8-")));
        QCOMPARE(checksum(backup), old);

        const Run again = cli({"upgrade", "--home", home.path()});
        QCOMPARE(again.code, 0);
        QCOMPARE(again.err, QString());
        // A database already at 10.0.17 runs no steps and reports no backup.
        QCOMPARE(again.out, QStringLiteral("{\"from\":\"10.0.17\",\"to\":\"10.0.17\",\"steps\":[]}\n"));
    }

    void refusesWithoutTouchingTheFile_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("message");
        // "9.25" is refused as too old, "10.2.3" as newer than the program.
        QTest::newRow("too old") << "9.25" << "软件版本太老，不支持自动升级，请正版用户联系青隼客服索取升级包升级~";
        QTest::newRow("newer") << "10.2.3" << "此数据库来自较新版本的程序（V10.2.3）";
    }
    void refusesWithoutTouchingTheFile()
    {
        QFETCH(QString, version);
        QFETCH(QString, message);
        TestHome home;
        QVERIFY(qsn::test::makeOldDatabase(home.databaseFile(), version));
        const QByteArray sum = checksum(home.databaseFile());
        const Run r = cli({"upgrade", "--home", home.path()});
        QVERIFY(r.code != 0);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.trimmed().startsWith(message), qPrintable(r.err));
        QCOMPARE(checksum(home.databaseFile()), sum);
        // A refusal must not create the data/backup folder.
        QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("data/backup"))));
    }
};

QTEST_GUILESS_MAIN(TstCliUpgrade)
#include "tst_cli_upgrade.moc"
