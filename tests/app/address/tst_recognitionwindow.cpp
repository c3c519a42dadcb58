/*
 * Drives a RecognitionWindow through its child widgets, which it finds by object name. It checks
 * that pasted address text is split into the name, phone, postcode, region and street boxes, and
 * that the hand-over buttons pass those fields to a callback. It also covers clipboard limits,
 * options, side lists, feedback posted to a local HTTP server, and the pattern tool. Each test
 * gets a fresh TestHome, main database, ScriptedPrompter and form from init, and cleanup removes
 * them in reverse order. Messages and questions the form raises are read back from the prompter,
 * and hand-overs collect in m_handed.
 */
#include "app/address/RecognitionWindow.h"

#include "core/common/AppRoot.h"
#include "core/storage/Database.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qsn;
using namespace qsn::test;

namespace {

// A labelled five-line address block whose values the tests expect back in separate boxes; several
// tests paste it first to put the form in a known, filled state.
const QString kBlock =
    u"收货人：张三\n手机号码：13812345678\n所在地区：广东省深圳市南山区\n详细地址：科技园南区深南大道9988号\n邮编：518057"_s;

// Overwrites the program settings file with a single [Config] section whose ServiceSite key holds
// the given address, so feedback goes to the local test server; since the file is opened
// WriteOnly, any other keys in it are lost.
void setServiceSite(const QString& address)
{
    QFile f(AppRoot::programSettingsFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Config]\nServiceSite=" + address.toUtf8() + "\n");
}

} // namespace

class TstRecognitionWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    // Records messages, questions and their titles raised by the form; answer() scripts the reply
    // to the next yes/no question.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<RecognitionWindow> m_form;
    // Each hand-over made by the form is appended here by the callback set in init; tests count it
    // to tell whether a hand-over happened at all.
    QList<MatchHandOver> m_handed;

    // Returns null when no combo box carries that object name, so a wrong name fails at the first
    // use of the result.
    QComboBox* box(const char* name) const { return m_form->findChild<QComboBox*>(QString::fromLatin1(name)); }
    QPushButton* button(const char* name) const { return m_form->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QPlainTextEdit* memo(const char* name) const
    {
        return m_form->findChild<QPlainTextEdit*>(QString::fromLatin1(name));
    }
    // Goes through the system clipboard and the paste button, the same path a user takes, so the
    // clipboard checks run before recognition as they would interactively.
    void paste(const QString& text)
    {
        QApplication::clipboard()->setText(text);
        button("btPasteClipboord")->click();
    }

private Q_SLOTS:
    // The main database is opened inside the fresh test home before the prompter and form are
    // built, so each test starts from default data and options.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_form = std::make_unique<RecognitionWindow>();
        m_handed.clear();
        m_form->setHandOver([this](const MatchHandOver& h) { m_handed << h; });
    }
    // Reverse of init: the form goes first while the database is still open, and the connection is
    // closed before the home folder is removed.
    void cleanup()
    {
        m_form.reset();
        m_prompter.reset();
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // Showing the form pastes the clipboard and recognises it; the receiver button hands the fields over.
    void pasteRecogniseAndHandOverToTheReceiver()
    {
        // The clipboard is filled before show because, with paste-on-show left on, showing the
        // form pastes and recognises at once; other tests turn this off with
        // setPasteOnShow(false).
        QApplication::clipboard()->setText(kBlock);
        QSignalSpy accepted(m_form.get(), &QDialog::accepted);
        m_form->show();
        QCOMPARE(box("edtName")->currentText(), u"张三"_s);
        QCOMPARE(box("edtHandset")->currentText(), u"13812345678"_s);
        QCOMPARE(box("edtZipcode")->currentText(), u"518057"_s);
        QCOMPARE(box("edtProvince")->currentText(), u"广东省"_s);
        QCOMPARE(box("edtCity")->currentText(), u"深圳市"_s);
        QCOMPARE(box("edtTown")->currentText(), u"南山区"_s);
        QCOMPARE(box("edtAddress")->currentText(), u"科技园南区深南大道9988号"_s);
        // The destination box joins province, city and district with spaces; here the province
        // appears as 广东, without the 省 that edtProvince keeps.
        QCOMPARE(box("edtBigArea")->currentText(), u"广东 深圳市 南山区"_s);
        // Field labels such as 收货人 are removed from the source memo after recognition, leaving
        // only the values.
        QVERIFY(!memo("memoFrom")->toPlainText().contains(u"收货人"_s));
        // The receiver button hands over to the Receiver target and accepts the dialog, which the
        // spy counts; a complete block raises no message at all.
        button("btPasteToSJR")->click();
        QCOMPARE(m_handed.size(), 1);
        QCOMPARE(m_handed[0].target, MatchTarget::Receiver);
        QCOMPARE(m_handed[0].fields.name, u"张三"_s);
        QCOMPARE(m_handed[0].fields.destination, u"广东 深圳市 南山区"_s);
        QCOMPARE(accepted.size(), 1);
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // An empty, too short or too long clipboard is said in a message; the typed text and the results stay as they
    // were, and the message is never recognised as an address.
    void clipboardChecks_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("message");
        // The row names count each Chinese character as width 2 and each digit as 1: nine
        // characters plus one digit give 19, one below the 20 that clipboardOfWidth20IsTaken
        // accepts, and 1024 characters plus a digit give 2049, which is rejected as too long.
        QTest::newRow("width 19") << u"张三李四王五赵六钱1"_s << u"剪切板中没有复制地址内容~"_s;
        QTest::newRow("empty") << u""_s << u"剪切板中没有复制地址内容~"_s;
        // Thirty spaces get the same message as an empty clipboard, so blank text counts as
        // nothing copied.
        QTest::newRow("blanks only") << QString(30, QLatin1Char(' ')) << u"剪切板中没有复制地址内容~"_s;
        QTest::newRow("width 2049") << QString(1024, QChar(u'长')) + u"1"_s << u"剪切板数据过长，青隼处理不了！"_s;
    }
    void clipboardChecks()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, message);
        // A first paste fills the form, the memo and the address box are then edited by hand, and
        // earlier messages are cleared so only the rejected paste's message is compared.
        paste(kBlock);
        QCOMPARE(box("edtName")->currentText(), u"张三"_s);
        const QString typed = u"李四 13912345678 湖南省长沙市岳麓区麓山南路932号"_s;
        memo("memoFrom")->setPlainText(typed);
        box("edtAddress")->setEditText(u"麓山南路932号"_s);
        m_prompter->messages.clear();

        paste(clipboard);
        // Exactly one message is raised, and both the hand-typed and the recognised values
        // survive, so a rejected clipboard touches neither the memo nor the boxes.
        QCOMPARE(m_prompter->messages, QStringList{message});
        QCOMPARE(memo("memoFrom")->toPlainText(), typed);
        QCOMPARE(box("edtName")->currentText(), u"张三"_s);
        QCOMPARE(box("edtHandset")->currentText(), u"13812345678"_s);
        QCOMPARE(box("edtAddress")->currentText(), u"麓山南路932号"_s);
        QCOMPARE(box("edtProvince")->currentText(), u"广东省"_s);
    }

    // The 大头笔 handed over fits its 50-character column, however much the user types into the box.
    void destinationHandedOverFitsItsColumn()
    {
        paste(kBlock);
        // Typing into the combo box's own line edit clears the recognised destination and makes
        // the 60 inserted characters pass through the same length limit as keyboard input, so 50
        // are kept.
        QLineEdit* edit = box("edtBigArea")->lineEdit();
        edit->clear();
        edit->insert(QString(60, QChar(u'粤'))); // as typed or pasted: the box takes what fits
        button("btPasteToSJR")->click();
        QCOMPARE(m_handed.size(), 1);
        QCOMPARE(m_handed[0].fields.destination, QString(50, QChar(u'粤')));
    }

    void clipboardOfWidth20IsTaken()
    {
        // Width 20, nine characters plus two digits, is the lowest width taken: no message is
        // raised and the text reaches the source memo.
        paste(u"张三李四王五赵六钱12"_s);
        QVERIFY(m_prompter->messages.isEmpty());
        QVERIFY2(memo("memoFrom")->toPlainText().contains(u"张三李四王五赵六钱12"_s),
                 qPrintable(memo("memoFrom")->toPlainText()));
    }

    // The postcode of one recognition does not stay for the next text.
    void postcodeBoxIsClearedForTheNextText()
    {
        paste(kBlock);
        QCOMPARE(box("edtZipcode")->currentText(), u"518057"_s);
        // The second text has no postcode, so the box must be empty and hold no items; the earlier
        // postcode is dropped from the list, not only from the edit text.
        paste(u"李四 13912345678 湖南省长沙市岳麓区麓山南路932号"_s);
        QCOMPARE(box("edtName")->currentText(), u"李四"_s);
        QCOMPARE(box("edtZipcode")->currentText(), QString());
        QCOMPARE(box("edtZipcode")->count(), 0);
    }

    void handOverStops_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no name") << u""_s << u"13812345678"_s
                                 << u":),联系人不能为空，但未能识别出来，请手工调整或输入！"_s << u"edtName"_s;
        QTest::newRow("no number") << u"张三"_s << u""_s << u"识别异常提示：手机和电话都没有内容~ 请补充完整！"_s
                                   << u"edtHandset"_s;
    }
    void handOverStops()
    {
        QFETCH(QString, name);
        QFETCH(QString, mobile);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Paste-on-show is off so the form opens empty and the fields can be set by hand; the
        // window is made active so the focus check at the end is meaningful.
        m_form->setPasteOnShow(false);
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        box("edtName")->setEditText(name);
        box("edtHandset")->setEditText(mobile);
        // The phone is cleared as well, since the no-number message only appears when both mobile
        // and phone are empty.
        box("edtPhone")->setEditText(QString());
        // A refused hand-over returns false, hands nothing over, raises exactly one message,
        // leaves the window open and moves focus to the box that needs input.
        QVERIFY(!m_form->handOver(MatchTarget::Sender));
        QCOMPARE(m_prompter->messages, QStringList{message});
        QVERIFY(m_handed.isEmpty());
        QVERIFY(m_form->isVisible());
        // focusWidget can be null when nothing has focus; an empty name then fails the comparison.
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
    }

    void sampleNumbersWarnButHandOver()
    {
        m_form->setPasteOnShow(false);
        // The examples button fills a sample whose mobile is one of sampleNumbers(); the hand-over
        // still succeeds, warns that the number is for demonstration, and passes the sample remark
        // along.
        button("btExamples")->click();
        QVERIFY(RecognitionWindow::sampleNumbers().contains(box("edtHandset")->currentText()));
        QVERIFY(m_form->handOver(MatchTarget::Receiver));
        QCOMPARE(m_handed.size(), 1);
        QVERIFY(m_prompter->anyMessageContains(u"只用来示范识别功能"_s));
        QCOMPARE(m_handed[0].fields.remark, u"示范-鞋-4X码,军绿,*2双"_s);
    }

    void goodsAndRemarkAreHandedOverWhenTicked()
    {
        // Ticking ckWPNR stores checked in configtable at once, before any hand-over takes place.
        m_form->findChild<QCheckBox*>(u"ckWPNR"_s)->click();
        QCOMPARE(
            scalar(Database::connection(), u"SELECT cvalue FROM configtable WHERE cname='ckWPNR'"_s).value().toString(),
            u"checked"_s);
        paste(u"王五 13912345678 浙江省杭州市西湖区文三路90号"_s);
        // The goods come from the remark memo: blank lines are dropped, the rest trimmed and
        // joined with ##, so "衬衫\n\n  裤子 \n" becomes 衬衫##裤子; withRemark stays false because only
        // the goods option was ticked.
        memo("edtRemark")->setPlainText(u"衬衫\n\n  裤子 \n"_s);
        QVERIFY(m_form->handOver(MatchTarget::Sender));
        QVERIFY(m_handed[0].withGoods);
        QVERIFY(!m_handed[0].withRemark);
        QCOMPARE(m_handed[0].goods, u"衬衫##裤子"_s);
        QCOMPARE(m_handed[0].target, MatchTarget::Sender);
    }

    void batchModeHandsOverWithoutClosing()
    {
        m_form->setPasteOnShow(false);
        // Batch mode disables the sender button and shows btPasteNoClose, which hands over to
        // BatchRow and leaves the window visible so more rows can follow.
        m_form->setBatchMode(true);
        m_form->show();
        QVERIFY(!button("btPasteToFJR")->isEnabled());
        QVERIFY(button("btPasteNoClose")->isVisible());
        QApplication::clipboard()->setText(kBlock);
        m_form->pasteClipboard();
        button("btPasteNoClose")->click();
        QCOMPARE(m_handed.size(), 1);
        QCOMPARE(m_handed[0].target, MatchTarget::BatchRow);
        QVERIFY(m_form->isVisible());
    }

    void userPrefixWordFindsTheGoods()
    {
        // The prefix word includes the characters ( and *, and the text after 留言(*: still lands in
        // the remark memo.
        box("cbAheadText")->setEditText(u"留言(*"_s);
        paste(u"张三 13812345678 广东省深圳市南山区科技园1号\n留言(*:周末送货"_s);
        QCOMPARE(memo("edtRemark")->toPlainText(), u"周末送货"_s);
        memo("edtRemark")->setPlainText(u"保留"_s);
        // When the text does not contain the chosen prefix, its 物品内容 line is not taken and the
        // remark typed by hand stays.
        box("cbAheadText")->setEditText(u"不识别"_s);
        paste(u"张三 13812345678 广东省深圳市南山区科技园1号\n物品内容:衬衫"_s);
        QCOMPARE(memo("edtRemark")->toPlainText(), u"保留"_s);
    }

    void addressFollowsTheRegionOption()
    {
        paste(kBlock);
        // ckContainProviceCity puts province, city and district in front of the street; unticking
        // it restores the street alone and stores no under checkContainSS.
        auto* contain = m_form->findChild<QCheckBox*>(u"ckContainProviceCity"_s);
        contain->click();
        QCOMPARE(box("edtAddress")->currentText(), u"广东省 深圳市 南山区 科技园南区深南大道9988号"_s);
        contain->click();
        QCOMPARE(box("edtAddress")->currentText(), u"科技园南区深南大道9988号"_s);
        QCOMPARE(scalar(Database::connection(), u"SELECT cvalue FROM configtable WHERE cname='checkContainSS'"_s)
                     .value()
                     .toString(),
                 u"no"_s);
    }

    void noDestinationOption()
    {
        paste(kBlock);
        // cfgNoBigArea empties the destination box; unticking it refills the box from the
        // recognised region, this time with the full 广东省.
        auto* no = m_form->findChild<QCheckBox*>(u"cfgNoBigArea"_s);
        no->click();
        QCOMPARE(box("edtBigArea")->currentText(), QString());
        no->click();
        QCOMPARE(box("edtBigArea")->currentText(), u"广东省 深圳市 南山区"_s);
    }

    void regionListsForCorrection()
    {
        paste(kBlock);
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        box("edtCity")->setFocus();
        // The region lists are filled on focus, so events are processed before the lists are read:
        // the city box then offers other cities of the province, and the town box other districts
        // of the city.
        QApplication::processEvents();
        QVERIFY(box("edtCity")->findText(u"东莞市"_s) >= 0);
        box("edtTown")->setFocus();
        QApplication::processEvents();
        QVERIFY(box("edtTown")->findText(u"福田区"_s) >= 0);
        QCOMPARE(box("edtProvince")->currentText(), u"广东省"_s);
        box("edtProvince")->setFocus();
        QApplication::processEvents();
        // Filling the province list with every province leaves the chosen province and the
        // district text unchanged.
        QVERIFY(box("edtProvince")->count() > 30);
        QCOMPARE(box("edtTown")->currentText(), u"南山区"_s);
    }

    void sideListsAndDictionary()
    {
        // A row inserted straight into dataKDDTable appears in the side list: tab 0 lists goods
        // values and tab 1 remark values.
        QVERIFY(runSql(Database::connection(), u"INSERT INTO dataKDDTable (物品内容, 备注) VALUES ('茶叶', '轻放')"_s)
                    .ok());
        m_form->setPasteOnShow(false);
        m_form->show();
        auto* list = m_form->findChild<QListWidget*>(u"lstWuPingOrRemark"_s);
        QVERIFY(list->findItems(u"茶叶"_s, Qt::MatchExactly).size() == 1);
        m_form->findChild<QTabBar*>(u"TabControl1"_s)->setCurrentIndex(1);
        QVERIFY(list->findItems(u"轻放"_s, Qt::MatchExactly).size() == 1);
        // Emitting itemClicked directly runs the connected slot without a mouse event, copying the
        // item into the remark memo.
        list->itemClicked(list->findItems(u"轻放"_s, Qt::MatchExactly).first());
        QCOMPARE(memo("edtRemark")->toPlainText(), u"轻放"_s);

        // The button adds the current remark to the basic data: the first click succeeds, the
        // second finds a duplicate, and an empty remark is refused.
        button("btShowOrHideRemarkList")->click();
        QCOMPARE(m_prompter->messages.last(), u"添加基础资料\"附注内容\"成功！"_s);
        button("btShowOrHideRemarkList")->click();
        QCOMPARE(m_prompter->messages.last(), u"\"轻放\" 已经存在！"_s);
        memo("edtRemark")->clear();
        button("btShowOrHideRemarkList")->click();
        QCOMPARE(m_prompter->messages.last(), u"未输入附注内容~"_s);
    }

    // ---- feedback of a failed recognition

    void feedbackIsSentOnlyAfterConfirmationToAConfiguredSite()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        server.route("/service/feedback/appfeedback.asp", 200,
                     u"<response><result>1</result><message>已收到，谢谢！</message></response>"_s.toUtf8());
        setServiceSite(server.url());
        // A separate form is built after the service site is written; the form made by init plays
        // no part in this test.
        RecognitionWindow form;
        form.findChild<QPlainTextEdit*>(u"memoFrom"_s)->setPlainText(u"这是一段识别失败的地址 长沙 某某路 (3号)"_s);
        // Answering no to the confirmation sends nothing; answering yes sends exactly one request.
        m_prompter->answer(false);
        form.suggest();
        QVERIFY(server.requests.isEmpty());
        m_prompter->answer(true);
        form.suggest();
        QCOMPARE(server.requests.size(), 1);
        const auto& r = server.requests.first();
        QCOMPARE(r.param("type", true), u"地址识别"_s);
        // The ASCII closing parenthesis is turned into a full-width one while the opening one
        // stays: (3号) is sent as (3号）.
        QCOMPARE(r.param("content", true), u"这是一段识别失败的地址 长沙 某某路 (3号）"_s);
        QCOMPARE(r.param("productcode", true), u"QSN_KDD"_s);
        QCOMPARE(r.param("username", true), u"guest"_s);
        // Only the length of verify is checked.
        QCOMPARE(r.param("verify", true).size(), 32);
        QCOMPARE(m_prompter->questions.last(), u"确认要提交当前识别地址串给青隼改进自动识别功能吗？"_s);
        QVERIFY(m_prompter->messages.last().startsWith(u"已收到，谢谢！软件将不定期升级新版。"_s));
    }

    void feedbackRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing pasted") << u"长沙"_s << true << u"请粘贴识别失败的地址，再提交！"_s;
        QTest::newRow("clipboard notice")
            << u"剪切板中没有复制地址内容~ 剪切板中没有复制地址内容~"_s << true << u"请粘贴识别失败的地址，再提交！"_s;
        QTest::newRow("rude word: nothing sent, no thanks")
            << u"什么垃圾软件 长沙市岳麓区某某路"_s << true << u"内容含有不文明用语，没有提交。"_s;
        QTest::newRow("no service site") << u"这是一段识别失败的地址 长沙 某某路"_s << false
                                         << u"尚未设置青隼服务网站地址"_s;
        // 151 Chinese characters give width 302, over the 300 limit.
        QTest::newRow("wider than 300") << QString(151, QChar(u'长')) << true
                                        << u"提交失败,地址串超过300个字的长度了~"_s;
    }
    void feedbackRefusals()
    {
        QFETCH(QString, text);
        QFETCH(bool, configured);
        QFETCH(QString, message);
        LocalHttpServer server;
        QVERIFY(server.start());
        server.route("/service/feedback/appfeedback.asp", 200, "<response><result>1</result></response>");
        // Without configuration the settings file stays as the test home made it, so no service
        // site is known.
        if (configured)
            setServiceSite(server.url());
        RecognitionWindow form;
        form.findChild<QPlainTextEdit*>(u"memoFrom"_s)->setPlainText(text);
        m_prompter->answer(true);
        form.suggest();
        QVERIFY(server.requests.isEmpty());
        // Each refusal raises exactly one message, sends no request, and offers no thanks.
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY2(m_prompter->messages.first().startsWith(message), qPrintable(m_prompter->messages.first()));
        QVERIFY(!m_prompter->anyMessageContains(u"感谢反馈"_s));
    }

    void feedbackReportsTheSitesRefusal()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        // A 200 reply carrying an error element counts as a refusal, and its message is shown
        // after the 提交失败- prefix.
        server.route("/service/feedback/appfeedback.asp", 200,
                     u"<error><message>今日提交次数已满</message></error>"_s.toUtf8());
        setServiceSite(server.url());
        RecognitionWindow form;
        form.findChild<QPlainTextEdit*>(u"memoFrom"_s)->setPlainText(u"这是一段识别失败的地址 长沙 某某路"_s);
        m_prompter->answer(true);
        form.suggest();
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(m_prompter->messages.last(), u"提交失败-今日提交次数已满"_s);
    }

    void patternTestTool()
    {
        memo("memoFrom")->setPlainText(u"a1 b22 c333"_s);
        box("edtRep")->setEditText(u"[0-9]+"_s);
        // Button1 runs the pattern in edtRep over the source memo and lists the matches last
        // first, one per line: a1 b22 c333 gives 333, 22, 1.
        button("Button1")->click();
        QCOMPARE(memo("memoTest")->toPlainText(), u"333\n22\n1"_s);
    }
};

QTEST_MAIN(TstRecognitionWindow)
#include "tst_recognitionwindow.moc"
