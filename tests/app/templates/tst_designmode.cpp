/*
 * Tests DesignModeDialog, which moves, sizes, hides and captions the fields of a waybill type
 * stored in CKControl and CKTypeTable. Each test builds a TestHome, a ScriptedPrompter,
 * AppServices, a started MainWindow and a PrintService that follows it. Tests drive the dialog
 * through named child widgets and keys, then check the stored rows, the IniFile column and an open
 * WaybillForm. The helpers place and allPlaces read CKControl directly: place reads one field's
 * row, and allPlaces takes a full snapshot used to prove that nothing was written.
 */
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/RecordingSurface.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "app/templates/DesignModeDialog.h"
#include "app/waybill/WaybillForm.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// Returns SrcX, SrcY, SrcW, SrcH, NeedShow and NeedPrint as ints, or an empty list when the query
// fails or no row matches. The match is on upper(CtlName), so callers pass upper-case codes.
QVariantList place(const QString& code, int type = 1401)
{
    auto q = runSql(Database::connection(),
                    "SELECT SrcX, SrcY, SrcW, SrcH, NeedShow, NeedPrint FROM CKControl WHERE CheckTypeID = :t AND "
                    "upper(CtlName) = :c",
                    {{":t", type}, {":c", code}});
    // Only the first matching row is read, even when a code is stored twice.
    if (!q || !q.value().next())
        return {};
    QVariantList v;
    for (int i = 0; i < 6; ++i)
        v << q.value().value(i).toInt();
    return v;
}

// Every stored place of a type, row by row.
QStringList allPlaces(int type = 1401)
{
    QStringList out;
    // Ordering by CtlName, then Id, makes two snapshots compare equal only when no row changed,
    // appeared or vanished.
    auto q = runSql(Database::connection(),
                    "SELECT CtlName, SrcX, SrcY, SrcW, SrcH, NeedShow, NeedPrint FROM CKControl WHERE CheckTypeID = :t "
                    "ORDER BY CtlName, Id",
                    {{":t", type}});
    while (q && q.value().next()) {
        QStringList cells;
        for (int i = 0; i < 7; ++i)
            cells << q.value().value(i).toString();
        out << cells.join(',');
    }
    return out;
}

// Sends the key to whichever widget holds focus, as a real keyboard does. The test fails if
// nothing has focus.
void keyToFocus(int key, Qt::KeyboardModifiers mods = {})
{
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), mods);
}

// Waits until the window is active, because focus and key delivery depend on it.
void showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}
} // namespace

class TstDesignMode : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<PrintService> m_printing;

