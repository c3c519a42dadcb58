/*
 * Tests template packages: TemplatePackage::exportTypes writes chosen types into a package file,
 * and TemplatePackageReader opens it and reads its version and a type. BillType::importPackageType
 * and importPackage then copy the types into the main database. Many tests export the standard
 * type, damage the package with SQL through damage(), and check that import is refused with a
 * reason while the database file and the picture folder stay unchanged. itemRows(), printed() and
 * imageFiles() take snapshots to compare before and after. Each init empties the temporary output
 * folder, then starts a new home with one picture per shipped type.
 */
#include "core/model/BillType.h"
#include "core/model/TemplatePackageReader.h"
#include "core/print/PrintEngine.h"
#include "core/storage/Database.h"
#include "support/RecordingSurface.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "core/templates/TemplatePackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

const QString kStandard = QStringLiteral("快递单（通用标准快递单）");
const QString kEconomy = QStringLiteral("快递单（通用经济快递单）");
const QString kCod = QStringLiteral("快递单（通用代收货款快递单）");

QSqlDatabase db()
{
    return Database::connection();
}

QVariant one(const QString& sql)
{
    auto v = scalar(db(), sql);
    // A failed query gives a null QVariant, so a count read through toInt() becomes 0.
    return v ? v.value() : QVariant();
}

