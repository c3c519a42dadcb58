/*
 * Drives the two shell dialogs the way a user would, with key presses and clicks on named child
 * widgets found through findChild. ValueInputDialog is checked for its input filter per kind, its
 * messages, its default title and tip, and the difference between accepting and cancelling.
 * TextListDialog is checked for its font size limits, its paging, and clicking a line that holds
 * an address. Each test builds a dialog with no parent and shows it before typing, so key and
 * mouse events reach visible widgets.
 */
#include "app/common/ValueInputDialog.h"
#include "app/shell/TextListDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace qsn;

class TstShellDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void integerInputTakesDigitsOnly()
    {
        // The kind text " int " has spaces around it and is lower case, yet kind() reports
        // Integer, so the kind is matched loosely.
        ValueInputDialog dlg("重复打印", "请输入份数", " int ", "", nullptr);
        dlg.show();
        QCOMPARE(dlg.kind(), ValueInputDialog::Kind::Integer);
        auto* edit = dlg.findChild<QComboBox*>("edtValue")->lineEdit();
        // Of "1a2-3" only the digits are kept, and the refusal is reported in lbMessage.
        QTest::keyClicks(edit, "1a2-3");
        QCOMPARE(edit->text(), QString("123"));
        QCOMPARE(dlg.findChild<QLabel*>("lbMessage")->text(), QStringLiteral("青隼提示：只能输入数字,谢谢！"));
        // After "123", six more digits leave seven in all, because the edit stops taking digits at
        // seven characters.
        QTest::keyClicks(edit, "456789");
        QCOMPARE(edit->text(), QString("1234567"));
        QCOMPARE(dlg.findChild<QComboBox*>("edtValue")->count(), 11);
        QTest::keyClick(edit, Qt::Key_Return);
        // The check passes if Return moved focus to the OK button, or if the dialog is not the
        // active window, where focus cannot be judged.
        QVERIFY(dlg.findChild<QPushButton*>("btOK")->hasFocus() || !dlg.isActiveWindow());
        dlg.findChild<QPushButton*>("btOK")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.value(), QString("1234567"));
    }

    void floatInputTakesOneDot()
    {
        // The title and tip are empty, so the dialog falls back to its defaults, which are checked
        // next.
        ValueInputDialog dlg("", "", "DOUBLE", "", nullptr);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("用户输入"));
        QCOMPARE(dlg.findChild<QLabel*>("lbTip")->text(), QStringLiteral("请输入:"));
        auto* edit = dlg.findChild<QComboBox*>("edtValue")->lineEdit();
        // "12.5.3x" becomes "12.53": the second dot and the letter are refused, and the digit
        // after them is kept.
        QTest::keyClicks(edit, "12.5.3x");
        QCOMPARE(edit->text(), QString("12.53"));
        QCOMPARE(dlg.findChild<QLabel*>("lbMessage")->text(), QStringLiteral("青隼提示:只能输入数字及点(如: 12.5 )！"));
    }

    void emptyAnswerIsRefusedAndCancelGivesNothing()
    {
        // The default answer is only spaces, so OK must refuse it.
        ValueInputDialog dlg("备注", "请输入备注", "TEXT", "  ", nullptr);
        dlg.show();
        dlg.findChild<QPushButton*>("btOK")->click();
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.findChild<QLabel*>("lbMessage")->text(), QStringLiteral("请输入正确的值，不能为空"));
        auto* edit = dlg.findChild<QComboBox*>("edtValue")->lineEdit();
        edit->setText("  易碎 ");
        // Cancel throws away the typed text, so value() is empty.
        dlg.findChild<QPushButton*>("btCancel")->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.value(), QString());
    }

    void showListFontStaysWithinBoundsAndOpensAddresses()
    {
        TextListDialog dlg;
        QStringList opened;
        // The handler records addresses instead of opening them.
        dlg.setUrlHandler([&](const QString& u) { opened << u; });
        dlg.setLines({"第一行", "官网: http://www.qsn-test.cn/help  ", "最后"});
        dlg.show();
        // Twenty clicks in each direction push the size to both ends. It stops at 20 going up and
        // at 9 going down.
        for (int i = 0; i < 20; ++i)
            dlg.findChild<QPushButton*>("btMoreBig")->click();
        QCOMPARE(dlg.listFontSize(), 20);
        for (int i = 0; i < 20; ++i)
            dlg.findChild<QPushButton*>("btMoreThin")->click();
        QCOMPARE(dlg.listFontSize(), 9);
        // With three lines, one page covers them all. Page down lands on the last row and page up
        // on the first.
        dlg.findChild<QPushButton*>("btPageDown")->click();
        QCOMPARE(dlg.list()->currentRow(), 2);
        dlg.findChild<QPushButton*>("btPageUp")->click();
        QCOMPARE(dlg.list()->currentRow(), 0);
        QListWidgetItem* item = dlg.list()->item(1);
        // The click hits the centre of the second line. The handler gets the address alone,
        // without the label before it or the trailing spaces.
        QTest::mouseClick(dlg.list()->viewport(), Qt::LeftButton, {}, dlg.list()->visualItemRect(item).center());
        QCOMPARE(opened, QStringList{"http://www.qsn-test.cn/help"});
    }
};

QTEST_MAIN(TstShellDialogs)
#include "tst_shelldialogs.moc"
