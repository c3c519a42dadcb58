// The whole desktop program, joined as main() joins it, gone through as a new user's first round: one waybill with
// the receiver taken from the address book, a batch of 40 orders from a spreadsheet, the designer's test page. Each
// step is started from the window the user sees, with clicks and keys; pages go to PDF files.

#include "app/Composition.h"
#include "app/address/AddressCommands.h"
#include "app/batch/BatchPrintWindow.h"
#include "app/import/SpreadsheetImportDialog.h"
#include "app/print/PrintService.h"
#include "app/records/AddressBookWindow.h"
#include "app/shell/MainWindow.h"
#include "app/templates/TemplateDesigner.h"
#include "app/templates/TemplateImportDialog.h"
#include "app/waybill/WaybillForm.h"
#include "core/common/Clock.h"
#include "core/print/FontMap.h"
#include "core/print/PdfSurface.h"
#include "core/storage/Database.h"
#include "core/templates/TemplatePackage.h"
#include "support/PdfText.h"
#include "support/ImportOrders.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <xlsxwriter.h>

using namespace qsn;
using namespace qsn::test;

namespace {

// The row count of the spreadsheet. It is also the expected number of listed orders and of batch
// pages.
constexpr int kOrders = 40;

// Writes an xlsx file with libxlsxwriter: one sheet named 订单, titles in row 0, and orders in rows
// 1 to kOrders. Buyer numbers are padded to two digits, so order 7 is 买家07, and its mobile is 139
// followed by 20000000 + 7, which gives 13920000007. The file is only written by workbook_close,
// so that call's result decides success. The function also returns false when the workbook cannot
// be created.
bool writeOrders(const QString& file)
{
    // encodeName gives the path in the local file-system encoding that the C library expects.
    lxw_workbook* book = workbook_new(QFile::encodeName(file).constData());
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "订单");
    const QStringList titles = {"收货人", "手机", "省", "市", "区", "详细地址"};
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c].toUtf8().constData(), nullptr);
    for (int i = 1; i <= kOrders; ++i) {
        const QStringList cells = {QStringLiteral("买家%1").arg(i, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("139%1").arg(20000000 + i), "广东省", "深圳市", "南山区",
                                   QStringLiteral("科技园%1栋").arg(i)};
        for (int c = 0; c < cells.size(); ++c)
            worksheet_write_string(sheet, lxw_row_t(i), lxw_col_t(c), cells[c].toUtf8().constData(), nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}


// Runs fn once a top-level window of type T is visible (polled, as a user waits for it to appear).
template <typename T, typename F> void whenShown(QObject* context, F fn)
{
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, fn] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                timer->stop();
                timer->deleteLater();
                fn(t);
                return;
            }
        }
    });
    timer->start(20);
}

// The waybill's fields a user sees filled, by name.
QStringList formState(const WaybillForm& form)
{
    QStringList state;
    for (const char* name : {"zdSKR", "zdSKRLXR", "skrHandset", "zdSkrDZ", "zdBZ", "zdHKR"})
        state << QStringLiteral("%1=%2").arg(QLatin1String(name), form.fieldText(QLatin1String(name)));
    return state;
}

} // namespace

class TstWholeProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aNewUsersFirstRound()
    {
        // The PDF page checks need pdftotext and pdfinfo on the PATH. Without them the test is
        // skipped rather than failed.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("pdfinfo").isEmpty())
            QSKIP("poppler-utils is installed by scripts/deps");
        // Installed so the program reads a fixed time. It is uninstalled at the end of the test.
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        Clock::install(&clock);
        FontMap::install();
        TestHome home;
        ScriptedPrompter prompter;

        AppServices services;
        MainWindow main(services);
        PrintService printing;
        // composeProgram joins the windows to the print service. startUp must succeed before the
        // options below are set.
        composeProgram(main, printing);
        QVERIFY(main.startUp());
        // Turning the printer dialog off before loadOptions lets the print buttons print at once,
        // with no dialog to answer.
        main.services().setConfigByname("ShowPrinterDialog", "NO");
        main.loadOptions();
        installAddressCommands(main);
        main.finishStartUp();
        main.show();
        QString pdf;
        printing.setPrinterAvailable([] { return true; });
        // The factory captures pdf by reference, so each print goes to whatever path pdf holds at
        // that moment. That is why pdf is set before each print below.
        printing.setSurfaceFactory([&pdf] { return std::unique_ptr<PrintSurface>(new PdfSurface(pdf)); });
        // The receiver is written straight into the address book table.
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO ckPersonalInfoTable (全称, 联系人, 手机, 省, 市, 镇区, 地址, 单位类型) VALUES "
                       "('石狮宏达', '林东', '13912345678', '福建省', '泉州市', '石狮市', '宝盖镇1号', '收件单位')")
                    .ok());

        // The waybill form opens from the main window's menu.
        main.action(QStringLiteral("actFillKDD"))->trigger();
        auto* form = main.findChild<WaybillForm*>();
        QVERIFY(form);
        // The form may appear only through the event loop, so the check waits for it.
        QTRY_VERIFY(form->isVisible());

        // The address book hands an entry to the form: the receiver's circle, a double click on the row.
        bool picked = false;
        // Registered before the circle is clicked, because the click blocks while the address book
        // is open. The first visible column is used, and the row is scrolled into view so the cell
        // centre lies in the viewport. If no row matches, the book is rejected so the click
        // returns and the check below fails.
        whenShown<AddressBookWindow>(this, [&picked](AddressBookWindow* book) {
            auto* grid = book->findChild<QTableView*>(QStringLiteral("gridPerson"));
            for (int row = 0; grid && row < book->rowCount(); ++row) {
                if (book->rowRecord(row).value(QStringLiteral("全称")).toString() == QStringLiteral("石狮宏达")) {
                    int column = 0;
                    while (grid->isColumnHidden(column))
                        ++column;
                    grid->scrollTo(grid->model()->index(row, column));
                    const QRect cell = grid->visualRect(grid->model()->index(row, column));
                    // A double click is a click and then the second press.
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    picked = true;
                    return;
                }
            }
            book->reject();
        });
        form->findChild<QPushButton*>(QStringLiteral("shpskr"))->click();
        // On failure, the prompter's messages and questions are shown, since they may tell why no
        // pick happened.
        QVERIFY2(picked, qPrintable((prompter.messages + prompter.questions).join(" | ")));
        QCOMPARE(form->fieldText("zdSKR"), QStringLiteral("石狮宏达"));
        QCOMPARE(form->fieldText("zdSKRLXR"), QStringLiteral("林东"));

        // A remark typed into the form (Chinese comes from an input method; keys type Latin letters).
        form->field("zdBZ")->setFocus();
        // Key clicks go to the focus widget, so the main window is made active and the check waits
        // for focus to reach the remark field.
        QApplication::setActiveWindow(&main);
        QTRY_COMPARE(QApplication::focusWidget(), form->field("zdBZ"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("fragile 2/3"));
        QCOMPARE(form->fieldText("zdBZ"), QStringLiteral("fragile 2/3"));

        // One waybill printed.
        pdf = home.file("one.pdf");
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("printbutton")), Qt::LeftButton);
        QCOMPARE(pdfPageCount(pdf), 1);
        const QString one = pdfPageWords(pdf, 1);
        // The printed words are searched for the remark without its space.
        QVERIFY2(one.contains(QStringLiteral("石狮宏达")) && one.contains(QStringLiteral("fragile2/3")), qPrintable(one));

        // Forty orders from a spreadsheet, printed as one batch from the form's batch button.
        const QStringList before = formState(*form);
        const QString orders = home.file("orders.xlsx");
        QVERIFY(writeOrders(orders));
        prompter.answer(true); // no duplicate test: go on
        auto imported = importOrders(orders, QStringLiteral("今日订单"), main.services().config(), prompter);
        QVERIFY2(imported.ok(), qPrintable(imported.error()));
        QCOMPARE(imported.value().imported, kOrders);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btMultiPrintS")), Qt::LeftButton);
        BatchPrintWindow* batch = nullptr;
        // The assignment sits inside the retried condition, so batch is filled as soon as the
        // window exists and is visible.
        QTRY_VERIFY((batch = main.findChild<BatchPrintWindow*>()) && batch->isVisible());
        QTRY_COMPARE(batch->listedCount(), kOrders);
        pdf = home.file("batch.pdf");
        batch->setProgressHook([](int, int) { return true; });
        QTest::mouseClick(batch->findChild<QPushButton*>(QStringLiteral("btStartPrintAll")), Qt::LeftButton);
        QCOMPARE(pdfPageCount(pdf), kOrders);
        // Page n carries order n: page 1 must hold 买家01 and page 40 must hold 买家40.
        for (int page : {1, kOrders}) {
            const QString text = pdfPageWords(pdf, page);
            QVERIFY2(text.contains(QStringLiteral("买家%1").arg(page, 2, 10, QLatin1Char('0'))), qPrintable(text));
        }
        // The form is as the user left it.
        QCOMPARE(formState(*form), before);
        batch->close();

        // The designer's test page, from the form's design button.
        bool testPage = false;
        pdf = home.file("test.pdf");
        // The asker returns the path instead of opening a file dialog.
        printing.setPdfFileAsker([&pdf](QWidget*) { return pdf; });
        // The designer is closed with reject after its test page, so that the click on the design
        // button returns.
        whenShown<TemplateDesigner>(this, [&testPage](TemplateDesigner* designer) {
            QTest::mouseClick(designer->findChild<QPushButton*>(QStringLiteral("btTestPdf")), Qt::LeftButton);
            testPage = true;
            designer->reject();
        });
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btDesignMode")), Qt::LeftButton);
        QVERIFY(testPage);
        QCOMPARE(pdfPageCount(pdf), 1);
        // The program reports the file it wrote the test page to.
        QVERIFY(prompter.anyMessageContains(QStringLiteral("test.pdf")));
        QCOMPARE(formState(*form), before);
        Clock::install(nullptr);
    }

    // Files handed to the program by the file manager: a template package opens in the template import, a
    // spreadsheet in the batch list's import, read at once; anything else is refused by name.
    void filesOpenedFromTheFileManager()
    {
        TestHome home;
        ScriptedPrompter prompter;
        AppServices services;
        MainWindow main(services);
        PrintService printing;
        composeProgram(main, printing);
        QVERIFY(main.startUp());
        main.finishStartUp();
        main.show();

        const QString standard = QStringLiteral("快递单（通用标准快递单）");
        // A plain white picture. It is saved into the home's Image folder, and again as a file
        // type the program refuses.
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QVERIFY(QDir().mkpath(home.file("Image")));
        QVERIFY(picture.save(home.file("Image/kdd_standard.jpg")));
        const QString package = home.file("out/one.qsn");
        QVERIFY(QDir().mkpath(QFileInfo(package).absolutePath()));
        auto exported = TemplatePackage::exportTypes({standard}, package);
        QVERIFY2(exported.ok(), qPrintable(exported.error()));
        const QString orders = home.file("out/orders.xlsx");
        QVERIFY(writeOrders(orders));
        const QString other = home.file("out/photo.png");
        QVERIFY(picture.save(other));

        QStringList offered;
        // Both watchers are set up before openGivenFiles, which may block in each dialog it opens.
        // Each watcher collects what its dialog offers and then rejects the dialog.
        whenShown<TemplateImportDialog>(this, [&offered](TemplateImportDialog* dialog) {
            for (const char* name : {"lstImpFrom", "lstImpSel"}) {
                auto* list = dialog->findChild<QListWidget*>(QLatin1String(name));
                for (int i = 0; list && i < list->count(); ++i)
                    offered << list->item(i)->text();
            }
            dialog->reject();
        });
        QString sheetFile;
        QStringList sheets;
        whenShown<SpreadsheetImportDialog>(this, [&sheetFile, &sheets](SpreadsheetImportDialog* dialog) {
            sheetFile = dialog->findChild<QLineEdit*>(QStringLiteral("ed_file"))->text();
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("cboWorkSheets"));
            for (int i = 0; i < combo->count(); ++i)
                sheets << combo->itemText(i);
            dialog->reject();
        });
        // Four files are handed over: a package, a spreadsheet, a picture, and a path that does
        // not exist.
        openGivenFiles(main, printing, {package, orders, other, home.file("out/gone.xlsx")});

        QCOMPARE(offered, QStringList{standard});
        QCOMPARE(sheetFile, orders);
        QCOMPARE(sheets, QStringList{QStringLiteral("订单")});
        // Opening the spreadsheet also leaves the batch list open.
        auto* batch = main.findChild<BatchPrintWindow*>();
        QVERIFY(batch && batch->isVisible());
        QVERIFY2(prompter.anyMessageContains(QStringLiteral("不能打开这种文件：photo.png")),
                 qPrintable(prompter.messages.join(" | ")));
        // A missing file is reported by its full path, while a refused file is reported by its
        // file name.
        QVERIFY(prompter.anyMessageContains(QStringLiteral("文件不存在：") + home.file("out/gone.xlsx")));
        batch->close();
    }
};

QTEST_MAIN(TstWholeProgram)
#include "tst_wholeprogram.moc"
