/*
 * Tests RegionManagerDialog, which edits the province, city and town rows of DMTable2 through
 * three linked lists: choosing a province fills the city list, and choosing a city fills the town
 * list. init shows a fresh dialog over a new test home and main database and keeps pointers to the
 * three lists; cleanup tears these down in reverse order. Input boxes and questions are answered
 * through a ScriptedPrompter, using answerInput and answer, and tests read its messages back.
 * Further tests sync region data from a local HTTP server, export an XML file, run the text
 * cleaner and rebuild a missing town column.
 */
#include "app/address/RegionManagerDialog.h"

#include "core/common/AppRoot.h"
#include "core/storage/Database.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qsn;
using namespace qsn::test;

namespace {

// Reads the first column of the query as an int; used with count(*) to compare row totals before
// and after a command.
int count(const QString& sql)
{
    return scalar(Database::connection(), sql).value().toInt();
}

// All towns of a city sit in one 三级代码 field of its province/city row, so tests check names as
// substrings of this string; province and city are bound as named parameters.
QString towns(const QString& province, const QString& city)
{
    return scalar(Database::connection(),
                  u"SELECT 三级代码 FROM DMTable2 WHERE 类型='省市' AND 一级代码=:p AND 二级代码=:c"_s,
                  {{u":p"_s, province}, {u":c"_s, city}})
        .value()
        .toString();
}

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Setting the current item by exact text makes the lists react as a key press would; a missing
// text fails with that text as the message.
void select(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->setCurrentItem(found.first());
}

void setServiceSite(const QString& address)
{
    QFile f(AppRoot::programSettingsFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Config]\nServiceSite=" + address.toUtf8() + "\n");
}

// A small region file in the shape the sync reads: one province with a city and its
// comma-separated towns, a new city with no towns, and an update item that deletes 湖南省-株洲市.
const QByteArray kSmallFile = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<earth><country name=\"中国\">"
                              "<prov name=\"湖南省\"><city name=\"长沙市\"><towns>新区一,岳麓区</towns></city>"
                              "<city name=\"新城市\"/></prov></country>"
                              "<update><item action=\"delete\">湖南省-株洲市</item></update></earth>";

} // namespace

