/*
 * Covers the dictionary manager dialog and the dictionary-backed drop-down lists. Dictionary
 * entries are DMTable rows of name, value and bill type id, with type 0 holding the entries common
 * to all bill types, and the tests check that table directly with count. open() shows the manager
 * without a modal loop, on a bill type and with a name to preselect, and the tests then drive it
 * through its named widgets; the grid model keeps the value in column 2 and the bill type id in
 * column 3. DictionaryCombo fills a QComboBox with a dictionary's values, a blank entry and an
 * optional 修改-[name] edit entry, which calls an opener callback and then refills the list.
 */
#include "app/dict/DictionaryCombo.h"
#include "app/dict/DictionaryManager.h"
#include "core/storage/Database.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using namespace qsn;
using namespace qsn::test;

namespace {

// Runs sql with optional bindings and returns the first column of the first row as an int.
int count(const QString& sql, Bindings bindings = {})
{
    return scalar(Database::connection(), sql, bindings).value().toInt();
}

// Item texts of the name list, from top to bottom.
QStringList listed(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

class TstDictionaryManager : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<DictionaryManager> m_dlg;

    // The manager shown (not modally) on a bill type with a dictionary to preselect.
    DictionaryManager& open(int typeId = 0, const QString& preselect = QString())
    {
        m_dlg = std::make_unique<DictionaryManager>();
        m_dlg->setCurrentCheckTypeId(typeId);
        m_dlg->setPreselectName(preselect);
        m_dlg->show();
        return *m_dlg;
    }
    // Finds a child by object name; a missing widget stops the whole run through qFatal.
    template <typename T> T* part(const char* name)
    {
        T* w = m_dlg->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    // The grid's model as a QStandardItemModel; the cast gives null if the view holds another kind
    // of model.
    QStandardItemModel* grid() { return qobject_cast<QStandardItemModel*>(part<QTableView>("DBGrid1")->model()); }
    // Column 2 of each grid row, which holds the dictionary value.
    QStringList gridValues()
    {
        QStringList values;
        for (int r = 0; r < grid()->rowCount(); ++r)
            values << grid()->item(r, 2)->text();
        return values;
    }
    // Selects the name that matches exactly. A missing name fails the test, but the early return
    // leaves only this helper.
    void selectName(const QString& name)
    {
        auto* list = part<QListWidget>("listBoxNames");
        const auto items = list->findItems(name, Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), qPrintable(name));
        list->setCurrentItem(items.first());
    }
    // Types into the open editor of the grid and commits with Enter.
    void typeIntoEditor(const QString& text)
    {
        QList<QLineEdit*> editors = part<QTableView>("DBGrid1")->viewport()->findChildren<QLineEdit*>();
        editors.removeIf([](const QLineEdit* e) { return !e->isVisible(); }); // closed ones wait to be deleted
        QCOMPARE(editors.size(), 1);
        QLineEdit* editor = editors.first();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        editor->insert(text); // typed Chinese text arrives through the input method, not as key presses
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits the editor's text on its next turn
    }

private Q_SLOTS:
    // Only the home folder, the main connection and the prompter are set up here; each test opens
    // the dialog itself.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(Database::openMain().ok());
        m_prompter = std::make_unique<ScriptedPrompter>();
    }
    // The dialog goes first, then the prompter, the main connection and the home folder.
    void cleanup()
    {
        m_dlg.reset();
        m_prompter.reset();
        Database::close(Database::mainConnection);
        m_home.reset();
    }

