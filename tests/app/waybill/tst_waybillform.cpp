/*
 * Drives the waybill form through printing, saving, reopening, amount conversion, prompts,
 * dictionary pickers, preview, layout files, focus order and PDF output. Data lives in the
 * database reached through Database::connection(). Printing goes to recording surfaces, and every
 * question or message passes through a scripted prompter that the tests preload and read back.
 * init builds a fresh TestHome, services, main window and print service for each test, and cleanup
 * tears them down before uninstalling the fixed clock. openForm ties a new form to the shared
 * print service and keeps a RecordingSurface that the test can inspect after a print.
 */
#include "core/common/Clock.h"
#include "core/print/LayoutFile.h"
#include "core/records/WaybillStore.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/RecordingSurface.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "app/waybill/WaybillForm.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QAction>
#include <QMdiArea>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {
// Whether anything listens to a signal of an object (QObject keeps the question to itself and its subclasses).
struct SignalPeek : QObject
{
    // isSignalConnected is protected in QObject. Naming it through this subclass yields a pointer
    // to a QObject member, and ->* may apply that to any QObject. This lets the test ask whether a
    // button's clicked or an action's triggered signal has a receiver.
    static bool connected(const QObject* o, const QMetaMethod& signal)
    {
        return (o->*(&SignalPeek::isSignalConnected))(signal);
    }
};
} // namespace

class TstWaybillForm : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    // The prompter is created in init and reset in cleanup, so queued answers and recorded
    // messages never carry from one test to the next.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<PrintService> m_printing;
    // init installs this clock as the global one. Date fields, the date check and default dates
    // then all read its fixed day and time, so results such as zdRi being "13" do not depend on
    // when the tests run.
    FixedClock m_clock{QDateTime(QDate(2026, 12, 13), QTime(15, 30))};

    // A form whose pages go to a recording surface; the printer setup dialog is off.
    std::unique_ptr<WaybillForm> openForm(RecordingSurface** surface = nullptr)
    {
        // The form is created on the test's main window and print service; the caller owns it
        // through the returned pointer.
        auto form = std::make_unique<WaybillForm>(m_main.get(), *m_printing);
        // Every availability check on this print service reports a printer, so printing goes on to
        // the surface factory.
        m_printing->setPrinterAvailable([] { return true; });
        // The lambda captures a raw pointer, but m_surfaces owns the recorder. It stays valid
        // until cleanup clears m_surfaces, which happens after m_printing and its factory are
        // gone.
        auto* shared = new RecordingSurface;
        m_printing->setSurfaceFactory([shared] {
            // Hand out a fresh recorder each time but keep the last one readable by the test.
            return std::unique_ptr<PrintSurface>(new RecordingSurfaceProxy(*shared));
        });
        // Each call replaces the factory, so only the latest form's prints reach the newest
        // recorder. Older recorders stay owned here until cleanup.
        m_surfaces.emplace_back(shared);
        if (surface)
            *surface = shared;
        return form;
    }

    // Owns every recorder handed out by openForm during one test. Tests that open a second form
    // keep the first one's recorder alive too.
    std::vector<std::unique_ptr<RecordingSurface>> m_surfaces;

    // Sets a field's text directly by the form's widget name rather than by key presses. Length
    // limits still apply, as the column-limit test shows.
    static void type(WaybillForm& f, const QString& name, const QString& text) { f.setFieldText(name, text); }

