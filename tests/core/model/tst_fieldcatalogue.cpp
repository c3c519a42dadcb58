/*
 * Checks FieldCatalogue's built-in list of 29 waybill fields and how addMissingSystemItems tops up
 * the NameDict table from it. Each test opens the main database in a fresh TestHome. It then edits
 * NameDict rows with plain SQL so that some fields look missing, and reads results back through
 * the count helper.
 */
#include "core/model/FieldCatalogue.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

// Gives the first column of the first row as an int. It is used both for count(*) and for reading
// a single ShowOrd value.
int count(const QString& sql, Bindings bindings = {})
{
    return scalar(Database::connection(), sql, bindings).value().toInt();
}

} // namespace

class TstFieldCatalogue : public QObject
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

    void systemItemsAreUpperCaseWithTheirTickBoxes()
    {
        const auto items = FieldCatalogue::systemItems();
        QCOMPARE(items.size(), 29);
        for (const CatalogueItem& item : items) {
            QCOMPARE(item.code, item.code.toUpper());
            QCOMPARE(item.category, QStringLiteral("快递单"));
            // The type follows only from the DEFCHECK prefix. For those items the data is the code
            // with the prefix replaced by √, so DEFCHECK12 gives √12.
            QCOMPARE(item.type, item.code.startsWith("DEFCHECK") ? QStringLiteral("CHECKBOX") : QStringLiteral("TEXT"));
            if (item.type == "CHECKBOX")
                QCOMPARE(item.data, QString(item.code).replace("DEFCHECK", "√"));
        }
    }

    void missingRowsAreAddedOnce()
    {
        QVERIFY(
            runSql(Database::connection(), "DELETE FROM NameDict WHERE CtlName IN ('DEFCHECK12', 'ZDBJFEE', 'ZDDEF4')")
                .ok());
        // A row whose code is stored in lower case is present.
        QVERIFY(runSql(Database::connection(), "UPDATE NameDict SET CtlName = 'zdtiji' WHERE CtlName = 'ZDTIJI'").ok());
        const int before = count("SELECT count(*) FROM NameDict");

        // Three rows come back, the three deleted ones. The row stored as 'zdtiji' is not added
        // again, so codes match whatever their letter case.
        QCOMPARE(FieldCatalogue::addMissingSystemItems().value(), 3);
        QCOMPARE(count("SELECT count(*) FROM NameDict"), before + 3);
        // Here count reads ShowOrd rather than counting rows: the re-added DEFCHECK12 must have
        // ShowOrd 421 and the stated type, data, label and PrintItem.
        QCOMPARE(count("SELECT ShowOrd FROM NameDict WHERE CtlName = 'DEFCHECK12' AND CtlType = 'CHECKBOX' "
                       "AND CtlData = '√12' AND CtlLabel = '勾选12' AND PrintItem = 1"),
                 421);
        QCOMPARE(
            count(
                "SELECT ShowOrd FROM NameDict WHERE CtlName = 'ZDBJFEE' AND CtlType = 'TEXT' AND CtlLabel = '保价费'"),
            360);
        // A second run finds nothing missing, so repeating the call adds no duplicates.
        QCOMPARE(FieldCatalogue::addMissingSystemItems().value(), 0);
    }

    void otherCategoriesDoNotCount()
    {
        QVERIFY(
            runSql(Database::connection(), "UPDATE NameDict SET CheckTypeName = '支票' WHERE CtlName = 'ZDDEF5'").ok());
        // Under another category the ZDDEF5 row no longer counts for 快递单, so one row is added
        // beside it, giving two ZDDEF5 rows.
        QCOMPARE(FieldCatalogue::addMissingSystemItems().value(), 1);
        QCOMPARE(count("SELECT count(*) FROM NameDict WHERE CtlName = 'ZDDEF5'"), 2);
    }
};

QTEST_GUILESS_MAIN(TstFieldCatalogue)
#include "tst_fieldcatalogue.moc"
