/*
 * Exercises the command-line template actions (list, export and import) against a fresh test home,
 * checking their JSON output, messages and exit codes. init gives each test its own home with a
 * white picture at Image/kdd_standard.jpg. The packages imported here are ones the program itself
 * exported into m_out. alterPackage edits such a SQLite package through its own Qt connection to
 * build hostile packages. Refusals are checked by comparing the template list output before and
 * after the import, which must match exactly.
 */
#include "core/storage/Database.h"
#include "support/CliRun.h"
#include "support/TestHome.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {
using qsn::test::cli;
using qsn::test::runProgram;
using Run = qsn::test::CliRun;

// Invalid JSON gives an empty object, so a later value() is undefined and the comparison fails
// instead of crashing.
QJsonObject object(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

// Runs statements on a package file, as whoever built a hostile one would.
bool alterPackage(const QString& file, const QStringList& statements)
{
    // ok stays false once opening or any statement fails; the && skips every later statement, and
    // the first failure is logged.
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "alter-package");
        db.setDatabaseName(file);
        ok = db.open();
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            if (ok && !q.exec(sql)) {
                qWarning() << sql << q.lastError().text();
                ok = false;
            }
        }
        // The inner scope ends the QSqlDatabase handle before removeDatabase, which expects no
        // live handle for that name.
        db.close();
    }
    QSqlDatabase::removeDatabase("alter-package");
    return ok;
}

} // namespace

