/*
 * Tests TemplateManagerDialog against a main window started in a fresh TestHome with the template
 * commands installed. init builds the prompter, services, window and print service, ties the print
 * service to the window before startUp, then installs the commands; cleanup destroys the window
 * first and the home last. Each test selects entries with select, sets the list the context menu
 * acts on with setMenuList, and triggers menu actions found by object name. Drops are driven
 * through dropOnCommon and dropOnAll instead of drag events, and the scripted prompter supplies
 * typed names and records messages.
 */
#include "core/model/TemplatePackageReader.h"
#include "app/shell/MainWindow.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "app/templates/TemplateCommands.h"
#include "app/templates/TemplateManagerDialog.h"
#include "app/waybill/WaybillForm.h"
#include "app/print/PrintCommands.h"
#include "app/print/PrintService.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {
const QString kStandard = QStringLiteral("快递单（通用标准快递单）");
const QString kEconomy = QStringLiteral("快递单（通用经济快递单）");
const QString kCod = QStringLiteral("快递单（通用代收货款快递单）");

// Collects item texts in row order for whole-list comparisons.
QStringList texts(QListWidget* list)
{
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        out << list->item(r)->text();
    return out;
}

// Clears any earlier selection, then marks every row whose text is in names. The Select flag makes
// each match current without dropping the rows marked before it.
void select(QListWidget* list, const QStringList& names)
{
    list->clearSelection();
    for (int r = 0; r < list->count(); ++r)
        if (names.contains(list->item(r)->text())) {
            list->item(r)->setSelected(true);
            list->setCurrentItem(list->item(r), QItemSelectionModel::Select);
        }
}
} // namespace