class TstRegionManagerDialog : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<RegionManagerDialog> m_form;
    // These point into m_form and are set in init; they are not valid once the form is reset.
    QListWidget* m_prov = nullptr;
    QListWidget* m_city = nullptr;
    QListWidget* m_town = nullptr;

    // The commands are push buttons even where their names start with lb.
    void click(const char* name)
    {
        auto* b = m_form->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        b->click();
    }
    void openOn(const QString& province, const QString& city)
    {
        select(m_prov, province);
        select(m_city, city);
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_form = std::make_unique<RegionManagerDialog>();
        // The dialog is shown so that mouse clicks, focus and key presses reach the lists.
        m_form->show();
        m_prov = m_form->findChild<QListWidget*>(u"lstProv"_s);
        m_city = m_form->findChild<QListWidget*>(u"lstCity"_s);
        m_town = m_form->findChild<QListWidget*>(u"lstTown"_s);
        QVERIFY(m_prov && m_city && m_town);
    }
    void cleanup()
    {
        m_form.reset();
        m_prompter.reset();
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    void listsFollowTheSelection()
    {
        QCOMPARE(m_prov->count(), 34);
        // In pinyin order: 安徽 (an), 澳门 (ao), 北京 (bei) … 浙江 (zhe).
        QCOMPARE(items(m_prov).mid(0, 3), (QStringList{u"安徽省"_s, u"澳门"_s, u"北京"_s}));
        QCOMPARE(items(m_prov).last(), u"浙江省"_s);
        openOn(u"湖南省"_s, u"长沙市"_s);
        QVERIFY(items(m_town).contains(u"岳麓区"_s));
        // The title labels show the chosen name followed by a backslash.
        QCOMPARE(m_form->findChild<QLabel*>(u"lbProvTitle1"_s)->text(), u"湖南省\\"_s);
        QCOMPARE(m_form->findChild<QLabel*>(u"lbCityTitle1"_s)->text(), u"长沙市\\"_s);
        openOn(u"北京"_s, u"朝阳区"_s);
        QVERIFY(items(m_town).contains(u"望京街道"_s));
    }

    // A mouse click on a province or a city fills the lists below it, as the arrow keys do.
    void mouseClicksFillTheLists()
    {
        // The item is scrolled into view first so that its visual rectangle lies inside the
        // viewport and the click lands on it.
        const auto clickOn = [](QListWidget* list, const QString& text) {
            const auto found = list->findItems(text, Qt::MatchExactly);
            QVERIFY2(!found.isEmpty(), qPrintable(text));
            list->scrollToItem(found.first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        };
        clickOn(m_prov, u"湖南省"_s);
        QCOMPARE(m_prov->currentItem()->text(), u"湖南省"_s);
        QVERIFY2(items(m_city).contains(u"株洲市"_s), qPrintable(items(m_city).join(u',')));
        QCOMPARE(m_form->findChild<QLabel*>(u"lbProvTitle1"_s)->text(), u"湖南省\\"_s);
        clickOn(m_city, u"株洲市"_s);
        QVERIFY2(items(m_town).contains(u"攸县"_s), qPrintable(items(m_town).join(u',')));
        QCOMPARE(m_form->findChild<QLabel*>(u"lbCityTitle1"_s)->text(), u"株洲市\\"_s);
        clickOn(m_prov, u"北京"_s);
        QVERIFY(items(m_city).contains(u"朝阳区"_s));
        QVERIFY(!items(m_city).contains(u"株洲市"_s));
        // The keys still work the same way.
        m_city->setFocus();
        // Down on the city list moves the current city and fills the town list, just as a click
        // does.
        QTest::keyClick(m_city, Qt::Key_Down);
        QVERIFY(!items(m_town).isEmpty());
    }

    void addCities()
    {
        select(m_prov, u"湖南省"_s);
        // Full-width and ASCII commas, spaces and a repeat are handled together: 株洲市，攸县 ,株洲市 adds
        // only 攸县, since 株洲市 already exists and the repeat is folded.
        m_prompter->answerInput(u"株洲市，攸县 ,株洲市"_s);
        click("lbAddCity");
        QCOMPARE(m_prompter->messages.value(0), u"添加结束,新增1个二级市县~"_s);
        QCOMPARE(m_prompter->inputTitles.value(0), u"输入"_s);
        QVERIFY(items(m_city).contains(u"攸县"_s));
        m_prompter->answerInput(u"长沙市"_s);
        click("lbAddCity");
        QCOMPARE(m_prompter->messages.value(1), u"添加结束,输入的1个二级市县都已经存在~"_s);
        // A lone quote between spaces is not a valid name.
        m_prompter->answerInput(u" ' "_s);
        click("lbAddCity");
        QCOMPARE(m_prompter->messages.value(2), u"请输入有效的二级城市或县名！"_s);
    }

    void commandsNeedASelection_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("add city") << QByteArray("lbAddCity") << u"请先选中要添加的城市的省级!"_s;
        QTest::newRow("rename city") << QByteArray("lbEditCity") << u"请先选中要修改的城市及所在的省级!"_s;
        QTest::newRow("delete city") << QByteArray("lbDelCity") << u"请先选中要删除的城市及所在的省级!"_s;
        QTest::newRow("add town") << QByteArray("lbAddTown") << u"请先选中要添加的区县镇的所在省级!"_s;
        QTest::newRow("delete town") << QByteArray("lbDelTown") << u"请先选中要删除的区县镇所在的城市及省级!"_s;
    }
    void commandsNeedASelection()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, text);
        // With no province chosen, each command shows exactly one message and opens no input box.
        m_prov->clearSelection();
        m_prov->setCurrentItem(nullptr);
        click(button.constData());
        QCOMPARE(m_prompter->messages, QStringList{text});
        QVERIFY(m_prompter->inputTitles.isEmpty());
    }

    void renamingToAnExistingNameIsRefused()
    {
        openOn(u"湖南省"_s, u"株洲市"_s);
        // Renaming to an existing name changes nothing: the total row count and the single 株洲市 row
        // stay the same.
        const int before = count(u"SELECT count(*) FROM DMTable2 WHERE 类型='省市'"_s);
        m_prompter->answerInput(u"长沙市"_s);
        click("lbEditCity");
        QVERIFY(m_prompter->messages.value(0).startsWith(u"株洲市城市修改失败！"_s));
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 类型='省市' AND 二级代码='株洲市'"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 类型='省市'"_s), before);

        openOn(u"湖南省"_s, u"长沙市"_s);
        select(m_town, u"岳麓区"_s);
        const QString list = towns(u"湖南省"_s, u"长沙市"_s);
        // A town rename that collides with 天心区 is refused and the stored town string is left as it
        // was.
        m_prompter->answerInput(u"天心区"_s);
        click("lbEditTown");
        QVERIFY(m_prompter->messages.value(1).contains(u"不能重名"_s));
        QCOMPARE(towns(u"湖南省"_s, u"长沙市"_s), list);
    }

    void renameCityAndTown()
    {
        openOn(u"湖南省"_s, u"株洲市"_s);
        m_prompter->answerInput(u"株洲"_s);
        click("lbEditCity");
        QCOMPARE(m_prompter->messages.value(0), u"株洲市城市修改成功！"_s);
        // After a rename, currentCity reports the new name and the town list still works under it.
        QCOMPARE(m_form->currentCity(), u"株洲"_s);
        select(m_town, u"攸县"_s);
        m_prompter->answerInput(u"攸州"_s);
        click("lbEditTown");
        QVERIFY(items(m_town).contains(u"攸州"_s));
        QVERIFY(!items(m_town).contains(u"攸县"_s));
    }

    void deleteCityAsksFirst()
    {
        openOn(u"湖南省"_s, u"株洲市"_s);
        // Answering no keeps the row; the question's caption is 删除警告 followed by the city name.
        m_prompter->answer(false);
        click("lbDelCity");
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 二级代码='株洲市'"_s), 1);
        QCOMPARE(m_prompter->captions.value(0), u"删除警告株洲市"_s);
        m_prompter->answer(true);
        click("lbDelCity");
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 二级代码='株洲市'"_s), 0);
        QVERIFY(m_prompter->anyMessageContains(u"城市[株洲市]删除成功！"_s));
        QVERIFY(!items(m_city).contains(u"株洲市"_s));
    }

    void addAndDeleteTowns()
    {
        openOn(u"湖南省"_s, u"长沙市"_s);
        // Of 新区一，岳麓区,新区二, the existing 岳麓区 is not added twice, so it still appears once in the
        // town string.
        m_prompter->answerInput(u"新区一，岳麓区,新区二"_s);
        click("lbAddTown");
        QCOMPARE(m_prompter->messages.value(0), u"添加三级区县镇成功~"_s);
        QVERIFY(items(m_town).contains(u"新区一"_s));
        QCOMPARE(towns(u"湖南省"_s, u"长沙市"_s).count(u"岳麓区"_s), 1);
        select(m_town, u"新区二"_s);
        click("lbDelTown");
        QVERIFY(!items(m_town).contains(u"新区二"_s));
        QVERIFY(!towns(u"湖南省"_s, u"长沙市"_s).contains(u"新区二"_s));
    }

    void syncFromTheServiceSite()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        server.route("/sitedata/base-areas.xml", 200, kSmallFile);
        setServiceSite(server.url());
        QSignalSpy accepted(m_form.get(), &QDialog::accepted);
        // The sync shows an explanatory message, requests the file exactly once, accepts the
        // dialog and names the server's host on success.
        QVERIFY(m_form->syncFromSite());
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(accepted.size(), 1);
        QVERIFY(m_prompter->messages.value(0).startsWith(u"三级省市镇区同步操作需要连接互联网进行："_s));
        QCOMPARE(m_prompter->messages.last(), u"恭喜,同步青隼官方网站[127.0.0.1]省市镇区数据成功了!"_s);
        QVERIFY(towns(u"湖南省"_s, u"长沙市"_s).contains(u"新区一"_s));
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 二级代码='新城市'"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 二级代码='株洲市'"_s), 0);
        // Other provinces stay as they were.
        QCOMPARE(m_prov->count(), 34);
        // The downloaded file is kept in the temp folder, where failedDownloadOffersTheOldFile
        // looks for it.
        QVERIFY(QFile::exists(AppRoot::tempFolder() + u"base-areas.xml"_s));
        QCOMPARE(m_form->findChild<QPushButton*>(u"btSyncNetBase"_s)->text(), u"同步青隼官方省市镇区数据"_s);
    }

    // A broken download loses nothing, even when the old rows were to be cleared first.
    void brokenDownloadChangesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The rows give half a file, an HTML page, and a 404.
        QTest::newRow("file breaks off") << 200 << kSmallFile.left(kSmallFile.size() / 2);
        QTest::newRow("not the region file") << 200 << QByteArray("<html><body>维护中</body></html>");
        QTest::newRow("not found") << 404 << QByteArray("<earth/>");
    }
    void brokenDownloadChangesNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LocalHttpServer server;
        QVERIFY(server.start());
        server.route("/sitedata/base-areas.xml", status, body);
        setServiceSite(server.url());
        // Even with clearing ticked, the row count is unchanged after a failure; a 200 reply with
        // a bad body and an HTTP error each get their own message, and the sync button stays
        // enabled.
        m_form->findChild<QCheckBox*>(u"ckClearOldBefore"_s)->setChecked(true);
        const int before = count(u"SELECT count(*) FROM DMTable2 WHERE 类型='省市'"_s);
        QVERIFY(!m_form->syncFromSite());
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 类型='省市'"_s), before);
        QVERIFY(m_prompter->anyMessageContains(status == 200 ? u"省市镇区数据源获取失败或格式错误"_s : u"同步失败:"_s));
        QVERIFY(!m_prompter->anyMessageContains(u"恭喜"_s));
        QVERIFY(m_form->findChild<QPushButton*>(u"btSyncNetBase"_s)->isEnabled());
    }

    void failedDownloadOffersTheOldFile()
    {
        // An earlier copy is placed in the temp folder and the server answers 500, so the dialog
        // offers to reload the old file: no loads nothing, while yes loads 新城市 and the sync
        // returns true.
        QFile old(AppRoot::tempFolder() + u"base-areas.xml"_s);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(kSmallFile);
        old.close();
        LocalHttpServer server;
        QVERIFY(server.start());
        server.route("/sitedata/base-areas.xml", 500, "down");
        setServiceSite(server.url());
        m_prompter->answer(false);
        QVERIFY(!m_form->syncFromSite());
        QCOMPARE(m_prompter->questions,
                 QStringList{u"联网下载失败,但是发现一个老的省市镇区版本，需要重新载入一次吗？"_s});
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 二级代码='新城市'"_s), 0);
        m_prompter->answer(true);
        QVERIFY(m_form->syncFromSite());
        QCOMPARE(count(u"SELECT count(*) FROM DMTable2 WHERE 二级代码='新城市'"_s), 1);
    }

    void syncWithoutServiceSiteSaysSo()
    {
        // This test's home has no service site configured.
        QVERIFY(!m_form->syncFromSite());
        QVERIFY(m_prompter->messages.last().startsWith(u"同步失败:尚未设置青隼服务网站地址"_s));
    }

    void exportWritesTheTable()
    {
        // The export writes areaXML.xml in the temp folder, with prov and city elements taken from
        // the default data.
        QVERIFY(m_form->exportXml());
        QCOMPARE(m_prompter->messages.last(), u"生成完成！"_s);
        QFile f(AppRoot::tempFolder() + u"areaXML.xml"_s);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        QVERIFY(xml.contains(u"<prov name=\"湖南省\">"_s.toUtf8()));
        QVERIFY(xml.contains(u"<city name=\"东莞市\">"_s.toUtf8()));
    }

    void textCleaner()
    {
        // The cleaner splits on spaces and line breaks, drops 来源于网络 and ends each name with a
        // comma, the last one included.
        m_form->findChild<QPlainTextEdit*>(u"MemoText"_s)->setPlainText(u" 岳麓区 长沙县\n望城区来源于网络 "_s);
        click("btAction");
        QCOMPARE(m_form->findChild<QPlainTextEdit*>(u"MemoResult"_s)->toPlainText(), u"岳麓区,长沙县,望城区,"_s);
    }

    void oldDatabaseGetsTheTownColumn()
    {
        // The fixture form is destroyed before the column is dropped, so the new dialog meets the
        // old table shape; constructing it restores the column and starts Timer1.
        m_form.reset();
        QVERIFY(runSql(Database::connection(), u"ALTER TABLE DMTable2 DROP COLUMN 三级代码"_s).ok());
        RegionManagerDialog form;
        QVERIFY(RegionStore().hasTownColumn());
        QVERIFY(form.findChild<QTimer*>(u"Timer1"_s)->isActive());
    }

    void siteLinkOpensTheBuildingCentre()
    {
        QString opened;
        // The opener is replaced so the test can capture the path that Label5 asks for instead of
        // opening a page.
        m_form->setSitePageOpener([&](const QString& path) { opened = path; });
        click("Label5");
        QCOMPARE(opened, u"/kdd/areabuild.htm"_s);
    }
};

QTEST_MAIN(TstRegionManagerDialog)
#include "tst_regionmanagerdialog.moc"
