/*
 * Checks that, once FontMap is installed, Windows CJK font names stored in Chinese or English
 * resolve to the matching installed TrueType family and are actually drawn with it. Names FontMap
 * does not know pass through unchanged. Rows are skipped when the target family is not installed.
 */
#include "core/print/FontMap.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QtTest>

using qsn::FontMap;

class TstFontMap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // install runs once before every test, because the QFontInfo check relies on it.
    void initTestCase() { FontMap::install(); }

    void storedNamesDrawWithTrueTypeCjkFonts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("family");
        QTest::newRow("宋体") << QStringLiteral("宋体") << "AR PL UMing CN";
        QTest::newRow("SimSun") << "SimSun" << "AR PL UMing CN";
        QTest::newRow("新宋体") << QStringLiteral("新宋体") << "AR PL UMing CN";
        QTest::newRow("仿宋") << QStringLiteral("仿宋") << "AR PL UMing CN";
        QTest::newRow("黑体") << QStringLiteral("黑体") << "WenQuanYi Zen Hei";
        QTest::newRow("微软雅黑") << QStringLiteral("微软雅黑") << "WenQuanYi Zen Hei";
        QTest::newRow("楷体") << QStringLiteral("楷体") << "AR PL UKai CN";
        QTest::newRow("KaiTi") << "KaiTi" << "AR PL UKai CN";
    }
    void storedNamesDrawWithTrueTypeCjkFonts()
    {
        QFETCH(QString, stored);
        QFETCH(QString, family);
        if (!QFontDatabase::families().contains(family))
            QSKIP("the CJK font packages are not installed");
        QCOMPARE(FontMap::resolve(stored), family);
        QFont f(stored);
        // Building a QFont from the stored name shows that the mapping reaches Qt's font matching,
        // not only resolve.
        QCOMPARE(QFontInfo(f).family(), family);
    }

    void unknownNamesStayAsTheyAre()
    {
        // A name with no candidates gives an empty list, and resolve returns an unknown name
        // exactly as given.
        QVERIFY(FontMap::candidatesFor("Courier New").isEmpty());
        QCOMPARE(FontMap::resolve("No Such Font 123"), QString("No Such Font 123"));
    }
};

QTEST_MAIN(TstFontMap)
#include "tst_fontmap.moc"
