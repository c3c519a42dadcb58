/*
 * Exercises TemplateManager on the four shipped types: listing, the common flag, removal,
 * renaming, cloning, common order, filtering and picture replacement. Each test starts from a new
 * TestHome and an open main connection. It then checks results both through
 * TemplateManager::lists() and through direct SQL via the value() helper. kStandard is the shipped
 * default, and several tests confirm that no operation strips its default or common status.
 * digest() hashes whole files so that picture bytes can be compared before and after a change.
 */
#include "core/common/AppRoot.h"
#include "core/print/LayoutFile.h"
#include "core/storage/Database.h"
#include "support/TestHome.h"
#include "core/templates/TemplateManager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

namespace {

const QString kStandard = QStringLiteral("快递单（通用标准快递单）"); // the shipped default
const QString kEconomy = QStringLiteral("快递单（通用经济快递单）");
const QString kCod = QStringLiteral("快递单（通用代收货款快递单）");

// Runs a one-value query on the main connection and returns the raw QVariant; callers convert it
// themselves.
QVariant value(const QString& sql, Bindings b = {})
{
    return scalar(Database::connection(), sql, b).value();
}

QByteArray digest(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    // SHA-256 of the whole file, so two files compare equal only when their bytes match.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TstTemplateManager : public QObject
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

    // The default stays common and is never deleted; the others go with their items and layout file.
    void defaultIsProtected()
    {
        // The shipped data has four types, with the default first among the common ones.
        TemplateManager m;
        auto l = m.lists();
        QVERIFY2(l.ok(), qPrintable(l.error()));
        QCOMPARE(l.value().defaultName, kStandard);
        QCOMPARE(l.value().all.size(), 4);
        QCOMPARE(l.value().common.first(), kStandard);

        QString kept;
        // Both names are asked to lose the common flag. Only the economy type changes, so the
        // count is 1, and the protected default comes back through kept.
        QCOMPARE(m.setCommon({kStandard, kEconomy}, false, &kept).value(), 1);
        QCOMPARE(kept, kStandard);
        QVERIFY(!m.lists().value().common.contains(kEconomy));

        kept.clear();
        // Asking to remove only the default removes nothing and names it in kept.
        QCOMPARE(m.remove({kStandard}, &kept).value(), 0);
        QCOMPARE(kept, kStandard);

        const int cod = value("SELECT CheckTypeID FROM CKTypeTable WHERE TypeName = :n", {{":n", kCod}}).toInt();
        // A layout file is built for the COD type first, so the test can see that remove deletes
        // it with the type's items.
        QVERIFY(LayoutFile::buildCheckIniFile(cod).ok());
        QVERIFY(QFile::exists(LayoutFile::pathFor(cod)));
        QCOMPARE(m.remove({kCod}).value(), 1);
        QCOMPARE(value("SELECT count(*) FROM CKControl WHERE CheckTypeID = :id", {{":id", cod}}).toInt(), 0);
        QVERIFY(!QFile::exists(LayoutFile::pathFor(cod)));
        // Four types minus the removed one.
        QCOMPARE(m.lists().value().all.size(), 3);
    }

    void namesAreCheckedBeforeAnythingChanges_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The three rows are: a name of only ASCII and full-width brackets and blanks; sixteen
        // characters, one over the limit of fifteen; and the name of an existing type. Each
        // expected message is checked as a substring.
        QTest::newRow("only brackets and blanks") << "( ) （ ）" << "输入了无效的字符";
        QTest::newRow("sixteen characters") << "一二三四五六七八九十一二三四五六" << "不能超过15个字";
        QTest::newRow("taken") << "通用经济快递单" << "模板名字已经存在";
    }
    void namesAreCheckedBeforeAnythingChanges()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TemplateManager m;
        // rename and clone get the same bad name and must give the same reason.
        const Status renamed = m.rename(kCod, typed);
        QVERIFY(!renamed.ok());
        QVERIFY2(renamed.error().contains(message), qPrintable(renamed.error()));
        const auto cloned = m.clone(kCod, typed);
        QVERIFY(!cloned.ok());
        QVERIFY2(cloned.error().contains(message), qPrintable(cloned.error()));
        // Still four types, so the failed clone added nothing.
        QCOMPARE(m.lists().value().all.size(), 4);
    }

    void renameCleansTheName()
    {
        TemplateManager m;
        // The typed name has outer blanks, ASCII brackets and a percent sign. The stored name is
        // the category prefix with full-width brackets around the text stripped of those
        // characters. TypeDescribe holds the stripped text alone.
        QVERIFY(m.rename(kCod, QStringLiteral(" 顺丰(标准)% ")).ok());
        QVERIFY(m.lists().value().all.contains(QStringLiteral("快递单（顺丰标准）")));
        QCOMPARE(value("SELECT TypeDescribe FROM CKTypeTable WHERE TypeName = '快递单（顺丰标准）'").toString(),
                 QStringLiteral("顺丰标准"));
    }

    // A clone of the default gets the next id, its own picture and every item, and is not the default.
    void cloneCopiesItemsAndPictureButNotTheDefaultFlag()
    {
        const int source = value("SELECT CheckTypeID FROM CKTypeTable WHERE TypeName = :n", {{":n", kStandard}}).toInt();
        const QString sourcePicture = value("SELECT ImgFile FROM CKTypeTable WHERE CheckTypeID = :id", {{":id", source}}).toString();
        // A known picture is saved under the source's file name, so the clone's copy can be
        // compared by hash.
        QImage pic(40, 20, QImage::Format_RGB32);
        pic.fill(Qt::blue);
        QVERIFY(pic.save(AppRoot::imageFolder() + sourcePicture, "JPG"));
        // Every source item gets Align = 2, so counting Align = 2 rows in the clone shows the
        // items were copied with their values.
        QVERIFY(runSql(Database::connection(), "UPDATE CKControl SET Align = 2 WHERE CheckTypeID = :id", {{":id", source}}).ok());
        // The clone is expected to take the next id. For example, with a largest id of 1404 it
        // gets 1405 and the picture kdd1405.jpg.
        const int maxId = value("SELECT max(CheckTypeID) FROM CKTypeTable").toInt();

        TemplateManager m;
        auto id = m.clone(kStandard, QStringLiteral("顺丰特快"));
        QVERIFY2(id.ok(), qPrintable(id.error()));
        QCOMPARE(id.value(), maxId + 1);
        QCOMPARE(value("SELECT TypeName FROM CKTypeTable WHERE CheckTypeID = :id", {{":id", id.value()}}).toString(),
                 QStringLiteral("快递单（顺丰特快）"));
        QCOMPARE(value("SELECT IsDefault FROM CKTypeTable WHERE CheckTypeID = :id", {{":id", id.value()}}).toString(),
                 QStringLiteral("0"));
        const QString picture = value("SELECT ImgFile FROM CKTypeTable WHERE CheckTypeID = :id", {{":id", id.value()}}).toString();
        QCOMPARE(picture, QStringLiteral("kdd%1.jpg").arg(id.value()));
        QCOMPARE(digest(AppRoot::imageFolder() + picture), digest(AppRoot::imageFolder() + sourcePicture));
        const QString items = "SELECT count(*) FROM CKControl WHERE CheckTypeID = :id AND Align = 2";
        QCOMPARE(value(items, {{":id", id.value()}}).toInt(), value(items, {{":id", source}}).toInt());
        // Guards against both counts being zero, which would make the equality above meaningless.
        QVERIFY(value(items, {{":id", source}}).toInt() > 10);
        QCOMPARE(m.lists().value().defaultName, kStandard);
    }

    // Dragging an entry above the default still leaves the default first.
    void commonOrderKeepsTheDefaultFirst()
    {
        TemplateManager m;
        // The saved order puts COD before the default. lists() still returns the default first,
        // followed by the others in the saved order.
        QVERIFY(m.saveCommonOrder({kCod, kStandard, kEconomy}).ok());
        QCOMPARE(m.lists().value().common, (QStringList{kStandard, kCod, kEconomy}));
        // After setDefault the new default leads the common list.
        QVERIFY(m.setDefault(kEconomy).ok());
        QCOMPARE(m.lists().value().defaultName, kEconomy);
        QCOMPARE(m.lists().value().common.first(), kEconomy);
    }

    void filterTakesTypedWildCardsLiterally()
    {
        TemplateManager m;
        // The filter matches by substring.
        QCOMPARE(m.filter(QStringLiteral("经济")).value(), QStringList{kEconomy});
        // A typed percent sign must match nothing, so it is not treated as a LIKE wildcard.
        QCOMPARE(m.filter(QStringLiteral("%")).value(), QStringList{});
        // This term returns all four types rather than filtering.
        QCOMPARE(m.filter(QStringLiteral("全部")).value().size(), 4);
    }

    // A file that is no picture, or a picture too large, changes nothing.
    void replacingThePictureDecodesFirst()
    {
        TemplateManager m;
        const QString current = AppRoot::imageFolder() + value("SELECT ImgFile FROM CKTypeTable WHERE TypeName = :n", {{":n", kEconomy}}).toString();
        QImage old(30, 30, QImage::Format_RGB32);
        old.fill(Qt::red);
        // The current economy picture is replaced by a known one, so its digest can show that
        // failed replacements leave it untouched.
        QVERIFY(old.save(current, "JPG"));
        const QByteArray before = digest(current);

        const QString broken = m_home->file("Temp/broken.jpg");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Bytes with a JPEG-like start followed by text, so the file fails when decoded rather
        // than because of its name.
        f.write("\xFF\xD8\xFF\xE0 not really a jpeg");
        f.close();
        const Status bad = m.replacePicture(kEconomy, broken);
        QVERIFY(!bad.ok());
        QVERIFY2(bad.error().contains("图片无法打开或已损坏"), qPrintable(bad.error()));
        QCOMPARE(digest(current), before);

        const QString wide = m_home->file("Temp/wide.png");
        // One pixel wider than maxPictureSide. The mono format keeps the file small.
        QVERIFY(QImage(TemplateManager::maxPictureSide + 1, 2, QImage::Format_Mono).save(wide, "PNG"));
        QVERIFY(!m.replacePicture(kEconomy, wide).ok());
        QCOMPARE(digest(current), before);

        const QString good = m_home->file("Temp/good.png");
        QImage fresh(60, 40, QImage::Format_RGB32);
        fresh.fill(Qt::green);
        QVERIFY(fresh.save(good, "PNG"));
        QVERIFY(m.replacePicture(kEconomy, good).ok());
        // The new picture's size, read through pictureFile, shows the replacement is in place.
        const QImage now(m.pictureFile(kEconomy));
        QCOMPARE(now.size(), QSize(60, 40));
    }
};

QTEST_GUILESS_MAIN(TstTemplateManager)
#include "tst_templatemanager.moc"