    // Opened without a bill type, the type combo lists the all-types entry followed by four bill
    // types and stays at index 0. The first listed name is selected and shows in the new-name
    // field and the value label.
    void fromTheMenuForAllBillTypes()
    {
        open();
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("青隼软件-字典管理"));
        auto* types = part<QComboBox>("Co_CheckType");
        QCOMPARE(comboItems(types), (QStringList{"<适用所有单据>", "快递单（电子面单100x180）", "快递单（通用代收货款快递单）",
                                                 "快递单（通用标准快递单）", "快递单（通用经济快递单）"}));
        QCOMPARE(types->currentIndex(), 0);
        const QStringList names = listed(part<QListWidget>("listBoxNames"));
        QVERIFY(names.contains("备注"));
        QVERIFY(names.contains("物品内容"));
        QCOMPARE(m_dlg->selectedName(), names.first());
        QCOMPARE(part<QComboBox>("edtNewName")->currentText(), names.first());
        QVERIFY(part<QLabel>("lbValueHave")->text().startsWith("3、[" + names.first() + "]已有字典内容："));
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // Preselecting a name that the bill type lacks adds it with one blank value for that type,
    // shown as the only grid row. A second open with the same name adds no row.
    void preselectedNameIsAddedForTheBillType()
    {
        open(1402, QStringLiteral("快递账号"));
        QCOMPARE(part<QComboBox>("Co_CheckType")->currentText(), QStringLiteral("快递单（通用经济快递单）"));
        QCOMPARE(m_dlg->currentCheckTypeId(), 1402);
        QCOMPARE(m_dlg->selectedName(), QStringLiteral("快递账号"));
        QCOMPARE(
            count("SELECT count(*) FROM DMTable WHERE DMName = '快递账号' AND CheckTypeId = 1402 AND DMValue = ' '"),
            1);
        QCOMPARE(gridValues(), QStringList{" "});
        QVERIFY(m_prompter->messages.isEmpty());

        // Opening it again on the same name adds nothing.
        open(1402, QStringLiteral("快递账号"));
        QCOMPARE(count("SELECT count(*) FROM DMTable WHERE DMName = '快递账号'"), 1);
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // A name that already exists as a common entry is selected without adding a row, and its two
    // common values fill the grid.
    void preselectedCommonNameIsNotDuplicated()
    {
        const int before = count("SELECT count(*) FROM DMTable");
        open(0, QStringLiteral("备注"));
        QCOMPARE(m_dlg->selectedName(), QStringLiteral("备注"));
        QCOMPARE(count("SELECT count(*) FROM DMTable"), before);
        QCOMPARE(gridValues().size(), 2);
    }

    // A type id that is not in the combo falls back to the all-types entry.
    void unknownBillTypeShowsAllTypes()
    {
        open(8888);
        QCOMPARE(part<QComboBox>("Co_CheckType")->currentIndex(), 0);
    }

    // With a row of its own, type 1402 lists only that name. Choosing the all-types entry sets id
    // 0, titles the window with the type text and id, and drops the type's own name from the list.
    void choosingABillType()
    {
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('快递账号', 'K1', 1402)")
                    .ok());
        open(1402);
        QCOMPARE(listed(part<QListWidget>("listBoxNames")), QStringList{"快递账号"});
        auto* types = part<QComboBox>("Co_CheckType");

        types->setCurrentIndex(0);
        QCOMPARE(m_dlg->currentCheckTypeId(), 0);
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("字典设置-<适用所有单据>(单据号=0)"));
        QVERIFY(!listed(part<QListWidget>("listBoxNames")).contains("快递账号"));

