/*
 * Exercises IniFile, an INI reader and writer whose section and key lookups ignore case. Each test
 * builds content in memory with parse or writeString, or loads a real file through the path
 * constructor. It then round-trips through serialize and parse or through save, and reads values
 * back. Together the tests pin down key order, raw values, line-break handling, reading GB18030
 * and saving UTF-8, and failure reporting when the folder is missing.
 */
#include "core/common/IniFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using qsn::IniFile;

class TstIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keysAndSectionsIgnoreCase()
    {
        IniFile ini;
        ini.parse("[Config]\nVersion=10.0.17\n[TFM_MAIN]\nFormWidth=800\n");
        QCOMPARE(ini.readString("config", "VERSION"), QString("10.0.17"));
        QCOMPARE(ini.readInteger("tfm_main", "formwidth", 0), 800);
        // Writing with different case updates the existing Version key instead of adding a second
        // one, and keys() still reports the spelling first stored.
        ini.writeString("CONFIG", "version", "10.0.18");
        QCOMPARE(ini.keys("Config"), QStringList{"Version"});
        QCOMPARE(ini.readString("Config", "Version"), QString("10.0.18"));
    }

    void valuesAreRawAndOrderKept()
    {
        IniFile ini;
        ini.writeString("Grid", "b.FieldsOrd", "3,1,2");
        ini.writeString("Grid", "a.W0", "80");
        // Quotes and slashes are stored as given, and the round trip below reads them back
        // unchanged.
        ini.writeString("Grid", "quoted", "\"x\" / y");
        QCOMPARE(ini.keys("Grid"), (QStringList{"b.FieldsOrd", "a.W0", "quoted"}));
        IniFile back;
        back.parse(ini.serialize());
        QCOMPARE(back.readString("Grid", "b.FieldsOrd"), QString("3,1,2"));
        QCOMPARE(back.readString("Grid", "quoted"), QString("\"x\" / y"));
    }

    void lineBreakCannotSplitTheFile()
    {
        IniFile ini;
        // A value holding CR LF and a bracketed line must not start a new section after serialize
        // and parse. Only ZDBZ survives, and the NeedShow written afterwards keeps its value 1.
        ini.writeString("ZDBZ", "InitValue", "第一行\r\n[Injected]\nNeedShow=0");
        ini.writeString("ZDBZ", "NeedShow", "1");
        IniFile back;
        back.parse(ini.serialize());
        QCOMPARE(back.sections(), QStringList{"ZDBZ"});
        QCOMPARE(back.readString("ZDBZ", "NeedShow"), QString("1"));
    }

    void savesUtf8AndReadsGbk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Config.ini");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file is first written in GB18030, so the path constructor must read a file that
            // is not UTF-8; save then writes UTF-8, which the byte search checks.
            QStringEncoder gbk("GB18030");
            f.write(gbk.encode(QStringLiteral("[Config]\n物品前缀=快递\n")));
        }
        IniFile ini(path);
        QCOMPARE(ini.readString("Config", "物品前缀"), QStringLiteral("快递"));
        ini.writeString("Config", "备注", "易碎");
        QVERIFY(ini.save().ok());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.contains(QStringLiteral("物品前缀=快递").toUtf8()));
        IniFile again(path);
        QCOMPARE(again.readString("config", "备注"), QStringLiteral("易碎"));
    }

    void missingFileReadsEmptyAndSaveFailsInMissingFolder()
    {
        IniFile ini("/nonexistent-folder/x/Config.ini");
        QVERIFY(!ini.existsOnDisk());
        QCOMPARE(ini.readString("A", "b", "fallback"), QString("fallback"));
        ini.writeString("A", "b", "c");
        // Reading a missing file gives the defaults, but save reports failure through ok() because
        // the folder does not exist.
        QVERIFY(!ini.save().ok());
    }
};

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