private Q_SLOTS:
    // AppServices must exist before MainWindow, which takes it by reference. startUp has to
    // succeed before any dialog is opened.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_services = std::make_unique<AppServices>();
        m_main = std::make_unique<MainWindow>(*m_services);
        m_printing = std::make_unique<PrintService>();
        followMainWindow(*m_printing, *m_main);
        QVERIFY(m_main->startUp());
    }
    // The main window is reset before the print service that follows it.
    void cleanup()
    {
        m_main.reset();
        m_printing.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // Buttons and keys move the picked field; moves stop 10 pixels inside the picture; sizes stay at least 1.
    void movesAreStoredAndClamped()
    {
        DesignModeDialog d(1401, m_main.get());
        QVERIFY(d.selectField("ZDSKR"));
        const QVariantList before = place("ZDSKR");
        // With barMM at 5, one click on btRunD adds 5 to the stored Y (index 1), and stores it at
        // once.
        d.findChild<QSpinBox*>("barMM")->setValue(5);
        d.findChild<QPushButton*>("btRunD")->click();
        QCOMPARE(place("ZDSKR").at(1).toInt(), before.at(1).toInt() + 5);

        auto* x = d.findChild<QSpinBox*>("SrcX");
        // Worked example: X starts at 12, and three Ctrl+Left releases leave it at 10, the lower
        // limit. The dialog reacts to key releases, hence keyRelease.
        x->setValue(12);
        QTest::keyRelease(&d, Qt::Key_Left, Qt::ControlModifier);
        QTest::keyRelease(&d, Qt::Key_Left, Qt::ControlModifier);
        QTest::keyRelease(&d, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(x->value(), 10);
        auto* h = d.findChild<QSpinBox*>("SrcH");
        // A height of 1 stays 1 after Shift+Up, so sizes never drop below 1.
        h->setValue(1);
        QTest::keyRelease(&d, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(h->value(), 1);
        // saveSelected writes the spin box values, giving a stored X of 10 and H of 1.
        QVERIFY(d.saveSelected());
        QCOMPARE(place("ZDSKR").at(0).toInt(), 10);
        QCOMPARE(place("ZDSKR").at(3).toInt(), 1);
    }

    // Hiding stops the field from showing and printing; the waybill form no longer shows it.
    void hiddenFieldIsGoneFromTheForm()
    {
        {
            DesignModeDialog d(1401, m_main.get());
            QVERIFY(d.selectField("ZDBZ"));
            d.findChild<QCheckBox*>("ckHidden")->setChecked(true);
            // Ticking ckHidden stores NeedShow and NeedPrint as 0 immediately, before the dialog
            // closes.
            QCOMPARE(place("ZDBZ").mid(4), (QVariantList{0, 0}));
            d.close();
        }
        // The option is set before loadOptions so it is in effect when printWaybill runs below.
        m_main->services().setConfigByname("ShowPrinterDialog", "NO");
        m_main->loadOptions();
        WaybillForm form(m_main.get(), *m_printing);
        QVERIFY(!form.field("zdBz")->isVisibleTo(form.templatePanel()));
        RecordingSurface surface;
        // The printer is reported as present, and each print surface is a proxy that writes into
        // the local recording surface.
        m_printing->setPrinterAvailable([] { return true; });
        m_printing->setSurfaceFactory([&surface] { return std::unique_ptr<PrintSurface>(new RecordingSurfaceProxy(surface)); });
        form.setFieldText("zdBz", QStringLiteral("不该打印"));
        form.setFieldText("zdSKR", QStringLiteral("收件单位"));
        QVERIFY(form.printWaybill());
        QCOMPARE(surface.textOf("ZDSKR"), QStringLiteral("收件单位"));
        // The hidden field was given text, yet nothing is printed for it.
        QCOMPARE(surface.textOf("ZDBZ"), QString());
    }

    // A field without a stored place is stored only once it is moved; a code stored twice is never written.
    void placesAreCreatedOnlyByAMove()
    {
        // Removing the row leaves ZDTIJI without a stored place.
        QVERIFY(runSql(Database::connection(), "DELETE FROM CKControl WHERE CheckTypeID = 1401 AND CtlName = 'ZDTIJI'").ok());
        DesignModeDialog d(1401, m_main.get());
        QVERIFY(d.selectField("ZDTIJI"));
        // Selecting the field alone writes nothing.
        QVERIFY(place("ZDTIJI").isEmpty());
        d.findChild<QPushButton*>("btRunR")->click();
        // The first move creates a complete row.
        QCOMPARE(place("ZDTIJI").size(), 6);

        // A second row for ZDSKRLXR makes the code ambiguous. The move must then report 保存设置失败！
        // and leave the inserted row, with SrcX 99, untouched.
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO CKControl (CheckTypeID, CtlName, SrcX) VALUES (1401, 'ZDSKRLXR', 99)").ok());
        QVERIFY(d.selectField("ZDSKRLXR"));
        d.findChild<QPushButton*>("btRunR")->click();
        QVERIFY(m_prompter->anyMessageContains("保存设置失败！"));
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM CKControl WHERE CheckTypeID = 1401 AND "
                                                "CtlName = 'ZDSKRLXR' AND SrcX = 99").value().toInt(), 1);
    }

    // Opening design mode and walking through its field list with the keys, even over fields without a place,
    // writes nothing; so does closing it.
    void openingAndBrowsingWritesNothing()
    {
        // Two fields lose their rows so the walk below passes fields without a place.
        QVERIFY(runSql(Database::connection(),
                       "DELETE FROM CKControl WHERE CheckTypeID = 1401 AND CtlName IN ('ZDTIJI', 'ZDPJBH')").ok());
        const QStringList before = allPlaces();
        DesignModeDialog d(1401, m_main.get());
        showActive(&d);
        auto* list = d.findChild<QListWidget*>("listCtlLabel");
        // A click on the first entry gives the list keyboard focus.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(QApplication::focusWidget(), list);
        // One Down per entry walks the whole list and selects every field in turn.
        for (int i = 0; i < list->count(); ++i)
            keyToFocus(Qt::Key_Down);
        // A click on empty picture area must not write anything either.
        QTest::mouseClick(d.findChild<QWidget*>("panelImgBg"), Qt::LeftButton, {}, QPoint(400, 400));
        QCOMPARE(allPlaces(), before);
        keyToFocus(Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(allPlaces(), before);
    }

    // After a click on a field on the picture, the keys of 【技巧】 move and size it; every way of closing keeps
    // those moves, rebuilds the layout file and gives the open waybill form the new place.
    void keyMovesSurviveEveryClose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("关闭") << "button";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("window") << "window";
    }
    void keyMovesSurviveEveryClose()
    {
        QFETCH(QString, how);
        m_main->setDocumentFactory([this](MainWindow* main) { return new WaybillForm(main, *m_printing); });
        m_main->show();
        // A waybill form is opened only if startUp did not already open one.
        if (!m_main->documentWindow())
            m_main->openWaybillForm();
        auto* form = qobject_cast<WaybillForm*>(m_main->documentWindow()->widget());
        QVERIFY(form);
        const int type = form->currentTypeId();
        // IniFile is blanked so the later non-empty check proves that closing rebuilt it.
        QVERIFY(runSql(Database::connection(), "UPDATE CKTypeTable SET IniFile = '' WHERE CheckTypeID = :t",
                       {{":t", type}}));
        const QVariantList before = place("ZDSKR", type);
        QVERIFY(!before.isEmpty());

        DesignModeDialog d(type, m_main.get());
        showActive(&d);
        QWidget* field = d.fieldControl("ZDSKR");
        // A click at (3,3) inside the field's control selects it.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(d.selectedCode(), QString("ZDSKR"));
        // Worked example from the expected rectangle: three Ctrl+Right add 3 to X, Ctrl+Shift+Down
        // adds 10 to Y, Shift+Right adds 1 to W, and two Shift+Down add 2 to H.
        for (int i = 0; i < 3; ++i)
            keyToFocus(Qt::Key_Right, Qt::ControlModifier);
        keyToFocus(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        keyToFocus(Qt::Key_Right, Qt::ShiftModifier);
        keyToFocus(Qt::Key_Down, Qt::ShiftModifier);
        keyToFocus(Qt::Key_Down, Qt::ShiftModifier);
        const QRect moved(before[0].toInt() + 3, before[1].toInt() + 10, before[2].toInt() + 1, before[3].toInt() + 2);
        QCOMPARE(field->geometry(), moved);

        if (how == "button")
            QTest::mouseClick(d.findChild<QPushButton*>("btClose"), Qt::LeftButton);
        else if (how == "escape")
            keyToFocus(Qt::Key_Escape);
        else
            d.close();
        QVERIFY(!d.isVisible());
        const QVariantList after = place("ZDSKR", type);
        // Whichever way the dialog closed, the stored place equals the moved rectangle.
        QCOMPARE(QRect(after[0].toInt(), after[1].toInt(), after[2].toInt(), after[3].toInt()), moved);
        auto ini = scalar(Database::connection(), "SELECT IniFile FROM CKTypeTable WHERE CheckTypeID = :t",
                          {{":t", type}});
        QVERIFY(ini && !ini.value().toString().isEmpty());
        // The open form's field, named in lower case here, has already moved to the new top-left.
        QCOMPARE(form->field("zdSKR")->geometry().topLeft(), moved.topLeft());
    }

    void tickBoxCaptions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Full-width comma, spaces and brackets are cleaned, so "易碎， 到付（急）" is stored as "易碎,到付急".
        // The other two rows must be refused.
        QTest::newRow("cleaned") << QStringLiteral("易碎， 到付（急）") << QStringLiteral("易碎,到付急");
        QTest::newRow("repeated") << QStringLiteral("易碎,易碎") << QString();
        QTest::newRow("fourteen") << QStringLiteral("a,b,c,d,e,f,g,h,i,j,k,l,m,n") << QString();
    }
    void tickBoxCaptions()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        DesignModeDialog d(1401, m_main.get());
        // The prompter's scripted answer must be set before the action asks for input.
        m_prompter->answerInput(typed);
        d.findChild<QAction*>("nCheckBoxSet")->trigger();
        const QString now = scalar(Database::connection(), "SELECT CheckBoxs FROM CKTypeTable WHERE CheckTypeID = 1401")
                                .value()
                                .toString();
        // A refused input leaves the previous captions stored and shows a message.
        if (stored.isEmpty()) {
            QCOMPARE(now, QStringLiteral("易碎,需回单"));
            QVERIFY(!m_prompter->messages.isEmpty());
        } else {
            QCOMPARE(now, stored);
            // An accepted input renames the tick box DEFCHECK1 at once, without closing the
            // dialog.
            auto* box = qobject_cast<QCheckBox*>(d.fieldControl("DEFCHECK1"));
            QVERIFY(box);
            QCOMPARE(box->text(), QStringLiteral("到付急"));
        }
    }
};

QTEST_MAIN(TstDesignMode)
#include "tst_designmode.moc"