        // A bill type without names of its own lists the common names.
        types->setCurrentIndex(types->findText("快递单（通用代收货款快递单）"));
        QCOMPARE(m_dlg->currentCheckTypeId(), 1403);
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("字典设置-快递单（通用代收货款快递单）(单据号=1403)"));
        QVERIFY(listed(part<QListWidget>("listBoxNames")).contains("备注"));
    }

    // An empty expected message means the add must succeed. Typed names are trimmed: " 备注 "
    // clashes with the common 备注, while 备注 for type 1401 counts as new because only a common entry
    // exists.
    void addingAName_data()
    {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << 0 << "   "
                               << "请输入字典名称";
        QTest::newRow("exists for all") << 0 << " 备注 "
                                        << "字典项目【备注】已经存在";
        QTest::newRow("new for all") << 0 << "O'Brien 签名"
                                     << "";
        QTest::newRow("new for one bill type") << 1401 << "始发站"
                                               << "";
        QTest::newRow("common name is new for one bill type") << 1401 << "备注"
                                                              << "";
    }
    // On success exactly one row exists with the trimmed name, the type and a single blank value,
    // and the name is listed and selected. On refusal the expected message is the only one shown
    // and no row is added.
    void addingAName()
    {
        QFETCH(int, typeId);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        open(typeId);
        const int before = count("SELECT count(*) FROM DMTable");
        part<QComboBox>("edtNewName")->setEditText(typed);
        QTest::mouseClick(part<QPushButton>("btAdd"), Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY(m_prompter->messages.isEmpty());
            const QString name = typed.trimmed();
            QCOMPARE(count("SELECT count(*) FROM DMTable WHERE DMName = :n AND CheckTypeId = :t AND DMValue = ' '",
                           {{":n", name}, {":t", typeId}}),
                     1);
            QVERIFY(listed(part<QListWidget>("listBoxNames")).contains(name));
            QCOMPARE(m_dlg->selectedName(), name);
        } else {
            QCOMPARE(m_prompter->messages, QStringList{message});
            QCOMPARE(count("SELECT count(*) FROM DMTable"), before);
        }
    }

    // A new value row starts with type 0 in column 3 and an open editor, and the typed text,
    // apostrophe included, is saved as one DMTable row. Button2 then edits the current row in
    // place and replaces the old value.
    void addEditAndDeleteValues()
    {
        open();
        selectName("备注");
        const int rows = grid()->rowCount();

        // +添加: a new row with one blank, open for typing.
        QTest::mouseClick(part<QPushButton>("btNewContent"), Qt::LeftButton);
        QCOMPARE(grid()->rowCount(), rows + 1);
        QCOMPARE(grid()->item(rows, 3)->text(), QString("0"));
        typeIntoEditor("O'Neil 易碎");
        QCOMPARE(
            count(
                "SELECT count(*) FROM DMTable WHERE DMName = '备注' AND DMValue = 'O''Neil 易碎' AND CheckTypeId = 0"),
            1);

        // E 修改 on that row.
        const int row = gridValues().indexOf("O'Neil 易碎");
        part<QTableView>("DBGrid1")->setCurrentIndex(grid()->index(row, 2));
        QTest::mouseClick(part<QPushButton>("Button2"), Qt::LeftButton);
        typeIntoEditor("改过的");
        QCOMPARE(count("SELECT count(*) FROM DMTable WHERE DMName = '备注' AND DMValue = '改过的'"), 1);
        QCOMPARE(count("SELECT count(*) FROM DMTable WHERE DMValue = 'O''Neil 易碎'"), 0);

        // An emptied value is stored as one blank.
        QTest::mouseClick(part<QPushButton>("Button2"), Qt::LeftButton);
        typeIntoEditor(QString());
        QCOMPARE(count("SELECT count(*) FROM DMTable WHERE DMName = '备注' AND DMValue = ' '"), 1);

        // - 删除: No keeps it, Yes deletes it.
        const int blankRow = gridValues().indexOf(" ");
        part<QTableView>("DBGrid1")->setCurrentIndex(grid()->index(blankRow, 2));
        m_prompter->answer(false);
        QTest::mouseClick(part<QPushButton>("Button3"), Qt::LeftButton);
        QCOMPARE(m_prompter->questions, QStringList{"确认删除字典项目吗？"});
        QCOMPARE(grid()->rowCount(), rows + 1);
        part<QTableView>("DBGrid1")->setCurrentIndex(grid()->index(blankRow, 2));
        m_prompter->answer(true);
        QTest::mouseClick(part<QPushButton>("Button3"), Qt::LeftButton);
        QCOMPARE(grid()->rowCount(), rows);
        QCOMPARE(count("SELECT count(*) FROM DMTable WHERE DMName = '备注' AND DMValue = ' '"), 0);
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // Deleting the only value of 始发站 for type 1401 removes the name itself. With no names left for
    // that type, the common ones are listed again.
    void deletingTheLastValueRemovesTheName()
    {
        open(1401, QStringLiteral("始发站"));
        QCOMPARE(listed(part<QListWidget>("listBoxNames")), QStringList{"始发站"});
        m_prompter->answer(true);
        QTest::mouseClick(part<QPushButton>("Button3"), Qt::LeftButton);
        // The bill type has no names left: the common ones are listed.
        QVERIFY(!listed(part<QListWidget>("listBoxNames")).contains("始发站"));
        QVERIFY(listed(part<QListWidget>("listBoxNames")).contains("备注"));
        QCOMPARE(count("SELECT count(*) FROM DMTable WHERE DMName = '始发站'"), 0);

        // A common name shown for a bill type without values of its own: nothing to delete.
        open(1402, QStringLiteral("备注"));
        QVERIFY(gridValues().isEmpty());
        // With no values of its own there is nothing to delete, and no question is asked: the
        // questions list still holds only the earlier one.
        QTest::mouseClick(part<QPushButton>("Button3"), Qt::LeftButton);
        QCOMPARE(m_prompter->messages, QStringList{"对不起，没有内容可删除！"});
        QCOMPARE(m_prompter->questions, QStringList{"确认删除字典项目吗？"});
    }

    // With ckCommon checked, the grid adds the two common 备注 values to the type's own value;
    // column 3 holds 0 for each common row and 1402 for the own row, compared after sorting.
    void commonValuesOnRequest()
    {
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('备注', '自有', 1402)")
                    .ok());
        open(1402, QStringLiteral("备注"));
        QCOMPARE(gridValues(), QStringList{"自有"});
        part<QCheckBox>("ckCommon")->setChecked(true);
        QCOMPARE(gridValues().size(), 3);
        QStringList types;
        for (int r = 0; r < grid()->rowCount(); ++r)
            types << grid()->item(r, 3)->text();
        types.sort();
        QCOMPARE(types, (QStringList{"0", "0", "1402"}));
    }

    // ---- dictionary-backed drop-down lists

    void dropDownEntries_data()
    {
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<QString>("typeIds");
        QTest::addColumn<QString>("editName");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("common dictionary")
            << "备注"
            << "0"
            << "备注" << QStringList{"易碎物品，请轻拿轻放", "签收前请当面验货", " ", "修改-[备注]"};
        QTest::newRow("without edit entry") << "国家"
                                            << "0"
                                            << "" << QStringList{"中国", " "};
        // This row reads dictionary 快递帐号 but labels the edit entry 快递账号; the type 1402 value comes
        // before the type 0 one, and the 1403 value is left out.
        QTest::newRow("account of a bill type") << "快递帐号"
                                                << "1402,0"
                                                << "快递账号" << QStringList{"A-1402", "A-0", " ", "修改-[快递账号]"};
        QTest::newRow("empty dictionary") << "始发站"
                                          << "0"
                                          << "始发站" << QStringList{" ", "修改-[始发站]"};
    }
    // The three account rows are added for every data row, but only the account row reads them.
    // fillIfEmpty fills the fresh, empty combo.
    void dropDownEntries()
    {
        QFETCH(QString, dictionary);
        QFETCH(QString, typeIds);
        QFETCH(QString, editName);
        QFETCH(QStringList, entries);
        QVERIFY(runSql(Database::connection(),
                       "INSERT INTO DMTable (DMName, DMValue, CheckTypeId) VALUES ('快递帐号', 'A-0', 0), "
                       "('快递帐号', 'A-1402', 1402), ('快递帐号', 'A-1403', 1403)")
                    .ok());
        QComboBox combo;
        DictionaryCombo dict(&combo, {dictionary, typeIds, editName});
        dict.fillIfEmpty();
        QCOMPARE(comboItems(&combo), entries);
    }

    // Only the 修改-[name] form with a non-empty name yields a name; plain values, the blank and
    // 修改-[] give no name, which is compared here as an empty string.
    void editEntryName_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::newRow("edit entry") << "修改-[发件人签名]"
                                    << "发件人签名";
        QTest::newRow("value") << "杭州"
                               << "";
        QTest::newRow("blank") << " "
                               << "";
        QTest::newRow("empty name") << "修改-[]"
                                    << "";
    }
    void editEntryName()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QCOMPARE(dictionaryEditName(entry).value_or(QString()), name);
    }

    // The last two options are a scope and a flag; the scope "all" reaches the opener, which turns
    // it into a type id with typeIdFromText. Activating the edit entry calls the opener, refills
    // the combo with the value added there, puts back the text typed before and emits no
    // valueChosen. Picking a real value afterwards does emit it.
    void editEntryOpensTheManagerAndRefills()
    {
        QComboBox combo;
        combo.setEditable(true);
        DictionaryCombo dict(&combo, {"始发站", "0", "始发站", "all", false});
        QStringList opened;
        // The manager, driven as a user would: the new dictionary comes with one blank value, which is edited.
        dict.setOpener([&](const QString& scope, const QString& name) {
            opened << scope + "/" + name;
            open(DictionaryManager::typeIdFromText(scope), name);
            QCOMPARE(gridValues(), QStringList{" "});
            QTest::mouseClick(part<QPushButton>("Button2"), Qt::LeftButton);
            typeIntoEditor("杭州");
            m_dlg->close();
        });
        QStringList chosen;
        connect(&dict, &DictionaryCombo::valueChosen, [&](const QString& v) { chosen << v; });
        dict.refill();
        QCOMPARE(comboItems(&combo), (QStringList{" ", "修改-[始发站]"}));
        combo.setEditText("宁波");

        // activated is emitted by hand because setting the index alone does not emit it; index 1
        // is the edit entry here.
        Q_EMIT combo.activated(1);
        QCOMPARE(opened, QStringList{"all/始发站"});
        QCOMPARE(comboItems(&combo), (QStringList{"杭州", " ", "修改-[始发站]"}));
        QCOMPARE(combo.currentText(), QStringLiteral("宁波")); // the edit entry never stays in the field
        QVERIFY(chosen.isEmpty());

        // Index 0 now holds the new value 杭州.
        combo.setCurrentIndex(0);
        Q_EMIT combo.activated(0);
        QCOMPARE(chosen, QStringList{"杭州"});
    }

    // With the flag true, activating the edit entry leaves the field empty instead of putting back
    // the typed 5; the opener here does nothing.
    void editEntryCanClearTheField()
    {
        QComboBox combo;
        combo.setEditable(true);
        DictionaryCombo dict(&combo, {"件数", "0", "件数", "all", true});
        dict.setOpener([](const QString&, const QString&) {});
        dict.refill();
        combo.setEditText("5");
        const int edit = combo.findText("修改-[件数]");
        combo.setCurrentIndex(edit);
        Q_EMIT combo.activated(edit);
        QCOMPARE(combo.currentText(), QString());
    }
};

QTEST_MAIN(TstDictionaryManager)
#include "tst_dictionarymanager.moc"
