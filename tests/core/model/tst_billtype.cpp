/*
 * Exercises BillType against a main database that is opened fresh for each test in its own
 * TestHome; several tests rely on the stored bill types 1401 to 1403. The tests cover how a
 * category comes from TypeFirstName or from the name, the clamps that setters and reads apply to
 * paper and template sizes, reload and the finders, numbering of identifiers and display order,
 * keeping one default per category, and deleting a type with its items, dictionary rows and
 * picture. Other tests drop tables or columns to check reads that fail or repair themselves, which
 * is possible because init reopens the database each time.
 */
#include "core/model/BillType.h"
#include "core/storage/TableUpkeep.h"
#include "support/TestHome.h"

#include <QFile>
#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

// The connection that Database::openMain() opened in init; every query in these tests runs through
// it.
QSqlDatabase db()
{
    return Database::connection();
}

// Reads the single value of a one-value query as an int, so it serves for counts, max() and single
// columns alike. Bindings map named placeholders to values.
int count(const QString& sql, Bindings bindings = {})
{
    return scalar(db(), sql, bindings).value().toInt();
}

// A bill type row as the tests need it; the other columns keep their defaults.
void insertType(int id, const QString& name, const QString& first, const QString& isDefault, const QVariant& isCommon,
                int showOrd, const QString& img = QString())
{
    // Binds each column the tests compare and gives fixed values to the rest. TypeDescribe is
    // always 'd' and THeight is always 480, so no finder below can match on the description
    // column. A null QVariant for isCommon stores SQL NULL, which the renumbering and listing
    // tests treat as having no value.
    auto q = runSql(db(),
                    "INSERT INTO CKTypeTable (CheckTypeID, TypeName, TypeFirstName, TypeDescribe, ImgFile, CheckBoxs, "
                    "IsDefault, IsCommon, ShowOrd, THeight) VALUES (:id, :n, :f, 'd', :img, '', :def, :com, :ord, 480)",
                    {{":id", id},
                     {":n", name},
                     {":f", first},
                     {":img", img},
                     {":def", isDefault},
                     {":com", isCommon},
                     {":ord", showOrd}});
    QVERIFY2(q.ok(), qPrintable(q.error()));
}

// Creates or truncates the file with three bytes, only so that its existence can be checked after
// a delete.
void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("jpg");
}

} // namespace

