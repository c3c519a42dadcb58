/*
 * Tests the destination-code result dialog against a fresh TestHome database: the rating text for
 * a destination's width, row colours, tab filtering, and editing a destination cell through its
 * combo editor, which writes the new text into ReceiverList at once. Each test opens the main
 * connection in init and closes it in cleanup before the home is removed, so every test sees an
 * empty ReceiverList of its own.
 */
#include "app/address/MatchResultDialog.h"

#include "core/storage/Database.h"
#include "support/TestHome.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qsn;
using namespace qsn::test;

class TstMatchResultDialog : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
    }
    void cleanup()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // Width counts a CJK character as two and a space or Latin letter as one: "湖南" is 4, "湖南a" 5,
    // "湖南省" 6, "湖南 长沙市 岳麓区麓谷" 4+1+6+1+10 = 22. Below 6 rates too short and above 22 too long,
    // except that 23 passes when the text holds 黑龙江省; an empty destination is unrecognised.
    void rating_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("rating");
        QTest::newRow("empty") << u""_s << u"未识别"_s;
        QTest::newRow("width 4") << u"湖南"_s << u"***过短"_s;
        QTest::newRow("width 5") << u"湖南a"_s << u"***过短"_s;
        QTest::newRow("width 6") << u"湖南省"_s << u"*****"_s;
        QTest::newRow("width 22") << u"湖南 长沙市 岳麓区麓谷"_s << u"*****"_s;
        QTest::newRow("width 23 with 黑龙江省") << u"黑龙江省 哈尔滨市 南岗 "_s << u"*****"_s;
        QTest::newRow("width 23 without") << u"湖南 长沙市 岳麓区麓谷 "_s << u"***过长"_s;
        QTest::newRow("width 24") << u"湖南 长沙市 岳麓区麓谷镇"_s << u"***过长"_s;
    }
    void rating()
    {
        QFETCH(QString, destination);
        QFETCH(QString, rating);
        QCOMPARE(MatchResultDialog::rating(destination), rating);
    }

    // A destination too short or too long to be trusted is marked yellow.
    void doubtfulRatingsAreYellow()
    {
        // Row 0 rates too short ("湖南", width 4) and row 1 too long (width 24), and both get the
        // same yellow.
        MatchResultDialog dialog;
        dialog.AddtoStringGrid(u"1"_s, u"湖南"_s, u"湖南"_s);
        dialog.AddtoStringGrid(u"2"_s, u"湖南 长沙市 岳麓区麓谷镇"_s, u"湖南省长沙市岳麓区麓谷镇"_s);
        for (int row : {0, 1})
            QCOMPARE(dialog.grid()->item(row, 0)->background().color(), QColor(243, 250, 160));
    }

    void rowsTabsAndCorrection()
    {
        // A real ReceiverList row, so that committing the destination has a row to update; its ID
        // is the largest one after the insert.
        QVERIFY(runSql(Database::connection(), u"INSERT INTO ReceiverList (全称, 大头笔) VALUES ('甲', '')"_s).ok());
        const QString id = scalar(Database::connection(), u"SELECT max(ID) FROM ReceiverList"_s).value().toString();
        // QPointer because the dialog frees itself on close, which the end of the test waits for.
        QPointer<MatchResultDialog> dialog = new MatchResultDialog;
        dialog->setWindowTitle(u"识别调整选中条目(3条)的大头笔"_s);
        dialog->AddtoStringGrid(id, u""_s, u"广东省深圳市南山区科技园1号"_s);
        dialog->AddtoStringGrid(u"900"_s, u"新疆维吾尔自治区 伊犁哈萨克自治州"_s, u"新疆伊宁市解放路"_s);
        dialog->AddtoStringGrid(u"901"_s, u"湖南 长沙市 岳麓区"_s, u"湖南省长沙市岳麓区麓山南路"_s);
        dialog->show();
        QTableWidget* grid = dialog->grid();
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->horizontalHeaderItem(2)->text(), u"待核对的大头笔"_s);
        // Row 0 has no destination, so it shows 未识别 and gets the pale red background; row 2 rates
        // ***** and is green. Row 1's cell shows a shorter text than the one passed in.
        QCOMPARE(grid->item(0, 1)->text(), u"未识别"_s);
        QCOMPARE(grid->item(1, 2)->text(), u"新疆 伊犁州"_s);
        QCOMPARE(grid->item(1, 1)->text(), u"*****"_s);
        QCOMPARE(grid->item(0, 0)->background().color(), QColor(255, 244, 244));
        QCOMPARE(grid->item(2, 0)->background().color(), QColor(232, 253, 232));
        QVERIFY(dialog->findChild<QStatusBar*>(u"StatusBar1"_s)->findChildren<QLabel*>().last()->text() ==
                u"共列出 3 条地址信息"_s);

        // Tab 1 keeps row 0, the unrecognised one, and hides row 1; tab 2 hides row 0 and keeps
        // row 2; tab 0 shows row 1 again.
        dialog->showTab(1);
        QVERIFY(!grid->isRowHidden(0));
        QVERIFY(grid->isRowHidden(1));
        dialog->showTab(2);
        QVERIFY(grid->isRowHidden(0));
        QVERIFY(!grid->isRowHidden(2));
        dialog->showTab(0);
        QVERIFY(!grid->isRowHidden(1));

        // The destination cell offers the region candidates of its address; a new text is stored at once.
        dialog->editDestination(0);
        auto* editor = dialog->findChild<QComboBox*>(u"cbSelect"_s);
        QVERIFY(editor->isVisible());
        QVERIFY(editor->findText(u"广东省深圳市南山区"_s) >= 0);
        // The candidate list ends with an empty entry.
        QCOMPARE(editor->itemText(editor->count() - 1), QString());
        editor->setEditText(u"广东 深圳市 南山区"_s);
        // Committing hides the editor, puts the text in the cell, writes 大头笔 for the row's ID and
        // reports it in the first status label.
        dialog->commitDestination();
        QVERIFY(!editor->isVisible());
        QCOMPARE(grid->item(0, 2)->text(), u"广东 深圳市 南山区"_s);
        QCOMPARE(scalar(Database::connection(), u"SELECT 大头笔 FROM ReceiverList WHERE ID=:id"_s, {{u":id"_s, id}})
                     .value()
                     .toString(),
                 u"广东 深圳市 南山区"_s);
        QCOMPARE(dialog->findChild<QStatusBar*>(u"StatusBar1"_s)->findChildren<QLabel*>().first()->text(),
                 u"已保存大头笔-广东 深圳市 南山区"_s);

        // Closing while the editor is open stores its text too; the dialog frees itself.
        dialog->editDestination(2);
        editor->setEditText(u"湖南 长沙市"_s);
        dialog->close();
        // The close queues the deletion, so the check retries until the QPointer has been cleared.
        QTRY_VERIFY(dialog.isNull());
    }

    // As a user does it: a click on a destination cell opens the editor there with the focus, the arrow key picks
    // the next region candidate of the address, and the pick is stored and shown at once.
    void clickAndArrowKeyStoreACandidate()
    {
        QVERIFY(
            runSql(Database::connection(), u"INSERT INTO ReceiverList (全称, 大头笔) VALUES ('丙', '湖南')"_s).ok());
        const QString id = scalar(Database::connection(), u"SELECT max(ID) FROM ReceiverList"_s).value().toString();
        std::unique_ptr<MatchResultDialog> dialog(new MatchResultDialog);
        // unique_ptr owns the dialog here, so it must not delete itself on close.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->AddtoStringGrid(id, u"湖南"_s, u"广东省深圳市南山区科技园1号"_s);
        dialog->show();
        dialog->activateWindow();
        // The click and the key need an active window for the focus to land in the editor.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QTableWidget* grid = dialog->grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 2)).center());

        auto* editor = dialog->findChild<QComboBox*>(u"cbSelect"_s);
        QVERIFY(editor->isVisible());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus == editor || editor->isAncestorOf(focus));
        // The editor opens on the stored text; the candidate at index 1 comes from the address,
        // not from the stored "湖南".
        QCOMPARE(editor->currentText(), u"湖南"_s);
        QVERIFY(editor->count() > 2);
        const QString candidate = editor->itemText(1);
        QVERIFY(candidate.startsWith(u"广东"_s));

        // One Down press both picks the next item and commits it: the editor hides and both cell
        // and database take the candidate.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(!editor->isVisible());
        QCOMPARE(grid->item(0, 2)->text(), candidate);
        QCOMPARE(scalar(Database::connection(), u"SELECT 大头笔 FROM ReceiverList WHERE ID=:id"_s, {{u":id"_s, id}})
                     .value()
                     .toString(),
                 candidate);
        QCOMPARE(dialog->findChild<QStatusBar*>(u"StatusBar1"_s)->findChildren<QLabel*>().first()->text(),
                 u"已保存大头笔-"_s + candidate);
    }

    // The 大头笔 column holds 50 characters: the editor takes no more as the user types, and the cell keeps what
    // is stored.
    void destinationIsLimitedTo50Characters()
    {
        QVERIFY(
            runSql(Database::connection(), u"INSERT INTO ReceiverList (全称, 大头笔) VALUES ('乙', '湖南')"_s).ok());
        const QString id = scalar(Database::connection(), u"SELECT max(ID) FROM ReceiverList"_s).value().toString();
        auto* dialog = new MatchResultDialog;
        dialog->AddtoStringGrid(id, u"湖南"_s, u"湖南省长沙市岳麓区麓山南路"_s);
        dialog->show();
        dialog->editDestination(0);
        auto* editor = dialog->findChild<QComboBox*>(u"cbSelect"_s);
        editor->lineEdit()->clear();
        // Sixty characters are typed one by one, ten more than the column holds.
        QTest::keyClicks(editor->lineEdit(), QString(60, QLatin1Char('x')));
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        dialog->commitDestination();
        const QString stored =
            scalar(Database::connection(), u"SELECT 大头笔 FROM ReceiverList WHERE ID=:id"_s, {{u":id"_s, id}})
                .value()
                .toString();
        // Row and cell both hold the first 50; the extra 10 reach neither.
        QCOMPARE(stored, QString(50, QLatin1Char('x')));
        QCOMPARE(dialog->grid()->item(0, 2)->text(), stored);
        delete dialog;
    }

    void resetEmptiesTheGrid()
    {
        MatchResultDialog* dialog = new MatchResultDialog;
        dialog->AddtoStringGrid(u"1"_s, u"湖南"_s, u"x"_s);
        // reset removes the rows but keeps the four columns and the last one's 450-pixel width.
        dialog->reset();
        QCOMPARE(dialog->grid()->rowCount(), 0);
        QCOMPARE(dialog->grid()->columnCount(), 4);
        QCOMPARE(dialog->grid()->columnWidth(3), 450);
        delete dialog;
    }
};

QTEST_MAIN(TstMatchResultDialog)
#include "tst_matchresultdialog.moc"
