/*
 * Checks explainError, which turns known library error text into a Chinese sentence telling the
 * user what to do and returns any other text as given. Each data row pairs a raw detail with the
 * sentence the result must start with; the result must also end with that detail in full-width
 * brackets.
 */
#include "core/common/ErrorText.h"

#include <QtTest>

using qsn::explainError;

class TstErrorText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A library's words reach the user as a Chinese sentence that says what to do, with the words kept after it.
    void librariesAreExplained_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("sqlite fetch") << "Unable to fetch row" << "读取数据库时出错";
        // The text holds both the locked and the fetch wording, and the locked sentence is
        // expected, so that match wins over the plain fetch failure.
        QTest::newRow("locked") << "database is locked Unable to fetch row" << "数据库正被另一个程序或窗口使用";
        QTest::newRow("json") << "unterminated object" << "JSON 格式有误：大括号没有成对";
        QTest::newRow("painter") << "QPainter::begin(): Returned false" << "无法开始打印";
        QTest::newRow("zip") << "Not a zip archive" << "文件不是有效的 Excel 工作簿";
        QTest::newRow("full disk") << "database or disk is full" << "磁盘空间已满";
    }
    void librariesAreExplained()
    {
        QFETCH(QString, detail);
        QFETCH(QString, sentence);
        const QString shown = explainError(detail);
        QVERIFY2(shown.startsWith(sentence), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("（详细信息：") + detail + QStringLiteral("）")), qPrintable(shown));
    }

    void othersPassUnchanged()
    {
        QCOMPARE(explainError(QStringLiteral("打印机缺纸")), QStringLiteral("打印机缺纸"));
        QCOMPARE(explainError(QStringLiteral("some other failure")), QStringLiteral("some other failure"));
        // A null string comes back null, with no brackets added.
        QCOMPARE(explainError(QString()), QString());
    }
};

QTEST_APPLESS_MAIN(TstErrorText)
#include "tst_errortext.moc"