private Q_SLOTS:
    void init()
    {
        // The clock goes in first, so anything built below that reads the date already sees the
        // fixed time.
        Clock::install(&m_clock);
        m_home = std::make_unique<TestHome>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_services = std::make_unique<AppServices>();
        m_main = std::make_unique<MainWindow>(*m_services);
        m_printing = std::make_unique<PrintService>();
        followMainWindow(*m_printing, *m_main);
        // startUp must succeed before options are written, since the config setters go through the
        // services of the started main window.
        QVERIFY(m_main->startUp());
        // With the printer setup dialog off, printWaybill goes straight to the surface. The one
        // test that turns it on sets it back to YES itself.
        m_main->services().setConfigByname("ShowPrinterDialog", "NO");
        // The default sender has tests of its own; here the form opens without asking for one.
        m_main->services().setConfigByname("启用默认寄件人", "NO");
        // The two options take effect only once loadOptions reads them back into the main window.
        m_main->loadOptions();
    }
    void cleanup()
    {
        // The main window goes first, then the print service that followMainWindow attached to it.
        // m_services is only replaced by the next init.
        m_main.reset();
        m_printing.reset();
        m_prompter.reset();
        m_home.reset();
        m_surfaces.clear();
        // The clock is removed last, after everything that might still read it has been destroyed.
        Clock::install(nullptr);
    }

    void opensOnTheDefaultTypeWithEveryTypeListed()
    {
        auto form = openForm();
        // Type 1401 is the bill type that a fresh form opens on. Both the shown type and the bill
        // being filled use it.
        QCOMPARE(form->currentTypeId(), 1401);
        QCOMPARE(form->billTypeId(), 1401);
        auto* selector = form->findChild<QComboBox*>("cbFirstTypeName");
        // The selector lists four bill types, and the type tab row ends with a 配置常用 tab after
        // them.
        QCOMPARE(selector->count(), 4);
        QCOMPARE(selector->currentText(), QStringLiteral("通用标准快递单"));
        auto* tabs = form->findChild<QTabBar*>("tbcCheckTypeName");
        QCOMPARE(tabs->tabText(0), QStringLiteral("通用标准快递单")); // the default first
        QCOMPARE(tabs->tabText(tabs->count() - 1), QStringLiteral("配置常用"));
        // isVisibleTo checks against the template panel, so it works although the form was never
        // shown. zdSKRS exists on the form but is hidden on this type.
        QVERIFY(form->field("zdSKR")->isVisibleTo(form->templatePanel()));
        QVERIFY(!form->field("zdSKRS")->isVisibleTo(form->templatePanel())); // not on this form
        // Year and day come from the fixed clock.
        QCOMPARE(form->fieldText("zdNian"), QString("2026"));
        QCOMPARE(form->fieldText("zdRi"), QString("13"));
        QVERIFY(m_prompter->messages.isEmpty());
    }

    void printsVisibleFieldsOfAFormThatIsNotShown()
    {
        // NeedShow=0 for ZDBZ on type 1401 keeps the remark from printing even though text is
        // typed into it below.
        QVERIFY(runSql(Database::connection(), "UPDATE CKControl SET NeedShow=0 WHERE CheckTypeID=1401 AND CtlName='ZDBZ'").ok());
        RecordingSurface* surface = nullptr;
        auto form = openForm(&surface);
        type(*form, "zdSKR", QStringLiteral("深圳市海天贸易有限公司"));
        type(*form, "zdSkrDZ", QStringLiteral("南山区科技园\n海天大厦1201室"));
        type(*form, "zdBz", QStringLiteral("不打印"));
        type(*form, "edtWeight", "26.5kg");
        // A ticked option box prints a tick mark under its own upper-case item name.
        form->findChild<QCheckBox*>("DEFCHECK0")->setChecked(true);
        QVERIFY(form->printWaybill());
        // Only begin and end appear in the call list, once each: one job, one page. The texts are
        // read back through textOf.
        QCOMPARE(surface->calls, (QStringList{"begin", "end"}));
        // The job title is a fixed prefix followed by the bill type's title.
        QCOMPARE(surface->title, QStringLiteral("青隼打印-通用标准快递单"));
        QCOMPARE(surface->textOf("ZDSKR"), QStringLiteral("深圳市海天贸易有限公司"));
        // Item names are printed in upper case. A line break in the address is printed as "|".
        QCOMPARE(surface->textOf("ZDSKRDZ"), QStringLiteral("南山区科技园|海天大厦1201室"));
        QCOMPARE(surface->textOf("EDTWEIGHT"), QString("26.5kg"));
        QCOMPARE(surface->textOf("DEFCHECK0"), QStringLiteral("√"));
        QCOMPARE(surface->textOf("ZDBZ"), QString());
        // The print went out without the setup dialog, so the service never marked a printer as
        // ready.
        QVERIFY(!m_printing->printerReady()); // no printer dialog was confirmed
    }

    // What each field prints, read from the form's own widgets while the form is not on screen.
    void valuesOfAFormThatIsNotShown()
    {
        // A 勾选打印符 row for type 1401 replaces the default tick with ✓. The next test uses the
        // default and expects √.
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('勾选打印符', '✓', 1401)").ok());
        QVERIFY(runSql(Database::connection(), "UPDATE CKControl SET NeedShow=0 WHERE CheckTypeID=1401 AND CtlName='ZDBZ'").ok());
        auto form = openForm();
        type(*form, "zdSKRLXR", QStringLiteral("王小明"));
        type(*form, "zdSkrDZ", QStringLiteral("科技园\n南区"));
        type(*form, "zdBz", QStringLiteral("不打印"));
        auto* tick = form->findChild<QCheckBox*>("DEFCHECK0");
        tick->setChecked(true);
        // printedValues returns a function from item name to the printed text, and lookups ignore
        // case, as the mixed-case keys below show. Unlike the printed page, the address keeps its
        // real line break.
        const FieldSource values = form->printedValues();
        QCOMPARE(values("ZDSKRLXR"), std::optional<QString>(QStringLiteral("王小明")));
        QCOMPARE(values("zdskrdz"), std::optional<QString>(QStringLiteral("科技园\n南区")));
        // A field that exists but is hidden on this type gives an empty string. An unknown name
        // gives no value at all.
        QCOMPARE(values("zdBz"), std::optional<QString>(QString())); // hidden on this bill type
        QCOMPARE(values("defcheck0"), std::optional<QString>(QStringLiteral("✓")));
        QCOMPARE(values("missing"), std::optional<QString>());
        tick->setChecked(false);
        // The FieldSource taken before unticking already sees the change, so it reads the widgets
        // when called rather than copying them.
        QCOMPARE(values("DEFCHECK0"), std::optional<QString>(QString()));
        QVERIFY(m_prompter->messages.isEmpty());
    }

    void dateCheckAsksWhenTheDateIsShown()
    {
        RecordingSurface* surface = nullptr;
        auto form = openForm(&surface);
        // This date differs from the fixed clock's, and the date fields are shown, so printing
        // asks first.
        form->findChild<QDateEdit*>("SelDate")->setDate(QDate(2026, 12, 1));
        // Answering yes resets the date to today, so the day field and the printed ZDRI both show
        // the clock's day.
        m_prompter->answer(true);
        QVERIFY(form->printWaybill());
        QCOMPARE(m_prompter->questions, QStringList{QStringLiteral("单据填写日期与系统当前日期不符,是否自动修改？")});
        QCOMPARE(form->fieldText("zdRi"), QString("13"));
        QCOMPARE(surface->textOf("ZDRI"), QString("13"));
        // Hidden date fields: the date becomes today without a question.
        form->findChild<QCheckBox*>("WantPrintRQ")->setChecked(false);
        form->findChild<QDateEdit*>("SelDate")->setDate(QDate(2026, 11, 2));
        QVERIFY(form->printWaybill());
        QCOMPARE(m_prompter->questions.size(), 1);
        QCOMPARE(form->findChild<QDateEdit*>("SelDate")->date(), QDate(2026, 12, 13));
        QCOMPARE(surface->textOf("ZDRI"), QString());
    }

    void saveTwiceThenUpdateTheSameRow()
    {
        auto form = openForm();
        // A receiver field that still holds the prompt text is stored as an empty company.
        type(*form, "zdSKR", WaybillForm::receiverPrompt); // still the prompt: saved as empty
        // The apostrophe checks that the text reaches the row unchanged through the save's SQL.
        type(*form, "zdSKRLXR", QStringLiteral("李'丽"));
        type(*form, "edtCountryDest", QStringLiteral("中国"));
        QVERIFY(form->save());
        const int id = form->recordId();
        QVERIFY(id > 0);
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("新快递单保存成功！ "));
        // Saving again with nothing changed is refused with a message and writes nothing.
        QVERIFY(!form->save());
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("已经保存过了！"));
        type(*form, "zdBaoZFee", "2");
        // Once a field changes, save updates the same row: the id stays and the table still holds
        // one row.
        QVERIFY(form->save());
        QCOMPARE(form->recordId(), id);
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("快递单修改保存成功（要修改成新快递单请先点击[复制]按钮）！ "));
        const WaybillRecord r = WaybillStore().load(id).value();
        QCOMPARE(r.value("收件单位").toString(), QString());
        QCOMPARE(r.value("收件联系人").toString(), QStringLiteral("李'丽"));
        QCOMPARE(r.value("包装费").toString(), QString("2"));
        // The row also records the title of the bill type it was typed on.
        QCOMPARE(r.value("票据标题").toString(), QStringLiteral("通用标准快递单"));
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM dataKDDTable").value().toInt(), 1);
    }

    void reopenRestoresEveryColumnAndItsType()
    {
        int id = 0;
        {
            auto form = openForm();
            QVERIFY(form->findChild<QComboBox*>("cbFirstTypeName")->findText(QStringLiteral("通用代收货款快递单")) >= 0);
            // selectTypeByDescribe switches by title and returns false for a title the selector
            // lacks. 通用代收货款快递单 is type 1403.
            QVERIFY(form->selectTypeByDescribe(QStringLiteral("通用代收货款快递单")));
            type(*form, "zdSKR", QStringLiteral("海天贸易"));
            type(*form, "edtCountryFrom", QStringLiteral("中国"));
            type(*form, "edtCountryDest", QStringLiteral("新加坡"));
            type(*form, "zdBaoZFee", "3");
            type(*form, "zdTiJi", "0.05");
            form->findChild<QCheckBox*>("DEFCHECK1")->setChecked(true);
            form->findChild<QDateEdit*>("SelDate")->setDate(QDate(2026, 12, 10));
            type(*form, "zdTime", "09:15");
            QVERIFY(form->save());
            id = form->recordId();
        }
        auto form = openForm();
        // A tick left from earlier work must be cleared by the reload, not merged with the saved
        // ticks.
        form->findChild<QCheckBox*>("DEFCHECK0")->setChecked(true); // left from an earlier waybill
        // loadSavedWaybill takes the type title and the row id as text. It switches the form to
        // that type first, then fills every column, marking the form as saved history.
        form->loadSavedWaybill(QStringLiteral("通用代收货款快递单"), QString::number(id));
        QCOMPARE(form->currentTypeId(), 1403);
        QVERIFY(form->isFromHistory());
        QVERIFY(form->isSaved());
        QCOMPARE(form->fieldText("edtCountryFrom"), QStringLiteral("中国"));
        QCOMPARE(form->fieldText("edtCountryDest"), QStringLiteral("新加坡"));
        QCOMPARE(form->fieldText("zdBaoZFee"), QString("3"));
        QCOMPARE(form->fieldText("zdTiJi"), QString("0.05"));
        QCOMPARE(form->fieldText("zdRi"), QString("10"));
        QCOMPARE(form->fieldText("zdTime"), QString("09:15"));
        QVERIFY(!form->findChild<QCheckBox*>("DEFCHECK0")->isChecked());
        QVERIFY(form->findChild<QCheckBox*>("DEFCHECK1")->isChecked());
        // A history waybill cannot be saved in place; the click only shows the message.
        form->saveClicked();
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("历史单据不能保存，请点击[拷贝]后,再保存为新单据！"));
        // Cloning drops the row id to -1, so the next save inserts a new row under a new id.
        form->btCloneAsClick();
        QCOMPARE(form->recordId(), -1);
        QVERIFY(form->save());
        QVERIFY(form->recordId() != id);
    }

    void editEntryOfADictionaryListOpensTheManager()
    {
        auto form = openForm();
        QStringList opened;
        // The dictionary manager is swapped for a recorder. It receives the dictionary name and a
        // scope, and it inserts an entry as if the user had added one.
        m_main->setDictionaryManager([&](const QString& name, const QString& scope) {
            opened << name + "/" + scope;
            QVERIFY(runSql(Database::connection(),
                           "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('发件人签名', '王''小明', 0)")
                        .ok());
        });
        auto* sign = form->findChild<QComboBox*>("zdSign");
        // Dictionary lists end with a blank entry followed by a 修改-[name] entry that opens the
        // manager.
        QCOMPARE(sign->itemText(sign->count() - 1), QStringLiteral("修改-[发件人签名]"));
        QCOMPARE(sign->itemText(sign->count() - 2), QStringLiteral(" "));
        const int typeBefore = form->currentTypeId();
        // Setting the index alone does nothing. The form reacts to activated, so the test emits it
        // as a user pick would.
        sign->setCurrentIndex(sign->count() - 1);
        Q_EMIT sign->activated(sign->count() - 1);
        // Shared dictionaries open with scope "all". The new entry appears because the list is
        // reloaded after the manager returns.
        QCOMPARE(opened, QStringList{QStringLiteral("发件人签名/all")});
        QVERIFY(sign->findText(QStringLiteral("王'小明")) >= 0); // the list was filled again
        // The edit entry is never left selected; the box falls back to empty, and the bill type is
        // untouched.
        QCOMPARE(sign->currentText(), QString());
        QCOMPARE(form->currentTypeId(), typeBefore);
        // The courier account list belongs to the bill type.
        auto* account = form->findChild<QComboBox*>("zdUserCode");
        account->setCurrentIndex(account->count() - 1);
        Q_EMIT account->activated(account->count() - 1);
        // The courier account list is opened with the current type id, 1401, as its scope.
        QCOMPARE(opened.last(), QStringLiteral("快递账号/1401"));
    }

    void recognizedReceiverIsHandedOver()
    {
        auto form = openForm();
        // The receiver company typed before the hand-over is cleared, because the recognized
        // fields carry no company.
        type(*form, "zdSKR", QStringLiteral("旧公司"));
        MatchHandOver h;
        h.target = MatchTarget::Receiver;
        h.fields.name = QStringLiteral("欧阳娜娜");
        h.fields.mobile = "13912345678";
        h.fields.province = QStringLiteral("广东省");
        h.fields.city = QStringLiteral("深圳市");
        h.fields.district = QStringLiteral("南山区");
        h.fields.address = QStringLiteral("科技园南区18号");
        h.fields.destination = QStringLiteral("深圳 南山");
        h.withGoods = true;
        h.goods = QStringLiteral("鞋##袜");
        // A receiver hand-over fills the zdSKR-side fields. Goods text uses "##" as the line
        // separator and becomes a multi-line contents field.
        form->applyMatchHandOver(h);
        QCOMPARE(form->fieldText("zdSKR"), QString()); // emptied: the text named no company
        QCOMPARE(form->fieldText("zdSKRLXR"), QStringLiteral("欧阳娜娜"));
        QCOMPARE(form->fieldText("skrHandset"), QString("13912345678"));
        // This form shows neither province nor city: they go in front of the street address.
        QCOMPARE(form->fieldText("zdSkrDZ"), QStringLiteral("广东省 深圳市 南山区 科技园南区18号"));
        // The recognized destination code goes through the code rules: a narrow one gets its province.
        QCOMPARE(form->fieldText("zdSJRArea"), QStringLiteral("广东 深圳 南山"));
        QCOMPARE(form->fieldText("zdWPNR"), QStringLiteral("鞋\n袜"));
        // Switching the target to Sender writes the same record into the zdHKR-side fields
        // instead.
        h.target = MatchTarget::Sender;
        h.fields.name = QStringLiteral("王小明");
        // An empty recognized mobile empties the sender's handset field rather than leaving its
        // old text.
        h.fields.mobile.clear();
        type(*form, "zdHKR", QStringLiteral("青隼电商"));
        form->applyMatchHandOver(h);
        QCOMPARE(form->fieldText("zdHKRLXR"), QStringLiteral("王小明"));
        QCOMPARE(form->fieldText("hkrHandset"), QString());
    }

    void newWaybillKeepsTheSender()
    {
        auto form = openForm();
        type(*form, "zdHKR", QStringLiteral("青隼电商"));
        type(*form, "zdSKR", QStringLiteral("海天贸易"));
        type(*form, "zdPJBH", "KD001");
        // Fees, insured value, volume, cash on delivery and the amount in words belong to this waybill only.
        const QStringList perWaybill = {"zdYunFee", "zdBaoZFee", "zdBJJE", "zdBJFee", "zdTiJi",
                                        "zdDaisJE", "zdJEDX1",   "zdDef3", "zdSFKHBM"};
        for (const QString& f : perWaybill)
            type(*form, f, "12.5");
        form->findChild<QComboBox*>("cbJEDXFormat")->setCurrentText(QStringLiteral("打印中国传统大写金额"));
        QVERIFY(form->convertAmount());
        form->findChild<QCheckBox*>("DEFCHECK0")->setChecked(true);
        QVERIFY(form->save());
        // btNewClick starts a new waybill. The sender company stays, while the receiver, the
        // waybill number, the per-waybill fields and the option ticks are cleared.
        form->btNewClick();
        QCOMPARE(form->recordId(), -1);
        QCOMPARE(form->fieldText("zdHKR"), QStringLiteral("青隼电商"));
        QCOMPARE(form->fieldText("zdSKR"), QString());
        QCOMPARE(form->fieldText("zdPJBH"), QString());
        for (const QString& f : perWaybill)
            QVERIFY2(form->fieldText(f).isEmpty(), qPrintable(f));
        QVERIFY(!form->findChild<QCheckBox*>("DEFCHECK0")->isChecked());
        // The cleared form counts as untouched, so closing it would not ask to save.
        QVERIFY(!form->hasUnsavedChanges());
        // The amount typed for the previous waybill never comes back, whatever the format.
        form->findChild<QComboBox*>("cbJEDXFormat")->setCurrentText(QStringLiteral("00000     限万位无小数"));
        QCOMPARE(form->fieldText("zdJEDX1"), QString());
        // Cloning is disabled on a new, unsaved waybill.
        QVERIFY(!form->findChild<QPushButton*>("btCloneAs")->isEnabled());
    }

    void printAndSaveSavesOnlyWhatWasPrinted()
    {
        RecordingSurface* surface = nullptr;
        auto form = openForm(&surface);
        // The printer dialog is turned on for this test only, and loadOptions makes the form see
        // it.
        m_main->services().setConfigByname("ShowPrinterDialog", "YES");
        m_main->loadOptions();
        // The injected dialog is handed the surface, the bill data and a parent, and returns
        // whether to print. Returning false cancels.
        m_printing->setPrinterDialog([](PrintSurface&, const BillPrintData&, QWidget*) { return false; }); // the user cancels
        type(*form, "zdSKR", QStringLiteral("海天贸易"));
        type(*form, "zdPJBH", "KD001");
        form->btPrintAndSaveClick();
        // A cancelled dialog stops both halves: nothing reaches the surface and no row is written.
        QVERIFY(surface->calls.isEmpty());
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM dataKDDTable").value().toInt(), 0);
        m_printing->setPrinterDialog([](PrintSurface&, const BillPrintData&, QWidget*) { return true; });
        form->btPrintAndSaveClick();
        // Once the dialog is confirmed, the printed waybill is saved with its number, and the form
        // is cleared for the next one.
        QCOMPARE(scalar(Database::connection(), "SELECT 快递单号 FROM dataKDDTable").value().toString(), QString("KD001"));
        QCOMPARE(form->fieldText("zdPJBH"), QString()); // ready for the next waybill
        QCOMPARE(form->recordId(), -1);
        // Print-and-save shows no save-success message, unlike a plain save.
        QVERIFY(!m_prompter->anyMessageContains(QStringLiteral("保存成功")));
    }

    void amountInCapitals_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Five integer digits and two decimals: 1234.5 fills as 01234.50, and each digit is
        // written in capitals, the trailing zero giving 零壹贰叁肆伍零.
        QTest::newRow("ten thousands to fen") << "00000.00  限万位到分" << "1234.5" << QStringLiteral("零壹贰叁肆伍零");
        // Three integer digits cannot hold 1234, so the typed text stays and conversion reports
        // failure with a message.
        QTest::newRow("too narrow: the typed amount stays") << "000       限百位无小数"
                                                            << "1234.5"
                                                            << "1234.5";
        QTest::newRow("traditional") << "打印中国传统大写金额" << "1234.5" << QStringLiteral("壹仟贰佰叁拾肆元伍角整");
        // Full-width digits are read as ordinary ones: １００ converts like 100.
        QTest::newRow("full-width digits") << "打印中国传统大写金额" << QStringLiteral("１００") << QStringLiteral("壹佰元整");
        QTest::newRow("lower case stays") << "打印小写金额" << "88" << "88";
        // No decimals: 12.5 rounds to 13, padded to three digits as 013, which gives 零壹叁.
        QTest::newRow("half a yuan rounds up") << "000       限百位无小数"
                                               << "12.5" << QStringLiteral("零壹叁");
    }
    void amountInCapitals()
    {
        QFETCH(QString, format);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto form = openForm();
        form->findChild<QComboBox*>("cbJEDXFormat")->setCurrentText(format);
        type(*form, "zdJEDX1", typed);
        // convertAmount is what leaving the field triggers. It rewrites the field in the chosen
        // format and returns false when the amount does not fit.
        const bool converted = form->convertAmount();
        QCOMPARE(form->fieldText("zdJEDX1"), shown);
        // A format too narrow for the amount says so in a message, never in the field.
        QCOMPARE(!converted, m_prompter->anyMessageContains(QStringLiteral("超出位数限制")));
    }

    void printAndSaveOnAHistoryWaybillAddsNoRow()
    {
        RecordingSurface* surface = nullptr;
        auto form = openForm(&surface);
        type(*form, "zdSKR", QStringLiteral("海天贸易"));
        // The row is saved first, so the reload below turns this form into history for that same
        // row.
        QVERIFY(form->save());
        const int id = form->recordId();
        form->loadSavedWaybill(QStringLiteral("通用标准快递单"), QString::number(id));
        form->btPrintAndSaveClick();
        QCOMPARE(surface->calls, (QStringList{"begin", "end"})); // a reprint is fine
        // Print-and-save prints, then refuses the save with the history message. No row is added,
        // and the form keeps the loaded id and its history state.
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("历史单据不能保存，请点击[拷贝]后,再保存为新单据！"));
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM dataKDDTable").value().toInt(), 1);
        QCOMPARE(form->recordId(), id);
        QVERIFY(form->isFromHistory());
    }

    void invalidAmountIsOnlyAMessage()
    {
        auto form = openForm();
        form->findChild<QComboBox*>("cbJEDXFormat")->setCurrentText(QStringLiteral("打印中国传统大写金额"));
        // Text that is not a number cannot be converted in any format.
        type(*form, "zdJEDX1", QStringLiteral("一百块"));
        QVERIFY(!form->convertAmount());
        QCOMPARE(form->fieldText("zdJEDX1"), QStringLiteral("一百块")); // what was typed, never the message
        QCOMPARE(m_prompter->messages.last(),
                 QStringLiteral("[一百块]无效,请输入有效数字，例如：116.5  不接受全角数字,请尽量用小键盘输入~"));
        // No field anywhere holds a message text.
        for (QLineEdit* e : form->templatePanel()->findChildren<QLineEdit*>())
            QVERIFY2(!e->text().contains(QStringLiteral("无效")), qPrintable(e->objectName()));
    }

    void reopenedAmountIsNotTakenForTyping()
    {
        auto form = openForm();
        form->findChild<QComboBox*>("cbJEDXFormat")->setCurrentText(QStringLiteral("打印中国传统大写金额"));
        type(*form, "zdJEDX1", "88");
        QVERIFY(form->convertAmount());
        QVERIFY(form->save());
        const int id = form->recordId();
        form->btNewClick();
        // Converting an amount on the new waybill leaves the form with a converted amount of its
        // own before the reload.
        type(*form, "zdJEDX1", "5");
        QVERIFY(form->convertAmount());
        form->loadSavedWaybill(QStringLiteral("通用标准快递单"), QString::number(id));
        // The reloaded field already holds capitals. convertAmount must see it as loaded text, not
        // as invalid typing, so it succeeds without rewriting the field or adding a message.
        QCOMPARE(form->fieldText("zdJEDX1"), QStringLiteral("捌拾捌元整"));
        const int shown = m_prompter->messages.size();
        QVERIFY(form->convertAmount()); // leaving the field again changes nothing and says nothing
        QCOMPARE(form->fieldText("zdJEDX1"), QStringLiteral("捌拾捌元整"));
        QCOMPARE(m_prompter->messages.size(), shown);
    }

    void closingAsksWheneverSomethingWasTyped_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("fromHistory");
        QTest::addColumn<bool>("mayClose");
        QTest::addColumn<int>("rows");
        // The rows column is the expected count in dataKDDTable after the close question. Yes
        // saves the typed waybill; No and Cancel write nothing.
        QTest::newRow("yes saves") << int(Prompter::Answer::Yes) << false << true << 1;
        QTest::newRow("no discards") << int(Prompter::Answer::No) << false << true << 0;
        QTest::newRow("cancel keeps the form") << int(Prompter::Answer::Cancel) << false << false << 0;
        // Yes on a history waybill, then No to saving it as new: the save fails and the form stays.
        QTest::newRow("failed save keeps the form") << int(Prompter::Answer::Yes) << true << false << 1;
    }
    void closingAsksWheneverSomethingWasTyped()
    {
        QFETCH(int, answer);
        QFETCH(bool, fromHistory);
        QFETCH(bool, mayClose);
        QFETCH(int, rows);
        auto form = openForm();
        // An untouched form closes without asking.
        QVERIFY(form->confirmClose()); // nothing typed: no question
        QVERIFY(m_prompter->questions.isEmpty());
        if (fromHistory) {
            type(*form, "zdSKR", QStringLiteral("海天贸易"));
            QVERIFY(form->save());
            // A waybill freshly loaded from history also counts as untouched.
            form->loadSavedWaybill(QStringLiteral("通用标准快递单"), QString::number(form->recordId()));
            QVERIFY(form->confirmClose());
            QVERIFY(m_prompter->questions.isEmpty());
        }
        // Any typed field counts as work, even with no receiver, so the question is asked.
        type(*form, "zdWPNR", QStringLiteral("服装")); // no receiver at all: still unsaved work
        // A three-way answer is queued before each question, since confirmClose reads it from the
        // prompter.
        m_prompter->answerThreeWay(Prompter::Answer(answer));
        QCOMPARE(form->confirmClose(), mayClose);
        QCOMPARE(m_prompter->questions.first(), QStringLiteral("是否保存该快递单？"));
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM dataKDDTable").value().toInt(), rows);
        // Closing the window asks the same and stays open when told so.
        form->show();
        m_prompter->answerThreeWay(Prompter::Answer(answer));
        // close() on the shown form goes through the same question. It returns false and leaves
        // the form visible whenever the answer keeps the form.
        QCOMPARE(form->close(), mayClose);
        QCOMPARE(form->isVisible(), !mayClose);
    }

    // 退出 on the main window runs the form's own question first; cancelling keeps the program and the waybill.
    void quittingTheProgramAsksForTheTypedWaybill()
    {
        WaybillForm* form = nullptr;
        // The document factory creates the form that openWaybillForm puts in the MDI area and
        // hands it to the test through the captured pointer.
        m_main->setDocumentFactory([this, &form](MainWindow* main) { return form = new WaybillForm(main, *m_printing); });
        m_main->show();
        m_main->openWaybillForm();
        QVERIFY(form);
        type(*form, "zdSKR", QStringLiteral("海天贸易"));
        // Two answers are queued in order: yes to the exit question, then the three-way answer for
        // the form's save question.
        m_prompter->answer(true); // 真的要退出本系统吗？
        m_prompter->answerThreeWay(Prompter::Answer::Cancel);
        // Cancel at the form's question stops the whole exit: the program keeps running, the
        // window stays, its one subwindow stays, and the typed text survives.
        m_main->action("actExit")->trigger();
        QCOMPARE(m_prompter->questions, (QStringList{QStringLiteral("真的要退出本系统吗？"), QStringLiteral("是否保存该快递单？")}));
        QVERIFY(!m_main->terminating());
        QVERIFY(m_main->isVisible());
        QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1);
        QCOMPARE(form->fieldText("zdSKR"), QStringLiteral("海天贸易"));
        // Yes saves it and the program ends.
        m_prompter->answer(true);
        // With Yes, the form saves before the program ends.
        m_prompter->answerThreeWay(Prompter::Answer::Yes);
        m_main->action("actExit")->trigger();
        QVERIFY(m_main->terminating());
        QVERIFY(Database::openMain().ok()); // the main window closed its connections on the way out
        // Reading the saved row needs the connection that openMain opened again.
        QCOMPARE(scalar(Database::connection(), "SELECT 收件单位 FROM dataKDDTable").value().toString(),
                 QStringLiteral("海天贸易"));
    }

    void switchingTheBillTypeAsksFirst()
    {
        auto form = openForm();
        auto* selector = form->findChild<QComboBox*>("cbFirstTypeName");
        // choose mimics a user pick, so the form reacts as it does when a type is chosen:
        // setCurrentIndex alone sends no textActivated, and the test emits it.
        auto choose = [&](const QString& name) {
            selector->setCurrentIndex(selector->findText(name));
            Q_EMIT selector->textActivated(name);
        };
        type(*form, "zdSKR", QStringLiteral("海天贸易"));
        // Cancel rolls the switch back: type 1401 stays, the selector shows its title again, and
        // the typed receiver is kept.
        m_prompter->answerThreeWay(Prompter::Answer::Cancel);
        choose(QStringLiteral("通用经济快递单"));
        QCOMPARE(form->currentTypeId(), 1401);
        QCOMPARE(selector->currentText(), QStringLiteral("通用标准快递单"));
        QCOMPARE(form->fieldText("zdSKR"), QStringLiteral("海天贸易"));
        // Yes saves the waybill before the form moves to type 1402.
        m_prompter->answerThreeWay(Prompter::Answer::Yes);
        choose(QStringLiteral("通用经济快递单"));
        QCOMPARE(form->currentTypeId(), 1402);
        QCOMPARE(scalar(Database::connection(), "SELECT 票据标题 FROM dataKDDTable").value().toString(),
                 QStringLiteral("通用标准快递单")); // saved under the type it was typed on
        QCOMPARE(m_prompter->questions.size(), 2);
        // After the save, nothing new is typed, so switching back asks nothing and the question
        // count stays at 2.
        choose(QStringLiteral("通用标准快递单")); // nothing typed since: no question
        QCOMPARE(m_prompter->questions.size(), 2);
        QCOMPARE(form->currentTypeId(), 1401);
    }

    void fieldsHoldNoMoreThanTheirColumns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("limit");
        // Each row names the field widget, the table column it saves to and its limit in
        // characters.
        QTest::newRow("waybill number") << "zdPJBH" << QStringLiteral("快递单号") << 24;
        QTest::newRow("contents memo") << "zdWPNR" << QStringLiteral("物品内容") << 240;
        QTest::newRow("remark memo") << "zdBz" << QStringLiteral("备注") << 240;
        QTest::newRow("cash on delivery") << "zdDaisJE" << QStringLiteral("代收金额") << 30;
        QTest::newRow("receiver postcode") << "zdSKRYB" << QStringLiteral("收方邮编") << 32;
        QTest::newRow("user-defined list") << "zdDef1" << QStringLiteral("自定义1") << 50;
        QTest::newRow("receiver company") << "zdSKR" << QStringLiteral("收件单位") << 40;
    }
    void fieldsHoldNoMoreThanTheirColumns()
    {
        QFETCH(QString, name);
        QFETCH(QString, column);
        QFETCH(int, limit);
        auto form = openForm();
        QWidget* w = form->field(name);
        // The field's tooltip names its limit.
        QVERIFY2(w->toolTip().contains(QString::number(limit)), qPrintable(w->toolTip()));
        // Characters, not bytes: a Chinese text holds as many characters as the column.
        type(*form, name, QString(limit + 7, QChar(u'字')));
        QCOMPARE(form->fieldText(name), QString(limit, QChar(u'字')));
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            // Typing at the end of a full memo takes nothing.
            memo->moveCursor(QTextCursor::End);
            // Key presses are used here because the memo's limit must also hold for real typing,
            // not only for setFieldText.
            QTest::keyClicks(memo, "ab");
            QCOMPARE(memo->toPlainText(), QString(limit, QChar(u'字')));
        }
        QVERIFY(form->save());
        // The stored column length equals the limit, so nothing is lost or padded on the way to
        // the row.
        QCOMPARE(scalar(Database::connection(), QStringLiteral("SELECT length(%1) FROM dataKDDTable").arg(column))
                     .value()
                     .toInt(),
                 limit);
    }

    void altSSavesEvenWhenTheWindowHasAnotherAltS()
    {
        QMainWindow host;
        // The host's own menu has an &S mnemonic, so Alt+S is claimed twice in one window.
        host.menuBar()->addMenu(QStringLiteral("历史单管理(&S)"));
        auto form = openForm();
        // The pointer is released because setCentralWidget hands the form to the host window,
        // which deletes it.
        WaybillForm* f = form.release();
        host.setCentralWidget(f);
        host.show();
        // Key events only reach shortcuts once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        type(*f, "zdSKR", QStringLiteral("海天贸易"));
        f->field("zdSKR")->setFocus();
        QTest::keyClick(f->field("zdSKR"), Qt::Key_S, Qt::AltModifier);
        QVERIFY(f->recordId() > 0);
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("新快递单保存成功！ "));
        // The save ran, and no menu was opened by the same key press.
        QVERIFY(!host.menuBar()->activeAction());
    }

    void everyEnabledCommandDoesSomething()
    {
        auto form = openForm();
        form->show();
        const QMetaMethod clicked = QMetaMethod::fromSignal(&QAbstractButton::clicked);
        const QMetaMethod triggered = QMetaMethod::fromSignal(&QAction::triggered);
        const QMetaMethod toggled = QMetaMethod::fromSignal(&QAction::toggled);
        QStringList disabled;
        int commands = 0;
        // Counts every push and tool button of the form as a command. Enabled ones need a clicked
        // receiver; disabled ones must carry the 尚未提供 tooltip and are listed by name.
        for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
            if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b))
                continue; // tick boxes are options, not commands
            if (b->objectName().startsWith("qt_") || qobject_cast<QTabBar*>(b->parentWidget()))
                continue; // parts of Qt's own widgets (tab scrolling, tool bar extension)
            // A tool button showing an action is counted through that action in the loop below,
            // not twice.
            if (auto* tb = qobject_cast<QToolButton*>(b); tb && tb->defaultAction())
                continue; // checked with the actions
            ++commands;
            if (b->isEnabled()) {
                QVERIFY2(SignalPeek::connected(b, clicked), qPrintable(b->objectName() + " " + b->text()));
            } else {
                QVERIFY2(b->toolTip() == QStringLiteral("尚未提供"), qPrintable(b->objectName() + " " + b->text()));
                disabled << b->objectName();
            }
        }
        // Named actions count as commands too. An enabled one passes with a receiver on either
        // triggered or toggled, which covers checkable actions.
        for (QAction* a : form->findChildren<QAction*>()) {
            if (qobject_cast<QWidgetAction*>(a) || a->text().isEmpty())
                continue; // a widget of the tool bar, or an inner action of Qt's own widgets
            ++commands;
            if (a->isEnabled())
                QVERIFY2(SignalPeek::connected(a, triggered) || SignalPeek::connected(a, toggled),
                         qPrintable(a->text()));
            else
                QVERIFY2(a->toolTip() == QStringLiteral("尚未提供"), qPrintable(a->text()));
        }
        // At least 13 commands must be found, so the scan cannot pass by finding nothing. btMoveXY
        // must be among the disabled buttons.
        QVERIFY(commands >= 13);
        for (const char* notYet : {"btMoveXY"})
            QVERIFY2(disabled.contains(QLatin1String(notYet)), notYet);
    }

    void pickerListsOverCountryContentsAndRemark_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<QString>("value");
        // Each row names the overlay combo box, the field it lies over, its dictionary and an
        // entry that the dictionary contains.
        QTest::newRow("country") << "cbCountry"
                                 << "edtCountryDest" << QStringLiteral("国家") << QStringLiteral("中国");
        QTest::newRow("contents") << "cb_zdWPNR"
                                  << "zdWPNR" << QStringLiteral("物品内容") << QStringLiteral("服装");
        QTest::newRow("remark") << "cbBZ"
                                << "zdBz" << QStringLiteral("备注") << QStringLiteral("签收前请当面验货");
    }
    void pickerListsOverCountryContentsAndRemark()
    {
        QFETCH(QString, overlay);
        QFETCH(QString, name);
        QFETCH(QString, dictionary);
        QFETCH(QString, value);
        auto form = openForm();
        form->show();
        QStringList opened;
        m_main->setDictionaryManager([&](const QString& n, const QString& scope) { opened << n + "/" + scope; });
        QWidget* f = form->field(name);
        auto* memo = qobject_cast<QPlainTextEdit*>(f);
        // QPlainTextEdit receives mouse events on its viewport, so the double-click goes there for
        // memo fields.
        QWidget* clickable = memo ? memo->viewport() : f;
        QTest::mouseDClick(clickable, Qt::LeftButton);
        auto* box = form->findChild<QComboBox*>(overlay);
        QVERIFY(box);
        // A double-click on the field shows its picker as a separate combo box.
        QVERIFY(box->isVisible());
        QCOMPARE(box->itemText(box->count() - 1), QStringLiteral("修改-[%1]").arg(dictionary));
        QCOMPARE(box->itemText(box->count() - 2), QStringLiteral(" "));
        const int at = box->findText(value);
        QVERIFY(at >= 0);
        box->setCurrentIndex(at);
        // Picking an entry writes it into the field and hides the picker again.
        Q_EMIT box->activated(at);
        QCOMPARE(form->fieldText(name), value);
        QVERIFY(!box->isVisible());
        QTest::mouseDClick(clickable, Qt::LeftButton);
        // The picker's edit entry opens the manager with scope "all" and leaves the field as it
        // was.
        box->setCurrentIndex(box->count() - 1);
        Q_EMIT box->activated(box->count() - 1);
        QCOMPARE(opened, QStringList{dictionary + "/all"});
        QCOMPARE(form->fieldText(name), value); // the edit entry is never written into the field
    }

    void courierAccountListAndItsEditEntryUseOneDictionary()
    {
        // A courier account stored for type 1401 shows in that type's account list, ahead of the
        // list's edit entry.
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('快递账号', '7550012345', 1401)")
                    .ok());
        auto form = openForm();
        auto* account = form->findChild<QComboBox*>("zdUserCode");
        QVERIFY(account->findText("7550012345") >= 0);
        QCOMPARE(account->itemText(account->count() - 1), QStringLiteral("修改-[快递账号]"));
    }

    void previewOpensAtItsLastSize()
    {
        auto form = openForm();
        // showPreview opens the preview as a child dialog named TfrmPrintPreview.
        form->showPreview();
        auto* preview = form->findChild<QDialog*>("TfrmPrintPreview");
        QVERIFY(preview);
        preview->resize(640, 420);
        // Rejecting closes the dialog, and qWait(0) lets the pending events of that close run
        // before the preview is opened again.
        preview->reject();
        QTest::qWait(0);
        form->showPreview();
        // The last preview found is the new one, since the closed dialog may still be among the
        // form's children.
        const QList<QDialog*> open = form->findChildren<QDialog*>("TfrmPrintPreview");
        QVERIFY(!open.isEmpty());
        // The new preview opens at the size the previous one had when it closed.
        QCOMPARE(open.last()->size(), QSize(640, 420));
    }

    void previewZoomsAndPrints()
    {
        RecordingSurface* surface = nullptr;
        auto form = openForm(&surface);
        type(*form, "zdSKR", QStringLiteral("深圳市海天贸易有限公司"));
        form->showPreview();
        auto* preview = form->findChild<QDialog*>("TfrmPrintPreview");
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QVERIFY(preview->windowTitle().startsWith(QStringLiteral("打印预览 - ")));
        auto* page = preview->findChild<QLabel*>("imgPage");
        auto* info = preview->findChild<QLabel*>("lbInfo");
        QVERIFY(page && info);
        // A fresh preview starts at 100%, and that image width is kept as the reference.
        QCOMPARE(info->text(), QStringLiteral("缩放 100%"));
        const int trueWidth = page->width();
        QVERIFY(trueWidth > 0);

        // Zoom in goes from 100% to 125%. Two zoom outs go 125, then 100, then 80, and actual size
        // returns to 100% with the same width.
        QTest::mouseClick(preview->findChild<QPushButton*>("btZoomIn"), Qt::LeftButton);
        QCOMPARE(info->text(), QStringLiteral("缩放 125%"));
        QVERIFY(page->width() > trueWidth);
        QTest::mouseClick(preview->findChild<QPushButton*>("btZoomOut"), Qt::LeftButton);
        QTest::mouseClick(preview->findChild<QPushButton*>("btZoomOut"), Qt::LeftButton);
        QCOMPARE(info->text(), QStringLiteral("缩放 80%"));
        QVERIFY(page->width() < trueWidth);
        QTest::mouseClick(preview->findChild<QPushButton*>("btActualSize"), Qt::LeftButton);
        QCOMPARE(info->text(), QStringLiteral("缩放 100%"));
        QCOMPARE(page->width(), trueWidth);

        // Showing the preview prints nothing.
        QVERIFY(surface->calls.isEmpty());
        // Printing from the preview sends one job with the form's texts and closes the preview.
        QTest::mouseClick(preview->findChild<QPushButton*>("btPrint"), Qt::LeftButton);
        QCOMPARE(surface->calls, (QStringList{"begin", "end"}));
        QCOMPARE(surface->textOf("ZDSKR"), QStringLiteral("深圳市海天贸易有限公司"));
        QVERIFY(!preview->isVisible());
    }

    void missingLayoutFileIsRebuilt()
    {
        // The type is pointed at a layout file that is then deleted. Opening the form must still
        // lay out the fields and write the file again.
        QVERIFY(runSql(Database::connection(), "UPDATE CKTypeTable SET IniFile='1401.ini' WHERE CheckTypeID=1401").ok());
        QFile::remove(LayoutFile::pathFor(1401));
        auto form = openForm();
        QVERIFY(form->field("zdSKR")->isVisibleTo(form->templatePanel()));
        QVERIFY(QFile::exists(LayoutFile::pathFor(1401)));
    }

    void switchingToAFormWithoutProvinceFieldsKeepsTheRegionInTheAddress()
    {
        auto form = openForm();
        // Province, city and town are typed into fields that exist on the default type.
        type(*form, "zdSKRS", QStringLiteral("广东省"));
        type(*form, "zdSKRXS", QStringLiteral("深圳市"));
        type(*form, "edtSJRTown", QStringLiteral("南山区"));
        type(*form, "zdSkrDZ", QStringLiteral("科技园1号"));
        // The economy type shows none of them, so the switch joins them in front of the street
        // address, separated by spaces.
        QVERIFY(form->selectTypeByDescribe(QStringLiteral("通用经济快递单")));
        QCOMPARE(form->fieldText("zdSkrDZ"), QStringLiteral("广东省 深圳市 南山区 科技园1号"));
    }

    void toolBarSideIsRemembered()
    {
        {
            auto form = openForm();
            form->show();
            auto* button = form->findChild<QPushButton*>("btPositionUpDown");
            QCOMPARE(button->text(), QStringLiteral("下"));
            // One click moves the tool bar to the other side and changes the button's label from 下
            // to 上.
            button->click();
            QCOMPARE(button->text(), QStringLiteral("上"));
            form->close();
        }
        // Closing the form writes the side to the PositionBar key of the form section in the
        // type's layout file, and a new form restores it from there.
        QCOMPARE(IniFile(LayoutFile::pathFor(1401)).readString("form", "PositionBar"), QString("bottom"));
        auto again = openForm();
        again->show();
        QCOMPARE(again->findChild<QPushButton*>("btPositionUpDown")->text(), QStringLiteral("上"));
    }

    void tabGoesFromTheBarsThroughTheFieldsToTheOptionBar()
    {
        auto form = openForm();
        QStringList chain; // what Tab visits, in order
        // The walk starts after the form and follows nextInFocusChain until it is back at the
        // form. It keeps named widgets of the form's own window that Tab can reach, which is the
        // order Tab uses.
        for (QWidget* w = form->nextInFocusChain(); w != form.get(); w = w->nextInFocusChain()) {
            if (w->window() == form.get() && (w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
                chain << w->objectName();
        }
        const QStringList toolBar = {
            "btOpenCheck", "btNewCheck",   "btCloneAs",    "btSaveCheck",   "printbutton",     "btPrintAndSave",
            "btPreview",   "btPrintAlign", "btPrintPdf",   "btMultiPrintS", "btMultiPrintF",   "btSaveSKRen",
            "btPaste",     "btMoveXY",     "btDesignMode", "btClose",       "btPositionUpDown"};
        // The tool bar buttons come first in this fixed order, and the bill-type tab row follows
        // them directly.
        QCOMPARE(chain.mid(0, toolBar.size()), toolBar);
        QCOMPARE(chain.indexOf("tbcCheckTypeName"), toolBar.size());
        const QStringList optionBar = {"cbInputColor",       "ckDestSiteIsCity", "cfgPrintBigArea",
                                       "cfgBigAreaHaveProv", "WantPrintRQ",      "cbJEDXFormat",
                                       "btRmember",          "ckPrintSJROnly",   "ckHandset2Phone"};
        const int bar = chain.indexOf(optionBar.first());
        // The option bar's controls appear together in this order, wherever the bar starts.
        QCOMPARE(chain.mid(bar, optionBar.size()), optionBar);
        // The fields of the template panel lie between the bill-type row and the option bar.
        for (const char* name : {"zdHKR", "zdSKR", "zdSkrDZ", "SelDate", "zdTxt2", "DEFCHECK12"}) {
            const int at = chain.indexOf(QString::fromLatin1(name));
            QVERIFY2(at > chain.indexOf("cbFirstTypeName") && at < bar, name);
        }
    }

    void pdfOutputReadsAsPrinted()
    {
        // Without pdftotext the output cannot be read back, so the test is skipped.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("poppler-utils is not installed");
        auto form = openForm();
        type(*form, "zdSKR", QStringLiteral("浙江省金华市义乌商贸城"));
        type(*form, "edtWeight", "26.5kg");
        const QString pdf = m_home->file("out.pdf");
        // printToPdf writes the form's print straight to the given file and returns whether it
        // succeeded.
        QVERIFY(form->printToPdf(pdf));
        QProcess p;
        p.start("pdftotext", {pdf, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // Reading the Chinese text back from the PDF checks that it was drawn with a font whose
        // text can be extracted.
        QVERIFY2(text.contains(QStringLiteral("浙江省金华市义乌商贸城")), qPrintable(text));
        QVERIFY(text.contains("26.5kg"));
    }
};

QTEST_MAIN(TstWaybillForm)
#include "tst_waybillform.moc"
