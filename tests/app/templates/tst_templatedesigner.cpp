#include "core/print/PdfSurface.h"
#include "core/print/PrintEngine.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/RecordingSurface.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "core/templates/DesignGeometry.h"
#include "app/templates/DesignerCanvas.h"
#include "core/templates/DesignerPreview.h"
#include "app/templates/TemplateDesigner.h"
#include "app/waybill/WaybillForm.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"
#include "app/templates/TemplateCommands.h"

#include <QMdiSubWindow>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGroupBox>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

#include "core/print/BillPrintRepository.h"
#include "core/print/ItemOptions.h"

using namespace qsn;
using namespace qsn::test;

namespace {

// The geometry and styling columns of an item, as stored.
QVariantList row(const QString& code, int type = 1401)
{
    auto q = runSql(Database::connection(),
                    "SELECT CtlX, CtlY, CtlW, CtlH, CtlFontSize, BreakNum, FitParam FROM CKControl WHERE "
                    "CheckTypeID = :t AND upper(CtlName) = :c",
                    {{":t", type}, {":c", code}});
    if (!q || !q.value().next())
        return {};
    QVariantList v;
    for (int i = 0; i < 7; ++i)
        v << q.value().value(i).toString();
    return v;
}

// Records the pages a print engine sends, measured exactly as a 600 dpi PDF measures them.
struct PdfMeasuredRecorder
{
    PdfMeasuredRecorder() { recorder.measuredBy = &probe.metrics(); }
    PdfSurface probe{QString(), TemplateDesigner::layoutDpi};
    RecordingSurface recorder;
    std::unique_ptr<PrintSurface> surface() { return std::make_unique<RecordingSurfaceProxy>(recorder); }
};

struct SceneText
{
    QString item;
    QString text;
    int x, y; // device units at the layout resolution
};

// Every text the designer draws, read back from the scene and converted to the layout's device units.
QList<SceneText> sceneTexts(TemplateDesigner& d)
{
    QList<SceneText> out;
    for (QGraphicsItem* i : d.scene()->items()) {
        auto* t = dynamic_cast<DesignerText*>(i);
        if (!t)
            continue;
        const QPointF p = t->scenePos() * (double(t->dpi()) / 254.0);
        out.append({t->positioned().item.toUpper(), t->positioned().text, int(std::lround(p.x())),
                    int(std::lround(p.y()))});
    }
    return out;
}

// Compares the designer's texts with a printed page: the same texts, each within one device unit.
void compareWithPage(const QList<SceneText>& scene, const QList<PositionedText>& page)
{
    QCOMPARE(scene.size(), page.size());
    QVERIFY(!page.isEmpty());
    for (const PositionedText& p : page) {
        bool found = false;
        for (const SceneText& s : scene) {
            if (s.item == p.item.toUpper() && s.text == p.text && std::abs(s.x - p.x) <= 1 && std::abs(s.y - p.y) <= 1)
                found = true;
        }
        if (!found)
            QFAIL(qPrintable(QStringLiteral("%1 \"%2\" at (%3,%4) is not where the designer draws it")
                                 .arg(p.item, p.text)
                                 .arg(p.x)
                                 .arg(p.y)));
    }
}

QPoint viewportPointOf(TemplateDesigner& d, const QString& code)
{
    DesignerBox* b = d.box(code);
    return d.view()->mapFromScene(b->sceneBoundingRect().center());
}

// Every printable item's stored box, by name.
QHash<QString, QRect> boxes(int type = 1401)
{
    QHash<QString, QRect> out;
    auto q = runSql(Database::connection(),
                    "SELECT upper(c.CtlName), CtlX, CtlY, CtlW, CtlH FROM CKControl c JOIN NameDict d ON "
                    "upper(d.CtlName) = upper(c.CtlName) WHERE c.CheckTypeID = :t AND d.PrintItem = 1",
                    {{":t", type}});
    while (q && q.value().next())
        out.insert(q.value().value(0).toString(), QRect(q.value().value(1).toInt(), q.value().value(2).toInt(),
                                                        q.value().value(3).toInt(), q.value().value(4).toInt()));
    return out;
}

bool onPage(const QRect& r, QSize page = QSize(2300, 1270))
{
    return r.x() >= 0 && r.y() >= 0 && r.x() + r.width() <= page.width() && r.y() + r.height() <= page.height();
}

// Clicks the list's entry of an item, as a user picks it.
void clickEntry(QListWidget* list, const QString& code)
{
    QListWidgetItem* entry = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == code)
            entry = list->item(i);
    QVERIFY2(entry, qPrintable(code));
    list->scrollToItem(entry);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(entry).center());
}

void keyToFocus(int key, Qt::KeyboardModifiers mods = {})
{
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), mods);
}

// Picks an entry of a tool button's menu as a user does: a click opens the menu, a click on the entry picks it.
void pickFromMenu(QToolButton* button, const QString& actionName)
{
    bool picked = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* action = menu ? menu->findChild<QAction*>(actionName) : nullptr;
        if (!action) {
            if (menu)
                menu->close();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        picked = true;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY2(picked, qPrintable(actionName));
    // The window is active again once the menu has gone, as on a desktop (the offscreen platform leaves the closed
    // menu as the active window).
    QWidget* window = button->window();
    QApplication::setActiveWindow(window);
    QTRY_COMPARE(QApplication::activeWindow(), window);
}

// Opens a combo box's list with a click, goes down to one of its entries and takes it with Enter.
void pickInCombo(QComboBox* combo, int index)
{
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    for (int i = combo->currentIndex(); i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(combo->currentIndex(), index);
}

// Types a value into a spin box or line edit and confirms it with Enter, as a user does.
void typeInto(QWidget* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, text);
    QTest::keyClick(focus, Qt::Key_Return);
}

} // namespace

