// The offset dialog, the printer dialog and the calibration, driven through their widgets.

#include "core/common/AppRoot.h"
#include "core/model/BillType.h"
#include "core/print/DeviceUnits.h"
#include "app/print/PrintCommands.h"
#include "core/print/PrintEngine.h"
#include "core/print/PrintOffsetStore.h"
#include "core/print/RulerPage.h"
#include "core/model/PaperLimits.h"
#include "core/templates/DesignerStore.h"
#include "app/print/CalibrationDialog.h"
#include "app/print/PrintOffsetDialog.h"
#include "app/print/PrinterSettingsDialog.h"
#include "app/shell/MainWindow.h"
#include "core/storage/ConfigStore.h"
#include "core/storage/Database.h"
#include "support/RecordingSurface.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "app/waybill/WaybillForm.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// The HP entry (right -20, down 15, portrait, with a remark) is the one the apply-to-all tests
// spread to every type. The second entry (down -30, landscape, no remark) is read back by
// selectCell(1, 3). The tests write this text as base-printers.xml in the temp folder.
const char* const kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<printers>
  <printer><brand>HP</brand><typename>LaserJet 1020</typename><offsetx>-20</offsetx><offsety>15</offsety>
    <direct>纵向</direct><remark>进纸挡板靠左</remark></printer>
  <printer><brand>爱普生</brand><typename>LQ-630K</typename><offsetx>0</offsetx><offsety>-30</offsety>
    <direct>横向</direct></printer>
</printers>
)";

// On an open failure QVERIFY records the failure and returns from this helper only. The calling
// test then carries on without the file.
void writeFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The query must yield one value. It is read as an int and drives the database comparisons
// throughout.
int dbInt(const QString& sql)
{
    return scalar(Database::connection(), sql).value().toInt();
}

// Logging the name means a lookup that finds nothing is identifiable in the test output.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(name);
    if (!c)
        qWarning("missing %s", name);
    return c;
}

// The hash is captured by value, so the source stays valid after the caller's temporary goes away.
// Names are upper-cased before the lookup, so keys must be upper case, and a field the hash lacks
// yields nullopt.
FieldSource values(const QHash<QString, QString>& v)
{
    return [v](const QString& name) -> std::optional<QString> {
        auto it = v.constFind(name.toUpper());
        return it == v.constEnd() ? std::nullopt : std::optional<QString>(*it);
    };
}

// The waybill a print engine sends to a recording printer of that queue name.
QList<PositionedText> printWaybill(const QString& queue)
{
    // The queue name is what selects a printer's stored correction, so the same waybill can be
    // compared across queues.
    RecordingSurface surface;
    surface.queue = queue;
    PrintEngine engine(surface);
    PrintEngine::Setup s;
    s.typeId = 1401;
    s.typeLabel = QStringLiteral("通用标准快递单");
    // A failed prepare or begin returns an empty list. The callers' isEmpty checks catch this.
    if (!engine.prepare(s) || !engine.begin(1, "x"))
        return {};
    engine.printPage(
        values({{"ZDSKR", "深圳市海天贸易有限公司"}, {"ZDSKRLXR", "李丽"}, {"ZDSKRYB", "518057"}}));
    engine.end();
    // Only the first page's texts are returned, and value(0) gives an empty list if no page was
    // recorded.
    return surface.pages.value(0);
}

// Hands a document to a recording surface the test keeps.
class SurfaceProxy final : public PrintSurface
{
public:
    // Every override forwards to the referenced recording. A factory can then hand over a
    // unique_ptr while the test keeps the recording it inspects, which must outlive the proxy.
    explicit SurfaceProxy(RecordingSurface& r) : m_r(r) {}
    bool begin(const QString& t, int w, int h, bool l, int c) override { return m_r.begin(t, w, h, l, c); }
    bool newPage() override { return m_r.newPage(); }
    bool end() override { return m_r.end(); }
    void abort() override { m_r.abort(); }
    bool isPrinting() const override { return m_r.isPrinting(); }
    const DeviceMetrics& metrics() const override { return m_r.metrics(); }
    void drawTexts(const QList<PositionedText>& texts) override { m_r.drawTexts(texts); }
    bool drawLines(const QList<PositionedLine>& lines) override { return m_r.drawLines(lines); }
    QString printerName() const override { return m_r.printerName(); }

private:
    RecordingSurface& m_r;
};

} // namespace