QByteArray checksum(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array, which differs from the hash of any file
    // that exists.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Encodes a solid-colour JPEG in memory. The default 160×90 size puts pixel (80, 45) at its
// centre, which the round trip samples.
QByteArray jpeg(const QColor& colour, int w = 160, int h = 90)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QVERIFY inside a void helper ends only the helper on failure, not the calling test.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Changes a package file with SQL through a connection of its own (the tests' way to build faulty packages).
void damage(const QString& package, const QStringList& statements)
{
    {
        // A connection of its own, named "damage", so the main connection is not touched while the
        // package is changed.
        QSqlDatabase p = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        p.setDatabaseName(package);
        QVERIFY(p.open());
        for (const QString& sql : statements) {
            QSqlQuery q(p);
            QVERIFY2(q.exec(sql), qPrintable(sql + QLatin1Char(' ') + q.lastError().text()));
        }
        p.close();
    }
    // The handle created in the inner block is destroyed before removeDatabase. Qt expects no
    // QSqlDatabase copies to remain when a connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
}

// The item rows of a type without their identifiers, in code order.
QStringList itemRows(int typeId)
{
    QStringList rows;
    QSqlQuery q(db());
    // Ordered by CtlName so that snapshots of two types compare regardless of insertion order.
    q.prepare(QStringLiteral("SELECT * FROM CKControl WHERE CheckTypeID = :t ORDER BY CtlName"));
    q.bindValue(QStringLiteral(":t"), typeId);
    if (!q.exec())
        return {QStringLiteral("error")};
    while (q.next()) {
        QStringList cells;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) {
            // ID and CheckTypeID are skipped because an imported type gets new ones, while the
            // other columns must match.
            if (r.fieldName(i) == QLatin1String("ID") || r.fieldName(i) == QLatin1String("CheckTypeID"))
                continue;
            cells << r.fieldName(i) + QLatin1Char('=') +
                         (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        }
        rows << cells.join(QLatin1Char(';'));
    }
    return rows;
}

// Prints one waybill of a type on a recording surface; every text with its position and font.
QStringList printed(int typeId)
{
    ScriptedPrompter prompter;
    RecordingSurface surface;
    PrintEngine engine(surface);
    PrintEngine::Setup setup;
    setup.typeId = typeId;
    setup.typeLabel = QStringLiteral("模板");
    // On failure the result is a single sentinel entry, which can never equal a real printout.
    if (!engine.prepare(setup) || !engine.begin(1, QStringLiteral("模板")))
        return {QStringLiteral("not printed")};
    // Keys are upper case and the lookup upper-cases the item name, so names match regardless of
    // case. DEFCHECK0 gets the engine's own check mark. Any other item gets nullopt.
    const QHash<QString, QString> values = {{"ZDSKR", "深圳市海天贸易有限公司"},
                                            {"ZDSKRDZ", "科技园南区高新南七道18号海天大厦1201室，请工作日白天送达"},
                                            {"ZDSJRAREA", "深圳 南山"},
                                            {"ZDPJBH", "SF1234567890"},
                                            {"DEFCHECK0", engine.checkMark()}};
    engine.printPage([&](const QString& name) -> std::optional<QString> {
        auto it = values.constFind(name.toUpper());
        return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    });
    engine.end();
    QStringList out;
    // Only the first recorded page is read. Each entry holds the item, text, position, font face,
    // size and a b for bold.
    for (const PositionedText& t : surface.pages.value(0))
        out << QStringLiteral("%1|%2|%3,%4|%5 %6%7")
                   .arg(t.item, t.text)
                   .arg(t.x)
                   .arg(t.y)
                   .arg(t.font.face)
                   .arg(t.font.pointSize)
                   .arg(t.font.bold ? "b" : "");
    // Sorted so the comparison does not depend on drawing order.
    out.sort();
    return out;
}

QStringList imageFiles(const QString& folder)
{
    // Hidden files are listed too, so no file written by an import escapes the comparison.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

} // namespace

class TstTemplatePackage : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    // The temporary folder lives as long as the test object; init empties it before each test.
    QTemporaryDir m_out;

    QString package() const { return m_out.filePath(QStringLiteral("p.qsn")); }

    // Pictures for the shipped types and one package with the standard type.
    void startHome()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        // One picture per shipped type, each of a distinct colour, so a picture's origin can be
        // told from a pixel.
        writeFile(m_home->file("Image/kdd_standard.jpg"), jpeg(Qt::yellow));
        writeFile(m_home->file("Image/kdd_economy.jpg"), jpeg(Qt::cyan));
        writeFile(m_home->file("Image/kdd_cod.jpg"), jpeg(Qt::green));
    }
    void stopHome()
    {
        Database::close(Database::mainConnection);
        m_home.reset();
    }
    void exportStandard()
    {
        auto written = TemplatePackage::exportTypes({kStandard}, package());
        QVERIFY2(written.ok(), qPrintable(written.error()));
    }

private Q_SLOTS:
    void init()
    {
        // Removes files left by the previous test, so exportRefusals can require the folder to
        // stay empty.
        for (const QString& f : QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(m_out.filePath(f));
        startHome();
    }
    void cleanup() { stopHome(); }

    // A type exported from one program folder and imported into a fresh one prints the same texts at the same
    // places, with the same items, configuration rows, offsets and picture.
    void roundTripPrintsTheSame()
    {
        // Distinctive values on two items and on the type's offsets and width, plus a
        // configuration row, so the round trip carries more than the shipped values.
        QVERIFY(runSql(db(), "UPDATE CKControl SET CtlX = 777, FitParam = '30', BreakFontSize = 5, Align = 2 "
                             "WHERE CheckTypeID = 1401 AND CtlName = 'ZDSKR'")
                    .ok());
        QVERIFY(runSql(db(), "UPDATE CKControl SET CtlLH = 0, BreakNum = '12', CtlFontSize = 14 "
                             "WHERE CheckTypeID = 1401 AND CtlName = 'ZDSKRDZ'")
                    .ok());
        QVERIFY(
            runSql(db(), "UPDATE CKTypeTable SET XMove = 15, YMove = -8, PWidth = 2410 WHERE CheckTypeID = 1401").ok());
        QVERIFY(
            runSql(db(), "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('物品内容', '样品', 1401)").ok());
        const QStringList before = printed(1401);
        const QStringList items = itemRows(1401);
        QVERIFY(before.size() >= 4);
        exportStandard();
        // Package checksum taken before import, to show later that reading leaves the file
        // unchanged.
        const QByteArray packageSum = checksum(package());
        // Closing and restarting the home gives a fresh database with the shipped types, as in
        // another program folder.
        stopHome();

        startHome();
        {
            auto old = BillType::findByID(1401);
            QVERIFY(old && old->deleteWithItems().ok()); // no default left: the package's offsets apply
        }
        auto r = BillType::importPackageType(package(), kStandard, m_home->path());
        QVERIFY2(r.ok(), qPrintable(r.error()));
        const int id = r.value().checkTypeID;
        // Type 1401 is gone, but the new type is expected to get an id above it.
        QVERIFY(id > 1401);
        QCOMPARE(r.value().imgFile, QStringLiteral("kdd%1.jpg").arg(id));
        // Nothing of the same name remained, so the import is not a replacement.
        QVERIFY(!r.value().replaced);
        QCOMPARE(itemRows(id), items);
        QCOMPARE(printed(id), before);
        auto type = BillType::findByID(id);
        QVERIFY(type);
        QCOMPARE(type->typeName(), kStandard);
        QCOMPARE(type->xMove(), 15);
        QCOMPARE(type->yMove(), -8);
        QCOMPARE(type->pWidth(), 2410);
        QCOMPARE(type->isDefault(), QStringLiteral("0"));
        // The imported type is expected to be common and, from the line above, not the default.
        QCOMPARE(type->isCommon(), QStringLiteral("是"));
        QCOMPARE(
            one(QStringLiteral("SELECT DMValue FROM DMTable WHERE DMName = '物品内容' AND CheckTypeId = %1").arg(id))
                .toString(),
            QStringLiteral("样品"));
        QFile picture(m_home->file("Image/" + r.value().imgFile));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        // The centre pixel is yellow, the colour of the exported standard picture, so the picture
        // came from the package.
        QCOMPARE(QImage::fromData(picture.readAll()).pixelColor(80, 45).name(), QColor(Qt::yellow).name());
        // Reading never writes into the package.
        QCOMPARE(checksum(package()), packageSum);
    }

    // A faulty package is refused with a reason before anything changes: the database file, the pictures and the
    // existing type of the same name stay exactly as they were.
    void faultyPackageChangesNothing_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("message");
        QTest::newRow("items table missing")
            << QStringList{"DROP TABLE _CKControl"} << "OpenControls:模板包缺少表 _CKControl";
        QTest::newRow("type table without a column")
            << QStringList{"ALTER TABLE _CKTypeTable DROP COLUMN TWidth"} << "缺少列 TWidth";
        QTest::newRow("number column declared as text")
            << QStringList{"ALTER TABLE _CKControl RENAME COLUMN CtlX TO CtlX_old",
                           "ALTER TABLE _CKControl ADD COLUMN CtlX TEXT", "UPDATE _CKControl SET CtlX = CtlX_old"}
            << "列 CtlX 的类型不对";
        QTest::newRow("text in a number column")
            << QStringList{"UPDATE _CKControl SET CtlY = 'abc' WHERE CtlName = 'ZDSKR'"} << "列 CtlY 的值不是数字";
        QTest::newRow("unknown item")
            << QStringList{"UPDATE _CKControl SET CtlName = 'ZDNOSUCHITEM' WHERE CtlName = 'ZDSKR'"}
            << "未知的打印项目：ZDNOSUCHITEM";
        QTest::newRow("picture does not decode")
            << QStringList{"UPDATE _CKTypeTable SET Img_Bytes = X'FFD8FFE000104A46494600010100' "} << "SaveImage：";
        QTest::newRow("no picture") << QStringList{"UPDATE _CKTypeTable SET Img_Bytes = NULL"} << "导入图片失败~";
        QTest::newRow("picture name with folders")
            << QStringList{"UPDATE _CKTypeTable SET ImgFile = '../../x.jpg'"} << "图片名不安全：../../x.jpg";
        QTest::newRow("version 1.0") << QStringList{"UPDATE _Config SET DMValue = '1.0' WHERE DMName = 'version'"}
                                     << "不支持的模版格式";
        QTest::newRow("no configuration table") << QStringList{"DROP TABLE _Config"} << "不支持的模版格式";
    }
    void faultyPackageChangesNothing()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, message);
        exportStandard();
        damage(package(), statements);
        const QStringList items = itemRows(1401);
        const QStringList pictures = imageFiles(m_home->file("Image"));
        // The connection is closed before hashing, so the file on disk is complete; it is reopened
        // for the import.
        Database::close(Database::mainConnection);
        const QByteArray before = checksum(m_home->databaseFile());
        QVERIFY(Database::openMain().ok());

        auto r = BillType::importPackageType(package(), kStandard, m_home->path());
        QVERIFY(!r.ok());
        QVERIFY2(r.error().contains(message), qPrintable(r.error()));
        QCOMPARE(itemRows(1401), items);
        QCOMPARE(imageFiles(m_home->file("Image")), pictures);
        Database::close(Database::mainConnection);
        // Byte equality of the database file shows that nothing was written at all, not just that
        // the rows look the same.
        QCOMPARE(checksum(m_home->databaseFile()), before);
        QVERIFY(Database::openMain().ok());
    }

    // The format version read from _Config, and whether the package imports.
    void versions_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("imports");
        // An untouched export reads as 3.0. A missing version row reads as 2.0. Release-style
        // numbers such as 9.3.5 or 10.6 read as 3.0. Any other value is kept as written. 1.0, an
        // empty value and a missing table are refused.
        QTest::newRow("as exported") << QStringList{} << "3.0" << true;
        QTest::newRow("no version row") << QStringList{"DELETE FROM _Config WHERE DMName = 'version'"} << "2.0" << true;
        QTest::newRow("release 9.3.5") << QStringList{"UPDATE _Config SET DMValue = '9.3.5' WHERE DMName = 'version'"}
                                       << "3.0" << true;
        QTest::newRow("release 10.6") << QStringList{"UPDATE _Config SET DMValue = '10.6' WHERE DMName = 'version'"}
                                      << "3.0" << true;
        QTest::newRow("other value") << QStringList{"UPDATE _Config SET DMValue = '4.1' WHERE DMName = 'version'"}
                                     << "4.1" << true;
        QTest::newRow("1.0") << QStringList{"UPDATE _Config SET DMValue = '1.0' WHERE DMName = 'version'"} << "1.0"
                             << false;
        QTest::newRow("empty") << QStringList{"UPDATE _Config SET DMValue = '' WHERE DMName = 'version'"} << ""
                               << false;
        QTest::newRow("no configuration table") << QStringList{"DROP TABLE _Config"} << "1.0" << false;
    }
    void versions()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, version);
        QFETCH(bool, imports);
        exportStandard();
        damage(package(), statements);
        TemplatePackageReader reader;
        reader.setPackagePath(package());
        QVERIFY(reader.openPackage().ok());
        QCOMPARE(reader.version(), version);
        // Imported under a separate name given as the last argument, so the shipped standard type
        // stays beside it.
        auto r = BillType::importPackageType(package(), kStandard, m_home->path(), Database::mainConnection, "新版");
        QCOMPARE(r.ok(), imports);
        if (!imports)
            QCOMPARE(r.error(), QStringLiteral("不支持的模版格式"));
    }

    void openingFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // A missing path, a file that does not exist, and a file that is not a database.
        QTest::newRow("no path") << QString() << QByteArray() << "打开失败,找不到模版！";
        QTest::newRow("missing file") << "missing.qsn" << QByteArray() << "打开模版失败！";
        QTest::newRow("not a database") << "text.qsn" << QByteArray("just some text, not a package")
                                        << "打开模版失败！";
    }
    void openingFailures()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        // An empty path is kept empty instead of being turned into a path inside the output
        // folder.
        const QString file = path.isEmpty() ? QString() : m_out.filePath(path);
        if (!content.isEmpty())
            writeFile(file, content);
        TemplatePackageReader reader;
        reader.setPackagePath(file);
        QCOMPARE(reader.openPackage().error(), message);
        const int types = one("SELECT count(*) FROM CKTypeTable").toInt();
        // Import reports the same message as opening, and the type count shows nothing was added.
        QCOMPARE(BillType::importPackageType(file, kStandard, m_home->path()).error(), message);
        QCOMPARE(one("SELECT count(*) FROM CKTypeTable").toInt(), types);
        // Opening a missing file must not leave one behind.
        QVERIFY(!QFileInfo::exists(m_out.filePath("missing.qsn")));
    }

    // Without TypeFirstName the category comes from the full name; it decides the stored category and the picture
    // prefix.
    void categoryFromTheFullName()
    {
        exportStandard();
        // Without TypeFirstName the category has to come from the full name.
        damage(package(), {"ALTER TABLE _CKTypeTable DROP COLUMN TypeFirstName"});
        TemplatePackageReader reader;
        reader.setPackagePath(package());
        QVERIFY(reader.openPackage().ok());
        QVERIFY(reader.loadPackageType(kStandard));
        QCOMPARE(reader.typeFirstName(), QString());
        // The category is the text before the full-width bracket of the full name, as the expected
        // value shows.
        QCOMPARE(reader.packageCategory(), QStringLiteral("快递单"));
        auto r =
            BillType::importPackageType(package(), kStandard, m_home->path(), Database::mainConnection, "无类别");
        QVERIFY2(r.ok(), qPrintable(r.error()));
        // The picture name takes its prefix from that category.
        QCOMPARE(r.value().imgFile, QStringLiteral("kdd%1.jpg").arg(r.value().checkTypeID));
        QCOMPARE(BillType::findByID(r.value().checkTypeID)->typeFirstName(), QStringLiteral("快递单"));
    }

    // Only the items of the package type are imported: an item row of type 0 (even with an unknown code) is
    // neither checked nor copied; a package without the destination-code item gets it, the file stays unchanged.
    void itemsOfTheTypeOnly()
    {
        // The destination-code item is removed before export, so the package lacks it and import
        // has to add it.
        QVERIFY(runSql(db(), "DELETE FROM CKControl WHERE CheckTypeID = 1401 AND CtlName = 'ZDSJRAREA'").ok());
        exportStandard();
        // A type-0 row with an unknown code, which would be refused if import checked rows outside
        // the imported type.
        damage(package(), {"INSERT INTO _CKControl (CheckTypeID, CtlName, CtlCName, CtlFontName, BreakNum, InitValue, "
                           "CtlX, CtlY, CtlW, CtlH, Bold, UnderLine, SrcX, SrcY, SrcH, SrcW) "
                           "VALUES (0, 'ZDNOSUCHITEM', '无', '宋体', '', '', 1, 1, 1, 1, 0, 0, 1, 1, 1, 1)"});
        const QByteArray sum = checksum(package());
        const int packageItems = itemRows(1401).size();
        auto r =
            BillType::importPackageType(package(), kStandard, m_home->path(), Database::mainConnection, "只含本类");
        QVERIFY2(r.ok(), qPrintable(r.error()));
        const int id = r.value().checkTypeID;
        // The package's items plus the one destination-code item that import adds.
        QCOMPARE(itemRows(id).size(), packageItems + 1);
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM CKControl WHERE CtlName = 'ZDNOSUCHITEM'")).toInt(), 0);
        // The added item's position, sizes and font are joined into one string, so a single scalar
        // compares all five.
        QCOMPARE(one(QStringLiteral(
                         "SELECT CtlX || ',' || CtlY || ',' || CtlFontSize || ',' || BreakNum || ',' || CtlFontName "
                         "FROM CKControl WHERE CheckTypeID = %1 AND CtlName = 'ZDSJRAREA'")
                         .arg(id))
                     .toString(),
                 QStringLiteral("1300,950,25,11,黑体"));
        QCOMPARE(checksum(package()), sum);
    }

    // Replacing a type of the same name keeps its default flag, list order and offsets, takes a new identifier,
    // drops the old items, configuration rows and picture.
    void replacingKeepsDefaultAndOffsets()
    {
        // The offsets and a configuration row are set before export. The package then gets offsets
        // of 99 and loses that row, so the result shows which side each value came from.
        QVERIFY(runSql(db(), "UPDATE CKTypeTable SET XMove = 12, YMove = 34 WHERE CheckTypeID = 1401").ok());
        QVERIFY(runSql(db(), "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('旧设置', '1', 1401)").ok());
        exportStandard();
        damage(package(), {"UPDATE _CKTypeTable SET XMove = 99, YMove = 99",
                           "DELETE FROM _Config WHERE CheckTypeId = 1401 AND DMName = '旧设置'"});
        // List position saved before the replacement, to check it is kept.
        const int showOrd = BillType::findByID(1401)->showOrd();
        auto r = BillType::importPackageType(package(), kStandard, m_home->path());
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QVERIFY(r.value().replaced);
        auto type = BillType::findByTypeName(kStandard);
        QVERIFY(type);
        QVERIFY(type->checkTypeID() != 1401);
        // The replacement keeps the old type's default marker.
        QCOMPARE(type->isDefault(), QStringLiteral("默认"));
        QCOMPARE(type->xMove(), 12);
        QCOMPARE(type->yMove(), 34);
        QCOMPARE(type->showOrd(), showOrd);
        // The old id has neither items nor configuration rows left.
        QCOMPARE(one("SELECT count(*) FROM CKControl WHERE CheckTypeID = 1401").toInt(), 0);
        QCOMPARE(one("SELECT count(*) FROM DMTable WHERE CheckTypeId = 1401").toInt(), 0);
        QCOMPARE(one("SELECT count(*) FROM CKTypeTable WHERE TypeName = '快递单（通用标准快递单）'").toInt(), 1);
        // The old picture file is deleted, and the new type's picture exists.
        QVERIFY(!QFileInfo::exists(m_home->file("Image/kdd_standard.jpg")));
        QVERIFY(QFileInfo::exists(m_home->file("Image/" + type->imgFile())));
    }

    // A new type takes the offsets of the category's default; a picture file that happens to carry the new name
    // is never overwritten.
    void newTypeTakesDefaultOffsetsAndSparesPictures()
    {
        QVERIFY(runSql(db(), "UPDATE CKTypeTable SET XMove = 21, YMove = -4 WHERE CheckTypeID = 1401").ok());
        exportStandard();
        // The id the import will take. A foreign file is written under that id's picture name, so
        // import must choose another. For example, if next is 1405, the picture becomes
        // kdd1405_1.jpg.
        const int next = BillType::newTypeID().value();
        writeFile(m_home->file(QStringLiteral("Image/kdd%1.jpg").arg(next)), "someone else's picture");
        damage(package(), {"UPDATE _CKTypeTable SET XMove = 99, YMove = 99"});
        auto r = BillType::importPackageType(package(), kStandard, m_home->path(), Database::mainConnection, "副本");
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QCOMPARE(r.value().typeName, QStringLiteral("快递单（副本）"));
        QCOMPARE(r.value().checkTypeID, next);
        QCOMPARE(r.value().imgFile, QStringLiteral("kdd%1_1.jpg").arg(next));
        auto type = BillType::findByID(next);
        // Offsets come from the category's default (21, -4), not from the package's 99.
        QCOMPARE(type->xMove(), 21);
        QCOMPARE(type->yMove(), -4);
        QCOMPARE(type->isDefault(), QStringLiteral("0"));
        QFile kept(m_home->file(QStringLiteral("Image/kdd%1.jpg").arg(next)));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The foreign file keeps its exact bytes.
        QCOMPARE(kept.readAll(), QByteArray("someone else's picture"));
        QVERIFY(BillType::findByTypeName(kStandard)); // the original stays
    }

    // The whole package: every type in it, each replacing its namesake.
    void wholePackage()
    {
        auto written = TemplatePackage::exportTypes({kStandard, kEconomy, kCod}, package());
        QVERIFY2(written.ok(), qPrintable(written.error()));
        QCOMPARE(written.value().typeNames.size(), 3);
        // importPackage takes no type name and returns the names of every type it imported.
        auto r = BillType::importPackage(package(), Database::mainConnection, m_home->path());
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QStringList names = r.value();
        names.sort();
        QStringList expected{kStandard, kEconomy, kCod};
        expected.sort();
        QCOMPARE(names, expected);
        QCOMPARE(one("SELECT count(*) FROM CKTypeTable").toInt(), 4); // the electronic waybill stays beside them
        // Each shipped type was replaced and got a new id above 1403.
        QCOMPARE(one("SELECT count(*) FROM CKTypeTable WHERE CheckTypeID <= 1403").toInt(), 0);
    }

    void exportRefusals_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // The four rows are: an unknown type, no type, a file extension other than .qsn or .hwk,
        // and a type whose picture file is missing.
        QTest::newRow("unknown type") << QStringList{"快递单（没有）"} << "x.qsn"
                                      << "模板不存在：快递单（没有）";
        QTest::newRow("no type") << QStringList{} << "x.qsn"
                                 << "请选择要导出的模板";
        QTest::newRow("wrong extension") << QStringList{kStandard} << "x.zip"
                                         << "须以 .qsn 或 .hwk 结尾";
        QTest::newRow("picture missing") << QStringList{kEconomy} << "x.hwk"
                                         << "模板图片不存在：kdd_economy.jpg";
    }
    void exportRefusals()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, file);
        QFETCH(QString, message);
        // The economy picture is deleted for every row, but only the picture-missing row exports
        // that type.
        QFile::remove(m_home->file("Image/kdd_economy.jpg"));
        auto r = TemplatePackage::exportTypes(types, m_out.filePath(file));
        QVERIFY(!r.ok());
        QVERIFY2(r.error().contains(message), qPrintable(r.error()));
        // A refused export leaves no file at all in the output folder, not even a partial package.
        QCOMPARE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_MAIN(TstTemplatePackage)
#include "tst_templatepackage.moc"