class TstTemplateDesigner : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<PrintService> m_printing;

    std::unique_ptr<TemplateDesigner> openDesigner(int type = 1401)
    {
        auto d = std::make_unique<TemplateDesigner>(*m_printing, m_main.get());
        d->setCheckTypeID(type);
        d->show();
        d->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(d.get());
        d->findChild<QCheckBox*>("ckSnapEdges")->setChecked(false);
        return d;
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_services = std::make_unique<AppServices>();
        m_main = std::make_unique<MainWindow>(*m_services);
        m_printing = std::make_unique<PrintService>();
        followMainWindow(*m_printing, *m_main);
        QVERIFY(m_main->startUp());
        // A calibrated printer: the whole-page offset corrects the printer's feed, so neither the designer nor its
        // test pages show it.
        QVERIFY(runSql(Database::connection(), "UPDATE CKTypeTable SET XMove = 49, YMove = 29"));
    }
    void cleanup()
    {
        m_main.reset();
        m_printing.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // Drag by mouse, nudge by keys, resize, change the font: each is stored at once and is one undo step.
    void sceneRoundTrip()
    {
        auto d = openDesigner();
        const QString code = "ZDSKRLXR";
        const QVariantList original = row(code);
        QVERIFY(!original.isEmpty());
        const int x0 = original[0].toInt(), y0 = original[1].toInt();

        QWidget* vp = d->view()->viewport();
        const QPoint from = viewportPointOf(*d, code);
        QTest::mouseClick(vp, Qt::LeftButton, {}, from);
        QCOMPARE(d->selectedCodes(), QStringList{code});
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(vp, from + QPoint(10 * i, 5 * i));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(100, 50));
        QList<QVariantList> steps = {original, row(code)};
        const double unitsPerPixel = d->view()->mmPerPixel() * 10;
        const int x1 = steps.last()[0].toInt(), y1 = steps.last()[1].toInt();
        // The 1 mm grid catches the box near where the pointer left it.
        QCOMPARE(x1 % 10, 0);
        QCOMPARE(y1 % 10, 0);
        QVERIFY2(std::abs(x1 - (x0 + 100 * unitsPerPixel)) <= 6, qPrintable(QString::number(x1)));
        QVERIFY2(std::abs(y1 - (y0 + 50 * unitsPerPixel)) <= 6, qPrintable(QString::number(y1)));
        QCOMPARE(d->box(code)->geometryTenthMm().topLeft(), QPoint(x1, y1));

        d->view()->setFocus();
        QTest::keyClick(d->view(), Qt::Key_Right);
        steps << row(code);
        QCOMPARE(steps.last()[0].toInt(), x1 + 5);
        QTest::keyClick(d->view(), Qt::Key_Down);
        steps << row(code);
        QCOMPARE(steps.last()[1].toInt(), y1 + 5);

        auto* width = d->findChild<QSpinBox*>("edtCtlW");
        QCOMPARE(width->value(), original[2].toInt());
        width->setValue(original[2].toInt() + 50);
        steps << row(code);
        QCOMPARE(steps.last()[2].toInt(), original[2].toInt() + 50);
        d->findChild<QSpinBox*>("edtFontSize")->setValue(16);
        steps << row(code);
        QCOMPARE(steps.last()[4].toInt(), 16);
        QCOMPARE(d->undoStack()->count(), 5);

        // Zooming shows the same page larger: nothing moves on the page and nothing is written.
        const QRect placed = d->box(code)->geometryTenthMm();
        const QVariantList stored = row(code);
        auto* zoom = d->findChild<QComboBox*>("cbZoom");
        zoom->setCurrentIndex(zoom->findText("150"));
        emit zoom->textActivated("150");
        QCOMPARE(d->view()->mmPerPixel(), unitsPerPixel / 10 / 1.5);
        QCOMPARE(d->box(code)->geometryTenthMm(), placed);
        QCOMPARE(row(code), stored);

        auto* undo = d->findChild<QPushButton*>("btUndo");
        auto* redo = d->findChild<QPushButton*>("btRedo");
        for (int i = steps.size() - 2; i >= 0; --i) {
            QVERIFY(undo->isEnabled());
            undo->click();
            QCOMPARE(row(code), steps[i]);
        }
        QVERIFY(!undo->isEnabled());
        QCOMPARE(d->box(code)->geometryTenthMm().topLeft(), QPoint(x0, y0));
        QCOMPARE(d->findChild<QSpinBox*>("edtFontSize")->value(), original[4].toInt());
        for (int i = 1; i < steps.size(); ++i) {
            redo->click();
            QCOMPARE(row(code), steps[i]);
        }
    }

    // What the designer draws is what the print engine prints: every text of every sample type at the same place.
    void designerDrawsWherePrintPuts_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("standard") << 1401;
        QTest::newRow("economy") << 1402;
        QTest::newRow("cash on delivery") << 1403;
    }
    void designerDrawsWherePrintPuts()
    {
        QFETCH(int, type);
        auto d = openDesigner(type);
        // Wrapping, a fixed pitch and right alignment shape the layout too.
        QVERIFY(d->edit("t", {{"ZDSKRDZ", DesignerField::BreakNum, "8"}, {"ZDPJBH", DesignerField::FitParam, "50"},
                              {"ZDSKRLXR", DesignerField::Align, 2}}));
        PdfMeasuredRecorder recorder;
        m_printing->setPrinterAvailable([] { return true; });
        m_printing->setSurfaceFactory([&] { return recorder.surface(); });
        QVERIFY(d->testPrint());
        QCOMPARE(recorder.recorder.pages.size(), 1);
        QCOMPARE(recorder.recorder.pictures.size(), 1);
        compareWithPage(sceneTexts(*d), recorder.recorder.pages.first());
        int lines = 0;
        for (const SceneText& s : sceneTexts(*d))
            lines += s.item == "ZDSKRDZ";
        QVERIFY(lines > 1);
    }

    // The user's path: place the receiver's name, wrap the address at 20 characters, set a 5 mm pitch for the
    // waybill number, undo two steps, print a test page to PDF.
    void newUserPath()
    {
        auto d = openDesigner();
        const QVariantList name = row("ZDSKRLXR");
        QWidget* vp = d->view()->viewport();
        const QPoint from = viewportPointOf(*d, "ZDSKRLXR");
        QTest::mouseClick(vp, Qt::LeftButton, {}, from);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from + QPoint(20, 0));
        QTest::mouseMove(vp, from + QPoint(40, 10));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(40, 10));
        QVERIFY(row("ZDSKRLXR")[0] != name[0]);

        d->selectItems({"ZDSKRDZ"});
        d->findChild<QSpinBox*>("edtBreakNum")->setValue(20);
        d->findChild<QCheckBox*>("ckMutiLineOn")->setChecked(true);
        QCOMPARE(row("ZDSKRDZ")[5].toString(), QString("20"));
        d->selectItems({"ZDPJBH"});
        d->findChild<QCheckBox*>("ckWidthAveOn")->setChecked(true);
        d->findChild<QSpinBox*>("edtAveWidth")->setValue(50);
        QCOMPARE(row("ZDPJBH")[6].toString(), QString("50"));

        d->findChild<QPushButton*>("btUndo")->click();
        d->findChild<QPushButton*>("btUndo")->click();
        QCOMPARE(row("ZDPJBH")[6].toString(), QString());
        QCOMPARE(row("ZDSKRDZ")[5].toString(), QString("20"));

        const QString pdf = m_home->file("Temp/test.pdf");
        m_printing->setPdfFileAsker([pdf](QWidget*) { return pdf; });
        d->findChild<QPushButton*>("btTestPdf")->click();
        QVERIFY(QFileInfo(pdf).size() > 1000);
        QVERIFY(m_prompter->messages.last().contains("test.pdf"));

        PdfMeasuredRecorder recorder;
        m_printing->setPrinterAvailable([] { return true; });
        m_printing->setSurfaceFactory([&] { return recorder.surface(); });
        QVERIFY(d->testPrint());
        compareWithPage(sceneTexts(*d), recorder.recorder.pages.first());
    }

    // A move past the page edge stops at the edge; a write the database refuses puts the item back.
    void movesStayOnThePageAndRefusedWritesRestore()
    {
        auto d = openDesigner();
        d->selectItems({"ZDPJBH"});
        d->findChild<QSlider*>("StepLenth")->setValue(100);
        for (int i = 0; i < 10; ++i)
            d->findChild<QPushButton*>("btRightMove")->click();
        const QVariantList r = row("ZDPJBH");
        QCOMPARE(r[0].toInt() + r[2].toInt(), 2300);
        QVERIFY(d->statusMessage().contains("纸张"));

        // A second row for the same item makes every write to it ambiguous: nothing is written.
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO CKControl (CheckTypeID, CtlName, CtlX, CtlY) VALUES (1401, 'ZDSKR', 5, 5)"));
        d->selectItems({"ZDSKR"});
        const QVariantList before = row("ZDSKR");
        const int steps = d->undoStack()->count();
        QVERIFY(!d->edit("move", {{"ZDSKR", DesignerField::X, 100}}));
        QVERIFY(m_prompter->messages.last().contains("同一个项目多条记录"));
        QCOMPARE(d->undoStack()->count(), steps);
        QCOMPARE(d->box("ZDSKR")->geometryTenthMm().x(), before[0].toInt());
    }

    // Batch commands over several selected items, in the order they were picked.
    void batchCommands()
    {
        auto d = openDesigner();
        const QStringList codes = {"ZDSKR", "ZDSKRLXR", "ZDSKRDZ"};
        // A click without a drag on one of several selected items picks it alone.
        d->selectItems(codes);
        QTest::mouseClick(d->view()->viewport(), Qt::LeftButton, {}, viewportPointOf(*d, "ZDSKRLXR"));
        QCOMPARE(d->selectedCodes(), QStringList{"ZDSKRLXR"});
        QVERIFY(d->edit("set", {{"ZDSKR", DesignerField::X, 300}, {"ZDSKRLXR", DesignerField::X, 420},
                                {"ZDSKRDZ", DesignerField::X, 360}, {"ZDSKRDZ", DesignerField::W, 5}}));
        d->selectItems(codes);
        QVERIFY(d->findChild<QTabWidget*>("PageControlUpdate")->isVisibleTo(d.get()));
        QVERIFY(!d->findChild<QGroupBox*>("PanelProperty")->isVisibleTo(d.get()));
        d->findChild<QPushButton*>("btRight")->click();
        for (const QString& c : codes)
            QCOMPARE(row(c)[0].toInt(), 420); // left edges at the largest left edge
        d->findChild<QPushButton*>("btDownW")->click();
        QCOMPARE(row("ZDSKRDZ")[2].toInt(), 5);
        QVERIFY(d->statusMessage().contains("ZDSKRDZ的CtlW更新失败！"));
        d->findChild<QSpinBox*>("edtIncreaseX")->setValue(100);
        d->findChild<QPushButton*>("btSaveWidthIncrease")->click();
        QCOMPARE(row("ZDSKRLXR")[0].toInt(), 520);
        QCOMPARE(row("ZDSKRDZ")[0].toInt(), 620);
        QVERIFY(d->statusMessage().startsWith("2个等宽分布修改成功！"));
        // One undo takes the whole distribution back.
        d->findChild<QPushButton*>("btUndo")->click();
        for (const QString& c : codes)
            QCOMPARE(row(c)[0].toInt(), 420);
    }


    // With one locked box among the selected ones, a drag that starts on the locked box moves the others by the
    // pointer's travel, and stops them at the page edge.
    void dragStartingOnALockedBox()
    {
        auto d = openDesigner();
        d->findChild<QCheckBox*>("ckSnapGrid")->setChecked(false);
        d->findChild<QPushButton*>("btFit")->click();
        QWidget* vp = d->view()->viewport();
        const QString locked = "ZDSKRLXR", free = "ZDSKR";
        QTest::mouseClick(vp, Qt::LeftButton, {}, viewportPointOf(*d, locked));
        d->findChild<QPushButton*>("btLock")->click();
        QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, viewportPointOf(*d, free));
        QCOMPARE(d->selectedCodes(), (QStringList{locked, free}));
        const QRect lockedBefore = boxes()[locked], freeBefore = boxes()[free];

        const double units = d->view()->mmPerPixel() * 10;
        const QPoint from = viewportPointOf(*d, locked);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from + QPoint(4, 2));
        QTest::mouseMove(vp, from + QPoint(8, 4));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(8, 4));
        QCOMPARE(boxes()[locked], lockedBefore);
        const QRect moved = boxes()[free];
        QVERIFY2(std::abs(moved.x() - (freeBefore.x() + 8 * units)) <= 1, qPrintable(QString::number(moved.x())));
        QVERIFY2(std::abs(moved.y() - (freeBefore.y() + 4 * units)) <= 1, qPrintable(QString::number(moved.y())));
        QVERIFY(!d->statusMessage().contains("纸张"));

        // Far past the right edge: the moving box ends at the edge.
        const QPoint again = viewportPointOf(*d, locked);
        QTest::mousePress(vp, Qt::LeftButton, {}, again);
        QTest::mouseMove(vp, again + QPoint(20, 0));
        QTest::mouseMove(vp, again + QPoint(2000, 0));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, again + QPoint(2000, 0));
        QCOMPARE(boxes()[locked], lockedBefore);
        QCOMPARE(boxes()[free].right() + 1, 2300);
        QCOMPARE(boxes()[free].y(), moved.y());
        QVERIFY(d->statusMessage().contains("纸张"));
    }

    // Batch commands over every item: a locked item stays, no item leaves the page, and the count is the truth.
    void batchCommandsKeepLocksAndThePage()
    {
        auto d = openDesigner();
        d->selectItems({"ZDPJBH"});
        d->findChild<QPushButton*>("btLock")->click();
        d->findChild<QPushButton*>("btSelAll")->click();
        const QHash<QString, QRect> before = boxes();
        QCOMPARE(d->selectedCodes().size(), before.size());

        // Spread 10 mm apart, 34 items do not fit on a 230 mm page: refused, nothing written.
        d->findChild<QSpinBox*>("edtIncreaseX")->setValue(100);
        d->findChild<QPushButton*>("btSaveWidthIncrease")->click();
        QCOMPARE(boxes(), before);
        QVERIFY(!d->statusMessage().contains("成功"));
        QVERIFY(m_prompter->messages.last().contains("超出纸张"));

        auto countIn = [](const QString& status) { return status.section(QRegularExpression("\\D"), 0, 0).toInt(); };
        auto changedSince = [](const QHash<QString, QRect>& a, const QHash<QString, QRect>& b) {
            int n = 0;
            for (auto it = a.cbegin(); it != a.cend(); ++it)
                n += b.value(it.key()) != it.value();
            return n;
        };
        // Every left edge at the rightmost one: the wide items stop at the right edge.
        d->findChild<QPushButton*>("btRight")->click();
        QHash<QString, QRect> after = boxes();
        QCOMPARE(after["ZDPJBH"], before["ZDPJBH"]);
        for (const QRect& r : after)
            QVERIFY(onPage(r));
        QCOMPARE(countIn(d->statusMessage()), changedSince(before, after));
        QVERIFY(d->statusMessage().contains("1个已锁定的项目没有改变"));
        QVERIFY(d->statusMessage().contains("限制在纸张范围内"));

        // Widening again and again never takes an item past the edge.
        const QHash<QString, QRect> aligned = after;
        d->findChild<QSlider*>("StepLenth")->setValue(100);
        for (int i = 0; i < 3; ++i)
            d->findChild<QPushButton*>("btUpW")->click();
        after = boxes();
        for (const QRect& r : after)
            QVERIFY(onPage(r));
        QCOMPARE(after["ZDPJBH"], before["ZDPJBH"]);

        // The same font size again changes nothing, and says so.
        d->findChild<QComboBox*>("cbBatchFontSize")->setEditText("10");
        d->findChild<QPushButton*>("btSaveFontSize")->click();
        d->findChild<QPushButton*>("btSaveFontSize")->click();
        QVERIFY2(d->statusMessage().startsWith("0"), qPrintable(d->statusMessage()));

        // Typed values: the locked item keeps its place; a width past the edge stops at it.
        d->selectItems({"ZDPJBH"});
        d->findChild<QSpinBox*>("edtCtlX")->setValue(100);
        QCOMPARE(boxes()["ZDPJBH"], before["ZDPJBH"]);
        QCOMPARE(d->findChild<QSpinBox*>("edtCtlX")->value(), before["ZDPJBH"].x());
        d->selectItems({"ZDBZ"});
        auto* width = d->findChild<QSpinBox*>("edtCtlW");
        width->setValue(width->maximum());
        QCOMPARE(boxes()["ZDBZ"].x() + boxes()["ZDBZ"].width(), 2300);
        Q_UNUSED(aligned);
    }

    // Keys go where a user's keys go: the item picked in the list moves with the arrows, Ctrl+Z and Ctrl+Y undo
    // and redo, and Enter in a field never presses 适合窗口.
    void keysAfterPickingFromTheList()
    {
        auto d = openDesigner();
        const QRect start = boxes()["ZDSKRLXR"];
        clickEntry(d->findChild<QListWidget*>("lstAllCtlNames"), "ZDSKRLXR");
        QCOMPARE(d->selectedCodes(), QStringList{"ZDSKRLXR"});
        keyToFocus(Qt::Key_Right);
        keyToFocus(Qt::Key_Down);
        QCOMPARE(boxes()["ZDSKRLXR"].topLeft(), start.topLeft() + QPoint(5, 5));
        keyToFocus(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(boxes()["ZDSKRLXR"].topLeft(), start.topLeft() + QPoint(5, 0));
        keyToFocus(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(boxes()["ZDSKRLXR"].topLeft(), start.topLeft());
        keyToFocus(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(boxes()["ZDSKRLXR"].topLeft(), start.topLeft() + QPoint(5, 0));
        keyToFocus(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(boxes()["ZDSKRLXR"].topLeft(), start.topLeft() + QPoint(5, 5));

        // A zoom typed into the zoom box and confirmed with Enter is the zoom shown.
        auto* zoom = d->findChild<QComboBox*>("cbZoom");
        QTest::mouseClick(zoom->lineEdit(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), zoom);
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "150");
        keyToFocus(Qt::Key_Return);
        QCOMPARE(d->view()->zoom(), 150.0);
        auto* height = d->findChild<QSpinBox*>("edtCtlH");
        QTest::mouseClick(height, Qt::LeftButton);
        keyToFocus(Qt::Key_Enter);
        QCOMPARE(d->view()->zoom(), 150.0);
        for (QPushButton* b : d->findChildren<QPushButton*>())
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    }

    // What the user reads is Chinese and names items; a tick box shows the mark it prints.
    void textsTheUserReads()
    {
        auto d = openDesigner();
        for (int i = 0; i < 4; ++i) {
            const QString panel = d->findChild<QLabel*>(QString("stateBar1Panel%1").arg(i))->text();
            QVERIFY2(!panel.contains(QRegularExpression("[A-Za-z]{4,}")), qPrintable(panel));
        }
        QStringList entries;
        auto* list = d->findChild<QListWidget*>("lstAllCtlNames");
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
        QVERIFY(entries.contains("收件联系人"));
        QVERIFY(entries.contains("勾选-易碎"));
        QVERIFY(entries.contains("勾选-需回单"));
        QVERIFY2(!entries.join(',').contains("="), qPrintable(entries.join(',')));
        QVERIFY2(!entries.join(',').contains("DEFCHECK"), qPrintable(entries.join(',')));

        QWidget* vp = d->view()->viewport();
        const QPoint from = viewportPointOf(*d, "ZDSKR");
        QTest::mouseClick(vp, Qt::LeftButton, {}, from);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from + QPoint(10, 0));
        QTest::mouseMove(vp, from + QPoint(30, 10));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(30, 10));
        QVERIFY2(!d->statusMessage().contains(QRegularExpression("[A-Za-z]{4,}")), qPrintable(d->statusMessage()));
        QCOMPARE(d->findChild<QListWidget*>("lstSelectedNames")->item(0)->text(), QString("收方单位"));
        d->findChild<QSpinBox*>("edtFontSize")->setValue(14);
        QVERIFY2(d->statusMessage().startsWith("收方单位：字号=14"), qPrintable(d->statusMessage()));

        QStringList marks;
        for (const SceneText& t : sceneTexts(*d))
            if (t.item.startsWith("DEFCHECK"))
                marks << t.text;
        QCOMPARE(marks, (QStringList{"√", "√"}));
    }

    // The test page to PDF puts each text where the designer draws it, on a type with a whole-page offset.
    void pdfTestPageMatchesTheDesigner()
    {
        auto d = openDesigner();
        const QString pdf = m_home->file("Temp/page.pdf");
        m_printing->setPdfFileAsker([pdf](QWidget*) { return pdf; });
        d->findChild<QPushButton*>("btTestPdf")->click();
        QVERIFY(QFileInfo(pdf).size() > 1000);
        QProcess p;
        p.start("pdftotext", {"-bbox", pdf, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        static const QRegularExpression re(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re");
        QHash<QString, QPointF> words; // text → left edge and baseline-ish bottom in 0.1 mm
        for (auto it = re.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            words.insert(m.captured(4), QPointF(m.captured(1).toDouble() * 254 / 72, m.captured(2).toDouble() * 254 / 72));
        }
        int compared = 0;
        for (const SceneText& t : sceneTexts(*d)) {
            if (!words.contains(t.text) || t.text.size() < 6)
                continue;
            const QPointF scene(t.x * 254.0 / TemplateDesigner::layoutDpi, t.y * 254.0 / TemplateDesigner::layoutDpi);
            const QPointF onPdf = words.value(t.text);
            // Within 1 mm; the offset of 4.9 mm and 2.9 mm would be far outside.
            QVERIFY2(std::abs(onPdf.x() - scene.x()) < 10, qPrintable(QString("%1: %2 against %3").arg(t.text).arg(onPdf.x()).arg(scene.x())));
            QVERIFY2(std::abs(onPdf.y() - scene.y()) < 10, qPrintable(QString("%1: %2 against %3").arg(t.text).arg(onPdf.y()).arg(scene.y())));
            ++compared;
        }
        QVERIFY2(compared >= 3, qPrintable(QString::number(compared)));
    }

    // A database from before alignment gets its column the first time an item is aligned.
    void alignmentOnAnOlderDatabase()
    {
        QVERIFY(runSql(Database::connection(), "ALTER TABLE CKControl DROP COLUMN Align"));
        auto d = openDesigner();
        d->selectItems({"ZDSKRLXR"});
        auto* right = d->findChild<QRadioButton*>("alRight");
        QVERIFY(d->findChild<QRadioButton*>("alLeft")->isChecked());
        right->setChecked(true);
        auto q = runSql(Database::connection(),
                        "SELECT Align FROM CKControl WHERE CheckTypeID = 1401 AND CtlName = 'ZDSKRLXR'");
        QVERIFY(q && q.value().next());
        QCOMPARE(q.value().value(0).toInt(), 2);
    }

    void paperSizeLimits_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("largest") << "30.0" << "32.0" << QSize(3000, 3200) << QString();
        QTest::newRow("too high") << "23" << "32.1" << QSize() << "失败，票据最高不能大于32厘米。";
        QTest::newRow("too wide") << "30.1" << "12.7" << QSize() << "失败，票据最宽不能大于30厘米。";
        QTest::newRow("height first") << "30.1" << "32.1" << QSize() << "失败，票据最高不能大于32厘米。";
        QTest::newRow("just over") << "23" << "32.04" << QSize() << "失败，票据最高不能大于32厘米。";
        QTest::newRow("hundredths") << "23.1" << "13.97" << QSize(2310, 1397) << QString();
        QTest::newRow("not a number") << "abc" << "12.7" << QSize() << "失败，底图宽度和高度须是大于0的厘米数。";
        QTest::newRow("zero") << "23" << "0" << QSize() << "失败，底图宽度和高度须是大于0的厘米数。";
    }
    void paperSizeLimits()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, stored);
        QFETCH(QString, message);
        auto d = openDesigner();
        d->findChild<QComboBox*>("edtPWidth")->setEditText(width);
        d->findChild<QComboBox*>("edtPHeight")->setEditText(height);
        d->findChild<QPushButton*>("btSaveCheckWH")->click();
        auto q = runSql(Database::connection(), "SELECT PWidth, PHeight FROM CKTypeTable WHERE CheckTypeID = 1401");
        QVERIFY(q && q.value().next());
        const QSize now(q.value().value(0).toInt(), q.value().value(1).toInt());
        if (message.isEmpty()) {
            QCOMPARE(now, stored);
            QCOMPARE(m_prompter->messages.last(), QString("底图实际长和宽保存成功！"));
        } else {
            QCOMPARE(now, QSize(2300, 1270));
            QCOMPARE(m_prompter->messages.last(), message);
        }
    }

    // The waybill form's 设计模式 opens the designer on the form's type; closing it rebuilds the layout file.
    void waybillFormOpensDesigner()
    {
        installTemplateCommands(*m_main, *m_printing);
        m_main->setDocumentFactory([this](MainWindow* main) { return new WaybillForm(main, *m_printing); });
        m_main->show();
        if (!m_main->documentWindow())
            m_main->openWaybillForm();
        QVERIFY(m_main->documentWindow());
        auto* form = qobject_cast<WaybillForm*>(m_main->documentWindow()->widget());
        QVERIFY(form);
        QVERIFY(runSql(Database::connection(), "UPDATE CKTypeTable SET IniFile = '' WHERE CheckTypeID = :t",
                       {{":t", form->currentTypeId()}}));
        QString title;
        int boxes = 0;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TemplateDesigner*>(QApplication::activeModalWidget());
            if (!d)
                return;
            title = d->windowTitle();
            for (QGraphicsItem* i : d->scene()->items())
                boxes += qgraphicsitem_cast<DesignerBox*>(i) != nullptr;
            d->close();
        });
        form->findChild<QPushButton*>("btDesignMode")->click();
        QVERIFY2(title.startsWith("打印项目设置-【"), qPrintable(title));
        QVERIFY(boxes > 10);
        auto q = runSql(Database::connection(), "SELECT IniFile FROM CKTypeTable WHERE CheckTypeID = :t",
                        {{":t", form->currentTypeId()}});
        QVERIFY(q && q.value().next());
        QVERIFY(!q.value().value(0).toString().isEmpty());
    }

    // Where a dragged box lands.
    // A barcode and a QR code added from the 添加 menu are placed like text items: dragged onto the grid, moved by
    // the arrow keys, turned a quarter with Ctrl+R, each one undo step; a locked one neither moves nor turns; undoing
    // the adding removes the item again.
    void symbolsArePlacedLikeTexts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("code");
        QTest::newRow("barcode") << "actAddBarcode"
                                 << "BARCODE1";
        QTest::newRow("QR code") << "actAddQrCode"
                                 << "QRCODE1";
    }
    void symbolsArePlacedLikeTexts()
    {
        QFETCH(QString, action);
        QFETCH(QString, code);
        auto d = openDesigner();
        pickFromMenu(d->findChild<QToolButton*>("btAddItem"), action);
        QCOMPARE(d->selectedCodes(), QStringList{code});
        QList<QVariantList> steps = {row(code)};
        QVERIFY(!steps.first().isEmpty());
        QVERIFY(d->box(code)->drawing());
        QCOMPARE(d->undoStack()->count(), 1);

        QWidget* vp = d->view()->viewport();
        const QPoint from = viewportPointOf(*d, code);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(vp, from + QPoint(7 * i, 4 * i));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(70, 40));
        steps << row(code);
        QVERIFY(steps.last() != steps.at(0));
        QCOMPARE(steps.last()[0].toInt() % 10, 0);
        QCOMPARE(steps.last()[1].toInt() % 10, 0);

        clickEntry(d->findChild<QListWidget*>("lstAllCtlNames"), code);
        keyToFocus(Qt::Key_Right);
        steps << row(code);
        QCOMPARE(steps.last()[0].toInt(), steps.at(1)[0].toInt() + 5);
        keyToFocus(Qt::Key_R, Qt::ControlModifier);
        steps << row(code);
        const QVariantList& turned = steps.last();
        QVERIFY2(turned[6].toString().contains("rot=90"), qPrintable(turned[6].toString()));
        QCOMPARE(turned[2], steps.at(2)[3]);
        QCOMPARE(turned[3], steps.at(2)[2]);
        QCOMPARE(d->undoStack()->count(), 4);

        // Locked: the keys and the quarter turn leave it where it is.
        d->findChild<QPushButton*>("btLock")->click();
        clickEntry(d->findChild<QListWidget*>("lstAllCtlNames"), code);
        keyToFocus(Qt::Key_Left);
        keyToFocus(Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(row(code), turned);
        QCOMPARE(d->undoStack()->count(), 4);
        QVERIFY2(d->statusMessage().contains("锁定"), qPrintable(d->statusMessage()));
        d->findChild<QPushButton*>("btLock")->click();

        for (int i = steps.size() - 2; i >= 0; --i) {
            keyToFocus(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(row(code), steps[i]);
        }
        keyToFocus(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(row(code).isEmpty());
        QVERIFY(!d->box(code));
        for (const QVariantList& step : std::as_const(steps)) {
            keyToFocus(Qt::Key_Y, Qt::ControlModifier);
            QCOMPARE(row(code), step);
        }
        QCOMPARE(d->box(code)->geometryTenthMm(),
                 QRect(turned[0].toInt(), turned[1].toInt(), turned[2].toInt(), turned[3].toInt()));
    }

    // An added box goes with the Delete key, one undo step that brings it back as it was; a waybill field stays.
    void removingAnAddedItem()
    {
        auto d = openDesigner();
        pickFromMenu(d->findChild<QToolButton*>("btAddItem"), "actAddRect");
        QCOMPARE(d->selectedCodes(), QStringList{"RECT1"});
        typeInto(d->findChild<QSpinBox*>("edtLineWidth"), "8");
        const QVariantList made = row("RECT1");
        QVERIFY(made[6].toString().contains("lw=8"));
        auto* list = d->findChild<QListWidget*>("lstAllCtlNames");
        clickEntry(list, "RECT1");
        keyToFocus(Qt::Key_Delete);
        QVERIFY(row("RECT1").isEmpty());
        QVERIFY(!d->box("RECT1"));
        QCOMPARE(d->undoStack()->count(), 3);
        keyToFocus(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(row("RECT1"), made);
        QCOMPARE(d->selectedCodes(), QStringList{"RECT1"});

        const QVariantList field = row("ZDSKRLXR");
        clickEntry(list, "ZDSKRLXR");
        QVERIFY(!d->findChild<QAction*>("actRemoveItem")->isEnabled());
        keyToFocus(Qt::Key_Delete);
        QCOMPARE(row("ZDSKRLXR"), field);
        QVERIFY(d->box("ZDSKRLXR"));
    }

    // Each setting of a barcode, QR code or line is one undo step, stored in the item's options.
    void symbolSettingsAreOneStepEach_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("index"); // the entry picked; for the line width, the width typed
        QTest::addColumn<QString>("stored");
        QTest::newRow("symbology") << "actAddBarcode"
                                   << "cbSymbology" << 2 << "sym=ean13";
        QTest::newRow("digits") << "actAddBarcode"
                                << "ckHumanReadable" << 0 << "hrt=0";
        QTest::newRow("value from a field") << "actAddBarcode"
                                            << "cbValueSource" << 1 << "src=";
        QTest::newRow("rotation") << "actAddQrCode"
                                  << "cbRotation" << 2 << "rot=180";
        QTest::newRow("QR level") << "actAddQrCode"
                                  << "cbQrLevel" << 3 << "ecc=H";
        QTest::newRow("line width") << "actAddLine"
                                    << "edtLineWidth" << 5 << "lw=5";
    }
    void symbolSettingsAreOneStepEach()
    {
        QFETCH(QString, action);
        QFETCH(QString, control);
        QFETCH(int, index);
        QFETCH(QString, stored);
        auto d = openDesigner();
        pickFromMenu(d->findChild<QToolButton*>("btAddItem"), action);
        QCOMPARE(d->selectedCodes().size(), 1);
        const QString code = d->selectedCodes().first();
        const QString before = row(code)[6].toString();
        QWidget* widget = d->findChild<QWidget*>(control);
        QVERIFY(widget->isVisible());
        QString expected = stored;
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            if (control == "cbValueSource")
                expected += combo->itemData(index).toString();
            pickInCombo(combo, index);
        } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        } else {
            typeInto(widget, QString::number(index));
        }
        QCOMPARE(d->undoStack()->count(), 2);
        const QString after = row(code)[6].toString();
        QVERIFY2(after.split(';').contains(expected), qPrintable(after));
        QVERIFY(ItemOptions::parse(after));
        QTest::mouseClick(d->findChild<QPushButton*>("btUndo"), Qt::LeftButton);
        QCOMPARE(row(code)[6].toString(), before);
    }

    // The designer draws a symbol through the print layout: the scene holds exactly the layout's bars and modules,
    // and the picture of each decodes to the fixed text typed for it.
    void symbolsDrawnAsTheyPrint()
    {
        const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
        // A label designed from scratch: none of the type's fields print.
        QVERIFY(runSql(Database::connection(), "UPDATE CKControl SET NeedPrint = 0 WHERE CheckTypeID = 1401"));
        auto d = openDesigner();
        struct Added
        {
            QString code;
            QString value;
        };
        QList<Added> added;
        for (const auto& [action, value, x] : {std::tuple<QString, QString, int>{"actAddBarcode", "SF1234567890", 200},
                                               {"actAddQrCode", "QSN-2026-0001", 1200}}) {
            pickFromMenu(d->findChild<QToolButton*>("btAddItem"), action);
            const QString code = d->selectedCodes().first();
            typeInto(d->findChild<QLineEdit*>("edtDefaultValue"), value);
            typeInto(d->findChild<QSpinBox*>("edtCtlX"), QString::number(x));
            typeInto(d->findChild<QSpinBox*>("edtCtlY"), "300");
            QCOMPARE(row(code)[0].toInt(), x);
            QCOMPARE(row(code)[1].toInt(), 300);
            added.append({code, value});
        }
        QVERIFY(d->symbolWarnings().isEmpty());

        auto bill = BillPrintRepository().load(1401);
        QVERIFY(bill);
        PdfSurface probe(QString(), TemplateDesigner::layoutDpi);
        const PageResult page =
            DesignerPreview::layout(bill.value(), DesignerPreview::values(d->items(), "√"), probe.metrics());
        d->selectItems({});
        QTemporaryDir dir;
        for (const Added& a : added) {
            QList<PositionedRect> printed;
            for (const PositionedRect& r : page.rects)
                if (r.item == a.code)
                    printed << r;
            QVERIFY(!printed.isEmpty());
            DesignerShape* drawn = d->box(a.code)->drawing();
            QVERIFY(drawn);
            QCOMPARE(drawn->rects(), printed);

            if (zbarimg.isEmpty())
                continue;
            // The box as the screen shows it, at 12 pixels a millimetre.
            const QRectF area = d->box(a.code)->sceneBoundingRect();
            QImage picture((area.size() * 1.2).toSize(), QImage::Format_RGB32);
            picture.fill(Qt::white);
            QPainter painter(&picture);
            d->scene()->render(&painter, QRectF(picture.rect()), area);
            painter.end();
            const QString file = dir.filePath(a.code + ".png");
            QVERIFY(picture.save(file));
            QProcess decode;
            decode.start(zbarimg, {"-q", "--raw", file});
            QVERIFY(decode.waitForFinished(30000));
            QCOMPARE(QString::fromUtf8(decode.readAllStandardOutput()).trimmed(), a.value);
        }
        if (zbarimg.isEmpty())
            QSKIP("zbarimg (zbar-tools) is not installed: the pictures were not decoded");
    }

    // The warnings a user sees, in the status bar and on the item: bars under 0.25 mm at 203 dpi, a box on the quiet
    // zone, a value EAN-13 cannot carry or a field that gives none (nothing drawn); none for a barcode that prints
    // well.
    void symbolWarnings_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("warning"); // empty: none
        QTest::newRow("fine") << ""
                              << "";
        QTest::newRow("narrow bars") << "narrow"
                                     << "不足0.25毫米";
        QTest::newRow("box on the quiet zone") << "frame"
                                               << "空白区被“矩形框1”占用";
        QTest::newRow("EAN-13 of 10 digits") << "ean13"
                                             << "EAN-13 条码须是 12 或 13 位数字";
        QTest::newRow("value from a field that does not print") << "source"
                                                                << "不打印或不存在";
    }
    void symbolWarnings()
    {
        QFETCH(QString, change);
        QFETCH(QString, warning);
        QVERIFY(runSql(Database::connection(), "UPDATE CKControl SET NeedPrint = 0 WHERE CheckTypeID = 1401"));
        auto d = openDesigner();
        pickFromMenu(d->findChild<QToolButton*>("btAddItem"), "actAddBarcode");
        const QString code = "BARCODE1";
        const QRect at(QPoint(300, 300), d->box(code)->geometryTenthMm().size());
        QVERIFY(d->edit("place", {{code, DesignerField::X, at.x()}, {code, DesignerField::Y, at.y()}}));
        QVERIFY2(d->symbolWarnings().isEmpty(), qPrintable(d->warningMessage()));
        if (change == "narrow") {
            typeInto(d->findChild<QSpinBox*>("edtCtlW"), "250");
        } else if (change == "ean13") {
            pickInCombo(d->findChild<QComboBox*>("cbSymbology"), 2);
        } else if (change == "source") {
            pickInCombo(d->findChild<QComboBox*>("cbValueSource"), 1); // none of the type's fields prints here
        } else if (change == "frame") {
            pickFromMenu(d->findChild<QToolButton*>("btAddItem"), "actAddRect");
            // Its left edge 4 mm into the barcode's box: in the quiet zone, clear of the bars.
            QVERIFY(d->edit("frame", {{"RECT1", DesignerField::X, at.x() + 40},
                                      {"RECT1", DesignerField::Y, at.y() - 50},
                                      {"RECT1", DesignerField::W, at.width()},
                                      {"RECT1", DesignerField::H, at.height() + 100}}));
            d->selectItems({code});
        }
        QCOMPARE(d->selectedCodes(), QStringList{code});
        auto* panel = d->findChild<QLabel*>("stateBar1Warning");
        auto* onItem = d->findChild<QLabel*>("lbSymbolWarning");
        if (warning.isEmpty()) {
            QVERIFY2(d->symbolWarnings().isEmpty(), qPrintable(d->warningMessage()));
            QVERIFY(panel->text().isEmpty());
            QVERIFY(d->box(code)->warning().isEmpty());
            QVERIFY(!onItem->isVisible());
            return;
        }
        QCOMPARE(d->symbolWarnings().size(), 1);
        QVERIFY2(panel->text().startsWith(d->box(code)->toolTip().section("（", 0, 0) + "：") &&
                     panel->text().contains(warning),
                 qPrintable(panel->text()));
        QVERIFY2(d->box(code)->warning().contains(warning), qPrintable(d->box(code)->warning()));
        QVERIFY(onItem->isVisible());
        QVERIFY(onItem->text().contains(warning));
        // A value its symbology refuses is drawn nowhere.
        QCOMPARE(d->box(code)->drawing() == nullptr, change == "ean13" || change == "source");
    }

    void snapLandsOn_data()
    {
        QTest::addColumn<QRect>("proposed");
        QTest::addColumn<bool>("edges");
        QTest::addColumn<QPoint>("landed");
        QTest::addColumn<int>("guideX"); // -1: none
        QTest::addColumn<int>("guideY");
        // Another item at x 500..800, y 400..460; the page is 2300 × 1270.
        QTest::newRow("grid rounds down") << QRect(123, 204, 100, 40) << false << QPoint(120, 200) << -1 << -1;
        QTest::newRow("grid rounds up") << QRect(126, 205, 100, 40) << false << QPoint(130, 210) << -1 << -1;
        QTest::newRow("left edge on left edge") << QRect(508, 100, 100, 40) << true << QPoint(500, 100) << 500 << -1;
        QTest::newRow("left edge on right edge") << QRect(793, 100, 100, 40) << true << QPoint(800, 100) << 800 << -1;
        QTest::newRow("bottom on top") << QRect(1000, 349, 100, 40) << true << QPoint(1000, 360) << -1 << 400;
        QTest::newRow("edge out of reach: grid") << QRect(520, 100, 100, 40) << true << QPoint(520, 100) << -1 << -1;
        QTest::newRow("past the left edge") << QRect(-37, 100, 100, 40) << true << QPoint(0, 100) << -1 << -1;
        QTest::newRow("past the bottom") << QRect(100, 1262, 100, 40) << false << QPoint(100, 1230) << -1 << -1;
        QTest::newRow("past the right edge") << QRect(2256, 100, 100, 40) << false << QPoint(2200, 100) << -1 << -1;
    }
    void snapLandsOn()
    {
        QFETCH(QRect, proposed);
        QFETCH(bool, edges);
        QFETCH(QPoint, landed);
        QFETCH(int, guideX);
        QFETCH(int, guideY);
        SnapOptions o;
        o.edges = edges;
        const SnapResult r = DesignGeometry::snap(proposed, {QRect(500, 400, 300, 60)}, QSize(2300, 1270), o);
        QCOMPARE(r.topLeft, landed);
        QCOMPARE(r.guideX.value_or(-1), guideX);
        QCOMPARE(r.guideY.value_or(-1), guideY);
    }
};

QTEST_MAIN(TstTemplateDesigner)
#include "tst_templatedesigner.moc"
