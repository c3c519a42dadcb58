/*
 * Tests the waybill history window against a main window started in a fresh test home under a
 * fixed clock, so date presets and export names always come out the same. init installs the clock
 * before anything reads time, then builds services, the main window and the print service. It
 * seeds five waybills 0, 6, 7, 40 and 400 days back, and the tests expect ids 1 to 5 in that
 * order. The helpers read labels, fetch every lazily loaded model row to list ids, and select grid
 * rows. Modal dialogs are driven by zero-delay timers queued before the click that opens them.
 */
#include "core/common/Clock.h"
#include "app/records/HistoryCommands.h"
#include "app/records/HistoryWindow.h"
#include "core/records/WaybillStore.h"
#include "core/common/IniFile.h"
#include "core/sheets/XlsxWriter.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "app/waybill/WaybillForm.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlRecord>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QStringDecoder>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

class TstHistory : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<PrintService> m_printing;
    // Once installed, every time the code under test asks for comes from this fixed instant.
    FixedClock m_clock{QDateTime(QDate(2026, 12, 13), QTime(15, 30))};

    // Waybills sent on the given days before today, to the given receivers.
    void addWaybills(const QList<std::pair<int, QString>>& rows)
    {
        WaybillStore store;
        QSqlDatabase db = Database::connection();
        db.transaction();
        for (const auto& [daysAgo, receiver] : rows) {
            WaybillRecord w;
            w.insert("票据标题", QStringLiteral("通用标准快递单"));
            w.insert("收件联系人", receiver);
            w.insert("总费用", "10");
            w.insert("寄件日期", m_clock.now().addDays(-daysAgo));
            QVERIFY(store.save(-1, w).ok());
        }
        db.commit();
    }
    static QString text(HistoryWindow& f, const char* label) { return f.findChild<QLabel*>(label)->text(); }
    static QList<int> listedIds(HistoryWindow& f)
    {
        QList<int> ids;
        QSqlQueryModel* m = f.model();
        while (m->canFetchMore())
            m->fetchMore();
        for (int r = 0; r < m->rowCount(); ++r)
            ids << m->data(m->index(r, 0)).toInt();
        return ids;
    }
    // Rows are selected in the order given, which lets tests select out of list order.
    static void selectRows(HistoryWindow& f, const QList<int>& rows)
    {
        auto* grid = f.findChild<QTableView*>("DBGrid1");
        grid->clearSelection();
        for (int r : rows)
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private Q_SLOTS:
    void init()
    {
        // The clock is installed first so that startUp and the seeded dates already see the fixed
        // time.
        Clock::install(&m_clock);
        m_home = std::make_unique<TestHome>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_services = std::make_unique<AppServices>();
        m_main = std::make_unique<MainWindow>(*m_services);
        m_printing = std::make_unique<PrintService>();
        // The print service follows the main window before startUp.
        followMainWindow(*m_printing, *m_main);
        QVERIFY(m_main->startUp());
        addWaybills({{0, QStringLiteral("张三")}, {6, QStringLiteral("张三丰")}, {7, QStringLiteral("李四")},
                     {40, QStringLiteral("O'Brien")}, {400, QStringLiteral("100%棉")}});
    }
    void cleanup()
    {
        // The main window goes before the print service that follows it, and the clock is
        // uninstalled last.
        m_main.reset();
        m_printing.reset();
        m_prompter.reset();
        m_home.reset();
        Clock::install(nullptr);
    }

    void listsFiltersAndTotals()
    {
        HistoryWindow f(m_main.get());
        // Ids list newest first: 5 rows in the system and 5 listed, with fees totalling ¥50.
        QCOMPARE(listedIds(f), (QList<int>{5, 4, 3, 2, 1}));
        QCOMPARE(text(f, "StatusPanel0"), QStringLiteral("当前列出[5]条"));
        QCOMPARE(text(f, "StatusPanel1"), QStringLiteral("系统共有[5]条"));
        QCOMPARE(text(f, "lbSumMoney"), QStringLiteral("列出费用汇总:￥50"));

        f.findChild<QLineEdit*>("filterSKR")->setText(QStringLiteral("张三"));
        QTest::mouseClick(f.findChild<QPushButton*>("btQur"), Qt::LeftButton);
        // Contains-matching 张三 finds 张三 (id 1) and 张三丰 (id 2), so the total is ¥20.
        QCOMPARE(listedIds(f), (QList<int>{2, 1}));
        QCOMPARE(text(f, "lbSumMoney"), QStringLiteral("列出费用汇总:￥20"));
        QVERIFY(!f.findChild<QLineEdit*>("filterSKR")->styleSheet().isEmpty()); // an active filter is marked
        f.findChild<QRadioButton*>("rbExact")->setChecked(true); // changing the match kind queries at once
        // Exact match keeps only id 1. Then a typed 100% is matched literally and finds only id 5.
        QCOMPARE(listedIds(f), (QList<int>{1}));
        f.findChild<QRadioButton*>("rbFuzzy")->setChecked(true);
        f.findChild<QLineEdit*>("filterSKR")->setText(QStringLiteral("100%"));
        QTest::keyClick(f.findChild<QLineEdit*>("filterSKR"), Qt::Key_Return);
        QCOMPARE(listedIds(f), (QList<int>{5}));

        QTest::mouseClick(f.findChild<QPushButton*>("btAll"), Qt::LeftButton);
        QCOMPARE(listedIds(f).size(), 5);
        QVERIFY(m_prompter->messages.isEmpty());
    }

    void shortcutCodesStandForFullNames()
    {
        // A person with shortcut code zs and full name 张三.
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO ckPersonalInfoTable (全称, 联系人, 助记码, 单位类型) VALUES ('张三', '张三', 'zs', '收件单位')")
                    .ok());
        HistoryWindow f(m_main.get());
        auto* filter = f.findChild<QLineEdit*>("filterSKR");
        filter->setText(" zs ");
        QTest::keyClick(filter, Qt::Key_Return);
        // The blanks are trimmed, the code is replaced by the full name, and the filter finds ids
        // 2 and 1 as 张三 did before.
        QCOMPARE(filter->text(), QStringLiteral("张三"));
        QCOMPARE(listedIds(f), (QList<int>{2, 1}));
        filter->setText("nobody");
        QTest::keyClick(filter, Qt::Key_Return);
        QCOMPARE(filter->text(), QStringLiteral("nobody")); // no entry: the text stays as typed
        QCOMPARE(listedIds(f), QList<int>{});
        // Button2 stays enabled even when nothing is listed.
        QVERIFY(f.findChild<QPushButton*>("Button2")->isEnabled());
    }

    void datePresetsAndReversedDates()
    {
        HistoryWindow f(m_main.get());
        auto* presets = f.findChild<QTreeWidget*>("ATreeView1");
        auto preset = [&](const QString& name) {
            QTreeWidgetItem* item = presets->findItems(name, Qt::MatchExactly).value(0);
            QVERIFY(item);
            Q_EMIT presets->itemClicked(item, 0);
        };
        // Seven days with today counted: 0 and 6 days back are in, and 7 is out.
        preset(QStringLiteral("最近一周")); // the last seven calendar days, today included
        QCOMPARE(listedIds(f), (QList<int>{2, 1}));
        preset(QStringLiteral("今天"));
        QCOMPARE(listedIds(f), QList<int>{1});
        preset(QStringLiteral("本年度内"));
        // The year preset keeps 0, 6, 7 and 40 days back but not 400.
        QCOMPARE(listedIds(f), (QList<int>{4, 3, 2, 1}));
        preset(QStringLiteral("其他日期"));
        QCOMPARE(m_prompter->messages.takeLast(), QStringLiteral("请选择右侧限定的起始年月日~再点击【查询】按钮"));
        // 其他日期 moves Date1 548 days before the fixed day and only asks the user to pick dates.
        QCOMPARE(f.findChild<QDateEdit*>("Date1")->date(), QDate(2026, 12, 13).addDays(-548));

        preset(QStringLiteral("今天"));
        f.findChild<QLineEdit*>("filterSKR")->setText(QStringLiteral("李四"));
        f.findChild<QDateEdit*>("Date1")->setDate(QDate(2026, 12, 13));
        f.findChild<QDateEdit*>("Date2")->setDate(QDate(2026, 12, 1));
        f.findChild<QCheckBox*>("ckNomatterRQ")->setChecked(false);
        f.btQurClick();
        // A start after the end shows a message under the caption 日期输入, and no query runs.
        QCOMPARE(m_prompter->messages.takeLast(), QStringLiteral("日期选择有误:\"2026-12-13>2026-12-01\""));
        QCOMPARE(m_prompter->captions.last(), QStringLiteral("日期输入"));
        QCOMPARE(listedIds(f), QList<int>{1}); // no query ran: the list is still today's
    }

    void writeBacksFollowTheListNotTheClicks()
    {
        HistoryWindow f(m_main.get());
        // Rows 3, 0 and 2 hold ids 2, 5 and 3.
        selectRows(f, {3, 0, 2}); // ids 2, 5 and 3, clicked out of order
        // selectedIds follows list order, not click order.
        QCOMPARE(f.selectedIds(false), (QList<int>{5, 3, 2}));
        m_prompter->answerInput(QStringLiteral("AB0099CD"));
        f.gridMenu()->findChild<QAction*>("nInputDH")->trigger();
        auto number = [](int id) {
            return scalar(Database::connection(), "SELECT 快递单号 FROM dataKDDTable WHERE 流水号 = :id", {{":id", id}})
                .value()
                .toString();
        };
        // The typed number goes to the first selected row and then counts up inside its digits:
        // 0099, 0100, 0101, keeping four digits and the letters.
        QCOMPARE(number(5), QStringLiteral("AB0099CD"));
        QCOMPARE(number(3), QStringLiteral("AB0100CD"));
        QCOMPARE(number(2), QStringLiteral("AB0101CD"));

        selectRows(f, {0, 1});
        f.gridMenu()->findChild<QAction*>("nStateProblem")->trigger();
        // The problem state colours the two marked rows. Row 2 is left without a background.
        QCOMPARE(f.model()->data(f.model()->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(252, 198, 205));
        QCOMPARE(f.model()->data(f.model()->index(2, 0), Qt::BackgroundRole), QVariant());

        f.findChild<QTableView*>("DBGrid1")->clearSelection();
        f.gridMenu()->findChild<QAction*>("nInputRemark")->trigger();
        QCOMPARE(m_prompter->messages.takeLast(), QStringLiteral("没有选中设置备注的条目！"));
        selectRows(f, {4});
        // The quote is stored as typed, and the status panel names id 1.
        m_prompter->answerInput(QStringLiteral("易碎'品"));
        f.gridMenu()->findChild<QAction*>("nInputRemark")->trigger();
        QCOMPARE(scalar(Database::connection(), "SELECT 备注 FROM dataKDDTable WHERE 流水号 = 1").value().toString(),
                 QStringLiteral("易碎'品"));
        QCOMPARE(text(f, "StatusPanel3"), QStringLiteral("设置备注,ID=1"));
    }

    void deletesAskForTheirWord()
    {
        HistoryWindow f(m_main.get());
        f.findChild<QLineEdit*>("filterSKR")->setText(QStringLiteral("张"));
        f.btQurClick();
        // The word is refused in the wrong letter case, and both listed rows stay.
        m_prompter->answerInput(QStringLiteral("NXMV"));
        QTest::mouseClick(f.findChild<QPushButton*>("btDeleteList"), Qt::LeftButton);
        QCOMPARE(m_prompter->messages.takeLast(), QStringLiteral("删除列出操作取消，口令不正确！"));
        QCOMPARE(f.listedCount(), 2);
        // A filter typed but not yet queried does not widen what is deleted: only the listed rows go.
        f.findChild<QLineEdit*>("filterSKR")->setText(QString());
        m_prompter->answerInput(QStringLiteral("nxmv"));
        QTest::mouseClick(f.findChild<QPushButton*>("btDeleteList"), Qt::LeftButton);
        // Delete-listed removes the rows of the last query, here the two 张 rows, even though the
        // filter box is now empty. Three rows remain.
        QCOMPARE(text(f, "StatusPanel1"), QStringLiteral("系统共有[3]条"));
        QCOMPARE(listedIds(f), (QList<int>{5, 4, 3})); // the two 张 rows are gone, the others kept
        f.findChild<QLineEdit*>("filterSKR")->setText(QStringLiteral("张"));
        f.btQurClick();
        QCOMPARE(f.listedCount(), 0);
        // With nothing listed, the single delete button is disabled.
        QVERIFY(!f.findChild<QPushButton*>("btDel")->isEnabled());

        QTest::mouseClick(f.findChild<QPushButton*>("btAll"), Qt::LeftButton);
        m_prompter->answer(true);
        m_prompter->answerInput(QStringLiteral("ipvm"));
        QTest::mouseClick(f.findChild<QPushButton*>("btDelAll"), Qt::LeftButton);
        // Clearing needs a yes and then the word. It deletes the three rows left and disables
        // itself.
        QVERIFY(m_prompter->anyMessageContains(QStringLiteral("清空成功！共删除3条记录")));
        QCOMPARE(text(f, "StatusPanel1"), QStringLiteral("系统共有[0]条"));
        QVERIFY(!f.findChild<QPushButton*>("btDelAll")->isEnabled());
    }

    // Clicks a button of the modal dialog that opens next, once it is up.
    static void whenModal(const char* button, std::function<void(QWidget*)> before = {})
    {
        // The timer fires inside the modal loop started by the next click, runs before on the
        // dialog, then clicks the button.
        QTimer::singleShot(0, [button, before] {
            QWidget* dlg = QApplication::activeModalWidget();
            QVERIFY(dlg);
            if (before)
                before(dlg);
            QTest::mouseClick(dlg->findChild<QPushButton*>(button), Qt::LeftButton);
        });
    }

    void exportsTheListedRows_data()
    {
        QTest::addColumn<bool>("xlsx");
        QTest::newRow("csv") << false;
        QTest::newRow("xlsx") << true;
    }
    void exportsTheListedRows()
    {
        QFETCH(bool, xlsx);
        HistoryWindow f(m_main.get());
        QString chosen;
        // The chooser receives a suggested name built from the fixed time and returns a path
        // without an extension, to which the window adds one.
        f.setExportFileChooser([&](const QString& suggested) {
            chosen = suggested;
            return m_home->file("history"); // the extension is added
        });
        // O' matches only O'Brien, id 4, so the file holds one title line and one row.
        f.findChild<QLineEdit*>("filterSKR")->setText(QStringLiteral("O'"));
        f.btQurClick();
        whenModal("btStart", [xlsx](QWidget* dlg) { dlg->findChild<QRadioButton*>(xlsx ? "rbXlsx" : "rbCsv")->setChecked(true); });
        QTest::mouseClick(f.findChild<QPushButton*>("btExport"), Qt::LeftButton);
        QVERIFY(chosen.endsWith(xlsx ? QStringLiteral("Export20261213_153000.xlsx") : QStringLiteral("Export20261213_153000.csv")));
        QList<QStringList> lines;
        if (xlsx) {
            auto cells = readXlsxCells(m_home->file("history.xlsx"));
            QVERIFY(cells.ok());
            lines = cells.value();
        } else {
            QFile csv(m_home->file("history.csv"));
            QVERIFY(csv.open(QIODevice::ReadOnly));
            // The CSV is read as GB18030, split on CRLF lines and then on commas. In this format
            // the titles are quoted.
            QStringDecoder gb("GB18030");
            const QString content = gb.decode(csv.readAll());
            for (const QString& l : content.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                lines << l.split(',');
        }
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].value(0), xlsx ? QStringLiteral("流水号") : QStringLiteral("\"流水号\""));
        QCOMPARE(lines[1].value(0), QStringLiteral("4"));
        QVERIFY(lines[1].contains(QStringLiteral("O'Brien")));
        QVERIFY(m_prompter->messages.last().startsWith(QStringLiteral("导出成功!本次共导出 1 条记录！")));
    }

    void columnsStayHiddenAndWidthsAreRemembered()
    {
        {
            HistoryWindow f(m_main.get());
            auto* grid = f.findChild<QTableView*>("DBGrid1");
            const int address = f.model()->record().indexOf("收件地址");
            // In the column dialog, 收件地址 is moved from shown to hidden, then saved.
            whenModal("btSaveSet", [](QWidget* dlg) {
                auto* shown = dlg->findChild<QListWidget*>("lstShow");
                shown->findItems(QStringLiteral("收件地址"), Qt::MatchExactly).value(0)->setSelected(true);
                QTest::mouseClick(dlg->findChild<QPushButton*>("goHidden"), Qt::LeftButton);
            });
            f.gridMenu()->findChild<QAction*>("nHideShowColumn")->trigger();
            QVERIFY(grid->isColumnHidden(address));
            grid->setColumnWidth(1, 800);
            f.gridMenu()->findChild<QAction*>("nRemeberWidth")->trigger();
        }
        const IniFile ini(m_home->file("Config.ini"));
        // The stored width of 800 comes back as 100.
        QCOMPARE(ini.readInteger("TFMSEARCH_KDD", "DBGRID1.W1", 0), 100); // wider than 500 is kept as 100
        HistoryWindow again(m_main.get());
        auto* grid = again.findChild<QTableView*>("DBGrid1");
        QVERIFY(grid->isColumnHidden(again.model()->record().indexOf("收件地址")));
        QCOMPARE(grid->columnWidth(1), 100);
        // The new window hides the column, uses width 100 and still lists all five rows.
        QCOMPARE(listedIds(again).size(), 5);
    }

    void opensAWaybillInTheForm()
    {
        // The document factory lets the opener show the waybill in a WaybillForm inside the main
        // window.
        m_main->setDocumentFactory([this](MainWindow* main) { return new WaybillForm(main, *m_printing); });
        m_main->show();
        HistoryWindow f(m_main.get());
        f.setWaybillOpener([this](const QString& type, int id) { return openSavedWaybill(*m_main, type, id); });
        f.show();
        auto* grid = f.findChild<QTableView*>("DBGrid1");
        // Row 1 holds id 4. Opening it hides the history window and loads record 4 into the form.
        grid->setCurrentIndex(grid->model()->index(1, 0)); // id 4
        QTest::mouseClick(f.findChild<QPushButton*>("btOpenView"), Qt::LeftButton);
        QVERIFY(!f.isVisible());
        auto* form = qobject_cast<WaybillForm*>(m_main->documentWindow()->widget());
        QVERIFY(form);
        QCOMPARE(form->recordId(), 4);
        QCOMPARE(form->fieldText("zdSKRLXR"), QStringLiteral("O'Brien"));
    }

    // As a new user meets the window: the delete buttons say what they do, the list follows typing once it pauses,
    // 收件省 offers the provinces, and the receiver's columns come first, wide enough to read.
    void windowAsANewUserMeetsIt()
    {
        HistoryWindow f(m_main.get());
        f.show();
        // Typing needs an active window. QTRY waits because the list updates only after typing
        // pauses.
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(f.findChild<QPushButton*>("btDeleteList")->text(), QStringLiteral("删除列出(&C)"));
        QCOMPARE(f.findChild<QPushButton*>("btDelAll")->text(), QStringLiteral("清空(&Y)"));

        // The receiver's contact is the first column after the id, at least as wide as O'Brien.
        QCOMPARE(f.model()->record().fieldName(1), QStringLiteral("收件联系人"));
        auto* grid = f.findChild<QTableView*>("DBGrid1");
        QVERIFY2(grid->columnWidth(1) >= grid->fontMetrics().horizontalAdvance(QStringLiteral("O'Brien")),
                 qPrintable(QString::number(grid->columnWidth(1))));

        auto* filter = f.findChild<QLineEdit*>("filterSKR");
        filter->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("O'B"));
        QTRY_COMPARE(listedIds(f), QList<int>{4});

        auto* fields = f.findChild<QComboBox*>("cbFilterFields");
        fields->setCurrentIndex(fields->findText(QStringLiteral("收件省")));
        auto* key = f.findChild<QComboBox*>("keyEdit");
        QStringList provinces;
        for (int i = 0; i < key->count(); ++i)
            provinces << key->itemText(i);
        // The province field offers at least 30 names without the 省 suffix, and the box stays
        // editable.
        QVERIFY2(provinces.size() >= 30, qPrintable(provinces.join(',')));
        QVERIFY(provinces.contains(QStringLiteral("黑龙江")));
        QVERIFY(!provinces.contains(QStringLiteral("黑龙江省")));
        QVERIFY(key->isEditable());
    }

    void opensWithoutLoadingEveryRow()
    {
        QList<std::pair<int, QString>> many;
        // 1200 rows spread over 300 days join the seeded five, 1205 in all.
        for (int i = 0; i < 1200; ++i)
            many.append({i % 300, QStringLiteral("客户%1").arg(i)});
        addWaybills(many);
        HistoryWindow f(m_main.get());
        // At open the model holds fewer rows than that, yet the status panel reports all 1205.
        QVERIFY(f.model()->rowCount() < 1205);
        QVERIFY(f.model()->canFetchMore());
        QCOMPARE(text(f, "StatusPanel0"), QStringLiteral("当前列出[1205]条"));
    }
};

QTEST_MAIN(TstHistory)
#include "tst_history.moc"
