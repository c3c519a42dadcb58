/*
 * Unit tests for the qsn text, file and utility helpers: Chinese capital amounts, digit and number
 * parsing, splitting, tag extraction, version text, input colours, settings writing, folder
 * deletion, copying and listing, random ranges and stored-text encipherment. Most tests are
 * data-driven: each _data slot lists rows whose columns the matching slot fetches by name and
 * passes to one helper. File tests build fresh trees in a QTemporaryDir. Tests that replace
 * AppRoot or Rng capture their results first and put the shared state back before any check can
 * end the test early.
 */
#include "core/common/TextUtil.h"

#include "core/common/AppRoot.h"
#include "core/common/InputColors.h"
#include "core/common/Rng.h"
#include "core/common/TextWidth.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// True only when the file opened and every byte was written, so callers can wrap it in QVERIFY.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// An unopenable file gives an empty array, which then fails any comparison with expected content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstTextUtil : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Columns are the amount, the number of whole-digit places, the pattern that chooses zero, one
    // or two decimals, and the expected capital digits, one per place. Whole digits are padded on
    // the left with 零 up to the width, and decimals are appended outside that width.
    void capitalDigits_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero is one 零 whatever the width") << 0.0 << 5 << u"0.00"_s << u"零"_s;
        // 12 has two whole digits, more than width 1, so the overflow sentence replaces the
        // digits.
        QTest::newRow("too many whole digits") << 12.0 << 1 << u"0"_s << u"超出位数限制"_s;
        QTest::newRow("whole digits equal width") << 12.0 << 2 << u"0"_s << u"壹贰"_s;
        QTest::newRow("padded with 零") << 12.0 << 3 << u"0"_s << u"零壹贰"_s;
        // 1234.5 at width 5 with two decimals is 01234 plus 50, giving 零壹贰叁肆伍零.
        QTest::newRow("two decimals") << 1234.5 << 5 << u"0.00"_s << u"零壹贰叁肆伍零"_s;
        QTest::newRow("two decimals, short pattern") << 1234.5 << 4 << u".00"_s << u"壹贰叁肆伍零"_s;
        // 1234.56 to one decimal is 1234.6, so the last digit is 陆.
        QTest::newRow("one decimal rounds") << 1234.56 << 4 << u"0.0"_s << u"壹贰叁肆陆"_s;
        QTest::newRow("one decimal, short pattern") << 1234.5 << 4 << u".0"_s << u"壹贰叁肆伍"_s;
        QTest::newRow("other pattern shows two decimals") << 1234.5 << 4 << u"#,##0.00"_s << u"壹贰叁肆伍零"_s;
        QTest::newRow("decimals do not count against width") << 1234.5 << 3 << u"0.00"_s << u"超出位数限制"_s;
        QTest::newRow("below one yuan") << 0.5 << 2 << u"0.00"_s << u"零零伍零"_s;
        // 9.996 rounds to 10.00, which now has two whole digits and exactly fills width 2.
        QTest::newRow("rounding carries into whole part") << 9.996 << 2 << u"0.00"_s << u"壹零零零"_s;
        // 12.5 and 13.5 both round up, to 13 and 14, so halves round away from zero rather than to
        // even.
        QTest::newRow("half a yuan rounds up") << 12.5 << 3 << u"0"_s << u"零壹叁"_s;
        QTest::newRow("half a yuan rounds up, odd") << 13.5 << 3 << u"0"_s << u"零壹肆"_s;
        QTest::newRow("half a jiao rounds up") << 2.25 << 1 << u"0.0"_s << u"贰叁"_s;
        // 1.005 is held slightly below 1.005 in binary, yet it gives 1.01, so rounding follows the
        // typed decimal.
        QTest::newRow("half a fen as typed, below in binary") << 1.005 << 1 << u"0.00"_s << u"壹零壹"_s;
        QTest::newRow("just below half stays down") << 12.49 << 3 << u"0"_s << u"零壹贰"_s;
        // Negative amounts and 1e13 give an empty string, whereas too many digits for the width
        // gives the overflow sentence.
        QTest::newRow("negative") << -12.0 << 3 << u"0"_s << QString();
        QTest::newRow("10^13") << 1e13 << 20 << u"0"_s << QString();
    }
    void capitalDigits()
    {
        QFETCH(double, amount);
        QFETCH(int, width);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(qsn::capitalDigits(amount, width, pattern), expected);
    }

    // The expected texts show the rules: 整 ends amounts with no fen, one 零 stands for any run of
    // zeros between non-zero digits, and 万 and 亿 group the units.
    void capitalAmount_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << u"零元整"_s;
        // Below one yuan the 零元 prefix is dropped, and an amount ending in fen has no 整.
        QTest::newRow("fen only, no leading 零元") << 0.05 << u"伍分"_s;
        QTest::newRow("jiao only") << 0.5 << u"伍角整"_s;
        QTest::newRow("hundred") << 100.0 << u"壹佰元整"_s;
        QTest::newRow("yuan and jiao") << 1234.5 << u"壹仟贰佰叁拾肆元伍角整"_s;
        QTest::newRow("ten with jiao") << 10.5 << u"壹拾元伍角整"_s;
        QTest::newRow("zero jiao before fen") << 1.05 << u"壹元零伍分"_s;
        QTest::newRow("zeros between yuan and fen") << 1000.01 << u"壹仟元零壹分"_s;
        QTest::newRow("hundred thousand") << 100000.0 << u"壹拾万元整"_s;
        // 100010 is 拾万 then 0010, and the zeros between them are spoken as a single 零.
        QTest::newRow("zero inside wan group") << 100010.0 << u"壹拾万零壹拾元整"_s;
        // For 1e8 the 万 group is all zeros, so no 万 follows 亿.
        QTest::newRow("hundred million drops 万") << 1e8 << u"壹亿元整"_s;
        QTest::newRow("top unit 万亿") << 1e12 << u"壹万亿元整"_s;
        // Thirteen whole digits reach the top unit 万亿; 1e13 has one digit more, and the row below
        // expects an empty string for it.
        QTest::newRow("largest amount") << 9999999999999.99
                                        << u"玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"_s;
        // 0.125 and 0.375 round up to 0.13 and 0.38, so half a fen also rounds away from zero.
        QTest::newRow("half a fen rounds up") << 0.125 << u"壹角叁分"_s;
        QTest::newRow("half a fen rounds up, odd") << 0.375 << u"叁角捌分"_s;
        // 2.675 is held slightly below 2.675 in binary but still rounds up to 2.68.
        QTest::newRow("half a fen as typed, below in binary") << 2.675 << u"贰元陆角捌分"_s;
        // 9.995 rounds to 10.00, and the carry passes through jiao into yuan.
        QTest::newRow("half a fen carries into yuan") << 9.995 << u"壹拾元整"_s;
        QTest::newRow("less than half a fen") << 0.004 << u"零元整"_s;
        QTest::newRow("negative") << -0.01 << QString();
        QTest::newRow("10^13 yuan has no unit") << 1e13 << QString();
        QTest::newRow("not a number") << std::nan("") << QString();
    }
    void capitalAmount()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(qsn::capitalAmount(amount), expected);
    }

    // Full-width digits and the full-width, ideographic and ASCII full stops become ASCII. Commas
    // of either width, blanks, letters, hyphens and currency words are dropped.
    void digitsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full-width digits, comma, currency") << u"１２,３4.5元"_s << u"1234.5"_s;
        QTest::newRow("full-width comma") << u"１，２３"_s << u"123"_s;
        QTest::newRow("full-width full stop") << u"12．5"_s << u"12.5"_s;
        QTest::newRow("ideographic full stop") << u"12。5"_s << u"12.5"_s;
        QTest::newRow("thousands separators") << u" 1,234.50 "_s << u"1234.50"_s;
        QTest::newRow("waybill number loses letters") << u"SF-0123456789"_s << u"0123456789"_s;
        QTest::newRow("no digits") << u"快递费"_s << u""_s;
        QTest::newRow("blank") << u"  "_s << u""_s;
    }
    void digitsOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(qsn::digitsOnly(text), expected);
    }

    // Every gap between separators gives an item, empty ones included, and an empty separator
    // gives the whole text as one item.
    void splitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("consecutive separators") << u"a,,b"_s << u","_s << QStringList{"a", "", "b"};
        QTest::newRow("leading and trailing") << u",a,"_s << u","_s << QStringList{"", "a", ""};
        QTest::newRow("separator absent") << u"abc"_s << u","_s << QStringList{"abc"};
        // Empty text gives one empty item, not an empty list.
        QTest::newRow("empty text") << u""_s << u","_s << QStringList{""};
        QTest::newRow("empty separator") << u"a,b"_s << u""_s << QStringList{"a,b"};
        QTest::newRow("long separator") << u"甲||乙|丙"_s << u"||"_s << QStringList{"甲", u"乙|丙"_s};
    }
    void splitText()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QStringList, expected);
        QCOMPARE(qsn::splitText(text, separator), expected);
    }

    // Both helpers split at the first separator. With no separator, or an empty one, the whole
    // text is before and after is empty.
    void textBeforeAfter_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("first separator counts") << u"="_s << u"k=v=w"_s << u"k"_s << u"v=w"_s;
        QTest::newRow("separator absent") << u"="_s << u"kv"_s << u"kv"_s << u""_s;
        QTest::newRow("separator first") << u"="_s << u"=v"_s << u""_s << u"v"_s;
        QTest::newRow("separator last") << u"="_s << u"k="_s << u"k"_s << u""_s;
        QTest::newRow("long separator") << u"："_s << u"电话：123"_s << u"电话"_s << u"123"_s;
        QTest::newRow("empty separator") << u""_s << u"kv"_s << u"kv"_s << u""_s;
    }
    void textBeforeAfter()
    {
        QFETCH(QString, separator);
        QFETCH(QString, text);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QCOMPARE(qsn::textBefore(separator, text), before);
        QCOMPARE(qsn::textAfter(separator, text), after);
    }

    // lastPos is a 1-based position counted in bytes, with each Chinese character taking 2 and 0
    // meaning not found. In a中b中 the last 中 starts at byte 5.
    void lastPosAndCount_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lastPos");
        QTest::addColumn<int>("count");
        QTest::newRow("ascii") << u"b"_s << u"abcb"_s << 4 << 2;
        QTest::newRow("byte position after Chinese") << u"b"_s << u"中b"_s << 3 << 1;
        QTest::newRow("Chinese part") << u"中"_s << u"a中b中"_s << 5 << 2;
        // countOccurrences skips past each match, so it finds one aa in aaa, while lastPos reports
        // 2, the last place aa starts.
        QTest::newRow("occurrences do not overlap") << u"aa"_s << u"aaa"_s << 2 << 1;
        QTest::newRow("absent") << u"x"_s << u"abc"_s << 0 << 0;
        QTest::newRow("empty part") << u""_s << u"abc"_s << 0 << 0;
        QTest::newRow("empty text") << u"a"_s << u""_s << 0 << 0;
    }
    void lastPosAndCount()
    {
        QFETCH(QString, part);
        QFETCH(QString, text);
        QFETCH(int, lastPos);
        QFETCH(int, count);
        QCOMPARE(qsn::lastPos(part, text), lastPos);
        QCOMPARE(qsn::countOccurrences(part, text), count);
    }

    // isNumberText accepts sign, leading or trailing point, exponent and surrounding blanks. It
    // rejects separators, overflow, the word inf, hexadecimal and full-width digits. isDigitText
    // accepts only ASCII digits and nothing else.
    void numberAndDigitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("digits");
        QTest::newRow("digits") << u"0123"_s << true << true;
        QTest::newRow("decimal") << u"12.5"_s << true << false;
        QTest::newRow("signed") << u"-1.5"_s << true << false;
        QTest::newRow("leading point") << u".5"_s << true << false;
        QTest::newRow("trailing point") << u"1."_s << true << false;
        QTest::newRow("exponent") << u"2E3"_s << true << false;
        QTest::newRow("surrounding blanks") << u" 12 "_s << true << false;
        QTest::newRow("empty") << u""_s << false << false;
        QTest::newRow("blank") << u"  "_s << false << false;
        QTest::newRow("thousands separator") << u"1,000"_s << false << false;
        QTest::newRow("two points") << u"1.2.3"_s << false << false;
        QTest::newRow("letters") << u"12a"_s << false << false;
        QTest::newRow("infinity word") << u"inf"_s << false << false;
        QTest::newRow("overflow") << u"1e999"_s << false << false;
        QTest::newRow("hexadecimal") << u"0x10"_s << false << false;
        QTest::newRow("full-width digits") << u"１２"_s << false << false;
    }
    void numberAndDigitText()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(bool, digits);
        QCOMPARE(qsn::isNumberText(text), number);
        QCOMPARE(qsn::isDigitText(text), digits);
    }

    // joinList skips empty items but keeps blank ones unless trim is set. It changes the caller's
    // list in place: trimming rewrites the items, and sorting reorders them without regard to case
    // after trimming.
    void joinList_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<bool>("sort");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<QString>("joined");
        QTest::addColumn<QStringList>("listAfter");
        const QStringList items{"b", " C ", "", " ", "a"};
        // The blank item stays as a blank between semicolons; only the empty item is skipped.
        QTest::newRow("plain skips only empty items") << items << false << false << u"b; C ; ;a"_s << items;
        QTest::newRow("trim changes the list")
            << items << false << true << u"b;C;a"_s << QStringList{"b", "C", "", "", "a"};
        QTest::newRow("sort without case")
            << QStringList{"b", "C", "a"} << true << false << u"a;b;C"_s << QStringList{"a", "b", "C"};
        QTest::newRow("trim before sort") << items << true << true << u"a;b;C"_s << QStringList{"", "", "a", "b", "C"};
        QTest::newRow("empty list") << QStringList{} << true << true << u""_s << QStringList{};
    }
    void joinList()
    {
        QFETCH(QStringList, list);
        QFETCH(bool, sort);
        QFETCH(bool, trim);
        QFETCH(QString, joined);
        QFETCH(QStringList, listAfter);
        QCOMPARE(qsn::joinList(list, ";", sort, trim), joined);
        QCOMPARE(list, listAfter);
    }

    // Width n means lines of 2n bytes, with Chinese characters counting 2 and ASCII 1. A character
    // that straddles the limit stays on the current line, giving 2n+1 bytes, and the next line
    // starts afresh.
    void splitByWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty gives no lines") << QString() << 3 << QStringList{};
        QTest::newRow("exactly 2n ascii bytes") << u"abcdef"_s << 3 << QStringList{"abcdef"};
        QTest::newRow("exactly 2n Chinese bytes") << u"中文字"_s << 3 << QStringList{u"中文字"_s};
        QTest::newRow("one byte over") << u"abcdefg"_s << 3 << QStringList{"abcdef", "g"};
        // At width 2, abc is 3 bytes and 中 brings the line to 5, one past 4, so 中 stays and d
        // starts the second line.
        QTest::newRow("straddling character gives 2n+1 bytes") << u"abc中d"_s << 2 << QStringList{u"abc中"_s, "d"};
        QTest::newRow("Chinese only") << u"中文字符测试"_s << 2 << QStringList{u"中文"_s, u"字符"_s, u"测试"_s};
        // a中文 is 5 bytes, one over, and 字符 is exactly 4, so only the first line overshoots.
        QTest::newRow("odd start then even lines") << u"a中文字符"_s << 2 << QStringList{u"a中文"_s, u"字符"_s};
        QTest::newRow("width below 1 counts as 1") << u"abc"_s << 0 << QStringList{"ab", "c"};
        // A surrogate pair counts as one character and is never split in half.
        QTest::newRow("surrogate pair is one character") << u"𠀋𠀋a"_s << 1 << QStringList{u"𠀋"_s, u"𠀋"_s, "a"};
        QTest::newRow("address") << u"浙江省杭州市西湖区文三路90号东部软件园"_s << 8
                                 << QStringList{u"浙江省杭州市西湖"_s, u"区文三路90号东部"_s, u"软件园"_s};
    }
    void splitByWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, expected);
        const QStringList lines = qsn::splitByWidth(text, width);
        QCOMPARE(lines, expected);
        // Beyond the expected list, joining the lines must rebuild the text exactly.
        QCOMPARE(lines.join(QString()), text);
        const int limit = 2 * std::max(width, 1);
        // Every line but the last must be exactly the limit or one over it; the last may be
        // shorter.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const int w = qsn::textWidth(lines[i]);
            QVERIFY2(w == limit || w == limit + 1, qPrintable(lines[i]));
        }
        if (!lines.isEmpty())
            QVERIFY(qsn::textWidth(lines.last()) <= limit);
    }

    // getTagText returns the text between <inner> and </inner>. When the outer tag is given and
    // present with its closing tag, only the first outer block is searched; when it is empty or
    // absent, the whole text is searched. An outer tag that is opened but never closed gives an
    // empty result.
    void getTagText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outer");
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QString>("expected");
        const QString two = u"<x><id>1</id></x><y><id>2</id></y>"_s;
        QTest::newRow("empty text") << QString() << u""_s << u"id"_s << u""_s;
        QTest::newRow("first inner tag") << two << u""_s << u"id"_s << u"1"_s;
        QTest::newRow("outer tag narrows") << two << u"y"_s << u"id"_s << u"2"_s;
        QTest::newRow("absent outer tag searches all") << two << u"z"_s << u"id"_s << u"1"_s;
        QTest::newRow("inner only outside the outer tag")
            << u"<id>1</id><y><no>2</no></y>"_s << u"y"_s << u"id"_s << u""_s;
        QTest::newRow("missing closing inner tag") << u"<a><id>1</a>"_s << u""_s << u"id"_s << u""_s;
        QTest::newRow("missing opening inner tag") << u"1</id>"_s << u""_s << u"id"_s << u""_s;
        QTest::newRow("missing closing outer tag") << u"<y><id>2</id>"_s << u"y"_s << u"id"_s << u""_s;
        // A closing tag that comes before the first opening tag is skipped, so the value after
        // <id> is found.
        QTest::newRow("closing tag before opening is ignored") << u"</id><id>3</id>"_s << u""_s << u"id"_s << u"3"_s;
        QTest::newRow("empty value") << u"<id></id>"_s << u""_s << u"id"_s << u""_s;
        QTest::newRow("tag names keep case") << u"<ID>1</ID>"_s << u""_s << u"id"_s << u""_s;
        QTest::newRow("Chinese value") << u"<r><msg>成功</msg></r>"_s << u"r"_s << u"msg"_s << u"成功"_s;
    }
    void getTagText()
    {
        QFETCH(QString, text);
        QFETCH(QString, outer);
        QFETCH(QString, inner);
        QFETCH(QString, expected);
        QCOMPARE(qsn::getTagText(text, outer, inner), expected);
    }

    // Version text is dot-separated whole numbers with no leading zeros. A part count below 2 acts
    // as 2 and above 4 acts as 4, and each shorter form is a prefix of the longer one.
    void versionTextHasTheAskedParts()
    {
        const QRegularExpression number(u"^(0|[1-9][0-9]*)$"_s);
        for (int parts = 2; parts <= 4; ++parts) {
            const QStringList numbers = qsn::getVersionText(parts).split(u'.');
            QCOMPARE(numbers.size(), parts);
            for (const QString& n : numbers)
                QVERIFY2(number.match(n).hasMatch(), qPrintable(n));
        }
        QVERIFY(qsn::getVersionText(4).startsWith(qsn::getVersionText(3) + u'.'));
        QVERIFY(qsn::getVersionText(3).startsWith(qsn::getVersionText(2) + u'.'));
        QCOMPARE(qsn::getVersionText(1), qsn::getVersionText(2));
        QCOMPARE(qsn::getVersionText(9), qsn::getVersionText(4));
    }

    // Nine named colours run from 浅绿 to 土黄, and the default among them is 军绿.
    void inputColors()
    {
        const auto& colors = qsn::inputColors();
        QCOMPARE(colors.size(), 9);
        QCOMPARE(colors.first().name, u"浅绿"_s);
        QCOMPARE(colors.last().name, u"土黄"_s);
        const auto it = std::find_if(colors.begin(), colors.end(),
                                     [](const qsn::InputColor& c) { return c.color == qsn::defaultInputColor; });
        QVERIFY(it != colors.end());
        QCOMPARE(it->name, u"军绿"_s);
        // 12181401 = 0xB9DF99: red in the lowest byte.
        QCOMPARE(qsn::bgrRed(qsn::defaultInputColor), 0x99);
        QCOMPARE(qsn::bgrGreen(qsn::defaultInputColor), 0xDF);
        QCOMPARE(qsn::bgrBlue(qsn::defaultInputColor), 0xB9);
        for (const qsn::InputColor& c : colors)
            QCOMPARE(qsn::toBgr(qsn::bgrRed(c.color), qsn::bgrGreen(c.color), qsn::bgrBlue(c.color)), c.color);
        // Each channel is clamped to 0..255, so red 300 becomes 255 and green -1 becomes 0.
        QCOMPARE(qsn::toBgr(300, -1, 0), 0xFF);
    }

    // setPath points native user settings at the temporary folder, so writes land there. A fresh
    // QSettings with the same two names then reads both values back, the comma and path included.
    void writeRegistryStringCreatesTheKey()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        qsn::writeRegistryString("QsnTest", "Printer", "LastUser", u"张三, 李四"_s);
        qsn::writeRegistryString("QsnTest", "Printer", "Path", u"/opt/qsn"_s);
        QSettings back(QSettings::NativeFormat, QSettings::UserScope, "QsnTest", "Printer");
        QCOMPARE(back.value("LastUser").toString(), u"张三, 李四"_s);
        QCOMPARE(back.value("Path").toString(), u"/opt/qsn"_s);
    }

    // The tree holds a read-only file, a hidden file, a nested folder and two symbolic links
    // pointing outside it. deleteFolder, given the path with a trailing slash, must remove the
    // whole tree, links included, while the files the links point to keep their content.
    void deleteFolderRemovesTreeButNotLinkTargets()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir base(dir.path());
        QVERIFY(base.mkpath("outside"));
        QVERIFY(writeFile(base.filePath("outside/keep.txt"), "keep"));
        QVERIFY(base.mkpath("victim/sub/deeper"));
        QVERIFY(writeFile(base.filePath("victim/a.txt"), "a"));
        QVERIFY(writeFile(base.filePath("victim/.hidden"), "h"));
        QVERIFY(writeFile(base.filePath("victim/sub/deeper/b.txt"), "b"));
        QVERIFY(QFile::setPermissions(base.filePath("victim/a.txt"), QFile::ReadOwner));
        QVERIFY(QFile::link(base.filePath("outside"), base.filePath("victim/sub/link")));
        QVERIFY(QFile::link(base.filePath("outside/keep.txt"), base.filePath("victim/filelink")));

        QVERIFY(qsn::deleteFolder(base.filePath("victim") + u'/'));
        QVERIFY(!QFileInfo::exists(base.filePath("victim")));
        QCOMPARE(readFile(base.filePath("outside/keep.txt")), QByteArray("keep"));
    }

    // deleteFolder refuses an empty path, a missing path, a plain file and a symbolic link, with
    // or without a trailing slash. It also refuses the program folder set through AppRoot and any
    // folder above it.
    void deleteFolderRefuses()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir base(dir.path());
        QVERIFY(base.mkpath("real"));
        QVERIFY(writeFile(base.filePath("real/x.txt"), "x"));
        QVERIFY(writeFile(base.filePath("file.txt"), "f"));
        QVERIFY(QFile::link(base.filePath("real"), base.filePath("link")));
        QVERIFY(base.mkpath("home/app"));

        QVERIFY(!qsn::deleteFolder(QString()));
        QVERIFY(!qsn::deleteFolder(base.filePath("missing")));
        QVERIFY(!qsn::deleteFolder(base.filePath("file.txt")));
        QVERIFY(!qsn::deleteFolder(base.filePath("link")));
        QVERIFY(!qsn::deleteFolder(base.filePath("link") + u'/'));
        QVERIFY(QFileInfo::exists(base.filePath("real/x.txt")));

        // Both results are captured before AppRoot::reset and checked afterwards, so a failing
        // check cannot leave the test path installed.
        qsn::AppRoot::setPath(base.filePath("home/app"));
        const bool programFolder = qsn::deleteFolder(base.filePath("home/app"));
        const bool parentOfProgram = qsn::deleteFolder(base.filePath("home"));
        qsn::AppRoot::reset();
        QVERIFY(!programFolder);
        QVERIFY(!parentOfProgram);
        QVERIFY(QFileInfo(base.filePath("home/app")).isDir());
    }

    // copyFileTo fully overwrites a longer target and creates a new file. A missing source leaves
    // the target as it was, and copying a file onto itself, even through a /./ path, is refused
    // with the source left intact.
    void copyFileToReplacesTarget()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath("source.ini");
        const QString target = dir.filePath("target.ini");
        QVERIFY(writeFile(source, "short"));
        QVERIFY(writeFile(target, "a much longer old content"));

        QVERIFY(qsn::copyFileTo(source, target));
        QCOMPARE(readFile(target), QByteArray("short"));
        QVERIFY(qsn::copyFileTo(source, dir.filePath("new.ini")));
        QCOMPARE(readFile(dir.filePath("new.ini")), QByteArray("short"));

        QVERIFY(!qsn::copyFileTo(dir.filePath("missing.ini"), target));
        QCOMPARE(readFile(target), QByteArray("short"));
        QVERIFY(!qsn::copyFileTo(source, source));
        QVERIFY(!qsn::copyFileTo(source, dir.path() + "/./source.ini"));
        QCOMPARE(readFile(source), QByteArray("short"));
        // A target folder that does not exist makes the copy fail.
        QVERIFY(!qsn::copyFileTo(source, dir.filePath("no/such/folder/x.ini")));
    }

    // Only regular, visible files match: the hidden file, the folder and the link named like .doc
    // files are left out. Matching ignores case, *.doc leaves out x.docx, brackets are literal
    // characters, and results come back sorted by name.
    void listFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir base(dir.path());
        for (const char* name : {"b.doc", "A.DOC", "c.txt", ".hidden.doc", "x.docx"})
            QVERIFY(writeFile(base.filePath(name), "x"));
        QVERIFY(base.mkdir("folder.doc"));
        QVERIFY(QFile::link(base.filePath("c.txt"), base.filePath("link.doc")));

        QCOMPARE(qsn::listFiles(dir.path(), "*.doc"), (QStringList{"A.DOC", "b.doc"}));
        QCOMPARE(qsn::listFiles(dir.path() + u'/', "?.TXT"), QStringList{"c.txt"});
        QCOMPARE(qsn::listFiles(dir.path(), "*.*"), (QStringList{"A.DOC", "b.doc", "c.txt", "x.docx"}));
        QCOMPARE(qsn::listFiles(dir.path(), "[ab].doc"), QStringList{});
        QCOMPARE(qsn::listFiles(dir.path(), "*.xls"), QStringList{});
        QCOMPARE(qsn::listFiles(base.filePath("missing"), "*"), QStringList{});
    }

    // fileSizeOf takes a plain path or a wildcard pattern. For a pattern it reports the first
    // match by name, ignoring case; unlike listFiles, hidden files count. It returns -1 when no
    // file matches, for folders, missing folders and an empty path, while an empty file gives 0.
    void fileSizeOf()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir base(dir.path());
        QVERIFY(writeFile(base.filePath("b.zip"), "12345"));
        QVERIFY(writeFile(base.filePath("a.zip"), "123"));
        QVERIFY(writeFile(base.filePath(".h.bin"), "1234567"));
        QVERIFY(writeFile(base.filePath("empty.dat"), ""));
        QVERIFY(base.mkdir("d.dir"));

        QCOMPARE(qsn::fileSizeOf(base.filePath("b.zip")), qint64(5));
        QCOMPARE(qsn::fileSizeOf(base.filePath("*.ZIP")), qint64(3));
        QCOMPARE(qsn::fileSizeOf(base.filePath("*.bin")), qint64(7));
        QCOMPARE(qsn::fileSizeOf(base.filePath("empty.dat")), qint64(0));
        QCOMPARE(qsn::fileSizeOf(base.filePath("*.dir")), qint64(-1));
        QCOMPARE(qsn::fileSizeOf(base.filePath("*.xls")), qint64(-1));
        QCOMPARE(qsn::fileSizeOf(base.filePath("missing/*")), qint64(-1));
        QCOMPARE(qsn::fileSizeOf(QString()), qint64(-1));
    }

    // 500 draws from [3, 6) must each stay in range and together hit all three values, and equal
    // bounds give that bound. A function installed in Rng takes over the draws, here returning
    // high - 1, and an empty one is installed before the result is checked.
    void randomInRangeStaysInRange()
    {
        QSet<int> seen;
        for (int i = 0; i < 500; ++i) {
            const int n = qsn::randomInRange(3, 6);
            QVERIFY(n >= 3 && n < 6);
            seen.insert(n);
        }
        QCOMPARE(seen.size(), 3);
        QCOMPARE(qsn::randomInRange(4, 4), 4);
        qsn::Rng::install([](int, int high) { return high - 1; });
        const int scripted = qsn::randomInRange(0, 10);
        qsn::Rng::install({});
        QCOMPARE(scripted, 9);
    }

    // Text is padded with zero bytes to a multiple of 8 and written as uppercase hex, two digits
    // per byte. Six Chinese characters are 18 bytes, padded to 24, so 48 digits. Exactly 8 bytes
    // need no padding, while empty text still gives one block of 16 digits.
    void storedTextRoundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("cipherHexLength");
        QTest::newRow("host name") << u"kdd.example.com"_s << u"QsnKdd2024!#"_s << 32;
        QTest::newRow("exactly one block, no zero byte") << u"12345678"_s << u"QsnKdd2024!#"_s << 16;
        QTest::newRow("Chinese") << u"青隼快递打印"_s << u"abcdefghijkl"_s << 48;
        QTest::newRow("empty text still makes a block") << u""_s << u"abcdefghijkl"_s << 16;
        QTest::newRow("empty key is a weak key") << u"weak"_s << u""_s << 16;
        QTest::newRow("long key") << u"x"_s << u"a key longer than twelve characters"_s << 16;
    }
    void storedTextRoundTrip()
    {
        QFETCH(QString, plain);
        QFETCH(QString, key);
        QFETCH(int, cipherHexLength);
        const QString cipher = qsn::encipherStoredText(plain, key);
        QCOMPARE(cipher.size(), cipherHexLength);
        QVERIFY(QRegularExpression("^[0-9A-F]+$").match(cipher).hasMatch());
        QCOMPARE(qsn::decipherStoredText(cipher, key), plain);
        // Lowercase hex deciphers as well, and for non-empty text a changed key must not give the
        // plain text back.
        QCOMPARE(qsn::decipherStoredText(cipher.toLower(), key), plain);
        if (!plain.isEmpty())
            QVERIFY(qsn::decipherStoredText(cipher, key + u'x') != plain);
    }

    void storedTextKnownAnswer()
    {
        // Reference made with an independent DES implementation: the key "QsnKdd2024!#" folds to 30 83 A7 8F 6E 64
        // 64 32, and "kdd.example.com" with one zero byte enciphers in ECB mode to this.
        const QString cipher = u"A4E4FDF2264054F3060217C0985FF98C"_s;
        QCOMPARE(qsn::decipherStoredText(cipher, "QsnKdd2024!#"), u"kdd.example.com"_s);
        QCOMPARE(qsn::encipherStoredText("kdd.example.com", "QsnKdd2024!#"), cipher);
    }

    void storedTextKeyFolding()
    {
        // Characters 0 and 8 both land in key byte 1, so swapping them keeps the key; swapping 0 and 1 does not.
        const QString cipher = qsn::encipherStoredText("kdd.example.com", "ABCDEFGHIJKL");
        QCOMPARE(qsn::decipherStoredText(cipher, "IBCDEFGHAJKL"), u"kdd.example.com"_s);
        QVERIFY(qsn::decipherStoredText(cipher, "BACDEFGHIJKL") != u"kdd.example.com"_s);
        // Only the lowest bit of a key byte differs here; DES ignores it.
        QCOMPARE(qsn::decipherStoredText(cipher, "BBCDEFGHIJKL"), u"kdd.example.com"_s);
    }

    // Empty or blank cipher text returns the literal Error Text!. Malformed hex, whether bad
    // digits, odd length, inner blanks or a 0x prefix, returns an empty string.
    void storedTextBadInput_data()
    {
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << u""_s << u"Error Text!"_s;
        QTest::newRow("blank") << u"  "_s << u"Error Text!"_s;
        QTest::newRow("not hexadecimal") << u"A4E4FDF2264054ZZ"_s << u""_s;
        QTest::newRow("odd number of digits") << u"A4E4FDF2264054F"_s << u""_s;
        QTest::newRow("blank inside") << u"A4E4FDF2 264054F3"_s << u""_s;
        QTest::newRow("prefix") << u"0xA4E4FDF2264054"_s << u""_s;
    }
    void storedTextBadInput()
    {
        QFETCH(QString, cipher);
        QFETCH(QString, expected);
        QCOMPARE(qsn::decipherStoredText(cipher, "QsnKdd2024!#"), expected);
    }
};

QTEST_GUILESS_MAIN(TstTextUtil)
#include "tst_textutil.moc"
