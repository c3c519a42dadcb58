/*
 * Tests how AppRoot picks the data, configuration and shared folders, and how it prepares the
 * user's data on start. locate works only from the program folder, a home argument and the
 * environment it is given, and setLocation stores its result for the file-path getters. cleanup
 * resets AppRoot after every test function, so no stored location carries into the next test.
 * prepareUserData copies shipped files into the user's data folder, keeps whatever copy is already
 * there and leaves both the shared folder and a program folder unchanged.
 */
#include "core/common/AppRoot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qsn;

namespace {

void touch(const QString& path, const QByteArray& content = "x")
{
    // Parent folders are created first so the write cannot fail for lack of them; a failed QVERIFY
    // here returns from the helper only, but the test is still marked failed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TstAppRoot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { AppRoot::reset(); }

    // Paths below are relative to a temporary base folder; "-" means empty. The executable always lies in
    // usr/lib/qsnkdd; which database files exist decides the layout.
    void locate_data()
    {
        QTest::addColumn<bool>("dbBesideProgram");
        QTest::addColumn<bool>("dbShipped");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("xdgData");
        QTest::addColumn<QString>("xdgConfig");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("shared");

        // The expected folders end in a slash, which is how the getters below append file names.
        const QString prog = QStringLiteral("usr/lib/qsnkdd/");
        const QString share = QStringLiteral("usr/share/qsnkdd/");
        QTest::newRow("installed, XDG variables unset")
            << false << true << "" << "" << "" << "h/.local/share/qsnkdd/" << "h/.config/qsnkdd/" << share;
        // The data variable has no trailing slash while the config one does, and both must give a
        // folder ending in a slash.
        QTest::newRow("installed, XDG variables set")
            << false << true << "" << "@x/data" << "@x/conf/" << "x/data/qsnkdd/" << "x/conf/qsnkdd/" << share;
        // Relative XDG values are ignored, and the folders fall back to paths under HOME.
        QTest::newRow("installed, relative XDG variables are ignored")
            << false << true << "" << "rel/data" << "rel/conf" << "h/.local/share/qsnkdd/" << "h/.config/qsnkdd/"
            << share;
        // A database beside the program wins over the shipped copy, so there is no shared folder,
        // marked -.
        QTest::newRow("program folder with its own database, even beside an installed copy")
            << true << true << "" << "@x/data" << "@x/conf" << prog << prog << "-";
        // With no shipped data anywhere the program folder is used for both data and config.
        QTest::newRow("program folder without shipped data anywhere")
            << false << false << "" << "@x/data" << "" << prog << prog << "-";
        // An explicit home is used for data and config with or without a trailing slash, as the
        // next row also shows.
        QTest::newRow("--home wins over the installed layout")
            << false << true << "@mine" << "@x/data" << "@x/conf" << "mine/" << "mine/" << "-";
        QTest::newRow("--home wins over a program folder")
            << true << false << "@mine/" << "" << "" << "mine/" << "mine/" << "-";
    }
    void locate()
    {
        QFETCH(bool, dbBesideProgram);
        QFETCH(bool, dbShipped);
        QFETCH(QString, home);
        QFETCH(QString, xdgData);
        QFETCH(QString, xdgConfig);
        QFETCH(QString, data);
        QFETCH(QString, config);
        QFETCH(QString, shared);

        QTemporaryDir base;
        QVERIFY(base.isValid());
        // The trailing slash lets table paths be appended directly.
        const QString root = base.path() + QLatin1Char('/');
        // "@" stands for the base folder, so that absolute paths can be written in the table.
        auto abs = [&](QString p) { return p.startsWith(QLatin1Char('@')) ? root + p.mid(1) : p; };
        // - means an empty folder is expected; any other value becomes a path under the base
        // folder.
        auto expected = [&](const QString& p) { return p == QLatin1String("-") ? QString() : root + p; };
        const QString program = root + QStringLiteral("usr/lib/qsnkdd");
        QDir().mkpath(program);
        if (dbBesideProgram)
            touch(program + QStringLiteral("/data/epdata.ini"));
        if (dbShipped)
            touch(root + QStringLiteral("usr/share/qsnkdd/data/epdata.ini"));

        // An empty environment with only the set variables, so the real HOME and XDG values of the
        // test machine cannot leak in.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("h"));
        if (!xdgData.isEmpty())
            env.insert(QStringLiteral("XDG_DATA_HOME"), abs(xdgData));
        if (!xdgConfig.isEmpty())
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), abs(xdgConfig));

        const AppRoot::Location l = AppRoot::locate(program, abs(home), env);
        QCOMPARE(l.dataFolder, expected(data));
        QCOMPARE(l.configFolder, expected(config));
        QCOMPARE(l.sharedFolder, expected(shared));

        AppRoot::setLocation(l);
        // The database file is data/epdata.ini under the data folder, and both settings files live
        // in the config folder.
        QCOMPARE(AppRoot::databaseFile(), expected(data) + QStringLiteral("data/epdata.ini"));
        QCOMPARE(AppRoot::programSettingsFile(), expected(config) + QStringLiteral("config/config.ini"));
        QCOMPARE(AppRoot::userSettingsFile(), expected(config) + QStringLiteral("Config.ini"));
    }

    // First start of an installed program: the shipped database and pictures are copied to the user's folder and
    // can be changed there; a later start keeps the user's database; the shipped folder is never written.
    void prepareUserDataCopiesOnFirstStartOnly()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString shared = base.filePath(QStringLiteral("share/"));
        touch(shared + QStringLiteral("data/epdata.ini"), "shipped");
        touch(shared + QStringLiteral("Image/dhd_default.jpg"), "picture");
        // The shipped database is read-only, yet the copy must be writable, as the ReadWrite open
        // below shows.
        QFile::setPermissions(shared + QStringLiteral("data/epdata.ini"), QFile::ReadOwner | QFile::ReadOther);
        const QString data = base.filePath(QStringLiteral("data/"));
        const QString config = base.filePath(QStringLiteral("config/"));
        AppRoot::setLocation({data, config, shared});

        QVERIFY(AppRoot::prepareUserData().ok());
        QFile db(data + QStringLiteral("data/epdata.ini"));
        QVERIFY(db.open(QIODevice::ReadWrite));
        QCOMPARE(db.readAll(), QByteArray("shipped"));
        db.seek(0);
        db.write("mine!!!");
        db.close();
        QFile picture(data + QStringLiteral("Image/dhd_default.jpg"));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QCOMPARE(picture.readAll(), QByteArray("picture"));
        QVERIFY(QFileInfo(data + QStringLiteral("Temp")).isDir());
        QVERIFY(QFileInfo(config + QStringLiteral("config")).isDir());
        // No leftover .new file may remain beside the copied database.
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("data/epdata.ini.new")));

        // The second call must keep the changed database rather than copy the shipped one again.
        QVERIFY(AppRoot::prepareUserData().ok());
        QVERIFY(db.open(QIODevice::ReadOnly));
        QCOMPARE(db.readAll(), QByteArray("mine!!!"));
        // The shared folder still holds only its data and Image entries, with data holding a
        // single file.
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
        QCOMPARE(QDir(shared + QStringLiteral("data")).entryList(QDir::Files).size(), 1);
    }

    // A program folder is never filled from elsewhere: a missing database stays missing and is reported there.
    void prepareUserDataLeavesProgramFolder()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        // An empty folder set as the program folder; preparing it succeeds and creates nothing
        // there.
        AppRoot::setPath(base.path());
        QVERIFY(AppRoot::prepareUserData().ok());
        QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TstAppRoot)
#include "tst_approot.moc"
