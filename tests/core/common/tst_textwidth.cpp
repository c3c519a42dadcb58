/*
 * Checks qsn::textWidth and qsn::charCount together: each data row gives a string with its
 * expected display width and character count, and width() compares both functions against them.
 */
#include "core/common/TextWidth.h"

#include <QtTest>

class TstTextWidth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void width_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("chars");
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("ascii") << QString("26.5kg") << 6 << 6;
        QTest::newRow("chinese") << QStringLiteral("浙江省") << 6 << 3;
        QTest::newRow("mixed") << QStringLiteral("ab中文字") << 8 << 5;
        QTest::newRow("full-width digit") << QStringLiteral("１２") << 4 << 2;
        // The first character lies outside the BMP and takes two QChars, yet it counts as one
        // character of width 2, so with 'a' the totals are width 3 and 2 characters.
        QTest::newRow("non-BMP is one char of width 2") << QStringLiteral("𠀋a") << 3 << 2;
        QTest::newRow("latin-1 counts 2") << QStringLiteral("é") << 2 << 1;
    }
    void width()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, chars);
        QCOMPARE(qsn::textWidth(text), width);
        QCOMPARE(qsn::charCount(text), chars);
    }
};

QTEST_GUILESS_MAIN(TstTextWidth)
#include "tst_textwidth.moc"
