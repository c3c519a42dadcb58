#include "print/PdfSurface.h"
#include "print/PrintEngine.h"
#include "shell/Tfm_Main.h"
#include "storage/Database.h"
#include "support/RecordingSurface.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "templates/DesignGeometry.h"
#include "templates/DesignerCanvas.h"
#include "templates/DesignerPreview.h"
#include "templates/TfmTemplateDesigner.h"
#include "waybill/TfmCheckKDD.h"

#include <QMdiSubWindow>

#include <QCheckBox>
#include <QGroupBox>
#include <QSlider>
#include <QTabWidget>
#include <QComboBox>
#include <QGraphicsScene>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUndoStack>
#include <QtTest>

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
    PdfSurface probe{QString(), TfmTemplateDesigner::layoutDpi};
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
QList<SceneText> sceneTexts(TfmTemplateDesigner& d)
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

QPoint viewportPointOf(TfmTemplateDesigner& d, const QString& code)
{
    DesignerBox* b = d.box(code);
    return d.view()->mapFromScene(b->sceneBoundingRect().center());
}

} // namespace

class TstTemplateDesigner : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<Tfm_Main> m_main;

    std::unique_ptr<TfmTemplateDesigner> openDesigner(int type = 1401)
    {
        auto d = std::make_unique<TfmTemplateDesigner>(m_main.get());
        d->setCheckTypeID(type);
        d->show();
        d->findChild<QCheckBox*>("ckSnapEdges")->setChecked(false);
        return d;
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_main = std::make_unique<Tfm_Main>();
        QVERIFY(m_main->startUp());
        // The overall offset corrects the printer's feed; the designer shows the form without it.
        QVERIFY(runSql(Database::connection(), "UPDATE CKTypeTable SET XMove = 0, YMove = 0"));
    }
    void cleanup()
    {
        m_main.reset();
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
        d->setPrinterSurfaceFactory([&] { return recorder.surface(); });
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
        d->setAskPdfFile([pdf] { return pdf; });
        d->findChild<QPushButton*>("btTestPdf")->click();
        QVERIFY(QFileInfo(pdf).size() > 1000);
        QVERIFY(m_prompter->messages.last().contains("test.pdf"));

        PdfMeasuredRecorder recorder;
        d->setPrinterSurfaceFactory([&] { return recorder.surface(); });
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
        m_main->setDocumentFactory([](Tfm_Main* main) { return new TfmCheckKDD(main); });
        m_main->show();
        if (!m_main->documentWindow())
            m_main->openWaybillForm();
        QVERIFY(m_main->documentWindow());
        auto* form = qobject_cast<TfmCheckKDD*>(m_main->documentWindow()->widget());
        QVERIFY(form);
        QVERIFY(runSql(Database::connection(), "UPDATE CKTypeTable SET IniFile = '' WHERE CheckTypeID = :t",
                       {{":t", form->currentTypeId()}}));
        QString title;
        int boxes = 0;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TfmTemplateDesigner*>(QApplication::activeModalWidget());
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