// Each test gets a fresh home folder and database from init(), so database edits in one test
// cannot leak into another.
class TstPrintDialogs : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The main database is opened inside the new home, so every test starts from its stock
        // bill types.
        QVERIFY(Database::openMain().ok());
    }
    void cleanup()
    {
        // The connection is closed before the home folder is destroyed, which releases the
        // database before its files are removed.
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // 1402 starts at XMove 5. Each arrow click moves by 10 tenths of a millimetre, so three clicks
    // give 35, shown as 0.35 cm. The up arrow takes YMove from 0 to -10. Every step is written at
    // once and reported only in the window title, never through the prompter.
    void offsetArrowsSaveAtOnce()
    {
        ScriptedPrompter prompter;
        QVERIFY(runSql(Database::connection(),
                       "UPDATE CKTypeTable SET XMove = 5, YMove = 0, HVPrint = '' WHERE CheckTypeID = 1402")
                    .ok());
        PrintOffsetDialog dialog(1402);
        QCOMPARE(child<QLabel>(&dialog, "lbTypeName")->text(), QStringLiteral("当前调整：快递单（通用经济快递单）"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("模板属性:快递单（通用经济快递单）-1402"));
        // An empty orientation is portrait.
        QVERIFY(child<QRadioButton>(&dialog, "rdZX")->isChecked());
        auto* right = child<QToolButton>(&dialog, "UpDown1Up");
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(right, Qt::LeftButton);
        QCOMPARE(dbInt("SELECT XMove FROM CKTypeTable WHERE CheckTypeID = 1402"), 35);
        QCOMPARE(child<QLabel>(&dialog, "lbMoveX")->text(), QStringLiteral("=0.35厘米"));
        QTest::mouseClick(child<QToolButton>(&dialog, "UpDown2Up"), Qt::LeftButton);
        QCOMPARE(dbInt("SELECT YMove FROM CKTypeTable WHERE CheckTypeID = 1402"), -10);
        QCOMPARE(child<QLabel>(&dialog, "lbMoveY")->text(), QStringLiteral("=-0.1厘米")); // up keeps its sign
        QCOMPARE(dialog.windowTitle(), QStringLiteral("票据整体属性修改成功！"));
        QVERIFY(prompter.messages.isEmpty());
        // Other bill types are untouched.
        QCOMPARE(dbInt("SELECT XMove FROM CKTypeTable WHERE CheckTypeID = 1401"), 0);
    }

    void offsetSaveButtonStoresSizeAndOrientation()
    {
        ScriptedPrompter prompter;
        PrintOffsetDialog dialog(1401);
        // The values are set straight on the widgets, and nothing is stored until btSaveMove is
        // clicked.
        child<QSpinBox>(&dialog, "XMove")->setValue(-40);
        child<QSpinBox>(&dialog, "edtPWidth")->setValue(2410);
        child<QSpinBox>(&dialog, "edtPHeight")->setValue(1400);
        child<QRadioButton>(&dialog, "rdHX")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(&dialog, "btSaveMove"), Qt::LeftButton);
        // Unlike the arrows, the save button reports through the prompter, and the title returns
        // to the type label.
        QCOMPARE(prompter.messages, QStringList{QStringLiteral("票据整体属性修改成功！")});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("当前调整：快递单（通用标准快递单）"));
        // The print engine takes the paper and orientation from the bill type.
        auto bill = BillPrintRepository().load(1401);
        QCOMPARE(bill->xMove, -40);
        QCOMPARE(bill->paperWidth, 2410);
        QCOMPARE(bill->paperHeight, 1400);
        QVERIFY(bill->landscape);
        // Choosing another entry of the list loads that bill type.
        auto* list = child<QListWidget>(&dialog, "listCheckTypeName");
        const auto items = list->findItems(QStringLiteral("快递单（通用代收货款快递单）"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        // The signal is emitted directly instead of clicking, so the list's handler loads 1403,
        // whose XMove of 0 replaces the -40 entered above.
        emit list->itemClicked(items.first());
        QCOMPARE(dialog.typeId(), 1403);
        QCOMPARE(child<QSpinBox>(&dialog, "XMove")->value(), 0);
    }

    void lockedPrinterFoundInAnyCase()
    {
        ScriptedPrompter prompter;
        writeFile(AppRoot::tempFolder() + "base-printers.xml", kLibrary);
        ConfigStore config;
        // The stored name differs from the queue "Office-Laser" only in case, yet the dialog still
        // preselects that queue.
        QVERIFY(config.setConfigByname("defaultprinter", "office-laser"));
        PrinterSettingsDialog dialog(config, {"QSN_PDF", "Office-Laser"});
        QCOMPARE(child<QComboBox>(&dialog, "cb_YouPrinters")->currentText(), QString("Office-Laser"));
        child<QComboBox>(&dialog, "cb_YouPrinters")->setCurrentIndex(0);
        QString locked;
        // The callback captures which printer the lock button reports, alongside the config value.
        dialog.setPrinterLocked([&](const QString& p) { locked = p; });
        QTest::mouseClick(child<QPushButton>(&dialog, "btLock"), Qt::LeftButton);
        QCOMPARE(config.getConfigByname("defaultprinter"), QString("QSN_PDF"));
        QCOMPARE(locked, QString("QSN_PDF"));
        QCOMPARE(prompter.messages.last(), QStringLiteral("默认票据打印机设置成功！"));
    }

    void librarySearchListsAMatchPerKeyword()
    {
        ScriptedPrompter prompter;
        writeFile(AppRoot::tempFolder() + "base-printers.xml", kLibrary);
        ConfigStore config;
        PrinterSettingsDialog dialog(config, {"QSN_PDF"});
        auto* grid = child<QTableWidget>(&dialog, "StringGrid1");
        // Two library printers fill two rows of nine columns.
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->columnCount(), 9);
        // Each keyword yields its own match, so "hp" and "1020" both list the LaserJet, giving two
        // rows numbered 1 and 2.
        child<QLineEdit>(&dialog, "edtKey")->setText("hp 1020");
        QTest::mouseClick(child<QPushButton>(&dialog, "btQurPrinter"), Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(0, 2)->text(), QString("LaserJet 1020"));
        QCOMPARE(grid->item(1, 2)->text(), QString("LaserJet 1020"));
        QCOMPARE(grid->item(1, 0)->text(), QString("2"));
        // Listing all printers restores both library rows and clears the search text.
        QTest::mouseClick(child<QPushButton>(&dialog, "btAllPrinter"), Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 2);
        QVERIFY(child<QLineEdit>(&dialog, "edtKey")->text().isEmpty());

        // Choosing a cell of row 1 copies that library entry into the edit fields. The name shows
        // brand and type joined by a hyphen, and the choice enables apply-to-all.
        dialog.selectCell(1, 3);
        QCOMPARE(child<QSpinBox>(&dialog, "edtUY")->value(), -30);
        QCOMPARE(child<QComboBox>(&dialog, "cbUDirection")->currentText(), QStringLiteral("横向"));
        QCOMPARE(child<QLineEdit>(&dialog, "edtPrinterName")->text(), QStringLiteral("爱普生-LQ-630K"));
        QVERIFY(child<QPushButton>(&dialog, "btApply2ALL")->isEnabled());
        QVERIFY(prompter.messages.isEmpty());
    }

    void missingLibraryIsFetchedOnlyFromAConfiguredSite()
    {
        ScriptedPrompter prompter;
        // No library file is written here, and no service site is configured yet.
        ConfigStore config;
        {
            PrinterSettingsDialog dialog(config, {"QSN_PDF"});
            // Opening only names the missing library in the status bar; a search reports it.
            QVERIFY(prompter.messages.isEmpty());
            QVERIFY(child<QStatusBar>(&dialog, "StatusBar1")->currentMessage().contains("本地打印机参考数据源不存在"));
            QTest::mouseClick(child<QPushButton>(&dialog, "btQurPrinter"), Qt::LeftButton);
            QCOMPARE(
                prompter.messages.value(0),
                QStringLiteral(
                    "获取数据源失败：提示:本地打印机参考数据源不存在，请点击按钮\"联网获取官方打印机参考数据\"！"));
            QVERIFY(prompter.questions.isEmpty()); // no site: nothing to offer
            // Without a service site the fetch returns false and asks nothing.
            QVERIFY(!dialog.btGetPrinterXMLFileClick());
        }
        // A configured ServiceSite is what lets the dialog offer and build the download address.
        writeFile(AppRoot::programSettingsFile(), "[Config]\nServiceSite=http://site.example\n");
        prompter.messages.clear();
        QString asked;
        // With a site the missing library is offered for fetching (answered No here: the download seam is set
        // once the dialog exists, and the button fetches).
        prompter.answer(false);
        auto* dialog = new PrinterSettingsDialog(config, {"QSN_PDF"});
        QVERIFY(prompter.questions.isEmpty());
        QTest::mouseClick(child<QPushButton>(dialog, "btAllPrinter"), Qt::LeftButton);
        QCOMPARE(prompter.questions.size(), 1);
        // The seam records the address and writes a valid library into the target file instead of
        // downloading.
        dialog->setDownloader([&](const QString& url, const QString& file, QString&) {
            asked = url;
            writeFile(file, kLibrary);
            return true;
        });
        QVERIFY(dialog->btGetPrinterXMLFileClick());
        // The address is the configured site followed by /sitedata/base-printers.xml.
        QCOMPARE(asked, QString("http://site.example/sitedata/base-printers.xml"));
        QCOMPARE(child<QTableWidget>(dialog, "StringGrid1")->rowCount(), 2);
        QCOMPARE(prompter.messages.last(), QStringLiteral("联网获取官方打印机参考数据成功!"));
        // The check ensures no file named _base-printers.xml is left in the temp folder after a
        // good fetch.
        QVERIFY(!QFile::exists(AppRoot::tempFolder() + "_base-printers.xml"));
        // A page that is no library leaves the local one as it was.
        QString opened;
        // The opener records the page the dialog opens after a failed fetch, as path and query.
        dialog->setPageOpener([&](const QString& path, const QString& query) { opened = path + "?" + query; });
        dialog->setDownloader([&](const QString&, const QString& file, QString&) {
            writeFile(file, "<html>busy</html>");
            return true;
        });
        // A download that is not a printer library fails, leaves the two library rows in place and
        // restores the button text.
        QVERIFY(!dialog->btGetPrinterXMLFileClick());
        QCOMPARE(prompter.messages.last(),
                 QStringLiteral("联网获取官方打印机参考数据失败:打印机参考数据格式错误或下载失败！"));
        QCOMPARE(opened, QString("/f_khzx.asp?rail=prtmatch.asp"));
        QCOMPARE(child<QTableWidget>(dialog, "StringGrid1")->rowCount(), 2);
        QCOMPARE(child<QPushButton>(dialog, "btGetPrinterXMLFile")->text(),
                 QStringLiteral("联网获取官方打印机参考数据"));
        // The dialog is deleted here, while the locals its lambdas capture by reference are still
        // alive.
        delete dialog;
    }


    // The instructions speak of the page 【打印修正参考页】 prints: its rulers and the crosshair A at its place.
    void instructionsDescribeTheRulerPage()
    {
        ScriptedPrompter prompter;
        ConfigStore config;
        PrinterSettingsDialog dialog(config, {"QSN_PDF"});
        const QString text = child<QLabel>(&dialog, "Label5")->text();
        // A literal "0mm" would mean a ruler position was written without its value.
        QVERIFY2(!text.contains("0mm"), qPrintable(text));
        // 2100 × 2970 tenths of a millimetre is portrait A4, and the cross coordinates are divided
        // by 10 to give the millimetres the text must contain.
        const RulerCross a = RulerPage::forPaper(2100, 2970, false).crosses().first();
        QCOMPARE(a.name, QString("A"));
        QVERIFY(text.contains(QString("十字A")));
        QVERIFY(text.contains(QString("离左边%1毫米、离上边%2毫米").arg(a.x / 10).arg(a.y / 10)));
        QVERIFY(text.contains("标尺"));
    }

    // One paper limit: what the offset dialog stores, the designer accepts, and the reverse.
    void paperSizeHasOneLimit_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<bool>("stored");
        // The limit is 3000 × 3200 tenths of a millimetre. One more in either direction must be
        // refused, and a small receipt size must pass.
        QTest::newRow("largest") << "3000" << "3200" << true;
        QTest::newRow("too wide") << "3001" << "1270" << false;
        QTest::newRow("too high") << "2300" << "3201" << false;
        QTest::newRow("a receipt") << "800" << "1500" << true;
    }
    void paperSizeHasOneLimit()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(bool, stored);
        ScriptedPrompter prompter;
        PrintOffsetDialog dialog(1402);
        dialog.show();
        dialog.activateWindow();
        // Key clicks go to the focused widget, so the window must be active before typing.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.focusPaperSize();
        QCOMPARE(QApplication::focusWidget(), child<QSpinBox>(&dialog, "edtPWidth"));
        QTest::keyClicks(QApplication::focusWidget(), width);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* paperHeight = child<QSpinBox>(&dialog, "edtPHeight");
        // The height box is focused and fully selected so that the typed digits replace its
        // existing value instead of appending to it.
        paperHeight->setFocus();
        paperHeight->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), height);
        // Tab leaves the box, so the typed value is committed before saving.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::mouseClick(child<QPushButton>(&dialog, "btSaveMove"), Qt::LeftButton);
        const QSize now(dbInt("SELECT PWidth FROM CKTypeTable WHERE CheckTypeID = 1402"),
                        dbInt("SELECT PHeight FROM CKTypeTable WHERE CheckTypeID = 1402"));
        // A refused size must leave the stored one unchanged, and either way the stored size stays
        // within PaperLimits.
        QCOMPARE(now == QSize(width.toInt(), height.toInt()), stored);
        QVERIFY(now.width() <= PaperLimits::maxWidth && now.height() <= PaperLimits::maxHeight);
        // The designer takes centimetres: the same size is accepted there exactly when it is here.
        const bool designer = DesignerStore::paperSizeFromText(QString::number(width.toInt() / 100.0),
                                                               QString::number(height.toInt() / 100.0))
                                  .ok();
        QCOMPARE(designer, stored);
    }

    // The offset dialog shows the three corrections that add up on paper, and their sum is what a page does.
    void offsetDialogShowsWhatAddsUp()
    {
        ScriptedPrompter prompter;
        // The "Plain" queue has no stored correction, so this print is the reference for the
        // shifts checked below.
        const QList<PositionedText> plain = printWaybill("Plain");
        QVERIFY(!plain.isEmpty());
        // QSN_PDF gets a printer correction of right 12 and down -8 with no scaling.
        QVERIFY(PrintOffsetStore().savePrinterCorrection("QSN_PDF", PrinterCorrection{12, -8, 1.0, 1.0}).ok());
        writeFile(AppRoot::tempFolder() + "base-printers.xml", kLibrary);
        ConfigStore config;
        QVERIFY(config.setConfigByname("defaultprinter", "QSN_PDF"));
        {
            PrinterSettingsDialog printers(config, {"QSN_PDF"});
            // Row 0 is the HP entry, and the queued Yes confirms the apply-to-all question. The
            // closing brace destroys the dialog before the results are read.
            printers.selectCell(0, 1);
            prompter.answer(true);
            QTest::mouseClick(child<QPushButton>(&printers, "btApply2ALL"), Qt::LeftButton);
        }
        QCOMPARE(dbInt("SELECT XMove FROM CKTypeTable WHERE CheckTypeID = 1401"), -20);

        PrintOffsetDialog dialog(1401);
        dialog.setPrinter("QSN_PDF");
        // One right click takes 1401 from the library's -20 to -10. The labels then split this
        // into library -20 and own 10, plus the printer's 12 and -8, for totals of 12 - 20 + 10 =
        // 2 and -8 + 15 + 0 = 7.
        QTest::mouseClick(child<QToolButton>(&dialog, "UpDown1Up"), Qt::LeftButton);
        // Only the first two fields, split at the fullwidth comma, are compared, which leaves the
        // rest of the label out.
        QCOMPARE(child<QLabel>(&dialog, "lbPrinterCorrection")->text().section(QChar(0xFF0C), 0, 1),
                 QStringLiteral("右移 12，下移 -8"));
        QCOMPARE(child<QLabel>(&dialog, "lbLibraryMove")->text(), QStringLiteral("右移 -20，下移 15"));
        QCOMPARE(child<QLabel>(&dialog, "lbOwnMove")->text(), QStringLiteral("右移 10，下移 0"));
        QCOMPARE(child<QLabel>(&dialog, "lbTotalMove")->text(), QStringLiteral("右移 2，下移 7"));

        const QList<PositionedText> moved = printWaybill("QSN_PDF");
        QCOMPARE(moved.size(), plain.size());
        for (int i = 0; i < moved.size(); ++i) {
            // A 2 tenths-mm shift at 600 dpi is about 4.7 dots. The one-dot tolerance absorbs
            // rounding in the conversion.
            QVERIFY(std::abs(moved[i].x - plain[i].x - tenthMmToDots(2, 600)) <= 1);
            QVERIFY(std::abs(moved[i].y - plain[i].y - tenthMmToDots(7, 600)) <= 1);
        }
    }

    void applyToAllAsksFirstAndCanBeUndone()
    {
        ScriptedPrompter prompter;
        writeFile(AppRoot::tempFolder() + "base-printers.xml", kLibrary);
        // 1402 starts with its own offsets and landscape, so both the overwrite and the undo can
        // be seen on it.
        QVERIFY(runSql(Database::connection(),
                       "UPDATE CKTypeTable SET XMove = 12, YMove = 3, HVPrint = 1 WHERE CheckTypeID = 1402")
                    .ok());
        ConfigStore config;
        QVERIFY(config.setConfigByname("defaultprinter", "QSN_PDF"));
        PrinterSettingsDialog dialog(config, {"QSN_PDF"});
        dialog.selectCell(0, 1);
        auto* apply = child<QPushButton>(&dialog, "btApply2ALL");

        prompter.answer(false); // not sure after all
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(dbInt("SELECT XMove FROM CKTypeTable WHERE CheckTypeID = 1402"), 12);
        // The question repeats the chosen library values, and the No answer leaves 1402 unchanged.
        QCOMPARE(prompter.questions.value(0),
                 QStringLiteral("你确定要把该设置（右移:-20,下移:15,方向:纵向）应用到所有单据模板吗？\n\n"
                                "(如果仅仅是要修正某一个模板的偏移，请在模板的【整体偏移】模块设置)"));

        prompter.answer(true);
        QTest::mouseClick(apply, Qt::LeftButton);
        // After Yes, every row carries the HP values, with the portrait orientation stored as
        // HVPrint 0.
        QCOMPARE(dbInt("SELECT count(*) FROM CKTypeTable WHERE XMove = -20 AND YMove = 15 AND HVPrint = 0"),
                 dbInt("SELECT count(*) FROM CKTypeTable"));
        // The HP entry's remark is passed on as a message after applying.
        QVERIFY(prompter.messages.contains(
            QStringLiteral("请打印测试前核对打印机的设置要求【进纸挡板靠左】,如果打印机设置好了就可以打印试试了哦~")));
        // Only the two confirmations were asked. No lock question follows, because QSN_PDF is
        // already the default printer.
        QCOMPARE(prompter.questions.size(), 2); // the locked printer is the chosen one: no question about it

        auto* undo = child<QPushButton>(&dialog, "btUndoApply");
        QVERIFY(undo->isEnabled());
        prompter.answer(true);
        // Undo restores each type's previous values, including 1402's landscape flag and 1401's
        // zero.
        QTest::mouseClick(undo, Qt::LeftButton);
        QCOMPARE(dbInt("SELECT XMove FROM CKTypeTable WHERE CheckTypeID = 1402"), 12);
        QCOMPARE(dbInt("SELECT HVPrint FROM CKTypeTable WHERE CheckTypeID = 1402"), 1);
        QCOMPARE(dbInt("SELECT XMove FROM CKTypeTable WHERE CheckTypeID = 1401"), 0);
        QVERIFY(!undo->isEnabled()); // once
    }

    // An offset and scale typed into the calibration move every text of a printed waybill by exactly that.
    void typedCorrectionMovesEveryItem()
    {
        ScriptedPrompter prompter;
        const QList<PositionedText> before = printWaybill("Office");
        QVERIFY(!before.isEmpty());
        // The stored default "office" is matched to the queue "Office" regardless of case.
        CalibrationDialog dialog(1401, {"QSN_PDF", "Office"}, "office");
        QCOMPARE(dialog.printer(), QString("Office"));
        child<QSpinBox>(&dialog, "edtOffsetX")->setValue(-16);
        child<QSpinBox>(&dialog, "edtOffsetY")->setValue(24);
        child<QDoubleSpinBox>(&dialog, "edtScaleX")->setValue(1.0);
        child<QDoubleSpinBox>(&dialog, "edtScaleY")->setValue(1.0);
        // Saving stores the correction without any message.
        QTest::mouseClick(child<QPushButton>(&dialog, "btSave"), Qt::LeftButton);
        QVERIFY(prompter.messages.isEmpty());
        const QList<PositionedText> after = printWaybill("Office");
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            // 600 dpi: whole millimetres move by whole dots; -1.6 mm and 2.4 mm as the conversion rounds them.
            const int dx = after[i].x - before[i].x;
            const int dy = after[i].y - before[i].y;
            // A shift of -16 tenths of a millimetre at 600 dpi is -16 × 600 / 254 ≈ -37.8 dots,
            // and 24 gives ≈ 56.7. The tolerance of one dot allows for rounding.
            QVERIFY2(qAbs(dx - (-16) * 600 / 254.0) <= 1.0, qPrintable(before[i].item));
            QVERIFY2(qAbs(dy - 24 * 600 / 254.0) <= 1.0, qPrintable(before[i].item));
        }
        // With a scale, each text lands at scale * position + offset of its own design position.
        child<QDoubleSpinBox>(&dialog, "edtScaleX")->setValue(1.02);
        QTest::mouseClick(child<QPushButton>(&dialog, "btSave"), Qt::LeftButton);
        // Printing to the lower-case "office" queue still picks up the correction saved for
        // "Office".
        const QList<PositionedText> scaled = printWaybill("office");
        auto bill = BillPrintRepository().load(1401);
        const PrintItemSpec* name = bill->item("ZDSKR");
        const PositionedText* t = nullptr;
        for (const auto& p : scaled)
            if (p.item.compare("ZDSKR", Qt::CaseInsensitive) == 0)
                t = &p;
        QVERIFY(t);
        const PositionedText* b = nullptr;
        for (const auto& p : before)
            if (p.item.compare("ZDSKR", Qt::CaseInsensitive) == 0)
                b = &p;
        const int nameX = name->x.roundedTenths(), nameY = name->y.roundedTenths();
        // The shift is the part of the printed x that does not come from the design position, so
        // only the design position is scaled. For example, a design x of 500 would print at 510 -
        // 16 = 494 tenths of a millimetre plus that shift.
        const int shift = b->x - tenthMmToDots(nameX, 600);
        QCOMPARE(t->x, tenthMmToDots(qRound(nameX * 1.02) - 16, 600) + shift);
        // The vertical scale stays 1.0, so y is just the design position plus the 24 offset.
        QCOMPARE(t->y, tenthMmToDots(nameY + 24, 600));
        // Another printer prints as before.
        QCOMPARE(printWaybill("QSN_PDF").first().x, before.first().x);
    }

    void measuredDistancesGiveTheCorrection()
    {
        ScriptedPrompter prompter;
        RecordingSurface first;
        RecordingSurface second;
        // The factory wraps whichever recording this points at, so each ruler print can be
        // captured separately.
        RecordingSurface* next = &first;
        CalibrationDialog dialog(1401, {"Office"}, "Office");
        dialog.setSurfaceFactory([&](const QString& queue) {
            next->queue = queue;
            return std::unique_ptr<PrintSurface>(new SurfaceProxy(*next));
        });
        QCOMPARE(dialog.rulerPage().crosses().size(), 2);
        QCOMPARE(child<QLabel>(&dialog, "lbCrossA")->text(), QStringLiteral("十字 A（30.0，30.0）"));
        QTest::mouseClick(child<QPushButton>(&dialog, "btPrintRuler"), Qt::LeftButton);
        // The ruler page is sent as one page: begin and end with no newPage, on the paper size of
        // type 1401.
        QCOMPARE(first.calls, (QStringList{"begin", "end"}));
        QCOMPARE(first.paper, QSize(2300, 1270));

        // The printer stretches across by 1 % and moves the page 1.6 mm right and 2 mm up.
        child<QDoubleSpinBox>(&dialog, "edtAX")->setValue(31.9);
        child<QDoubleSpinBox>(&dialog, "edtAY")->setValue(28.0);
        child<QCheckBox>(&dialog, "ckCrossB")->setChecked(true);
        child<QDoubleSpinBox>(&dialog, "edtBX")->setValue(203.6);
        child<QDoubleSpinBox>(&dialog, "edtBY")->setValue(95.0);
        QTest::mouseClick(child<QPushButton>(&dialog, "btCompute"), Qt::LeftButton);
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.messages.join('|')));
        // The results are consistent with a mapping of x × scale + offset that puts the measured
        // cross back at its design position. For example, A printed at 319 tenths of a millimetre
        // times 0.9901 is about 315.8, and -16 brings it to 300. In y, 280 + 20 gives 300.
        const PrinterCorrection shown = dialog.shownCorrection();
        QCOMPARE(shown.offsetX, -16);
        QCOMPARE(shown.offsetY, 20);
        QCOMPARE(shown.scaleX, 0.9901);
        QCOMPARE(shown.scaleY, 1.0);
        // Nothing is stored before the user saves.
        QCOMPARE(PrintOffsetStore().printerCorrection("Office").value(), PrinterCorrection{});
        QTest::mouseClick(child<QPushButton>(&dialog, "btSave"), Qt::LeftButton);
        QCOMPARE(PrintOffsetStore().printerCorrection("Office").value(), shown);

        // The second print uses the stored values: crosshair A's vertical arm is sent where the printer puts it
        // back at 30 mm.
        next = &second;
        // The second print goes to a fresh recording, so its lines can be compared with the first
        // print's.
        QTest::mouseClick(child<QPushButton>(&dialog, "btPrintRuler"), Qt::LeftButton);
        QCOMPARE(second.lines.size(), first.lines.size());
        const RulerCross& a = dialog.rulerPage().crosses().first();
        bool found = false;
        // This looks for A's vertical arm: a line with equal x ends at the corrected x, starting
        // at the corrected y of the arm's top end.
        for (const PositionedLine& l : second.lines)
            found = found || (l.x1 == l.x2 && l.x1 == tenthMmToDots(shown.mapX(a.x), 600) &&
                              l.y1 == tenthMmToDots(shown.mapY(a.y - RulerPage::kCrossArm), 600));
        QVERIFY(found);

        // A measurement that cannot be right changes nothing.
        child<QDoubleSpinBox>(&dialog, "edtBX")->setValue(31.9);
        QTest::mouseClick(child<QPushButton>(&dialog, "btCompute"), Qt::LeftButton);
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(dialog.shownCorrection(), shown);
    }

    void waybillButtonOpensTheOffsetOfItsBillType()
    {
        ScriptedPrompter prompter;
        AppServices mainServices;
        MainWindow main(mainServices);
        PrintService printing;
        followMainWindow(printing, main);
        QVERIFY(main.startUp());
        // Installing the print commands with an empty last argument must still leave all four
        // print actions enabled.
        installPrintCommands(main, printing, {});
        for (const char* name : {"actMoveXY", "actLockPrinter", "actPrinterSetup", "actAddPaper"})
            QVERIFY2(main.action(name)->isEnabled(), name);
        WaybillForm form(&main, printing);
        QVERIFY(form.currentTypeId() > 0);
        auto* button = child<QPushButton>(&form, "btMoveXY");
        QVERIFY(button->isEnabled());
        int shownFor = 0;
        // The zero-delay shot runs once the offset dialog's modal loop is processing events. It
        // records the dialog's type and rejects it, so the click below can return.
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<PrintOffsetDialog*>(QApplication::activeModalWidget())) {
                shownFor = d->typeId();
                d->reject();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // The button must open the offset dialog for the bill type the waybill form is currently
        // showing.
        QCOMPARE(shownFor, form.currentTypeId());
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed for the Q_OBJECT class declared in this
// file.
QTEST_MAIN(TstPrintDialogs)
#include "tst_printdialogs.moc"
