/*
 * Runs the command-line entry points recognizeCommand and splitAddressCommand inside the test
 * process, with input, output and error streams backed by strings. Each test goes through run,
 * which returns the exit code, the non-empty output lines and the error text. jsonl builds --jsonl
 * input, one JSON string per line, and object parses one output line back. TestHome supplies the
 * folder passed with --home to the recognize tests. The exit codes checked are 0 for success, 1
 * when some input line failed, and 2 for a refused option.
 */
#include "AddressCommands.h"

#include "support/TestHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;
using qsn::test::TestHome;

namespace {

// Result of one command call. rc starts at -1, a value none of the tests expect, so a Run that
// never received an exit code cannot pass a check by accident.
struct Run
{
    int rc = -1;
    // Output split at line feeds with empty pieces dropped, so a trailing newline adds no entry
    // and each entry is one answer object.
    QStringList lines;
    QString err;
};

using Command = int (*)(const QStringList&, QTextStream&, QTextStream&, QTextStream&);

// Calls the command with string-backed streams. Both output streams are flushed before their
// strings are read, because QTextStream buffers writes and the strings could otherwise still lack
// the last answers.
Run run(Command command, const QStringList& args, const QString& input)
{
    QString inText = input;
    QString outText;
    QString errText;
    QTextStream in(&inText);
    QTextStream out(&outText);
    QTextStream err(&errText);
    Run r;
    r.rc = command(args, in, out, err);
    out.flush();
    err.flush();
    r.lines = outText.split(u'\n', Qt::SkipEmptyParts);
    r.err = errText;
    return r;
}

// Wraps each text in a one-element array and writes it compactly, then strips the brackets with
// mid(1).chopped(1). For example, a text a, line feed, b becomes the array ["a\nb"] and then the
// quoted string "a\nb". An embedded line break is therefore escaped and cannot split a record.
QString jsonl(const QStringList& texts)
{
    QString out;
    for (const QString& t : texts)
        out += QString::fromUtf8(QJsonDocument(QJsonArray{t}).toJson(QJsonDocument::Compact)).mid(1).chopped(1) + u'\n';
    return out;
}

// A line that is not a JSON object parses to an empty object, so a later value() lookup reads an
// empty string instead of crashing.
QJsonObject object(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

} // namespace

class TstAddressCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Without --jsonl the whole input, line breaks included, is one text and gives one object. The
    // expected prefix ends with the closing brace, so it pins both the key order and the full set
    // of keys.
    void recognizePrintsTheFieldsInOrder()
    {
        TestHome home;
        const Run r = run(
            static_cast<Command>(qsn::cli::recognizeCommand), {u"--home"_s, home.path()},
            u"收货人：张三\n手机号码：13812345678\n所在地区：广东省深圳市南山区\n详细地址：科技园南区深南大道9988号\n"_s);
        QCOMPARE(r.rc, 0);
        QCOMPARE(r.lines.size(), 1);
        QVERIFY(
            r.lines.first().startsWith(u"{\"company\":\"\",\"name\":\"张三\",\"phone\":\"\",\"mobile\":\"13812345678\","
                                       "\"zip\":\"\",\"country\":\"\",\"province\":\"广东省\",\"city\":\"深圳市\","
                                       "\"district\":\"南山区\",\"address\":\"科技园南区深南大道9988号\","
                                       "\"remark\":\"\",\"destination\":\"广东 深圳市 南山区\"}"_s));
    }

