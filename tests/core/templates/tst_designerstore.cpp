/*
 * Checks that an item's row reads the same through DesignerStore, BillPrintRepository and
 * BillTypeItem, and that DesignerStore adds, names and removes a type's own shapes. Each test
 * function, and each data row, gets a new TestHome and an open main connection from init, and
 * cleanup closes both. The first test changes one column of one row with SQL and then compares the
 * three readings field by field. The second inserts a catalogue code, adds a shape twice, asks for
 * free codes, then removes the shape and counts what is left.
 */
#include "core/model/BillTypeItem.h"
#include "core/print/BillPrintRepository.h"
#include "support/TestHome.h"
#include "core/templates/DesignerStore.h"

#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

// The designer, the printed page and the model read an item's row through one mapping: what the designer shows is
// what prints, also for values an older version left empty.
class TstDesignerStore : public QObject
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
        // The connection is closed while the home still exists, then the home is dropped, the
        // reverse of the order in init.
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void designerShowsTheItemAsItPrints_data()
    {
        QTest::addColumn<QString>("assignment");
        // Each row is a SET clause spliced into the UPDATE below. The last row assigns CtlX to
        // itself, so it leaves the shipped values unchanged as a baseline.
        QTest::newRow("font size left empty") << "CtlFontSize = NULL";
        QTest::newRow("line pitch left empty") << "CtlLH = NULL";
        QTest::newRow("broken-line size left empty") << "BreakFontSize = NULL";
        QTest::newRow("pitch with blanks") << "FitParam = ' 25 '";
        QTest::newRow("width with blanks") << "BreakNum = ' 28'";
        QTest::newRow("as shipped") << "CtlX = CtlX";
    }
    void designerShowsTheItemAsItPrints()
    {
        QFETCH(QString, assignment);
        // Only the ZDSKRDZ row of type 1401 is changed; upper() makes the match independent of how
        // the name is stored.
        QVERIFY(runSql(Database::connection(),
                       QStringLiteral("UPDATE CKControl SET %1 WHERE CheckTypeID = 1401 AND upper(CtlName) = 'ZDSKRDZ'")
                           .arg(assignment))
                    .ok());
        const DesignerStore store;
        auto page = store.page(1401);
        QVERIFY2(page.ok(), qPrintable(page.error()));
        auto items = store.items(page.value());
        QVERIFY2(items.ok(), qPrintable(items.error()));
        // The code is compared ignoring case, as in the SQL match. If several items matched, the
        // loop would keep the last one.
        const DesignerItem* shown = nullptr;
        for (const DesignerItem& it : items.value())
            if (it.code.compare(QLatin1String("ZDSKRDZ"), Qt::CaseInsensitive) == 0)
                shown = &it;
        QVERIFY(shown);
        auto bill = BillPrintRepository().load(1401);
        QVERIFY(bill.ok());
        const BillItem* printed = bill.value().item(QStringLiteral("ZDSKRDZ"));
        QVERIFY(printed);
        // The model is loaded by the printed item's id, so all three readings refer to one
        // database row.
        BillTypeItem model;
        model.setID(printed->id);
        QCOMPARE(model.reload(), 1);

        QCOMPARE(shown->fontSize, printed->fontSize);
        QCOMPARE(shown->lineHeight, printed->lineHeight);
        QCOMPARE(shown->breakFontSize, printed->breakFontSize);
        QCOMPARE(shown->fitParam, printed->fitParam);
        QCOMPARE(shown->breakNum, printed->breakNum);
        // Lengths are compared in tenths.
        QCOMPARE(shown->x.tenths(), printed->x.tenths());
        QCOMPARE(shown->w.tenths(), printed->w.tenths());
        QCOMPARE(model.ctlFontSize(), printed->fontSize);
        // The model holds line height as a whole number of tenths, so it is compared with the
        // rounded tenths of the printed value.
        QCOMPARE(model.ctlLH(), printed->lineHeight.roundedTenths());
        QCOMPARE(model.breakFontSize(), printed->breakFontSize);
        QCOMPARE(model.fitParam(), printed->fitParam);
        QCOMPARE(model.breakNum(), printed->breakNum);
    }

    // The type's own shapes follow the catalogue's fields, named by their caption; a new code is free in the type and
    // in every catalogue; an item of a code the type has is refused; removing one leaves the others.
    void ownShapesAddedAndRemoved()
    {
        const DesignerStore store;
        // RECT2 becomes a catalogue field code, so newItemCode must skip it even though no type
        // has such an item yet.
        QVERIFY(
            runSql(Database::connection(), "INSERT INTO NameDict (CheckTypeName, CtlName) VALUES ('其他', 'RECT2')"));
        BillItem box;
        box.typeId = 1401;
        box.code = "RECT1";
        box.caption = "收件框";
        box.ctlType = "RECT";
        box.w = Length::fromTenths(500);
        box.fitParam = "lw=5";
        QVERIFY(store.addItem(box).ok());
        // The second add must fail because type 1401 already has RECT1.
        QVERIFY(!store.addItem(box).ok());
        auto code = store.newItemCode(1401, "RECT");
        QVERIFY2(code.ok(), qPrintable(code.error()));
        QCOMPARE(code.value(), QStringLiteral("RECT3")); // RECT1 is the type's, RECT2 a catalogue field
        // In type 1402 RECT1 is still free, because the added RECT1 belongs only to 1401.
        QCOMPARE(store.newItemCode(1402, "RECT").value(), QStringLiteral("RECT1"));

        const auto page = store.page(1401);
        QVERIFY(page.ok());
        auto items = store.items(page.value());
        QVERIFY(items.ok());
        // The added shape is expected at the end of the list, after the catalogue fields.
        QCOMPARE(items.value().last().code, QStringLiteral("RECT1"));
        QCOMPARE(items.value().last().label, QStringLiteral("收件框"));
        QCOMPARE(items.value().last().kind, QStringLiteral("RECT"));
        QCOMPARE(items.value().last().fitParam, QStringLiteral("lw=5"));
        // Everything except the new shape, used to check that removal takes out exactly one item.
        const qsizetype fields = items.value().size() - 1;

        // The code is given in lower case, so removeItem is expected to find the item regardless
        // of case.
        QVERIFY(store.removeItem(1401, "rect1").ok());
        items = store.items(page.value());
        QCOMPARE(items.value().size(), fields);
        QVERIFY(std::none_of(items.value().begin(), items.value().end(),
                             [](const DesignerItem& it) { return it.code == QStringLiteral("RECT1"); }));
    }
};

QTEST_GUILESS_MAIN(TstDesignerStore)
#include "tst_designerstore.moc"