class TstCliTemplate : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    // Unlike m_home, this directory lives for the whole test object, so files from one test or
    // data row remain for the next.
    QTemporaryDir m_out;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QImage picture(100, 50, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // Gives the standard bill type a picture file in the home; listExportImport later checks
        // that the import leaves a picture under Image.
        QVERIFY(picture.save(m_home->file("Image/kdd_standard.jpg"), "JPEG"));
    }
    void cleanup() { m_home.reset(); }

    // list, export and import under another name, each a JSON answer and nothing on stderr.
    void listExportImport()
    {
        const Run list = cli({"template", "list", "--home", m_home->path()});
        QCOMPARE(list.err, QString());
        QCOMPARE(list.code, 0);
        const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
        // A fresh home lists four templates, one JSON object per line.
        QCOMPARE(lines.size(), 4);
        QStringList names;
        for (const QString& l : lines)
            names << object(l).value("TypeName").toString();
        QVERIFY(names.contains("快递单（通用标准快递单）"));
        QCOMPARE(object(lines.first()).value("TypeFirstName").toString(), QStringLiteral("快递单"));

        const QString package = m_out.filePath("std.qsn");
        const Run exported = cli(
            {"template", "export", "--home", m_home->path(), "--type", "快递单（通用标准快递单）", "--out", package});
        QCOMPARE(exported.err, QString());
        QCOMPARE(exported.code, 0);
        const QJsonObject e = object(exported.out.trimmed());
        QCOMPARE(e.value("types").toArray().first().toString(), QStringLiteral("快递单（通用标准快递单）"));
        // The standard template exports more than ten items.
        QVERIFY(e.value("items").toInt() > 10);

        const Run imported =
            cli({"template", "import", "--home", m_home->path(), "--file", package, "--name", "导入副本"});
        QCOMPARE(imported.err, QString());
        QCOMPARE(imported.code, 0);
        const QJsonObject i = object(imported.out.trimmed()).value("imported").toArray().first().toObject();
        QCOMPARE(i.value("typeName").toString(), QStringLiteral("快递单（导入副本）"));
        // false because no template had that name before.
        QCOMPARE(i.value("replaced").toBool(), false);
        QCOMPARE(i.value("items").toInt(), e.value("items").toInt());
        QVERIFY(QFileInfo::exists(m_home->file("Image/" + i.value("imgFile").toString())));
        // One more line than the four listed before the import.
        QCOMPARE(cli({"template", "list", "--home", m_home->path()}).out.count('\n'), 5);
    }

    // The dialog's rules hold on the command line: a package by its extension, a new name by the manager's rule,
    // and a name another template has only with --replace.
    void importKeepsOtherTemplates_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("packageName");
        QTest::addColumn<QString>("message"); // empty: imported
        // message is a stderr substring expected with exit code 1; an empty message means the
        // import must succeed and report replaced as true.
        QTest::newRow("name of another template") << QStringList{"--name", "通用标准快递单"} << "std.qsn" << "已经存在";
        QTest::newRow("same name without --name") << QStringList{} << "std.qsn" << "--replace";
        QTest::newRow("replace said") << QStringList{"--name", "通用标准快递单", "--replace"} << "std.qsn" << "";
        QTest::newRow("characters the rule removes") << QStringList{"--name", "新(单)"} << "std.qsn" << "无效的字符";
        QTest::newRow("longer than 15") << QStringList{"--name", QString(16, u'长')} << "std.qsn" << "不能超过15个字";
        QTest::newRow("not a package extension") << QStringList{"--name", "新单"} << "std.zip" << "请选择标准的票据包";
    }
    void importKeepsOtherTemplates()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, packageName);
        QFETCH(QString, message);
        const QString package = m_out.filePath(packageName);
        // Clears a package left in m_out by an earlier row.
        QFile::remove(package);
        QCOMPARE(cli({"template", "export", "--home", m_home->path(), "--type", "快递单（通用标准快递单）", "--out",
                      m_out.filePath("std.qsn")})
                     .code,
                 0);
        // For the .zip row, the same package is copied under a name without the package extension.
        if (packageName != "std.qsn")
            QVERIFY(QFile::copy(m_out.filePath("std.qsn"), package));
        // The list taken here must match the list after any refused import.
        const QString before = cli({"template", "list", "--home", m_home->path()}).out;
        const Run r = cli(QStringList{"template", "import", "--home", m_home->path(), "--file", package} + extra);
        if (message.isEmpty()) {
            QCOMPARE(r.err, QString());
            QCOMPARE(r.code, 0);
            QCOMPARE(object(r.out.trimmed()).value("imported").toArray().first().toObject().value("replaced").toBool(),
                     true);
            // A replacing import may change the list, so the unchanged-list check is only for
            // refusals.
            return;
        }
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(cli({"template", "list", "--home", m_home->path()}).out, before);
    }

    // Hostile packages are refused with a message, in good time, and import nothing: a view in place of a table,
    // a million-item claim, numbers no layout holds, a type without id or items, a bad second type.
    void hostilePackagesImportNothing_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("message");
        QTest::newRow("view that never ends")
            << QStringList{"ALTER TABLE _CKControl RENAME TO real_items",
                           "CREATE VIEW _CKControl AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                           "SELECT real_items.* FROM real_items, n"}
            << "不是数据表";
        // copies holds the items with Id cleared so they can be inserted again. Each of the seven
        // rounds adds copies to _CKControl and then refills copies from the whole table, doubling
        // the count. n items become 128n, over 1000 for any n above 7.
        QStringList doubling{"CREATE TABLE copies AS SELECT * FROM _CKControl", "UPDATE copies SET Id = NULL"};
        for (int i = 0; i < 7; ++i)
            doubling << "INSERT INTO _CKControl SELECT * FROM copies" << "DELETE FROM copies"
                     << "INSERT INTO copies SELECT * FROM _CKControl" << "UPDATE copies SET Id = NULL";
        QTest::newRow("more items than a bill type holds") << doubling << "超过 1000";
        // One item's x position is set far beyond any layout.
        QTest::newRow("position 1e30") << QStringList{"UPDATE _CKControl SET CtlX = 1e30 WHERE rowid = 3"}
                                       << "超出范围";
        QTest::newRow("negative size") << QStringList{"UPDATE _CKControl SET CtlW = -40 WHERE rowid = 3"}
                                       << "超出纸张";
        QTest::newRow("off the paper") << QStringList{"UPDATE _CKControl SET CtlY = 99999 WHERE rowid = 2"}
                                       << "超出纸张";
        // The type id is set to 0 in both the type table and its items, so they still match each
        // other.
        QTest::newRow("type id 0") << QStringList{"UPDATE _CKTypeTable SET CheckTypeID = 0",
                                                  "UPDATE _CKControl SET CheckTypeID = 0"}
                                   << "编号无效";
        QTest::newRow("no items") << QStringList{"DELETE FROM _CKControl"} << "没有打印项目";
        // Only the last type's items are bad; the list comparison then proves the earlier, valid
        // types were not imported either.
        QTest::newRow("second type bad")
            << QStringList{"UPDATE _CKControl SET CtlX = -5 WHERE CheckTypeID = (SELECT max(CheckTypeID) FROM "
                           "_CKTypeTable)"}
            << "超出纸张";
    }
    void hostilePackagesImportNothing()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, message);
        const QString list = cli({"template", "list", "--home", m_home->path()}).out;
        QStringList types;
        // Two entries are added per template, "--type" and its name.
        for (const QString& l : list.split('\n', Qt::SkipEmptyParts))
            types << "--type" << object(l).value("TypeName").toString();
        // At least four entries, that is, at least two templates.
        QVERIFY(types.size() >= 4);
        // Copies the standard picture to two more names under Image before exporting.
        for (const char* picture : {"kdd_economy.jpg", "kdd_cod.jpg"})
            QFile::copy(m_home->file("Image/kdd_standard.jpg"), m_home->file("Image/") + QString::fromUtf8(picture));
        const QString package = m_out.filePath("hostile.qsn");
        QFile::remove(package);
        const Run exported =
            cli(QStringList{"template", "export", "--home", m_home->path(), "--out", package} + types.mid(0, 4));
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        QVERIFY(alterPackage(package, statements));
        QElapsedTimer t;
        t.start();
        // --replace rules out a name clash as the reason for refusal, leaving only the hostile
        // content.
        const Run r = cli({"template", "import", "--home", m_home->path(), "--file", package, "--replace"});
        // The refusal must come within 30 seconds, which the endless view would otherwise exceed.
        QVERIFY(t.elapsed() < 30000);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(cli({"template", "list", "--home", m_home->path()}).out, list);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code");
        QTest::newRow("missing package") << QStringList{"import", "--file", "nothing.qsn"} << "打开模版失败！" << 1;
        QTest::newRow("unknown type") << QStringList{"export", "--type", "快递单（无）", "--out", "x.qsn"}
                                      << "模板不存在：快递单（无）" << 1;
        QTest::newRow("no output") << QStringList{"export", "--type", "快递单（通用标准快递单）"} << "用法" << 2;
        QTest::newRow("unknown action") << QStringList{"rename"} << "用法" << 2;
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(int, code);
        QStringList full{"template"};
        // The action comes first, then --home, then the row's other arguments.
        full << args.first() << "--home" << m_home->path();
        for (QString a : args.mid(1))
            full << (a.endsWith(".qsn") ? m_out.filePath(a) : a);
        const Run r = cli(full);
        // Usage errors give exit code 2, the others 1.
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TstCliTemplate)
#include "tst_cli_template.moc"
