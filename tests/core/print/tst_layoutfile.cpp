/*
 * Tests LayoutFile, which writes and reads each bill type's INI file holding every control's
 * screen position, visibility and default text, plus the form options. Each test runs on a fresh
 * home folder and main database. buildCheckIniFile regenerates a type's file from its CKControl
 * rows and records the file name in CKTypeTable. OpenCheckInif rebuilds the file when the named
 * one is missing or empty.
 */
#include "core/print/LayoutFile.h"
#include "core/storage/Database.h"
#include "support/TestHome.h"

#include <QFile>
#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

class TstLayoutFile : public QObject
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

    void rebuildWritesItemsAndKeepsOptions()
    {
        // Before the rebuild, the file holds options in config and form plus a stale item key. The
        // rebuild must keep the options and drop the item key.
        IniFile pre(LayoutFile::pathFor(1401));
        // The layout folder is created first so the save can write the file.
        QDir().mkpath(LayoutFile::folder());
        pre.writeString("config", "WantPrintRQ", "NO");
        pre.writeString("form", "PositionX", "40");
        pre.writeString("viewx", "STALE.x", "1");
        QVERIFY(pre.save().ok());
        QVERIFY(LayoutFile::buildCheckIniFile(1401).ok());
        const IniFile ini(LayoutFile::pathFor(1401));
        QCOMPARE(ini.readString("config", "WantPrintRQ"), QString("NO"));
        QCOMPARE(ini.readString("form", "PositionX"), QString("40"));
        QVERIFY(!ini.valueExists("viewx", "STALE.x"));
        QVERIFY(ini.readString("view", "ConfigItems").contains("ZDSKR,"));
        // Keys are written in upper case and found for the control spelled zdSKR.
        QVERIFY(ini.keys("viewx").contains("ZDSKR.x"));
        // Reading with the mixed-case name still finds the upper-case keys.
        const ItemScreenLayout l = LayoutFile::readItem(ini, "zdSKR");
        QVERIFY(l.visible);
        // The x read back must equal the control's SrcX column.
        QCOMPARE(l.x, scalar(Database::connection(), "SELECT SrcX FROM CKControl WHERE CheckTypeID=1401 AND CtlName='ZDSKR'")
                          .value().toInt());
        QCOMPARE(scalar(Database::connection(), "SELECT IniFile FROM CKTypeTable WHERE CheckTypeID=1401").value().toString(),
                 QString("1401.ini"));
    }

    void missingKeysReadAsDefaults()
    {
        // An in-memory file holding only ZDBZ's visibility flag.
        IniFile ini;
        ini.writeString("viewv", "ZDBZ.v", "1");
        const ItemScreenLayout shown = LayoutFile::readItem(ini, "zdBz");
        QVERIFY(shown.visible);
        // Position keys that are missing read as 30, 25, 45, 18.
        QCOMPARE(QRect(shown.x, shown.y, shown.w, shown.h), QRect(30, 25, 45, 18));
        // An item with no visibility key reads as hidden.
        QVERIFY(!LayoutFile::readItem(ini, "zdSKR").visible);
        const FormOptions o = LayoutFile::readOptions(ini);
        QVERIFY(o.wantPrintRQ && o.destSiteIsCity && o.printBigArea);
        QVERIFY(o.bigAreaHaveProv); // "YES" by default
        QCOMPARE(o.jedxFormat, QStringLiteral("打印小写金额"));
        QCOMPARE(o.inputColor, 12181401);
    }

    void fileIsRebuiltWhenMissingOrEmpty()
    {
        // The database names a file that is not there (a copied program folder).
        QVERIFY(runSql(Database::connection(), "UPDATE CKTypeTable SET IniFile='1402.ini' WHERE CheckTypeID=1402").ok());
        auto opened = LayoutFile::OpenCheckInif(1402);
        QVERIFY(opened.ok());
        QVERIFY(LayoutFile::readItem(opened.value(), "ZDSKR").visible);
        QFile f(LayoutFile::pathFor(1402));
        // Truncating leaves a zero-length file, which must also be rebuilt.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.close();
        auto again = LayoutFile::OpenCheckInif(1402);
        QVERIFY(again.ok());
        QVERIFY(LayoutFile::readItem(again.value(), "ZDSKR").visible);
    }

    void multiLineDefaultTextKeepsTheFileIntact()
    {
        // The default text holds CR LF and lines shaped like a section header and a key. Written
        // raw, they would hide ZDSKR.
        QVERIFY(runSql(Database::connection(), "UPDATE CKControl SET InitValue = :v WHERE CheckTypeID=1401 AND CtlName='ZDBZ'",
                       {{":v", QStringLiteral("第一行\r\n[viewv]\nZDSKR.v=0")}})
                    .ok());
        QVERIFY(LayoutFile::buildCheckIniFile(1401).ok());
        const IniFile ini(LayoutFile::pathFor(1401));
        QVERIFY(LayoutFile::readItem(ini, "ZDSKR").visible);
        // On reading back, CR LF becomes LF, and the lines that look like a header stay inside the
        // value.
        QCOMPARE(LayoutFile::readItem(ini, "ZDBZ").defaultValue, QStringLiteral("第一行\n[viewv]\nZDSKR.v=0"));
    }
};

QTEST_GUILESS_MAIN(TstLayoutFile)
#include "tst_layoutfile.moc"
