/*
 * Drives TemplateImportDialog through its real widgets, found by object name, against a fresh
 * TestHome database for each test. Before each test, init opens the main database, writes three
 * plain JPEG pictures under Image/ and exports the three named templates into one package file in
 * a temporary directory; cleanup closes the connection and then drops the home. Questions and
 * messages go through ScriptedPrompter, which supplies queued answers and records what was shown.
 * The file chooser is replaced by a lambda, so browse clicks the real button without opening a
 * system dialog.
 */
#include "core/model/BillType.h"
#include "app/print/PrintService.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "app/templates/TemplateCommands.h"
#include "core/templates/TemplatePackage.h"
#include "app/templates/TemplateImportDialog.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// The three template type names that init exports into the package and that the tests look up
// again with BillType::findByTypeName.
const QString kStandard = QStringLiteral("快递单（通用标准快递单）");
const QString kEconomy = QStringLiteral("快递单（通用经济快递单）");
const QString kCod = QStringLiteral("快递单（通用代收货款快递单）");

// QVERIFY in a void helper only returns from the helper, so a failed save is recorded but the
// calling test goes on. The 120 × 60 size gives the 2:1 proportion that the preview test checks.
void writePicture(const QString& path)
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(image.save(path, "JPEG"));
}

// Collects item texts in row order, so a whole list can be compared with QCOMPARE.
QStringList entries(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TstTemplateImportDialog : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    // Lives as long as the test object, while TestHome is rebuilt for every test, so files written
    // here carry over from one test to the next.
    QTemporaryDir m_out;
    QString m_package;

    // Finds a child by object name and returns null when none exists; the tests use the result
    // directly, so these names must match the dialog's object names.
    template <typename T> T* child(QWidget& w, const char* name) { return w.findChild<T*>(QString::fromLatin1(name)); }

    // Opens the dialog on a package through the real browse button.
    void browse(TemplateImportDialog& dialog, const QString& path)
    {
        // The chooser is set before the click, so the button's handler receives path instead of
        // opening a file dialog. An empty path acts as a cancelled dialog, as choosingAndMoving
        // uses.
        dialog.setFileChooser([path] { return path; });
        QTest::mouseClick(child<QPushButton>(dialog, "btBrowseImport"), Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The main database must be open before export, because the exported types are read from
        // it.
        QVERIFY(Database::openMain().ok());
        // These pictures are in place before exportTypes builds the package; the preview test
        // later finds a 120 × 60 picture through the package.
        writePicture(m_home->file("Image/kdd_standard.jpg"));
        writePicture(m_home->file("Image/kdd_economy.jpg"));
        writePicture(m_home->file("Image/kdd_cod.jpg"));
        m_package = m_out.filePath("three.qsn");
        // Removes the package left by the previous test, so each test exports into a new file.
        QFile::remove(m_package);
        auto written = TemplatePackage::exportTypes({kStandard, kEconomy, kCod}, m_package);
        // QVERIFY2 prints the export's error text when it fails.
        QVERIFY2(written.ok(), qPrintable(written.error()));
    }
    void cleanup()
    {
        // The connection is closed before the home is reset, so the database is no longer in use
        // when the home goes away.
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // Three templates chosen, one of them already present and the user keeps it: two imported, one skipped.
    void importAllWithOneSkipped()
    {
        // Deleting two of the three types leaves only kStandard in the database, so importing all
        // three meets exactly one existing template.
        for (const QString& name : {kEconomy, kCod}) {
            auto type = BillType::findByTypeName(name);
            QVERIFY(type && type->deleteWithItems().ok());
        }
        ScriptedPrompter prompter;
        // Queues a "no" for the overwrite question, so the existing kStandard is kept and counted
        // as skipped.
        prompter.answer(false);
        TemplateImportDialog dialog;
        dialog.show();
        browse(dialog, m_package);
        auto* from = child<QListWidget>(dialog, "lstImpFrom");
        auto* chosen = child<QListWidget>(dialog, "lstImpSel");
        auto* import = child<QPushButton>(dialog, "btImport");
        QCOMPARE(child<QLineEdit>(dialog, "edtImportBillsFile")->text(), m_package);
        // The first package entry is chosen at once.
        QCOMPARE(chosen->count(), 1);
        // Of the three package entries, browsing moved one to the chosen list at once, which
        // leaves two.
        QCOMPARE(from->count(), 2);
        QVERIFY(import->isEnabled());
        QTest::mouseClick(child<QPushButton>(dialog, "btImpSelAll"), Qt::LeftButton);
        QCOMPARE(from->count(), 0);
        QStringList all = entries(chosen);
        // Both lists are sorted, because the order after select-all is not part of the check.
        all.sort();
        QStringList expected{kStandard, kEconomy, kCod};
        expected.sort();
        QCOMPARE(all, expected);

        QTest::mouseClick(import, Qt::LeftButton);
        // Exactly one question is asked, for kStandard; the two deleted types are imported without
        // asking.
        QCOMPARE(prompter.questions, QStringList{QStringLiteral("[%1]模板已经存在，是否要导入覆盖?").arg(kStandard)});
        QCOMPARE(prompter.messages.value(0), QStringLiteral("导入结束,成功导入2个,跳过1个"));
        // Finishing the import accepts the dialog.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(BillType::findByTypeName(kEconomy));
        QVERIFY(BillType::findByTypeName(kCod));
        // The declined template keeps the record that was already in the database, checked through
        // its checkTypeID.
        QCOMPARE(BillType::findByTypeName(kStandard)->checkTypeID(), 1401); // kept
    }

    // A failed template is counted and its reason shown with the summary.
    void failureIsCountedAndExplained()
    {
        // Without this NameDict row the database no longer knows the print item ZDSKR, so
        // importing a template that uses it fails, and the message checked below names that item.
        QVERIFY(runSql(Database::connection(), "DELETE FROM NameDict WHERE CtlName = 'ZDSKR'").ok());
        ScriptedPrompter prompter;
        // Agreeing to overwrite lets the import reach the item check; with a "no" the template
        // would be skipped and never fail.
        prompter.answer(true);
        TemplateImportDialog dialog;
        browse(dialog, m_package);
        auto* chosen = child<QListWidget>(dialog, "lstImpSel");
        QCOMPARE(chosen->count(), 1);
        const QString name = chosen->item(0)->text();
        // runImport returns the summary text directly. Only the one entry chosen at browse time is
        // imported, so the summary counts one failure.
        QCOMPARE(dialog.runImport(), QStringLiteral("导入结束,失败1个"));
        QVERIFY(prompter.messages.value(0).contains(QStringLiteral("未知的打印项目：ZDSKR")));
        // The failed import leaves the existing record in place.
        QVERIFY(BillType::findByTypeName(name)); // the old one stays
    }

    // Choosing a file: the wrong kind of file, an empty package, a broken one, a cancelled dialog, and the list
    // moves.
    void choosingAndMoving()
    {
        ScriptedPrompter prompter;
        TemplateImportDialog dialog;
        auto* from = child<QListWidget>(dialog, "lstImpFrom");
        auto* chosen = child<QListWidget>(dialog, "lstImpSel");
        auto* import = child<QPushButton>(dialog, "btImport");

        // package.zip is never created, so the refusal comes from the file name alone; the
        // upper-case .HWK file below passes this check.
        browse(dialog, m_out.filePath("package.zip"));
        QCOMPARE(prompter.messages.value(0), QStringLiteral("请选择标准的票据包，例如：新家豪速递.hwk"));
        // After a refused file the path field and both lists stay empty.
        QCOMPARE(child<QLineEdit>(dialog, "edtImportBillsFile")->text(), QString());
        QCOMPARE(from->count() + chosen->count(), 0);

        // The name passes the check but the content is plain text, so the failure comes when the
        // package is opened, as the second message.
        QFile broken(m_out.filePath("broken.HWK"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a package");
        broken.close();
        browse(dialog, broken.fileName());
        QCOMPARE(prompter.messages.value(1), QStringLiteral(":),数据包访问异常！"));
        QCOMPARE(from->count() + chosen->count(), 0);

        const QString empty = m_out.filePath("empty.qsn");
        QFile::copy(m_package, empty);
        // Makes the copy writable by its owner before SQLite opens it for the DELETE.
        QFile::setPermissions(empty, QFile::ReadOwner | QFile::WriteOwner);
        {
            // A separately named connection keeps this edit apart from the main one. The inner
            // scope destroys p before removeDatabase, because Qt warns when a connection is
            // removed while a handle to it is still alive.
            QSqlDatabase p = QSqlDatabase::addDatabase("QSQLITE", "empty");
            p.setDatabaseName(empty);
            QVERIFY(p.open());
            // With every row of _CKTypeTable gone, the package holds no template to import.
            QSqlQuery(p).exec("DELETE FROM _CKTypeTable");
            p.close();
        }
        QSqlDatabase::removeDatabase("empty");
        browse(dialog, empty);
        QCOMPARE(prompter.messages.value(2), QStringLiteral("抱歉,青隼从包里找不到可用于导入的票据！"));
        // With nothing chosen, import stays disabled.
        QVERIFY(!import->isEnabled());

        browse(dialog, m_package);
        QCOMPARE(chosen->count(), 1);
        // Row 1 of the source list is moved and appended after the entry already chosen, so it
        // lands at chosen row 1.
        from->setCurrentRow(1);
        const QString second = from->item(1)->text();
        QTest::mouseClick(child<QPushButton>(dialog, "btImpSel"), Qt::LeftButton);
        QCOMPARE(chosen->item(1)->text(), second);
        // Clearing sends both chosen entries back, so the source list again holds all 3.
        QTest::mouseClick(child<QPushButton>(dialog, "btImpClear"), Qt::LeftButton);
        QCOMPARE(chosen->count(), 0);
        QCOMPARE(from->count(), 3);
        QVERIFY(!import->isEnabled());

        // Cancelling the file dialog keeps the package chosen before, without a message.
        QTest::mouseClick(child<QPushButton>(dialog, "btImpSelAll"), Qt::LeftButton);
        // An empty path leaves the earlier package, its three chosen entries and the enabled
        // import in place, and the message count stays at 3.
        browse(dialog, QString());
        QCOMPARE(chosen->count(), 3);
        QVERIFY(import->isEnabled());
        QCOMPARE(child<QLineEdit>(dialog, "edtImportBillsFile")->text(), m_package);
        QCOMPARE(prompter.messages.size(), 3);
    }

    // Double-clicking an entry shows its picture, scaled into 750 × 400, in a window of its own.
    void previewShowsThePicture()
    {
        ScriptedPrompter prompter;
        TemplateImportDialog dialog;
        dialog.show();
        browse(dialog, m_package);
        auto* chosen = child<QListWidget>(dialog, "lstImpSel");
        const QRect cell = chosen->visualItemRect(chosen->item(0));
        // A single click first, then a double-click, both at the centre of the first chosen entry.
        QTest::mouseClick(chosen->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(chosen->viewport(), Qt::LeftButton, {}, cell.center());
        // The preview is a child of the dialog, titled with the entry's text.
        auto* window = dialog.findChild<QWidget*>("previewWindow");
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), chosen->item(0)->text());
        const QPixmap picture = window->findChild<QLabel*>("Image1")->pixmap();
        // Scaling 120 × 60 into 750 × 400: fitting the width gives 750 × 375, within 400; fitting
        // the height would need 800 × 400, which is too wide.
        QCOMPARE(picture.size(), QSize(750, 375)); // the 120 × 60 picture keeps its proportions
    }

    // The menu entry and the tool button open the form once the commands are installed.
    void mainWindowCommands()
    {
        // Closes the connection that init opened before the main window starts up.
        Database::close(Database::mainConnection);
        ScriptedPrompter prompter;
        AppServices mainServices;
        MainWindow main(mainServices);
        QVERIFY(main.startUp());
        // Before installTemplateCommands runs, the import entry is disabled.
        QVERIFY(!main.action("actTemplateImport")->isEnabled());
        PrintService printing;
        installTemplateCommands(main, printing);
        QVERIFY(main.isCommandBuilt("tbImport"));
        QAction* entry = main.action("actTemplateImport");
        QVERIFY(entry->isVisible() && entry->isEnabled());
        QString caption;
        // The form runs modally inside trigger, so the check is queued on a zero timer that runs
        // in the form's event loop; reject ends that loop and lets trigger return.
        QTimer::singleShot(0, this, [&] {
            auto* form = qobject_cast<TemplateImportDialog*>(QApplication::activeModalWidget());
            QVERIFY(form);
            caption = form->windowTitle();
            form->reject();
        });
        entry->trigger();
        QCOMPARE(caption, QStringLiteral("导入、导出票据格式"));
    }
};

QTEST_MAIN(TstTemplateImportDialog)
#include "tst_templateimportdialog.moc"
