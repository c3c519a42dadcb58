/*
 * Tests ConfigStore and ProgramSettings inside a fresh TestHome, with the main and aux connections
 * opened in init and closed in cleanup. ConfigStore keeps name and value pairs in configtable:
 * names match regardless of case and surrounding spaces, an empty value is stored as one blank,
 * and SystemOptions falls back to defaults when rows are absent or the database is closed. Temp
 * strings live in DMTable2. ProgramSettings writes settings and log entries to config/config.ini
 * and keeps a separate user INI that must be flushed to reach disk.
 */
#include "core/storage/ConfigStore.h"
#include "core/storage/ProgramSettings.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

class TstConfigStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        QVERIFY(Database::openMain(Database::auxConnection).ok());
    }
    void cleanup()
    {
        Database::close(Database::mainConnection);
        Database::close(Database::auxConnection);
        m_home.reset();
    }

    void emptyValueRoundTripsAsOneBlank()
    {
        ConfigStore store;
        QVERIFY(store.setConfigByname("物品前缀", ""));
        QCOMPARE(store.getConfigByname("物品前缀"), QString());
        // The raw column holds a single space even though the getter above returns an empty
        // string.
        QCOMPARE(scalar(Database::connection(), "SELECT cvalue FROM configtable WHERE cname='物品前缀'").value().toString(),
                 QString(" "));
    }

    void setUpdatesInsteadOfDuplicating()
    {
        ConfigStore store;
        QVERIFY(store.setConfigByname("MatchAHead", "a'b"));
        // The padded name and the lower-case lookup both reach the same row, and the quote,
        // percent and underscore in the value are stored as given.
        QVERIFY(store.setConfigByname(" MatchAHead ", "收货人:'%_"));
        QCOMPARE(store.getConfigByname("matchahead"), QStringLiteral("收货人:'%_"));
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM configtable WHERE cname='MatchAHead'").value().toInt(), 1);
        // An empty name is refused.
        QVERIFY(!store.setConfigByname("", "x"));
    }

    void optionDefaultsOnEmptyTable()
    {
        // With every row gone, each option falls back to its default.
        QVERIFY(runSql(Database::connection(), "DELETE FROM configtable").ok());
        const SystemOptions o = ConfigStore().loadSystemOptions();
        QVERIFY(o.showPrinterDialog);
        QVERIFY(o.useSystemImageBg);
        QVERIFY(o.useDefaultSender);
        QVERIFY(o.autoCheckVersion);
        QVERIFY(!o.needPassword);
    }

    void optionsFollowStoredValues()
    {
        ConfigStore store;
        QVERIFY(store.setOption(ConfigKey::showPrinterDialog, false));
        QVERIFY(store.setOption(ConfigKey::needPassword, true));
        QVERIFY(store.setConfigByname(ConfigKey::useDefaultSender, "no")); // only "NO" switches it off
        const SystemOptions o = store.loadSystemOptions();
        QVERIFY(!o.showPrinterDialog);
        QVERIFY(o.needPassword);
        // "no" is not "NO", so the option stays on.
        QVERIFY(o.useDefaultSender);
    }

    void closedDatabaseReadsEmptyAndDropsWrites()
    {
        // Only the main connection is closed; reads then come back empty, writes fail and the
        // options keep their defaults.
        Database::close(Database::mainConnection);
        ConfigStore store;
        QCOMPARE(store.getConfigByname("version"), QString());
        QVERIFY(!store.setConfigByname("version", "1"));
        QVERIFY(store.loadSystemOptions().showPrinterDialog);
    }

    void tempStringsDropCarriageReturns()
    {
        ConfigStore store;
        QVERIFY(store.setTempString("lastPaste", "张三\r\n13800138000\r\n杭州市'西湖区"));
        // Carriage returns are removed while line feeds and the quote stay.
        QCOMPARE(store.getTempString("lastPaste"), QStringLiteral("张三\n13800138000\n杭州市'西湖区"));
        QVERIFY(store.setTempString("lastPaste", ""));
        // Unlike getConfigByname, the stored blank comes back as a space.
        QCOMPARE(store.getTempString("lastPaste"), QString(" "));
        // Two writes to one key leave a single row.
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM DMTable2 WHERE 类型='临时串'").value().toInt(), 1);
        QCOMPARE(store.getTempString("missing"), QString());
    }

    void programSettingsFileAndLog()
    {
        ProgramSettings settings;
        QVERIFY(settings.setINIConfigByname("KDDView_DBLOPEN", "1").ok());
        // The key is the name plus "D" plus the number, here ERROR_APPDataOpenD17, and the text
        // gets an "info:" prefix.
        QVERIFY(settings.logApp("ERROR_APPDataOpen", "磁盘已满", 17).ok());
        // The two numbers form the key "17-3".
        QVERIFY(settings.logTermination("Quit", 17, 3).ok());
        const IniFile ini(m_home->file("config/config.ini"));
        // The key was written in upper case and is read in lower case.
        QCOMPARE(ini.readString("Config", "kddview_dblopen"), QString("1"));
        QCOMPARE(ini.readString("Config", "ERROR_APPDataOpenD17"), QStringLiteral("info:磁盘已满"));
        QCOMPARE(ini.readString("Config", "17-3"), QString("info:Quit"));
        QCOMPARE(settings.getINIConfigByname("KDDVIEW_DBLOPEN"), QString("1"));
        // A file that does not exist gives no value rather than an empty INI.
        QVERIFY(!ProgramSettings::OpenAnIniFile(m_home->file("nothing.ini")).has_value());
        IniFile& user = settings.OpenUserIniFile();
        user.writeInteger("TFRMINPUTVALUE", "FormWidth", 420);
        QVERIFY(settings.flushUserIniFile().ok());
        // The user INI is Config.ini at the home root, not config/config.ini, and its section and
        // key are found regardless of case.
        QCOMPARE(ProgramSettings::OpenAnIniFile(m_home->file("Config.ini"))->readInteger("TfrmInputValue", "formwidth", 0),
                 420);
    }
};

QTEST_GUILESS_MAIN(TstConfigStore)
#include "tst_configstore.moc"