class TstTemplateManagerDialog : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    // Held by pointer so that each test gets new objects and cleanup controls the order in which
    // they are destroyed.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<PrintService> m_printing;

    // Looks up a menu action by object name among the menu's children; returns null when there is
    // none.
    QAction* menuEntry(TemplateManagerDialog& d, const char* name) { return d.menu()->findChild<QAction*>(name); }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_services = std::make_unique<AppServices>();
        m_main = std::make_unique<MainWindow>(*m_services);
        m_printing = std::make_unique<PrintService>();
        // Ties the print service to the window before startUp runs.
        followMainWindow(*m_printing, *m_main);
        QVERIFY(m_main->startUp());
        installTemplateCommands(*m_main, *m_printing);
    }
    void cleanup()
    {
        // The window goes first, before the print service that installTemplateCommands handed to
        // it.
        m_main.reset();
        m_printing.reset();
        m_prompter.reset();
        m_home.reset();
    }

    void listsShowTheDefaultInRed()
    {
        QVERIFY(m_main->isCommandBuilt("actTemplateManage"));
        TemplateManagerDialog d(m_main.get());
        auto* all = d.findChild<QListWidget*>("lstBoxAll");
        auto* common = d.findChild<QListWidget*>("lstBoxCommon");
        // In this home the all list shows 4 templates.
        QCOMPARE(all->count(), 4);
        QCOMPARE(common->item(0)->text(), kStandard);
        // The default template heads the common list and is painted red.
        QCOMPARE(common->item(0)->background().color(), QColor(Qt::red));
        // A red first entry in the all list is allowed only if it is the default.
        QVERIFY(all->item(0)->background().color() != QColor(Qt::red) || all->item(0)->text() == kStandard);
    }

    // Taking the default and one other out of the common list takes out only the other; deleting only the default
    // refuses it and asks nothing.
    void defaultStaysCommonAndIsNotDeleted()
    {
        TemplateManagerDialog d(m_main.get());
        auto* common = d.findChild<QListWidget*>("lstBoxCommon");
        select(common, {kStandard, kEconomy});
        // The menu acts on whichever list was given last.
        d.setMenuList(common);
        QVERIFY(menuEntry(d, "nSetNoCommon")->isEnabled());
        menuEntry(d, "nSetNoCommon")->trigger();
        QVERIFY(m_prompter->anyMessageContains(kStandard + "为默认模板，不能移出常用模板列表~"));
        QVERIFY(m_prompter->anyMessageContains("共从常用模板移出1个模板！"));
        // Only kEconomy left the list; the default stays first and kCod moves up.
        QCOMPARE(texts(common), (QStringList{kStandard, kCod}));

        auto* all = d.findChild<QListWidget*>("lstBoxAll");
        select(all, {kStandard});
        d.setMenuList(all);
        menuEntry(d, "nDelSelTemplates")->trigger();
        // Deleting only the default asks no question and deletes nothing, so the list keeps 4
        // entries.
        QVERIFY(m_prompter->questions.isEmpty());
        QVERIFY(m_prompter->anyMessageContains("共删除 0 个模板"));
        QCOMPARE(all->count(), 4);
        // True because of the earlier removal from the common list.
        QVERIFY(d.listsChanged());
    }

    void renameAndCloneAskForAName()
    {
        TemplateManagerDialog d(m_main.get());
        auto* all = d.findChild<QListWidget*>("lstBoxAll");
        select(all, {kCod});
        d.setMenuList(all);
        // answerInput queues the text for the next name prompt; this first name is refused for its
        // characters.
        m_prompter->answerInput(QStringLiteral("（ ）"));
        menuEntry(d, "nRename")->trigger();
        QVERIFY(m_prompter->anyMessageContains("输入了无效的字符"));
        m_prompter->answerInput(QStringLiteral("到付专用"));
        menuEntry(d, "nRename")->trigger();
        // The typed name appears inside the template's full name, as the expected text shows.
        QVERIFY(texts(all).contains(QStringLiteral("快递单（到付专用）")));

        select(all, {QStringLiteral("快递单（到付专用）")});
        d.setMenuList(all); // the menu opens on the list
        m_prompter->answerInput(QStringLiteral("到付专用二"));
        menuEntry(d, "nCloneTemplate")->trigger();
        QVERIFY2(m_prompter->anyMessageContains("克隆模板成功"), qPrintable(m_prompter->messages.join(" | ")));
        // The clone adds one template, so 4 becomes 5.
        QCOMPARE(all->count(), 5);
    }

    // The selected templates go into a package that the package import reads back.
    void exportsSelectedTemplates()
    {
        TemplateManagerDialog d(m_main.get());
        auto* all = d.findChild<QListWidget*>("lstBoxAll");
        select(all, {kEconomy, kCod});
        d.setMenuList(all);
        const QString file = m_home->file("Temp/mine");
        // The chooser gives a path without a suffix; the export writes it with .qsn added, which
        // is where the reader looks.
        d.setPackageChooser([file] { return file; });
        menuEntry(d, "nExportTemplates")->trigger();
        QVERIFY2(m_prompter->anyMessageContains("已导出 2 个模板"), qPrintable(m_prompter->messages.join(" | ")));
        TemplatePackageReader package;
        package.setPackagePath(file + ".qsn");
        QVERIFY(package.openPackage().ok());
        auto names = package.packageTypeNames();
        QVERIFY(names.ok());
        // Compared as sets, because the order of names in the package is not checked.
        QCOMPARE(QSet<QString>(names.value().begin(), names.value().end()), (QSet<QString>{kEconomy, kCod}));
        package.closePackage();
    }

    // Dropping an entry above the default keeps the default first; dropping a common entry on the all list makes
    // it no longer common.
    void dropsReorderAndRemove()
    {
        TemplateManagerDialog d(m_main.get());
        auto* common = d.findChild<QListWidget*>("lstBoxCommon");
        QCOMPARE(texts(common), (QStringList{kStandard, kEconomy, kCod}));
        d.dropOnCommon({kCod}, 1, true);
        // Dropping kCod at row 1 puts it right after the default.
        QCOMPARE(texts(common), (QStringList{kStandard, kCod, kEconomy}));
        d.dropOnCommon({kEconomy}, 0, true);
        // Even a drop at row 0 leaves the default first.
        QCOMPARE(texts(common).first(), kStandard);
        // Dropping the default on the all list together with kEconomy removes only kEconomy from
        // the common list.
        d.dropOnAll({kEconomy, kStandard});
        QVERIFY(!texts(common).contains(kEconomy));
        QVERIFY(texts(common).contains(kStandard));
        d.dropOnCommon({kEconomy}, -1, false);
        // Row -1 appends the entry at the end.
        QCOMPARE(texts(common).last(), kEconomy);
    }

    // Esc keeps the list changes as closing does: the open waybill form is closed to take them.
    void escapeKeepsListChanges()
    {
        // With this factory, openWaybillForm creates a real WaybillForm; one is opened only if
        // none came up when the window was shown.
        m_main->setDocumentFactory([this](MainWindow* main) { return new WaybillForm(main, *m_printing); });
        m_main->show();
        if (!m_main->documentWindow())
            m_main->openWaybillForm();
        QVERIFY(m_main->documentWindow());
        TemplateManagerDialog d(m_main.get());
        d.show();
        d.activateWindow();
        // Waiting for activation gives the dialog a focus widget to receive the key.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.dropOnCommon({kCod}, 1, true);
        QVERIFY(d.listsChanged());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QVERIFY(m_prompter->anyMessageContains("模板列表已经修改，需要重开面单界面才可以生效！"));
        // The open waybill form is closed so that it picks up the changed lists.
        QVERIFY(!m_main->documentWindow());
    }
};

QTEST_MAIN(TstTemplateManagerDialog)
#include "tst_templatemanagerdialog.moc"
