#include "storage/Database.h"
#include "support/CliRun.h"
#include "support/TestHome.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {
using qsn::test::cli;
using qsn::test::runProgram;
using Run = qsn::test::CliRun;

QJsonObject object(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

} // namespace

class TstCliTemplate : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    QTemporaryDir m_out;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QImage picture(100, 50, QImage::Format_RGB32);
        picture.fill(Qt::white);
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
        QCOMPARE(lines.size(), 3);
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
        QVERIFY(e.value("items").toInt() > 10);

        const Run imported =
            cli({"template", "import", "--home", m_home->path(), "--file", package, "--name", "导入副本"});
        QCOMPARE(imported.err, QString());
        QCOMPARE(imported.code, 0);
        const QJsonObject i = object(imported.out.trimmed()).value("imported").toArray().first().toObject();
        QCOMPARE(i.value("typeName").toString(), QStringLiteral("快递单（导入副本）"));
        QCOMPARE(i.value("replaced").toBool(), false);
        QCOMPARE(i.value("items").toInt(), e.value("items").toInt());
        QVERIFY(QFileInfo::exists(m_home->file("Image/" + i.value("imgFile").toString())));
        QCOMPARE(cli({"template", "list", "--home", m_home->path()}).out.count('\n'), 4);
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
        full << args.first() << "--home" << m_home->path();
        for (QString a : args.mid(1))
            full << (a.endsWith(".qsn") ? m_out.filePath(a) : a);
        const Run r = cli(full);
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TstCliTemplate)
#include "tst_cli_template.moc"