// Each test gets a new TestHome and reopens the main database, so tables that one test deletes,
// drops or alters are back for the next test.
class TstCheckType : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        auto opened = Database::openMain();
        QVERIFY2(opened.ok(), qPrintable(opened.error()));
    }
    void cleanup()
    {
        // The connection is closed before the home is released, which reverses the order used in
        // init.
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // A stored TypeFirstName wins unless it is blank. Otherwise the category is the part of the
    // name before its first opening bracket, full- or half-width, whichever comes first. A bracket
    // at position 0 is passed over, so '（说明）快递单(x)' is cut at its later half-width bracket. A name
    // with no bracket at all has no category.
    void categoryRule_data()
    {
        QTest::addColumn<QString>("typeFirstName");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("category");
        QTest::newRow("stored category wins") << "支票"
                                              << "快递单（顺丰）"
                                              << "支票";
        QTest::newRow("full-width brackets") << ""
                                             << "快递单（顺丰）"
                                             << "快递单";
        QTest::newRow("half-width brackets") << ""
                                             << "快递单(顺丰)"
                                             << "快递单";
        QTest::newRow("blank stored category") << "  "
                                               << "支票（工行）"
                                               << "支票";
        QTest::newRow("full-width before half-width") << ""
                                                      << "快递单（中通(新)）"
                                                      << "快递单";
        QTest::newRow("half-width before full-width") << ""
                                                      << "支票(a)（b）"
                                                      << "支票(a)";
        QTest::newRow("name starts with full-width bracket") << ""
                                                             << "（说明）快递单(x)"
                                                             << "（说明）快递单";
        QTest::newRow("no bracket at all") << ""
                                           << "快递单"
                                           << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    // The static rule and an instance built by setting the category and then the name must give
    // the same result.
    void categoryRule()
    {
        QFETCH(QString, typeFirstName);
        QFETCH(QString, typeName);
        QFETCH(QString, category);
        QCOMPARE(BillType::categoryOf(typeFirstName, typeName), category);
        BillType type;
        type.setCategory(typeFirstName);
        type.setTypeName(typeName);
        QCOMPARE(type.getCategory(), category);
    }

    // The apostrophe checks that such text survives saving and lookup by name. TypeFirstName is
    // never set, so the stored 快递单 must be derived from the name when saving.
    void savingStoresTheDerivedCategory()
    {
        BillType type;
        type.setCheckTypeID(BillType::newTypeID().value());
        type.setTypeName(QStringLiteral("快递单(O'Neil 速运)"));
        type.setTypeDescribe(QStringLiteral("O'Neil 速运"));
        QVERIFY(type.save().ok());
        auto found = BillType::findByTypeName(QStringLiteral("快递单(O'Neil 速运)"));
        QVERIFY(found);
        QCOMPARE(found->typeFirstName(), QStringLiteral("快递单"));
        QCOMPARE(found->checkTypeID(), type.checkTypeID());
        // Saving again updates the same row.
        found->setXMove(-15);
        // The second save must find the row by its identifier: the count by name stays 1, and the
        // changed XMove is read back.
        QVERIFY(found->save().ok());
        QCOMPARE(count("SELECT count(*) FROM CKTypeTable WHERE TypeName = :n", {{":n", type.typeName()}}), 1);
        QCOMPARE(BillType::findByID(type.checkTypeID())->xMove(), -15);
    }

    // The full name built from these two parts already belongs to a stored type, so saving it
    // under a fresh identifier is refused.
    void savingTwoTypesUnderOneNameFails()
    {
        BillType type;
        type.setCheckTypeID(BillType::newTypeID().value());
        type.setFullName(QStringLiteral("快递单"), QStringLiteral("通用标准快递单"));
        QVERIFY(!type.save().ok());
        BillType unsaved;
        QVERIFY(!unsaved.save().ok()); // no identifier
    }

    // Zero or negative sizes get defaults. THeight becomes 880 whatever the category. PWidth and
    // PHeight become 2300 and 1270 for 快递单 but 1800 and 1000 for other categories. A negative
    // HVPrint becomes 0, while 1 is kept. Positive sizes are stored as given.
    void setterClamps_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("stored");
        QTest::newRow("THeight 0") << "THeight"
                                   << "快递单" << 0 << 880;
        QTest::newRow("THeight negative") << "THeight"
                                          << "快递单" << -3 << 880;
        QTest::newRow("THeight kept") << "THeight"
                                      << "快递单" << 481 << 481;
        QTest::newRow("PWidth waybill") << "PWidth"
                                        << "快递单" << 0 << 2300;
        QTest::newRow("PWidth other") << "PWidth"
                                      << "支票" << -1 << 1800;
        QTest::newRow("PWidth kept") << "PWidth"
                                     << "支票" << 2100 << 2100;
        QTest::newRow("PHeight waybill") << "PHeight"
                                         << "快递单" << 0 << 1270;
        QTest::newRow("PHeight other") << "PHeight"
                                       << "电汇单" << 0 << 1000;
        QTest::newRow("HVPrint negative") << "HVPrint"
                                          << "快递单" << -1 << 0;
        QTest::newRow("HVPrint landscape") << "HVPrint"
                                           << "快递单" << 1 << 1;
    }
    void setterClamps()
    {
        QFETCH(QString, field);
        QFETCH(QString, category);
        QFETCH(int, input);
        QFETCH(int, stored);
        BillType type;
        // The category is set first because the paper-size defaults depend on it.
        type.setCategory(category);
        if (field == "THeight") {
            type.setTHeight(input);
            QCOMPARE(type.tHeight(), stored);
        } else if (field == "PWidth") {
            type.setPWidth(input);
            QCOMPARE(type.pWidth(), stored);
        } else if (field == "PHeight") {
            type.setPHeight(input);
            QCOMPARE(type.pHeight(), stored);
        } else {
            // Any field name not matched above is HVPrint.
            type.setHVPrint(input);
            QCOMPARE(type.hvPrint(), stored);
        }
    }

    // Reading does not apply the paper-size defaults: stored zeros in PWidth and PHeight come back
    // as 0. THeight 0 still reads as 880, and HVPrint -2 reads as 0.
    void readingKeepsStoredPaperSizeButClampsHeightAndOrientation()
    {
        QVERIFY(
            runSql(db(),
                   "UPDATE CKTypeTable SET PWidth = 0, PHeight = 0, THeight = 0, HVPrint = -2 WHERE CheckTypeID = 1402")
                .ok());
        auto type = BillType::findByID(1402);
        QVERIFY(type);
        QCOMPARE(type->pWidth(), 0);
        QCOMPARE(type->pHeight(), 0);
        QCOMPARE(type->tHeight(), 880);
        QCOMPARE(type->hvPrint(), 0);
    }

    // reload returns 1 when the row exists, 0 for a positive identifier with no row, and -1 for a
    // zero or negative identifier. findByID holds a value only in the first case.
    void reloadTellsRowFromNoRowFromNoIdentifier_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("result");
        QTest::newRow("stored") << 1403 << 1;
        QTest::newRow("no such row") << 9999 << 0;
        QTest::newRow("no identifier") << 0 << -1;
        QTest::newRow("negative identifier") << -4 << -1;
    }
    void reloadTellsRowFromNoRowFromNoIdentifier()
    {
        QFETCH(int, id);
        QFETCH(int, result);
        BillType type;
        type.setCheckTypeID(id);
        QCOMPARE(type.reload(), result);
        if (result == 1)
            QCOMPARE(type.typeName(), QStringLiteral("快递单（通用代收货款快递单）"));
        QCOMPARE(BillType::findByID(id).has_value(), result == 1);
    }

    // 1410 is not a default, but its ShowOrd of 500 makes it the top of 快递单 ahead of the stored
    // types, while the default of that category stays 1401.
    void findersOfACategory()
    {
        insertType(1410, QStringLiteral("快递单（O'Neil）"), "快递单", "0", "是", 500);
        QCOMPARE(BillType::findTopOfCategory(QStringLiteral("快递单"))->checkTypeID(), 1410);
        QCOMPARE(BillType::findDefaultOfCategory(QStringLiteral("快递单"))->checkTypeID(), 1401);
        QVERIFY(!BillType::findDefaultOfCategory(QStringLiteral("支票")));
        // The TypeDescribe column of 1410 holds 'd', so the match on O'Neil must come from the
        // bracketed part of its name.
        QCOMPARE(
            BillType::findByCategoryAndDescribe(QStringLiteral("快递单"), QStringLiteral("O'Neil"))->checkTypeID(),
            1410);
        QVERIFY(!BillType::findByTypeName(QString()));
        QCOMPARE(BillType::getCategoryByID(1410), QStringLiteral("快递单"));
        // A zero identifier and an unknown one both give an empty category.
        QCOMPARE(BillType::getCategoryByID(0), QString());
        QCOMPARE(BillType::getCategoryByID(8888), QString());
        QCOMPARE(BillType::listDescriptions(QStringLiteral("支票")), QStringList());
        QCOMPARE(BillType::listDescriptions(QString()), QStringList());
        QCOMPARE(BillType::listDescriptions(QStringLiteral("快递单")).size(), 5); // four shipped, one added
        // The names must already be in ascending order, as checked against a std::sort of the same
        // list using QString ordering.
        const QStringList names = BillType::listTypeNames();
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        // Of the categories tried, only 快递单 has its own prefix; any other category, stored or not,
        // falls back to qsn.
        QCOMPARE(BillType::categoryPrefix(QStringLiteral("快递单")), QStringLiteral("kdd"));
        QCOMPARE(BillType::categoryPrefix(QStringLiteral("汇票申请书")), QStringLiteral("qsn"));
        QCOMPARE(BillType::categoryPrefix(QStringLiteral("不存在的类别")), QStringLiteral("qsn"));
    }

    // With no rows, both counters start at 1. After that each one is the column maximum plus one,
    // so identifier 7 and ShowOrd 3 give 8 and 4. Without the table, the result reports failure
    // instead of a number.
    void firstIdentifierOfAnEmptyTableIsOne()
    {
        QVERIFY(runSql(db(), "DELETE FROM CKTypeTable").ok());
        QCOMPARE(BillType::newTypeID().value(), 1);
        QCOMPARE(BillType::newShowOrd().value(), 1);
        insertType(7, QStringLiteral("支票（工行）"), "支票", "0", "是", 3);
        QCOMPARE(BillType::newTypeID().value(), 8);
        QCOMPARE(BillType::newShowOrd().value(), 4);
        QVERIFY(runSql(db(), "DROP TABLE CKTypeTable").ok());
        QVERIFY(!BillType::newTypeID().ok());
    }

    void oneDefaultPerCategory()
    {
        // An older row whose category is only in its name, also marked as default, and a default of another category.
        insertType(1404, QStringLiteral("快递单(旧版)"), "", "默认", "是", 5);
        insertType(101, QStringLiteral("支票（工行）"), "支票", "默认", "是", 40);
        insertType(102, QStringLiteral("支票（建行）"), "支票", "0", QVariant(), 1);
        // Taken before the call, because the chosen type's ShowOrd is expected to end two above
        // this maximum.
        const int maxBefore = count("SELECT max(ShowOrd) FROM CKTypeTable");

        // Choosing 1402 by name must clear the other 快递单 defaults, including 1404, whose category
        // is known only from its name. It must leave the cheque default 101 alone.
        QVERIFY(BillType::setDefaultByTypeName(QStringLiteral("快递单（通用经济快递单）")).ok());

        auto q = runSql(db(), "SELECT CheckTypeID, TypeFirstName, TypeName FROM CKTypeTable WHERE IsDefault = '默认'");
        QVERIFY(q.ok());
        QList<int> waybillDefaults, chequeDefaults;
        // Rows are grouped with categoryOf, so 1404, which has a blank TypeFirstName, is sorted by
        // its name.
        while (q.value().next()) {
            const QString category =
                BillType::categoryOf(q.value().value(1).toString(), q.value().value(2).toString());
            (category == "快递单" ? waybillDefaults : chequeDefaults) << q.value().value(0).toInt();
        }
        QCOMPARE(waybillDefaults, QList<int>{1402});
        QCOMPARE(chequeDefaults, QList<int>{101});
        auto chosen = BillType::findByID(1402);
        QCOMPARE(chosen->showOrd(), maxBefore + 2);
        // The chosen type is also marked as common.
        QCOMPARE(chosen->isCommon(), QStringLiteral("是"));

        // An unknown name changes nothing.
        QVERIFY(!BillType::setDefaultByTypeName(QStringLiteral("快递单（没有这种）")).ok());
        // The two defaults 1402 and 101 remain, and the chosen ShowOrd is not raised a second
        // time.
        QCOMPARE(count("SELECT count(*) FROM CKTypeTable WHERE IsDefault = '默认'"), 2);
        QCOMPARE(BillType::findByID(1402)->showOrd(), maxBefore + 2);
    }

    // Renumbering sets ShowOrd from the flags alone: defaults get 999, other rows marked 是 get
    // 100, rows marked 否 get 0, and a NULL IsCommon keeps its value. The old values 900 and 1 are
    // therefore discarded.
    void listOrderAfterRenumbering()
    {
        QVERIFY(runSql(db(), "DELETE FROM CKTypeTable").ok());
        insertType(1, QStringLiteral("快递单（甲）"), "快递单", "0", "否", 900);
        insertType(2, QStringLiteral("快递单（乙）"), "快递单", "默认", "是", 1);
        insertType(3, QStringLiteral("快递单（丙）"), "快递单", "0", "是", 2);
        insertType(4, QStringLiteral("快递单（丁）"), "快递单", "0", QVariant(), 77);
        insertType(5, QStringLiteral("支票（戊）"), "支票", "默认", "是", 3);

        QVERIFY(BillType::renumberShowOrd().ok());

        QHash<int, int> order;
        auto q = runSql(db(), "SELECT CheckTypeID, ShowOrd FROM CKTypeTable");
        while (q.value().next())
            order.insert(q.value().value(0).toInt(), q.value().value(1).toInt());
        QCOMPARE(order.value(2), 999);
        QCOMPARE(order.value(5), 999);
        QCOMPARE(order.value(3), 100);
        QCOMPARE(order.value(1), 0);
        QCOMPARE(order.value(4), 77); // no IsCommon value: left as it was

        QStringList listed;
        // The listing leaves out rows with a NULL IsCommon and breaks the 999 tie by identifier,
        // giving 2, 5, 3, then 1.
        auto l = runSql(
            db(), "SELECT CheckTypeID FROM CKTypeTable WHERE IsCommon IS NOT NULL ORDER BY ShowOrd DESC, CheckTypeID");
        while (l.value().next())
            listed << l.value().value(0).toString();
        QCOMPARE(listed, (QStringList{"2", "5", "3", "1"}));
    }

    // Adds dictionary rows for 1402 and 1403. Rows with CheckTypeId 0 are counted as well and must
    // survive the delete.
    void deleteRemovesItemsAndDictionaryRows()
    {
        QVERIFY(runSql(db(), "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('快递账号', 'A1', 1402), "
                             "('快递账号', 'B1', 1403), ('cfgBigArea', '1', 1402)")
                    .ok());
        const int itemsOfOthers = count("SELECT count(*) FROM CKControl WHERE CheckTypeID <> 1402");
        const int commonRows = count("SELECT count(*) FROM DMTable WHERE CheckTypeId = 0");
        // Makes sure 1402 has items, so a zero count after the delete shows that they were
        // removed.
        QVERIFY(count("SELECT count(*) FROM CKControl WHERE CheckTypeID = 1402") > 0);

        auto type = BillType::findByID(1402);
        QVERIFY(type);
        QVERIFY(type->deleteWithItems().ok());

        QVERIFY(!BillType::findByID(1402));
        QCOMPARE(count("SELECT count(*) FROM CKControl WHERE CheckTypeID = 1402"), 0);
        QCOMPARE(count("SELECT count(*) FROM DMTable WHERE CheckTypeId = 1402"), 0);
        QCOMPARE(count("SELECT count(*) FROM CKControl WHERE CheckTypeID <> 1402"), itemsOfOthers);
        // Only the rows of 1402 go: 1403 keeps its one account row, and other types keep their
        // items.
        QCOMPARE(count("SELECT count(*) FROM DMTable WHERE CheckTypeId = 1403"), 1);
        QCOMPARE(count("SELECT count(*) FROM DMTable WHERE CheckTypeId = 0"), commonRows);
    }

    void deleteWithItemsIsAllOrNothing()
    {
        // Without the dictionary table the last statement fails: the bill type and its items stay.
        QVERIFY(runSql(db(), "DROP TABLE DMTable").ok());
        // Compared after the failed delete, to show that item deletions made earlier in the same
        // attempt are undone as well.
        const int items = count("SELECT count(*) FROM CKControl WHERE CheckTypeID = 1403");
        auto type = BillType::findByID(1403);
        QVERIFY(!type->deleteWithItems().ok());
        QVERIFY(BillType::findByID(1403));
        QCOMPARE(count("SELECT count(*) FROM CKControl WHERE CheckTypeID = 1403"), items);
    }

    // The picture file is removed only when nothing else prevents it. A plain name is looked up in
    // Image, and names compare without regard to letter case, including the name held by another
    // type. A shared picture stays. Paths that climb out with '..' using either slash, and
    // absolute paths, are left alone. The @ABS@ marker is replaced in the test by the file's
    // absolute path.
    void deletedPicture_data()
    {
        QTest::addColumn<QString>("imgFile");    // ImgFile of the deleted type
        QTest::addColumn<QString>("fileOnDisk"); // relative to the program folder
        QTest::addColumn<QString>("otherUser");  // ImgFile of another type, or empty
        QTest::addColumn<bool>("deleted");
        QTest::newRow("unused picture") << "kdd1499.jpg"
                                        << "Image/kdd1499.jpg"
                                        << "" << true;
        QTest::newRow("name in other letter case") << "KDD1499.JPG"
                                                   << "Image/kdd1499.jpg"
                                                   << "" << true;
        QTest::newRow("shared with another type") << "kdd1499.jpg"
                                                  << "Image/kdd1499.jpg"
                                                  << "KDD1499.jpg" << false;
        QTest::newRow("path leaving the folder") << "../config/keep.jpg"
                                                 << "config/keep.jpg"
                                                 << "" << false;
        QTest::newRow("backslash path") << "..\\config\\keep.jpg"
                                        << "config/keep.jpg"
                                        << "" << false;
        QTest::newRow("absolute path") << "@ABS@"
                                       << "config/keep.jpg"
                                       << "" << false;
    }
    void deletedPicture()
    {
        QFETCH(QString, imgFile);
        QFETCH(QString, fileOnDisk);
        QFETCH(QString, otherUser);
        QFETCH(bool, deleted);
        // The file exists before the types are inserted, so whether it survives depends only on
        // deleteWithItems.
        const QString file = m_home->file(fileOnDisk);
        touch(file);
        if (imgFile == "@ABS@")
            imgFile = file;
        insertType(1499, QStringLiteral("快递单（临时）"), "快递单", "0", "是", 0, imgFile);
        // When otherUser is given, a second type, 1498, names a picture as well.
        if (!otherUser.isEmpty())
            insertType(1498, QStringLiteral("快递单（另一个）"), "快递单", "0", "是", 0, otherUser);
        auto type = BillType::findByID(1499);
        QVERIFY(type);
        QVERIFY(type->deleteWithItems().ok());
        QCOMPARE(!QFile::exists(file), deleted);
    }

    // Dropping three optional columns must not stop the read. They take defaults, which are PWidth
    // 2300 for this 快递单, IsCommon 是, and a category taken from the name. The read also adds the
    // columns back with their declared types.
    void missingOptionalColumnsTakeDefaultsAndAreAdded()
    {
        for (const char* column : {"PWidth", "IsCommon", "TypeFirstName"})
            QVERIFY(runSql(db(), QStringLiteral("ALTER TABLE CKTypeTable DROP COLUMN %1").arg(column)).ok());
        auto type = BillType::findByID(1401);
        QVERIFY(type);
        QCOMPARE(type->pWidth(), 2300);
        QCOMPARE(type->isCommon(), QStringLiteral("是"));
        QCOMPARE(type->getCategory(), QStringLiteral("快递单")); // from the name
        QVERIFY(TableUpkeep::existsColumn("CKTypeTable", "PWidth", db()));
        QCOMPARE(TableUpkeep::declaredType("CKTypeTable", "PWidth", db()), QStringLiteral("INTEGER"));
        QCOMPARE(TableUpkeep::declaredType("CKTypeTable", "IsCommon", db()), QStringLiteral("VARCHAR(60)"));
        QVERIFY(TableUpkeep::existsColumn("CKTypeTable", "TypeFirstName", db()));
        // The repaired table takes the values on save.
        QVERIFY(type->save().ok());
        // After the save, the re-added columns hold the values, including the derived
        // TypeFirstName.
        auto again = BillType::findByID(1401);
        QCOMPARE(again->pWidth(), 2300);
        QCOMPARE(again->typeFirstName(), QStringLiteral("快递单"));
    }

    // TWidth is required: without it, neither findByID nor reload reads the row, and the column is
    // not added back.
    void missingRequiredColumnFailsTheRead()
    {
        QVERIFY(runSql(db(), "ALTER TABLE CKTypeTable DROP COLUMN TWidth").ok());
        QVERIFY(!BillType::findByID(1401));
        BillType type;
        type.setCheckTypeID(1401);
        QCOMPARE(type.reload(), -1);
        QVERIFY(!TableUpkeep::existsColumn("CKTypeTable", "TWidth", db()));
    }

    // Temp/a.qsn is never created, so both the whole-package import and the single-type import
    // stop with the open failure message, and CKTypeTable keeps its row count.
    void missingPackageImportsNothing()
    {
        const int before = count("SELECT count(*) FROM CKTypeTable");
        auto imported = BillType::importPackage(m_home->file("Temp/a.qsn"), Database::mainConnection, m_home->path());
        QVERIFY(!imported.ok());
        QCOMPARE(imported.error(), QStringLiteral("打开模版失败！"));
        QCOMPARE(BillType::importPackageType(m_home->file("Temp/a.qsn"), "快递单（x）", m_home->path()).error(),
                 QStringLiteral("打开模版失败！"));
        QCOMPARE(count("SELECT count(*) FROM CKTypeTable"), before);
    }
};

QTEST_GUILESS_MAIN(TstCheckType)
#include "tst_billtype.moc"
