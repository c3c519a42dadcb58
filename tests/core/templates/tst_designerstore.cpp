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
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void designerShowsTheItemAsItPrints_data()
    {
        QTest::addColumn<QString>("assignment");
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
        QVERIFY(runSql(Database::connection(),
                       QStringLiteral("UPDATE CKControl SET %1 WHERE CheckTypeID = 1401 AND upper(CtlName) = 'ZDSKRDZ'")
                           .arg(assignment))
                    .ok());
        const DesignerStore store;
        auto page = store.page(1401);
        QVERIFY2(page.ok(), qPrintable(page.error()));
        auto items = store.items(page.value());
        QVERIFY2(items.ok(), qPrintable(items.error()));
        const DesignerItem* shown = nullptr;
        for (const DesignerItem& it : items.value())
            if (it.code.compare(QLatin1String("ZDSKRDZ"), Qt::CaseInsensitive) == 0)
                shown = &it;
        QVERIFY(shown);
        auto bill = BillPrintRepository().load(1401);
        QVERIFY(bill.ok());
        const BillItem* printed = bill.value().item(QStringLiteral("ZDSKRDZ"));
        QVERIFY(printed);
        BillTypeItem model;
        model.setID(printed->id);
        QCOMPARE(model.reload(), 1);

        QCOMPARE(shown->fontSize, printed->fontSize);
        QCOMPARE(shown->lineHeight, printed->lineHeight);
        QCOMPARE(shown->breakFontSize, printed->breakFontSize);
        QCOMPARE(shown->fitParam, printed->fitParam);
        QCOMPARE(shown->breakNum, printed->breakNum);
        QCOMPARE(shown->x.tenths(), printed->x.tenths());
        QCOMPARE(shown->w.tenths(), printed->w.tenths());
        QCOMPARE(model.ctlFontSize(), printed->fontSize);
        QCOMPARE(model.ctlLH(), printed->lineHeight.roundedTenths());
        QCOMPARE(model.breakFontSize(), printed->breakFontSize);
        QCOMPARE(model.fitParam(), printed->fitParam);
        QCOMPARE(model.breakNum(), printed->breakNum);
    }
};

QTEST_GUILESS_MAIN(TstDesignerStore)
#include "tst_designerstore.moc"