    // Many lines are shared among the cores; the answers still come in the order of the lines, each for its own
    // text, and a bad line in the middle gives its error object in its place.
    void manyLinesAreAnsweredInOrder()
    {
        TestHome home;
        QStringList texts;
        // Each text carries its index twice: in the mobile (13800000000 + i) and in the house
        // number (i + 1). An answer given for the wrong text therefore fails on both fields.
        for (int i = 0; i < 5000; ++i)
            texts << u"张三 %1 广东省深圳市南山区科技园%2号"_s.arg(13800000000LL + i).arg(i + 1);
        QString input = jsonl(texts);
        // Searches for the first line break at or after the middle of the input and inserts the
        // bad line just after it, so the bad line lands between two whole records rather than
        // inside one.
        const qsizetype middle = input.indexOf(u'\n', input.size() / 2) + 1;
        input.insert(middle, u"not json\n"_s);
        const Run r =
            run(static_cast<Command>(qsn::cli::recognizeCommand), {u"--jsonl"_s, u"--home"_s, home.path()}, input);
        QCOMPARE(r.rc, 1);
        QCOMPARE(r.lines.size(), texts.size() + 1);
        int bad = 0;
        // i counts only the good answers, so the expected index continues without a gap after the
        // error object. For example, if the error object is line k, line k + 1 is checked against
        // text k.
        for (qsizetype line = 0, i = 0; line < r.lines.size(); ++line) {
            const QJsonObject o = object(r.lines.at(line));
            if (o.contains(u"error"_s)) {
                ++bad;
                continue;
            }
            QCOMPARE(o.value(u"mobile"_s).toString(), QString::number(13800000000LL + i));
            QCOMPARE(o.value(u"address"_s).toString(), u"科技园%1号"_s.arg(i + 1));
            ++i;
        }
        QCOMPARE(bad, 1);
    }

    // With --jsonl every line is one JSON string (so a text may hold line breaks) and gives one object; a line that
    // is not a JSON string gives an error object and the exit code 1, the others are still answered.
    void recognizeJsonl()
    {
        TestHome home;
        // The first text holds line breaks inside one JSON string, which only the --jsonl form can
        // carry in a single record.
        QString input = jsonl({u"收货人：李四\n手机号码：13912345678\n详细地址：湖南省长沙市岳麓区麓山南路932号"_s,
                               u"深圳市福田区华强北路1002号 林生 13923456789"_s});
        input += u"not json\n"_s;
        const Run r =
            run(static_cast<Command>(qsn::cli::recognizeCommand), {u"--jsonl"_s, u"--home"_s, home.path()}, input);
        QCOMPARE(r.rc, 1);
        QCOMPARE(r.lines.size(), 3);
        QCOMPARE(object(r.lines[0]).value(u"name"_s).toString(), u"李四"_s);
        // The region parts are taken off the front of the detailed address, leaving only the
        // street part.
        QCOMPARE(object(r.lines[0]).value(u"address"_s).toString(), u"麓山南路932号"_s);
        // The region table of the program folder gives the province of a city.
        QCOMPARE(object(r.lines[1]).value(u"province"_s).toString(), u"广东省"_s);
        QVERIFY(object(r.lines[2]).contains(u"error"_s));
    }

    void splitAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("district");
        QTest::newRow("province city district")
            << u"湖南省长沙市岳麓区麓山南路932号"_s << u"湖南省"_s << u"长沙市"_s << u"岳麓区"_s;
        // For a municipality the district goes into the city field and the district field stays
        // empty.
        QTest::newRow("municipality") << u"北京市朝阳区建国路88号"_s << u"北京市"_s << u"朝阳区"_s << u""_s;
        QTest::newRow("no region") << u"Room 1203"_s << u""_s << u""_s << u""_s;
    }
    void splitAddress()
    {
        QFETCH(QString, address);
        const Run r = run(static_cast<Command>(qsn::cli::splitAddressCommand), {u"--jsonl"_s}, jsonl({address}));
        QCOMPARE(r.rc, 0);
        QCOMPARE(r.lines.size(), 1);
        const QJsonObject o = object(r.lines[0]);
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, district);
        QCOMPARE(o.value(u"province"_s).toString(), province);
        QCOMPARE(o.value(u"city"_s).toString(), city);
        QCOMPARE(o.value(u"district"_s).toString(), district);
        // Besides the three parts, the answer object must begin with its region key.
        QVERIFY(r.lines[0].startsWith(u"{\"region\":"_s));
    }

    void unknownOptionIsRefused()
    {
        const Run r = run(static_cast<Command>(qsn::cli::recognizeCommand), {u"--frobnicate"_s}, u"x"_s);
        // Exit code 2 marks a refused option, distinct from the 1 of a failed input line. The
        // error text must name the command that refused it.
        QCOMPARE(r.rc, 2);
        QVERIFY(r.err.contains(u"recognize"_s));
    }
};

QTEST_GUILESS_MAIN(TstAddressCommands)
#include "tst_addresscommands.moc"
