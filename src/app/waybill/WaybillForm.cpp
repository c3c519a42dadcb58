/*
 * Runs the waybill entry form: one hidden widget is made per waybill field on a panel over the
 * bill type's background picture, and the type's layout file then sizes, colours, fills and shows
 * them. Choosing a type goes through switchToType and initFormType, which load the picture, the
 * free tick boxes, the layout, the dictionary lists and the date and sender options in that order,
 * and only once per type. The flag m_filling marks text written by the program, so that
 * markChanged ignores it; m_saved, m_dirty, m_fromHistory and m_recordId together decide whether a
 * save creates a record, updates one or refuses. The amount field keeps the typed amount in
 * m_typedAmount and the converted text in m_amountShown, so that a new format can convert the
 * typed value again. Printing, PDF output and the preview all read the fields through
 * printableValue.
 */
#include "app/waybill/WaybillForm.h"

#include "ui_WaybillForm.h"

#include "app/address/AddressCommands.h"
#include "core/address/DestinationCode.h"
#include "core/common/AmountText.h"
#include "core/common/AppRoot.h"
#include "core/common/Clock.h"
#include "core/common/InputColors.h"
#include "core/common/Prompter.h"
#include "core/common/TextUtil.h"
#include "core/model/BillTypeService.h"
#include "core/model/BillType.h"
#include "app/common/AddressBookEvents.h"
#include "app/common/BillTypeEvents.h"
#include "core/model/WaybillFields.h"
#include "core/print/BillPrintRepository.h"
#include "app/print/PrintService.h"
#include "core/records/WaybillStore.h"
#include "app/shell/MainWindow.h"
#include "core/storage/DictionaryStore.h"
#include "app/waybill/PartyAssist.h"
#include "app/waybill/PrintPreviewDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

namespace qsn {

namespace {

using Kind = WaybillFieldKind;

// Ties an editable drop-down field to the dictionary that fills its list; the lists are built in
// fillDictionaryList and answered in dictionaryEntryChosen.
struct DictList
{
    // Object name of the field, looked up through field(), so its case does not matter.
    const char* control;
    // Dictionary name passed to DictionaryStore and to the dictionary manager.
    const char* dictionary;
    // When true the list holds the current type's entries plus the shared ones (ids "<typeId>,0");
    // when false it holds the shared ones only (ids "0").
    bool typeScoped;
    // Extra last item that opens the dictionary manager instead of being written into the field.
    const char* editEntry; // empty: no edit entry
};

// Built once on first call and shared by buildFields, which connects each list, and
// fillDictionaryLists, which fills them.
const QList<DictList>& dictLists()
{
    // Seven lists; only zdUserCode is scoped to the bill type, and cbDestSite has no edit entry.
    static const QList<DictList> lists = {
        {"cbFromSite", "始发站", false, "修改-[始发站]"},
        {"zdSign", "发件人签名", false, "修改-[发件人签名]"},
        {"cbDestSite", "目的站", false, ""},
        {"edtAmount", "件数", false, "修改-[件数]"},
        {"zdDef1", "自定义1", false, "修改-[自定义1]"},
        {"zdDef2", "自定义2", false, "修改-[自定义2]"},
        {"zdUserCode", "快递账号", true, "修改-[快递账号]"},
    };
    return lists;
}

// Fields hidden together when only the receiver part is to be printed, and kept when a new waybill
// is started.
const QStringList kSenderFields = {"zdHKR",   "zdHKRLXR", "zdHKRS",     "zdHKRXS",        "zdhkrDH",    "zdHKRYB",
                                   "zdHkrDZ", "edtFJRTown", "hkrHandset", "edtCountryFrom", "cbFromSite", "zdSign"};
// Fields shown or hidden together by the print-date option; btNewClick and loadSavedWaybill leave
// them to the date logic.
const QStringList kDateFields = {"zdNian", "zdYue", "zdRi", "zdTime", "SelDate"};
// Fields that belong to the sender and stay when a new waybill is started.
const QStringList kKeptOnNew = kSenderFields + QStringList{"zdJFKHBM", "zdUserCode", "zdTxt1", "zdTxt2"};

// The drop-down overlays over fields, filled from a dictionary.
struct OverlayList
{
    // Object name of the hidden combo that opens over the fields.
    const char* overlay;
    // Fields sharing this one combo; m_overlayTarget records which of them opened it last.
    QStringList fields;
    const char* dictionary;
    // Last item of the list; choosing it opens the dictionary manager and empties the list so it
    // is filled again on the next opening.
    const char* editEntry;
};

// Built once; buildOverlays makes one combo per entry and openOverlay fills it on first use.
const QList<OverlayList>& overlayLists()
{
    static const QList<OverlayList> lists = {
        {"cbCountry", {"edtCountryDest", "edtCountryFrom"}, "国家", "修改-[国家]"},
        {"cb_zdWPNR", {"zdWPNR"}, "物品内容", "修改-[物品内容]"},
        {"cbBZ", {"zdBz"}, "备注", "修改-[备注]"},
    };
    return lists;
}

// Commands of the tool bar whose function the program does not offer yet.
const QStringList kJedxFormats = {"00000.00  限万位到分", "00000.0   限万位到角", "00000     限万位无小数",
                                  "0000.00   限千位到分", "0000.0    限千位到角", "0000      限千位无小数",
                                  "000.00    限百位到分", "000.0     限百位到角", "000       限百位无小数",
                                  "000000.00 限十万位到分", "000000.0  限十万位到角", "000000    限十万位无小数",
                                  "打印小写金额", "打印中国传统大写金额"};

// A street address with province, city and town in front, each only when the address does not hold it already.
QString withRegionInFront(const QString& address, const QString& province, const QString& city, const QString& town)
{
    // The order of the arguments differs from DestinationCode::addressWithRegion, which takes the
    // address last.
    return DestinationCode::addressWithRegion(province, city, town, address);
}

// Splits the stored colour with bgrRed, bgrGreen and bgrBlue into a style-sheet background rule
// used for every shown field.
QString colorSheet(int bgr)
{
    return QStringLiteral("background-color: rgb(%1,%2,%3);").arg(bgrRed(bgr)).arg(bgrGreen(bgr)).arg(bgrBlue(bgr));
}

} // namespace

// The ui object is owned through the unique_ptr; m_main may be null, and every use of it is
// guarded.
WaybillForm::WaybillForm(MainWindow* mainWindow, PrintService& printing, bool openedByUser, QWidget* parent)
    : WaybillDocument(parent), ui(std::make_unique<Ui::WaybillForm>()), m_main(mainWindow), m_printing(printing),
      m_openedByUser(openedByUser)
{
    // The fields must exist before PartyAssist is made, since the helper works on them.
    buildUi();
    m_assist = new PartyAssist(*this);
    // Alt+S inside the form saves, whatever else in the window carries that mnemonic.
    m_saveShortcut = new SaveShortcutFilter(this, ui->btSaveCheck);
    // Installed on the whole application, so the filter sees key events of every widget and picks
    // out those aimed at this form.
    qApp->installEventFilter(m_saveShortcut);
    // The designer and design mode store a type's layout; a form of that type takes it. After an import the list of
    // types is read again, keeping the current type while it exists.
    connect(&BillTypeEvents::instance(), &BillTypeEvents::layoutChanged, this, [this](int typeId) {
        // Only the layout of the type shown here is applied again, with colourOnly false so the
        // stored input colour is read too.
        if (typeId == m_typeId)
            setControlsPosition(typeId, false);
    });
    // The type is remembered first because reloading the name list and the tabs changes their
    // current entries.
    connect(&BillTypeEvents::instance(), &BillTypeEvents::billTypesChanged, this, [this] {
        const int current = m_typeId;
        reloadTypeNameList();
        buildCommonBlocks();
        // A deleted type is not selected again; the form then keeps its loaded fields while the
        // lists no longer show its name.
        if (current > 0 && BillType::findByID(current))
            setCurrentCheckType(current);
    });
    // Selecting the default type loads its layout; without any usable type m_typeId stays at zero
    // and the helper is not told the form opened.
    openDefaultType();
    if (m_typeId > 0)
        m_assist->formOpened(m_openedByUser);
}

// Children are deleted by the QWidget destructor after this body, so what must go earlier is
// deleted here by hand.
WaybillForm::~WaybillForm()
{
    // Windows that belong to this form (its batch list) go first, while the form is still whole.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only top-level children are deleted; plain child widgets stay for the normal destruction
        // order.
        if (child->isWindow())
            delete child;
    }
    // The helper watches the fields: it goes before they do.
    delete m_assist;
    // Reset so that nothing reached during the rest of destruction can use the deleted helper.
    m_assist = nullptr;
}

// ------------------------------------------------------------------ building

QWidget* WaybillForm::templatePanel() const
{
    return ui->panelImgBg;
}

// Connects the tool bar, the type list and the tab bar, then makes the fields and the option bar;
// the order matters because buildOptionBar puts the option bar after the fields in the tab order.
void WaybillForm::buildUi()
{
    ui->setupUi(this);

    // 打开 finds saved waybills in the history, which shows the chosen one here.
    connect(ui->btOpenCheck, &QPushButton::clicked, this, [this] {
        // The history command is found through the main window each time, so a missing window or
        // action does nothing.
        if (QAction* history = m_main ? m_main->action(QStringLiteral("actHistory")) : nullptr)
            history->trigger();
    });
    // The button stays disabled with a note when the main window offers no history command.
    if (!m_main || !m_main->isCommandBuilt(QStringLiteral("actHistory"))) {
        ui->btOpenCheck->setEnabled(false);
        ui->btOpenCheck->setToolTip(tr("尚未提供"));
    }
    connect(ui->btNewCheck, &QPushButton::clicked, this, &WaybillForm::btNewClick);
    connect(ui->btCloneAs, &QPushButton::clicked, this, &WaybillForm::btCloneAsClick);
    connect(ui->btSaveCheck, &QPushButton::clicked, this, &WaybillForm::saveClicked);
    connect(ui->printbutton, &QPushButton::clicked, this, &WaybillForm::printWaybill);
    connect(ui->btPrintAndSave, &QPushButton::clicked, this, &WaybillForm::btPrintAndSaveClick);
    connect(ui->btPreview, &QPushButton::clicked, this, &WaybillForm::showPreview);
    connect(ui->btPrintAlign, &QPushButton::clicked, this, &WaybillForm::printAlignment);
    connect(ui->btPrintPdf, &QPushButton::clicked, this, [this] { printToPdf(); });
    // Batch and repeat printing and the designer are commands of their own windows, run for this form.
    const auto documentCommand = [this](QPushButton* b, const QString& command) {
        // Each such button is enabled only when the main window has built the command, and runs it
        // with this form as its document.
        const bool built = m_main && m_main->isDocumentCommandBuilt(command);
        b->setEnabled(built);
        b->setToolTip(built ? QString() : tr("尚未提供"));
        connect(b, &QPushButton::clicked, this, [this, command] {
            if (m_main)
                m_main->runDocumentCommand(command, this);
        });
    };
    documentCommand(ui->btMultiPrintS, QStringLiteral("actPrintBatch"));
    documentCommand(ui->btMultiPrintF, QStringLiteral("actPrintRepeat"));
    // Stores the receiver block as an address-book entry; the placeholder prompt in the company
    // field is stored as an empty name.
    connect(ui->btSaveSKRen, &QPushButton::clicked, this, [this] {
        if (!m_main)
            return;
        PersonEntry p;
        const QString company = fieldText(QStringLiteral("zdSKR")).trimmed();
        p.name = company == receiverPrompt ? QString() : company;
        p.contact = fieldText(QStringLiteral("zdSKRLXR")).trimmed();
        p.province = fieldText(QStringLiteral("zdSKRS")).trimmed();
        p.city = fieldText(QStringLiteral("zdSKRXS")).trimmed();
        p.phone = fieldText(QStringLiteral("zdskrDH")).trimmed();
        p.address = fieldText(QStringLiteral("zdSkrDZ")).trimmed();
        p.postcode = fieldText(QStringLiteral("zdSKRYB")).trimmed();
        p.district = fieldText(QStringLiteral("edtSJRTown")).trimmed();
        p.mobile = fieldText(QStringLiteral("skrHandset")).trimmed();
        p.country = fieldText(QStringLiteral("edtCountryDest")).trimmed();
        m_main->savePerson(QStringLiteral("收件人"), p);
        // The receiver list over the company field is filled again on its next opening.
        if (auto* list = findChild<QComboBox*>(QStringLiteral("cb_SKR")))
            list->clear();
    });
    // The match dialog hands back the recognized contact, and applyMatchHandOver writes it into
    // the sender or receiver block.
    connect(ui->btPaste, &QPushButton::clicked, this,
            [this] { openMatchAddr([this](const MatchHandOver& h) { applyMatchHandOver(h); }); });
    // The offset dialog of the main window's command, for this form's bill type.
    const bool offsetBuilt = m_main && m_main->isCommandBuilt(QStringLiteral("actMoveXY"));
    ui->btMoveXY->setEnabled(offsetBuilt);
    ui->btMoveXY->setToolTip(offsetBuilt ? QString() : tr("尚未提供"));
    // The command is run only while enabled; the current type id is passed through the action's
    // data, where its handler can read it.
    connect(ui->btMoveXY, &QPushButton::clicked, this, [this] {
        QAction* command = m_main ? m_main->action(QStringLiteral("actMoveXY")) : nullptr;
        if (!command || !command->isEnabled())
            return;
        // Set before trigger so the handler sees this form's type and not one left by an earlier
        // caller.
        command->setData(m_typeId);
        command->trigger();
    });
    // The print designer; its 【显示隐藏项目】 opens the entry-form design mode. Changes are stored as they are made,
    // and the form takes them when the designer closes.
    documentCommand(ui->btDesignMode, QStringLiteral("designTemplate"));
    // Inside an MDI area the sub-window is closed so that the frame goes too; standing alone, the
    // form closes itself.
    connect(ui->btClose, &QPushButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    // Toggles the tool bar between top and bottom; writeWindowPosition stores the choice when the
    // form closes.
    connect(ui->btPositionUpDown, &QPushButton::clicked, this, [this] { placeToolBar(!m_barAtTop); });

    // textActivated fires on choosing from the list, even the same text again, hence the check
    // against the current description.
    connect(ui->cbFirstTypeName, &QComboBox::textActivated, this, [this](const QString& text) {
        if (text == m_describe)
            return;
        // The current type stays selected while the question is open, so that Yes saves under it.
        restoreTypeSelection();
        // A refused or failed save leaves the current type in place.
        if (!askToSaveChanges(tr("切换快递单")))
            return;
        // The combo was put back to the current type for the question, so the chosen entry is
        // selected again here.
        ui->cbFirstTypeName->setCurrentIndex(ui->cbFirstTypeName->findText(text));
        m_saved = false;
        // A failed lookup leaves m_typeId unchanged; with more than 30 entries the message points
        // to the template library being full and the template manager is opened.
        if (!selectTypeByDescribe(text)) {
            Prompter::instance().message(tr("快递单(%1)不存在！").arg(text), tr("提示"));
            if (ui->cbFirstTypeName->count() > 30) {
                Prompter::instance().message(tr("模板载入失败,系统模板库已满(大于30个)，请进入【模板管理】删除无用的或老的模板！"),
                                             tr("提示"));
                if (m_main)
                    m_main->action(QStringLiteral("actTemplateManage"))->trigger();
            }
        }
    });
    // tabBarClicked fires before the tab bar moves its selection, which is why a cancelled switch
    // restores it later through the event loop.
    connect(ui->tbcCheckTypeName, &QTabBar::tabBarClicked, this, [this](int index) {
        const QString name = ui->tbcCheckTypeName->tabText(index);
        // The last tab, added by buildCommonBlocks, opens the template manager instead of
        // selecting a type.
        if (name == tr("配置常用")) {
            if (m_main)
                m_main->action(QStringLiteral("actTemplateManage"))->trigger();
            return;
        }
        // A tab is found in the full type list by its text; a tab with no matching type asks for
        // the form to be reopened.
        const int at = ui->cbFirstTypeName->findText(name);
        if (at >= 0) {
            if (name == m_describe)
                return;
            if (!askToSaveChanges(tr("切换快递单"))) {
                // The tab bar selects the clicked tab after this signal: put the current type back afterwards.
                QTimer::singleShot(0, this, [this] { restoreTypeSelection(); });
                return;
            }
            ui->cbFirstTypeName->setCurrentIndex(at);
            m_saved = false;
            selectTypeByDescribe(name);
        } else {
            // The tabs are rebuilt only on billTypesChanged, so a tab can name a type that the
            // full list no longer holds.
            Prompter::instance().message(tr("模板(") + name + tr(")不存在，请重开填单界面以刷新模板！"), tr("提示"));
        }
    });

    // The template panel is empty in the form's layout: the fields are placed on it from the bill type's layout.
    ui->bgImage->installEventFilter(this);
    // Fields and overlays first, then the option bar, whose tab order is chained after the last
    // field.
    buildFields();
    buildOptionBar();
}

// Makes the widget for each waybill field by its kind, all hidden until the layout shows them, and
// keys them by upper-cased name so field() finds them whatever the case.
void WaybillForm::buildFields()
{
    // Each edit widget reports changes to markChanged, which ignores them while m_filling is set.
    for (const WaybillField& d : WaybillFields::all()) {
        const QString& name = d.name;
        QWidget* w = nullptr;
        switch (d.kind) {
        case Kind::Line: {
            auto* e = new QLineEdit(ui->panelImgBg);
            // A zero or negative maxLength means no limit and no tooltip.
            if (d.maxLength > 0) {
                e->setMaxLength(d.maxLength);
                e->setToolTip(tr("最多可输入%1个字").arg(d.maxLength));
            }
            connect(e, &QLineEdit::textChanged, this, &WaybillForm::markChanged);
            w = e;
            break;
        }
        case Kind::Memo: {
            auto* m = new QPlainTextEdit(ui->panelImgBg);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m->setTabChangesFocus(true);
            if (d.maxLength > 0) {
                // A memo holds no more than its column: what goes beyond is taken back where it was typed.
                const int limit = d.maxLength;
                m->setToolTip(tr("最多可输入%1个字").arg(limit));
                connect(m, &QPlainTextEdit::textChanged, this, [m, limit] {
                    // Example: limit 10, twelve characters after a paste, cursor at 7: excess 2,
                    // so the two characters before the cursor (positions 5 and 6) are removed.
                    const int excess = int(m->toPlainText().size()) - limit;
                    if (excess <= 0)
                        return;
                    QTextCursor c = m->textCursor();
                    // When the cursor sits before the excess, for instance at 1 with excess 2, the
                    // characters are taken from the end of the text instead.
                    const int end = c.position() >= excess ? c.position() : int(m->toPlainText().size());
                    c.setPosition(end - excess);
                    c.setPosition(end, QTextCursor::KeepAnchor);
                    c.removeSelectedText();
                    m->setTextCursor(c);
                });
            }
            connect(m, &QPlainTextEdit::textChanged, this, &WaybillForm::markChanged);
            w = m;
            break;
        }
        case Kind::List: {
            auto* c = new QComboBox(ui->panelImgBg);
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
            if (d.maxLength > 0) {
                c->lineEdit()->setMaxLength(d.maxLength);
                c->setToolTip(tr("最多可输入%1个字").arg(d.maxLength));
            }
            connect(c, &QComboBox::editTextChanged, this, &WaybillForm::markChanged);
            w = c;
            break;
        }
        case Kind::Date: {
            // Only one field is of the date kind; m_selDate points to it and the year, month, day
            // and time fields are derived from it.
            m_selDate = new QDateEdit(ui->panelImgBg);
            m_selDate->setCalendarPopup(true);
            m_selDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            // A date set while m_filling is on leaves the derived fields alone, so callers that
            // set them by hand, such as loadSavedWaybill, keep their values.
            connect(m_selDate, &QDateEdit::dateChanged, this, [this] {
                if (!m_filling) {
                    markChanged();
                    applyChosenDate();
                }
            });
            w = m_selDate;
            break;
        }
        }
        w->setObjectName(name);
        w->hide();
        // Upper-cased so field("zdskr") and field("zdSKR") give the same widget.
        m_fields.insert(name.toUpper(), w);
    }
    // The cast assumes zdSKR is of the line kind; the prompt appears as placeholder text, and the
    // save, print and address-book paths also drop it when it appears as the field's real text.
    static_cast<QLineEdit*>(field(QStringLiteral("zdSKR")))->setPlaceholderText(receiverPrompt);
    // Thirteen free tick boxes, DEFCHECK0 to DEFCHECK12, whose captions come from the bill type in
    // loadCheckBox.
    for (int i = 0; i <= 12; ++i) {
        auto* box = new QCheckBox(ui->panelImgBg);
        box->setObjectName(QStringLiteral("DEFCHECK%1").arg(i));
        box->hide();
        connect(box, &QCheckBox::toggled, this, &WaybillForm::markChanged);
        m_freeBoxes << box;
        m_fields.insert(box->objectName(), box);
    }
    for (const DictList& d : dictLists()) {
        auto* box = static_cast<QComboBox*>(field(QString::fromLatin1(d.control)));
        const QString dict = QString::fromUtf8(d.dictionary);
        const QString edit = QString::fromUtf8(d.editEntry);
        // An empty scope marks a type-scoped list; its ids are worked out from m_typeId only when
        // the list is used, so a later type change is followed.
        const QString scope = d.typeScoped ? QString() : QStringLiteral("0");
        // activated fires only on a choice from the list, not on typing, so typed text never
        // reaches dictionaryEntryChosen.
        connect(box, &QComboBox::activated, this, [this, box, dict, scope, edit] { dictionaryEntryChosen(box, dict, scope, edit); });
    }
    // The amount field is watched for focus: FocusIn shows the typed amount again and FocusOut
    // converts it into the chosen format.
    auto* amount = static_cast<QLineEdit*>(field(QStringLiteral("zdJEDX1")));
    amount->installEventFilter(this);
    buildOverlays();
}

// Makes one hidden combo per overlay list, shown over a field when it is double-clicked; a choice
// is written into that field.
void WaybillForm::buildOverlays()
{
    for (const OverlayList& o : overlayLists()) {
        auto* box = new QComboBox(ui->panelImgBg);
        box->setObjectName(QString::fromLatin1(o.overlay));
        box->hide();
        const QString dict = QString::fromUtf8(o.dictionary);
        const QString edit = QString::fromUtf8(o.editEntry);
        // Several fields may share one combo, as both country fields do.
        for (const QString& f : o.fields) {
            QWidget* target = field(f);
            // openOverlay and eventFilter use this map to find the combo for a double-clicked
            // field.
            m_overlayOf.insert(target, box);
            // Double-clicking the field opens its list; a memo takes its clicks on the viewport.
            auto* memo = qobject_cast<QPlainTextEdit*>(target);
            (memo ? memo->viewport() : target)->installEventFilter(this);
        }
        // The combo is hidden before the field is written, so the field shows again with its new
        // text.
        connect(box, &QComboBox::activated, this, [this, box, dict, edit](int index) {
            const QString chosen = box->itemText(index);
            QWidget* target = m_overlayTarget.value(box);
            box->hide();
            if (chosen == edit) {
                if (m_main)
                    m_main->gotoDictManage(dict, QStringLiteral("all"));
                box->clear(); // filled again on the next opening
                return;
            }
            // The target may be null when the combo was never opened through openOverlay.
            if (target) {
                // The blank item is trimmed to an empty text, so choosing it clears the field.
                setFieldText(target->objectName(), chosen.trimmed());
                target->setFocus();
            }
        });
        // Dictionary and edit entry are kept per combo so that openOverlay can fill the list on
        // first use.
        m_overlayDict.insert(box, {dict, edit});
        box->installEventFilter(this);
    }
}

// Opens the combo over a field, filling its list from the shared dictionary ids ("0") the first
// time or after it was emptied.
void WaybillForm::openOverlay(QWidget* target)
{
    QComboBox* box = m_overlayOf.value(target);
    if (!box)
        return;
    // The list is filled only while empty; a choice of the edit entry empties it so the next
    // opening reads the dictionary again.
    if (box->count() == 0) {
        const auto [dict, edit] = m_overlayDict.value(box);
        QStringList values = DictionaryStore().loadDMListByName(dict, QStringLiteral("0"));
        values.removeDuplicates();
        box->addItems(values);
        // A blank item before the edit entry lets the user clear the field.
        box->addItem(QStringLiteral(" "));
        box->addItem(edit);
    }
    // Remembered so that the activated handler writes into the field that opened the combo.
    m_overlayTarget.insert(box, target);
    // Width at least 120 and height held between 20 and 24: a 80 by 30 field gets a 120 by 24
    // combo at its position.
    box->setGeometry(target->x(), target->y(), qMax(target->width(), 120), qMin(qMax(target->height(), 20), 24));
    // No entry is preselected, so the popup shows no current choice.
    box->setCurrentIndex(-1);
    box->show();
    box->raise();
    box->setFocus();
    box->showPopup();
}

// Fills the colour and amount-format choices, connects the option boxes, and puts the option bar
// after the fields in the tab order.
void WaybillForm::buildOptionBar()
{
    // The first entry carries defaultInputColor; the rest come from inputColors, each with its
    // colour as item data.
    ui->cbInputColor->addItem(tr("军绿"), defaultInputColor);
    for (const InputColor& c : inputColors())
        ui->cbInputColor->addItem(c.name, c.color);
    ui->cbInputColor->installEventFilter(this);
    // colourOnly true keeps the colour just chosen instead of reading it back from the layout
    // file.
    connect(ui->cbInputColor, &QComboBox::activated, this, [this](int i) {
        m_inputColor = ui->cbInputColor->itemData(i).toInt();
        setControlsPosition(m_typeId, true);
    });
    // Turning the print date on goes through setPosition, so the stored layout of the date fields
    // comes back.
    connect(ui->WantPrintRQ, &QCheckBox::toggled, this, &WaybillForm::applyDateOption);
    ui->cbJEDXFormat->addItems(kJedxFormats);
    ui->cbJEDXFormat->setCurrentText(QStringLiteral("打印小写金额"));
    // A new format converts the remembered typed amount, not the text already converted.
    connect(ui->cbJEDXFormat, &QComboBox::currentTextChanged, this, [this] { convertAmount(); });
    connect(ui->btRmember, &QPushButton::clicked, this, [this] { saveFormOptions(true); });
    connect(ui->ckPrintSJROnly, &QCheckBox::toggled, this, &WaybillForm::applySenderOnlyOption);

    // The fields are made after the bars; the option bar below them comes after them when tabbing.
    const QList<QWidget*> panelChildren = ui->panelImgBg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // With no fields on the panel the chain starts from the panel itself.
    QWidget* previous = panelChildren.isEmpty() ? ui->panelImgBg : panelChildren.last();
    // Only widgets that take Tab focus join the chain.
    for (QWidget* w : ui->shortbar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->focusPolicy() & Qt::TabFocus) {
            setTabOrder(previous, w);
            previous = w;
        }
    }
}

// ------------------------------------------------------------------ bill types and layout

void WaybillForm::openDefaultType()
{
    // Opens the category's default waybill type on a fresh, unsaved waybill dated today; nothing
    // is done while the main window is shutting down.
    if (m_main && m_main->terminating())
        return;
    // Save messages are on again in case a print-and-save left them off.
    m_saveMessages = true;
    m_recordId = -1;
    if (m_main) {
        m_main->action(QStringLiteral("mnPrint"))->setEnabled(true);
    }
    const QString waybill = QStringLiteral("快递单");
    // Without a default the user is sent to the template manager, then the default is looked up
    // again and, failing that, the first type of the category is taken.
    std::optional<BillType> type = BillType::findDefaultOfCategory(waybill);
    if (!type) {
        Prompter::instance().message(tr("没有设定默认的快递单，请在\"系统管理->快递单模板管理\"菜单中设置默认快递单！"), tr("提示"));
        if (m_main)
            m_main->action(QStringLiteral("actTemplateManage"))->trigger();
        type = BillType::findDefaultOfCategory(waybill);
        if (!type)
            type = BillType::findTopOfCategory(waybill);
    }
    // Zero stands for no usable type; the form then stays empty with a message.
    const int typeId = type ? type->checkTypeID() : 0;
    if (typeId == 0) {
        Prompter::instance().message(tr("系统没有可用的快递单模板，请确认软件已经正确安装！"), tr("提示"));
        return;
    }
    // The date is set under m_filling so the new form does not count as changed; the derived
    // fields are then written explicitly.
    m_filling = true;
    m_selDate->setDate(Clock::instance().now().date());
    m_filling = false;
    // Called outside the m_filling block; it sets m_filling itself while it writes.
    applyChosenDate();
    reloadTypeNameList();
    buildCommonBlocks();
    setCurrentCheckType(typeId);
    m_saved = false;
    m_dirty = false;
    resetAmountMemory();
    setCaption(tr("新快递单-ID=-1"));
}

void WaybillForm::reloadTypeNameList()
{
    // Every waybill type is listed; nothing is cut off at a fixed count.
    ui->cbFirstTypeName->clear();
    ui->cbFirstTypeName->addItems(BillType::listDescriptions(QStringLiteral("快递单")));
}

// Rebuilds the tab bar from the common waybill types plus a last tab for configuring them; on a
// lookup error the old tabs stay.
void WaybillForm::buildCommonBlocks()
{
    const auto list = BillTypeService().commonDescriptions(QStringLiteral("快递单"));
    if (!list) {
        Prompter::instance().message(list.error(), tr("错误"));
        return;
    }
    // Tabs are removed one at a time from the front until none is left.
    while (ui->tbcCheckTypeName->count() > 0)
        ui->tbcCheckTypeName->removeTab(0);
    for (const QString& d : list.value())
        ui->tbcCheckTypeName->addTab(d);
    ui->tbcCheckTypeName->addTab(tr("配置常用"));
}

// Returns -1 when the lookup fails or gives a non-positive id, so callers test for a positive
// result.
int WaybillForm::getCheckTypeIDByDescribe(const QString& describe) const
{
    const auto id = BillTypeService().idByDescription(QStringLiteral("快递单"), describe);
    return id && id.value() > 0 ? id.value() : -1;
}

// True only when a positive type id was found and the form switched to it.
bool WaybillForm::selectTypeByDescribe(const QString& describe)
{
    const int id = getCheckTypeIDByDescribe(describe);
    if (id <= 0)
        return false;
    switchToType(id, describe);
    return true;
}

// The describe text is taken from the stored print settings of the type; when these cannot be
// loaded the form keeps its current type.
void WaybillForm::setCurrentCheckType(int typeId)
{
    const auto bill = BillPrintRepository().load(typeId);
    if (!bill) {
        Prompter::instance().message(tr("模板信息已经变更或删除，请重新开启快递面单界面刷新！"), tr("提示"));
        return;
    }
    switchToType(typeId, bill.value().describe);
}

// Makes the given type current: syncs the combo and the tabs, applies its layout, updates the
// caption and caches the tick mark used for printing.
void WaybillForm::switchToType(int typeId, const QString& describe)
{
    // The typed amount is kept for the new type's format only while the field still shows it.
    if (fieldText(QStringLiteral("zdJEDX1")).trimmed().isEmpty())
        resetAmountMemory();
    // Set before initFormType, which reads m_typeId.
    m_typeId = typeId;
    m_describe = describe;
    const int at = ui->cbFirstTypeName->findText(describe);
    if (at >= 0)
        ui->cbFirstTypeName->setCurrentIndex(at);
    for (int i = 0; i < ui->tbcCheckTypeName->count(); ++i) {
        if (ui->tbcCheckTypeName->tabText(i) == describe) {
            ui->tbcCheckTypeName->setCurrentIndex(i);
            break;
        }
    }
    // Skipped when this type's layout is already on the form.
    initFormType();
    setCaption(tr("快递单（") + describe + tr("）-ID=") + QString::number(m_recordId));
    // Cached here and refreshed before printing and preview; printableValue uses it for ticked
    // boxes.
    m_checkMark = m_printing.checkMark(typeId);
    Q_EMIT billTypeChanged(typeId);
}

// Applies a bill type to the form once; the order matters: the panel is sized before the fields
// are placed, and the address and memo fonts are adapted after the layout decides what shows and
// how tall it is.
void WaybillForm::initFormType()
{
    // Callers force a fresh load by setting m_loadedTypeId to -1, as loadSavedWaybill does.
    if (m_typeId <= 0 || m_typeId == m_loadedTypeId)
        return;
    ui->bgImage->move(0, 0);
    ui->bgImage->show();
    loadParam(m_typeId);
    loadCheckBox();
    setControlsPosition(m_typeId, false);
    fillDictionaryLists();
    applyDateOption();
    if (ui->ckPrintSJROnly->isChecked())
        applySenderOnlyOption();
    adaptReceiverAddress();
    adjustMemoFonts();
    if (m_assist)
        m_assist->layoutApplied();
    m_loadedTypeId = m_typeId;
}

// The picture is looked up without regard to case in the image folder; an empty QImage comes back
// when no file is found.
QImage WaybillForm::templatePicture() const
{
    const std::optional<BillType> type = BillType::findByID(m_typeId);
    const QString stored = type ? type->imgFile().trimmed() : QString();
    // An empty image name in the type falls back to the shared default picture.
    const QString name = stored.isEmpty() ? QStringLiteral("dhd_default.jpg") : stored;
    const QString path = AppRoot::findFileNoCase(AppRoot::imageFolder(), name);
    return path.isEmpty() ? QImage() : QImage(path);
}

// Sizes the panel and background to the type, defaulting to 869 by 480 when a size is zero or
// negative, and loads the background picture.
void WaybillForm::loadParam(int typeId)
{
    const std::optional<BillType> type = BillType::findByID(typeId);
    if (!type)
        return;
    const int h = type->tHeight() > 0 ? type->tHeight() : 480;
    const int w = type->tWidth() > 0 ? type->tWidth() : 869;
    QString file = type->imgFile().trimmed();
    if (file.isEmpty())
        file = QStringLiteral("dhd_default.jpg");
    ui->panelImgBg->setFixedSize(w, h);
    ui->bgImage->setGeometry(0, 0, w, h);
    const QString path = AppRoot::findFileNoCase(AppRoot::imageFolder(), file);
    QPixmap pix;
    // A missing or unreadable picture leaves the background empty and reports the file name.
    if (path.isEmpty() || !pix.load(path)) {
        ui->bgImage->setPixmap(QPixmap());
        Prompter::instance().message(tr("载入背景图资源失败,失败图片文件：") + file, tr("提示"));
    } else {
        ui->bgImage->setPixmap(pix);
        // The picture is shown at its own size up to the panel size: a 1000 by 400 picture on a
        // 869 by 480 panel shows as 869 by 400.
        ui->bgImage->resize(pix.size().boundedTo(QSize(w, h)));
    }
    ui->shortbar->setFixedWidth(w);
    setMinimumWidth(w);
    adjustSize();
}

// Gives the thirteen free tick boxes their captions from the type, unticked and hidden until the
// layout shows them.
void WaybillForm::loadCheckBox()
{
    const std::optional<BillType> type = BillType::findByID(m_typeId);
    if (!type) {
        // Without a type every free box is hidden.
        for (QCheckBox* b : std::as_const(m_freeBoxes))
            b->hide();
        return;
    }
    // Example: captions "A,B" give boxes A and B and then defCheck2 to defCheck12; an empty text
    // splits into one empty caption, so box 0 has none.
    QStringList captions = type->checkBoxs().trimmed().split(QLatin1Char(','));
    // Padded to at least 13 entries so that each of the 13 boxes has a caption.
    while (captions.size() <= 12)
        captions << QStringLiteral("defCheck") + QString::number(captions.size());
    for (int i = 0; i < m_freeBoxes.size(); ++i) {
        QCheckBox* b = m_freeBoxes.at(i);
        b->setText(captions.at(i));
        b->setToolTip(captions.at(i));
        // Unticking with signals blocked keeps the form from counting as changed.
        b->blockSignals(true);
        b->setChecked(false);
        b->blockSignals(false);
        // A staggered start position, used until the layout places the box.
        b->move(20 * i, 30 * i + 30);
        b->raise();
        b->hide();
    }
}

// Places one field by its layout entry: hidden entries are only hidden, shown ones get geometry,
// any default value and the input colour.
void WaybillForm::applyItemLayout(QWidget* control, const ItemScreenLayout& l)
{
    if (!l.visible) {
        control->hide();
        return;
    }
    control->setGeometry(l.x, l.y, l.w, l.h);
    // The style sheet is scoped to the widget's class so that it does not reach the popup or child
    // widgets of other classes.
    const QString sheet = colorSheet(m_inputColor);
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        if (!l.defaultValue.isEmpty())
            e->setText(l.defaultValue);
        e->setStyleSheet(QStringLiteral("QLineEdit{") + sheet + QLatin1Char('}'));
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(control)) {
        if (!l.defaultValue.isEmpty())
            m->setPlainText(l.defaultValue);
        m->setStyleSheet(QStringLiteral("QPlainTextEdit{") + sheet + QLatin1Char('}'));
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        if (!l.defaultValue.isEmpty())
            c->setEditText(l.defaultValue);
        c->setStyleSheet(QStringLiteral("QComboBox{") + sheet + QLatin1Char('}'));
    } else if (auto* b = qobject_cast<QCheckBox*>(control)) {
        // For a tick box any non-empty default means ticked.
        if (!l.defaultValue.isEmpty())
            b->setChecked(true);
        b->setStyleSheet(QStringLiteral("QCheckBox{") + sheet + QLatin1Char('}'));
    }
    control->show();
    control->raise();
}

// Reads the type's layout file, applies its form options and places every layout item; colourOnly
// keeps the current input colour instead of reading the stored one, the rest is done in both
// cases.
void WaybillForm::setControlsPosition(int typeId, bool colourOnly)
{
    // On failure the previous layout file and the placed fields stay as they were.
    auto opened = LayoutFile::OpenCheckInif(typeId);
    if (!opened) {
        Prompter::instance().message(tr("调入项目参数失败!") + opened.error(), tr("错误"));
        return;
    }
    // Kept for saving options and the window position and for btNewClick's default values.
    m_layoutFile = std::move(opened).value();
    const FormOptions o = LayoutFile::readOptions(*m_layoutFile);
    ui->ckDestSiteIsCity->setChecked(o.destSiteIsCity);
    // Signals are blocked so that setting the box does not run applyDateOption in the middle of a
    // layout.
    ui->WantPrintRQ->blockSignals(true);
    ui->WantPrintRQ->setChecked(o.wantPrintRQ);
    ui->WantPrintRQ->blockSignals(false);
    ui->cfgPrintBigArea->blockSignals(true);
    ui->cfgPrintBigArea->setChecked(o.printBigArea);
    ui->cfgPrintBigArea->blockSignals(false);
    ui->cfgBigAreaHaveProv->blockSignals(true);
    ui->cfgBigAreaHaveProv->setChecked(o.bigAreaHaveProv);
    ui->cfgBigAreaHaveProv->blockSignals(false);
    // An unknown stored format is ignored; setting a known one converts the amount again through
    // currentTextChanged.
    if (kJedxFormats.contains(o.jedxFormat))
        ui->cbJEDXFormat->setCurrentText(o.jedxFormat);
    // The stored colour is matched against the item data of the colour list.
    if (!colourOnly) {
        m_inputColor = o.inputColor;
        int at = -1;
        for (int i = 0; i < ui->cbInputColor->count(); ++i) {
            if (ui->cbInputColor->itemData(i).toInt() == m_inputColor) {
                at = i;
                break;
            }
        }
        // A colour not in the list is added as a custom entry so the combo can show it.
        if (at < 0) {
            ui->cbInputColor->addItem(tr("自定义"), m_inputColor);
            at = ui->cbInputColor->count() - 1;
        }
        ui->cbInputColor->setCurrentIndex(at);
    }
    // Default texts written by the layout must not mark the waybill as changed.
    m_filling = true;
    const auto names = LayoutFile::itemNames(QStringLiteral("快递单"));
    for (const QString& n : names.valueOr({})) {
        if (QWidget* w = field(n))
            applyItemLayout(w, LayoutFile::readItem(*m_layoutFile, n));
    }
    m_filling = false;
}

// Places one field from the layout stored in the database; a lookup error leaves the field as it
// is, while a missing entry hides it.
void WaybillForm::setPosition(const QString& itemName)
{
    QWidget* w = field(itemName);
    if (!w)
        return;
    // The result carries both an error and a possibly empty entry, which are tested separately
    // below.
    const auto stored = LayoutFile::itemFromDatabase(m_typeId, itemName);
    if (!stored)
        return;
    if (!stored.value()) {
        w->hide();
        return;
    }
    const ItemScreenLayout& l = *stored.value();
    w->setGeometry(l.x, l.y, l.w, l.h);
    w->setVisible(l.visible);
    const QString init = l.defaultValue;
    if (!init.isEmpty()) {
        // The previous m_filling is restored rather than cleared, so a caller that was already
        // filling stays so.
        const bool wasFilling = m_filling;
        m_filling = true;
        if (qobject_cast<QCheckBox*>(w))
            static_cast<QCheckBox*>(w)->setChecked(true);
        else
            setFieldText(itemName, init);
        m_filling = wasFilling;
    }
}

// Joins the captions of ticked free boxes with commas: boxes A and C ticked give "A,C", none gives
// an empty text.
QString WaybillForm::getItemCheckTitle() const
{
    QStringList ticked;
    for (QCheckBox* b : m_freeBoxes) {
        if (b->isChecked())
            ticked << b->text();
    }
    return ticked.join(QLatin1Char(','));
}

// Ticks each box whose whole caption is among the comma-separated pieces; boxes not named are left
// as they are, except that an empty text unticks all.
void WaybillForm::setItemCheckTitle(const QString& text)
{
    if (text.isEmpty()) {
        for (QCheckBox* b : std::as_const(m_freeBoxes))
            b->setChecked(false);
        return;
    }
    const QStringList pieces = text.split(QLatin1Char(','));
    for (QCheckBox* b : std::as_const(m_freeBoxes)) {
        if (pieces.contains(b->text()))
            b->setChecked(true);
    }
}

// Fits the receiver address to what the layout shows: with province and city fields shown, a
// leading province then city is cut from the address; with neither shown, they are put in front of
// it.
void WaybillForm::adaptReceiverAddress()
{
    QWidget* prov = field(QStringLiteral("zdSKRS"));
    QWidget* city = field(QStringLiteral("zdSKRXS"));
    const bool provShown = prov->isVisibleTo(ui->panelImgBg);
    const bool cityShown = city->isVisibleTo(ui->panelImgBg);
    QString address = fieldText(QStringLiteral("zdSkrDZ")).trimmed();
    const QString p = fieldText(QStringLiteral("zdSKRS")).trimmed();
    const QString c = fieldText(QStringLiteral("zdSKRXS")).trimmed();
    const QString t = fieldText(QStringLiteral("edtSJRTown")).trimmed();
    // Example: province "P", city "C", address "P C Road 1" becomes "C Road 1" and then "Road 1".
    if (provShown && cityShown) {
        if (!p.isEmpty() && address.startsWith(p))
            address = address.mid(p.size()).trimmed();
        if (!c.isEmpty() && address.startsWith(c))
            address = address.mid(c.size()).trimmed();
    } else if (!provShown && !cityShown) {
        // With only one of the two shown, the address is left unchanged.
        const QString prefixed = withRegionInFront(address, p, c, t);
        // Nothing is written when the prefix adds nothing, so the field is not touched.
        if (prefixed == address)
            return;
        address = prefixed;
    } else {
        return;
    }
    // Written under m_filling, since the change comes from the layout and not from the user.
    const bool wasFilling = m_filling;
    m_filling = true;
    setFieldText(QStringLiteral("zdSkrDZ"), address);
    m_filling = wasFilling;
}

// Picks a font size for the two address memos from their line count and height: one line keeps 9
// points.
void WaybillForm::adjustMemoFonts()
{
    for (const QString& name : {QStringLiteral("zdHkrDZ"), QStringLiteral("zdSkrDZ")}) {
        auto* memo = static_cast<QPlainTextEdit*>(field(name));
        const int lines = memo->toPlainText().count(QLatin1Char('\n')) + 1;
        // For two or more lines: up to 21 pixels high gives 7 points; up to 23 (sender) or 22
        // (receiver) gives 8; taller gives 9. A 22-pixel memo gets 8 points in both, a 23-pixel
        // one 8 for the sender and 9 for the receiver.
        int size = 9;
        if (lines >= 2) {
            const int h = memo->height();
            const int limit8 = name == QLatin1String("zdHkrDZ") ? 23 : 22;
            size = h <= 21 ? 7 : (h <= limit8 ? 8 : 9);
        }
        QFont f = memo->font();
        f.setPointSize(size);
        memo->setFont(f);
    }
}

// Showing the date fields goes through setPosition, so their stored geometry and defaults come
// back; hiding only hides them.
void WaybillForm::applyDateOption()
{
    for (const QString& n : kDateFields) {
        if (ui->WantPrintRQ->isChecked())
            setPosition(n);
        else if (QWidget* w = field(n))
            w->hide();
    }
}

// The sender fields are shown from the stored layout unless the receiver-only option is ticked,
// when they are hidden.
void WaybillForm::applySenderOnlyOption()
{
    for (const QString& n : kSenderFields) {
        if (!ui->ckPrintSJROnly->isChecked())
            setPosition(n);
        else if (QWidget* w = field(n))
            w->hide();
    }
}

// Writes the option boxes, amount format and input colour into the layout file; announce chooses
// whether success or failure is reported.
void WaybillForm::saveFormOptions(bool announce)
{
    if (!m_layoutFile)
        return;
    // Read the file again first, so that what others wrote to it meanwhile is kept.
    m_layoutFile->reload();
    // The options are taken from the controls and m_inputColor, not from the file that was read.
    FormOptions o;
    o.destSiteIsCity = ui->ckDestSiteIsCity->isChecked();
    o.wantPrintRQ = ui->WantPrintRQ->isChecked();
    o.printBigArea = ui->cfgPrintBigArea->isChecked();
    o.bigAreaHaveProv = ui->cfgBigAreaHaveProv->isChecked();
    o.jedxFormat = ui->cbJEDXFormat->currentText();
    o.inputColor = m_inputColor;
    LayoutFile::writeOptions(*m_layoutFile, o);
    const Status s = m_layoutFile->save();
    if (announce) {
        if (s.ok())
            Prompter::instance().message(tr("模板选项设置已保存！"), tr("提示"));
        else
            Prompter::instance().message(tr("模板选项保存失败：") + s.error(), tr("错误"));
    }
}

// Stores the frame position and the tool bar place in the layout file; a failed save is ignored.
void WaybillForm::writeWindowPosition()
{
    if (!m_layoutFile)
        return;
    // Reloaded first so that options written meanwhile are not overwritten.
    m_layoutFile->reload();
    // Inside an MDI area the frame is the sub-window, whose position is what showEvent restores.
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    m_layoutFile->writeInteger(QStringLiteral("form"), QStringLiteral("PositionX"), frame->x());
    m_layoutFile->writeInteger(QStringLiteral("form"), QStringLiteral("PositionY"), frame->y());
    m_layoutFile->writeString(QStringLiteral("form"), QStringLiteral("PositionBar"),
                              m_barAtTop ? QStringLiteral("top") : QStringLiteral("bottom"));
    (void)m_layoutFile->save();
}

// ------------------------------------------------------------------ dictionaries

void WaybillForm::fillDictionaryList(QComboBox* box, const QString& dictName, const QString& scope, const QString& editEntry)
{
    // Refills a drop-down from its dictionary while keeping what the field shows; signals are
    // blocked so the refill neither marks the form changed nor counts as a choice.
    const QString current = box->currentText();
    // Example: an empty scope with type 7 reads ids "7,0", the type's own entries plus the shared
    // ones; any other scope is used as given.
    const QString ids = scope.isEmpty() ? QString::number(m_typeId) + QStringLiteral(",0") : scope;
    QStringList values = DictionaryStore().loadDMListByName(dictName, ids);
    values.removeDuplicates();
    box->blockSignals(true);
    box->clear();
    box->addItems(values);
    // A blank item lets the user pick an empty value, which dictionaryEntryChosen turns into an
    // empty text.
    box->addItem(QStringLiteral(" "));
    if (!editEntry.isEmpty())
        box->addItem(editEntry);
    // clear() also empties the edit text, so the saved text is put back.
    box->setEditText(current);
    box->blockSignals(false);
}

// Refills every dictionary list of the form and gives an empty origin site or sender signature the
// first dictionary value.
void WaybillForm::fillDictionaryLists()
{
    const bool wasFilling = m_filling;
    m_filling = true;
    for (const DictList& d : dictLists()) {
        auto* box = static_cast<QComboBox*>(field(QString::fromLatin1(d.control)));
        fillDictionaryList(box, QString::fromUtf8(d.dictionary), d.typeScoped ? QString() : QStringLiteral("0"),
                           QString::fromUtf8(d.editEntry));
    }
    // More than two items means at least one dictionary value besides the blank and the edit
    // entry.
    for (const QString& n : {QStringLiteral("cbFromSite"), QStringLiteral("zdSign")}) {
        auto* box = static_cast<QComboBox*>(field(n));
        if (box->currentText().trimmed().isEmpty() && box->count() > 2)
            box->setEditText(box->itemText(0));
    }
    m_filling = wasFilling;
}

// Handles a choice from a dictionary list: the edit entry opens the dictionary manager and refills
// the list, other choices stay with a blank one turned into empty text.
void WaybillForm::dictionaryEntryChosen(QComboBox* box, const QString& dictName, const QString& scope,
                                        const QString& editEntry)
{
    const QString chosen = box->currentText();
    // Lists without an edit entry pass an empty editEntry, which this test skips.
    if (!editEntry.isEmpty() && chosen == editEntry) {
        box->setEditText(QString());
        const bool typeScoped = scope.isEmpty();
        if (m_main)
            m_main->gotoDictManage(dictName, typeScoped ? QString::number(m_typeId) : QStringLiteral("all"));
        // The list is read again so that entries changed in the manager appear; the text was
        // cleared first, so the refill keeps it empty.
        fillDictionaryList(box, dictName, scope, editEntry);
        box->setEditText(QString());
        return;
    }
    box->setEditText(chosen.trimmed().isEmpty() ? QString() : chosen);
}

// ------------------------------------------------------------------ fields

QWidget* WaybillForm::field(const QString& name) const
{
    // Returns null for an unknown name; names are compared without regard to case.
    return m_fields.value(name.toUpper());
}

// Reads a field as text: tick boxes give "1" or an empty text, the date gives yyyy-MM-dd, and an
// unknown name gives an empty text.
QString WaybillForm::fieldText(const QString& name) const
{
    QWidget* w = field(name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* d = qobject_cast<QDateEdit*>(w))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (auto* b = qobject_cast<QCheckBox*>(w))
        return b->isChecked() ? QStringLiteral("1") : QString();
    return {};
}

// Writes a field by its kind; a tick box is ticked unless the text is empty or "0", and the date
// edit is not written here but through m_selDate.
void WaybillForm::setFieldText(const QString& name, const QString& text)
{
    QWidget* w = field(name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setEditText(text);
    else if (auto* b = qobject_cast<QCheckBox*>(w))
        b->setChecked(!text.isEmpty() && text != QLatin1String("0"));
}

// Any user edit makes the waybill unsaved and dirty; edits made while m_filling is set are
// ignored.
void WaybillForm::markChanged()
{
    if (m_filling)
        return;
    m_saved = false;
    m_dirty = true;
}

// Returns whether the caller may go on: true when nothing changed, when the user declines to save,
// or when the save succeeds; false on Cancel or a failed or refused save.
bool WaybillForm::askToSaveChanges(const QString& caption)
{
    if (!m_dirty)
        return true;
    switch (Prompter::instance().askYesNoCancel(tr("是否保存该快递单？"), caption)) {
    case Prompter::Answer::Yes:
        return save();
    case Prompter::Answer::No:
        // Declining clears the flag so the same changes are not asked about again.
        m_dirty = false;
        return true;
    case Prompter::Answer::Cancel:
        break;
    }
    return false;
}

// Used by closeEvent and by whoever closes the form as a document.
bool WaybillForm::confirmClose()
{
    return askToSaveChanges(tr("关闭快递单"));
}

// Puts the type combo and the tab bar back on m_describe, the type whose layout is on the form.
void WaybillForm::restoreTypeSelection()
{
    const int at = ui->cbFirstTypeName->findText(m_describe);
    if (at >= 0)
        ui->cbFirstTypeName->setCurrentIndex(at);
    for (int i = 0; i < ui->tbcCheckTypeName->count(); ++i) {
        if (ui->tbcCheckTypeName->tabText(i) == m_describe) {
            ui->tbcCheckTypeName->setCurrentIndex(i);
            break;
        }
    }
}

// Forgets the typed amount and takes the field's current text as the form's own, so a reopened
// converted amount is not converted again.
void WaybillForm::resetAmountMemory()
{
    m_typedAmount.clear();
    m_amountShown = fieldText(QStringLiteral("zdJEDX1")).trimmed();
}

void WaybillForm::setCaption(const QString& caption)
{
    setWindowTitle(caption);
}

// Writes year, zero-padded month and day from the chosen date, and the current clock time as hours
// and minutes, without marking the form changed.
void WaybillForm::applyChosenDate()
{
    const QDate d = m_selDate->date();
    const bool wasFilling = m_filling;
    m_filling = true;
    setFieldText(QStringLiteral("zdNian"), QString::number(d.year()));
    // Padded to two digits: March gives "03".
    setFieldText(QStringLiteral("zdYue"), QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')));
    setFieldText(QStringLiteral("zdRi"), QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')));
    // The time comes from the clock, not from the chosen date, so it changes on every call.
    setFieldText(QStringLiteral("zdTime"), Clock::instance().now().time().toString(QStringLiteral("hh:mm")));
    m_filling = wasFilling;
}

// Converts the amount field into the chosen format and reports whether the text could be
// converted; an empty field counts as success.
bool WaybillForm::convertAmount()
{
    auto* amount = static_cast<QLineEdit*>(field(QStringLiteral("zdJEDX1")));
    const QString text = amount->text().trimmed();
    // A text the form put there itself (a converted or reopened amount) stands for the amount typed before, if any;
    // anything else was typed.
    const QString typed = !text.isEmpty() && text == m_amountShown ? m_typedAmount : text;
    // An empty field resets the memory; a field still showing the form's own text with no typed
    // amount behind it is left as it is.
    if (typed.isEmpty()) {
        if (text.isEmpty())
            resetAmountMemory();
        return true;
    }
    // Example: typing 116.5 stores "116.5" here; after conversion the field shows the converted
    // text and m_amountShown holds it, so a later format change converts 116.5 again.
    m_typedAmount = typed;
    // Writes under m_filling so the conversion does not mark the form changed, and records the
    // text as the form's own.
    const auto show = [&](const QString& value) {
        const bool wasFilling = m_filling;
        m_filling = true;
        amount->setText(value);
        m_filling = wasFilling;
        m_amountShown = value;
    };
    // The conversion is shown before its problem is checked, so the field always ends with the
    // converter's text.
    const AmountText converted = amountInCapitals(typed, ui->cbJEDXFormat->currentText());
    // The field keeps what was typed when it cannot convert; the reason is a message, never a text to print.
    show(converted.text);
    // Each problem is reported with the typed text and makes the result false.
    switch (converted.problem) {
    case AmountText::Problem::None:
        return true;
    case AmountText::Problem::NotANumber:
        Prompter::instance().message(QStringLiteral("[") + typed +
                                         tr("]无效,请输入有效数字，例如：116.5  不接受全角数字,请尽量用小键盘输入~"),
                                     tr("提示"), Prompter::Icon::Warning);
        return false;
    case AmountText::Problem::TooManyDigits:
        Prompter::instance().message(QStringLiteral("[") + typed + tr("]超出位数限制，请选择位数更多的金额大写格式~"),
                                     tr("提示"), Prompter::Icon::Warning);
        return false;
    }
    return false;
}

// Gives the text a field prints: nothing for an unknown name, an empty text for a hidden field,
// the tick text for a tick box, and the visible text for other kinds.
std::optional<QString> WaybillForm::printableValue(const QString& itemName) const
{
    QWidget* w = field(itemName);
    if (!w)
        return std::nullopt;
    // A hidden field prints nothing. Visibility is judged against the panel, so a form that is not on screen still
    // prints.
    if (!w->isVisibleTo(ui->panelImgBg))
        return QString();
    // Widgets of other kinds give an empty text.
    QString value;
    if (auto* box = qobject_cast<QCheckBox*>(w))
        value = WaybillFields::tickText(box->isChecked(), m_checkMark);
    else if (auto* line = qobject_cast<QLineEdit*>(w))
        value = line->text();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        value = memo->toPlainText();
    else if (auto* list = qobject_cast<QComboBox*>(w))
        value = list->currentText();
    else if (auto* date = qobject_cast<QDateEdit*>(w))
        value = date->text();
    else if (auto* label = qobject_cast<QLabel*>(w))
        value = label->text();
    // The receiver prompt is never printed as a company.
    if (itemName.compare(QLatin1String("zdSKR"), Qt::CaseInsensitive) == 0 && value == receiverPrompt)
        value.clear();
    return value;
}

QString WaybillForm::billTypeLabel() const
{
    return ui->cbFirstTypeName->currentText();
}

// The callback captures this, so it may only be used while the form exists.
FieldSource WaybillForm::printedValues() const
{
    return [this](const QString& name) { return printableValue(name); };
}

// Writes the given name and text pairs without triggering markChanged for each one, then marks the
// form changed once.
void WaybillForm::fillFields(const QList<std::pair<QString, QString>>& values)
{
    const bool wasFilling = m_filling;
    m_filling = true;
    for (const auto& [name, text] : values)
        setFieldText(name, text);
    m_filling = wasFilling;
    // Called after m_filling is restored, so it takes effect unless the caller was already
    // filling.
    markChanged();
}

void WaybillForm::showSavedWaybill(const QString& typeDescribe, int recordId)
{
    loadSavedWaybill(typeDescribe, QString::number(recordId));
}

// Writes a recognized contact into the receiver or sender block; the two blocks differ only in
// their field names, picked here by the target.
void WaybillForm::applyMatchHandOver(const MatchHandOver& h)
{
    const ContactFields& f = h.fields;
    const bool receiver = h.target == MatchTarget::Receiver;
    const QString company = receiver ? QStringLiteral("zdSKR") : QStringLiteral("zdHKR");
    const QString contact = receiver ? QStringLiteral("zdSKRLXR") : QStringLiteral("zdHKRLXR");
    const QString phone = receiver ? QStringLiteral("zdskrDH") : QStringLiteral("zdhkrDH");
    const QString mobile = receiver ? QStringLiteral("skrHandset") : QStringLiteral("hkrHandset");
    const QString city = receiver ? QStringLiteral("zdSKRXS") : QStringLiteral("zdHKRXS");
    const QString province = receiver ? QStringLiteral("zdSKRS") : QStringLiteral("zdHKRS");
    const QString town = receiver ? QStringLiteral("edtSJRTown") : QStringLiteral("edtFJRTown");
    const QString address = receiver ? QStringLiteral("zdSkrDZ") : QStringLiteral("zdHkrDZ");
    const QString zip = receiver ? QStringLiteral("zdSKRYB") : QStringLiteral("zdHKRYB");
    const QString country = receiver ? QStringLiteral("edtCountryDest") : QStringLiteral("edtCountryFrom");
    // Written as the program's own filling: the recognized company must not be looked up and overwritten.
    const bool wasFilling = m_filling;
    m_filling = true;
    // The receiver takes every value, empty ones too; the sender keeps what the text does not give.
    auto put = [&](const QString& name, const QString& value) {
        if (receiver || !value.isEmpty())
            setFieldText(name, value);
    };
    // All ten fields of the block are emptied before the new values are written.
    for (const QString& n : {company, contact, phone, mobile, city, province, town, address, zip, country})
        setFieldText(n, QString());
    put(company, f.company);
    put(contact, f.name);
    put(phone, f.phone);
    put(mobile, f.mobile);
    // Phone and mobile are sorted by whether the mobile field shows: hidden, an empty phone takes
    // the mobile number; shown, a phone equal to the mobile is cleared so the number prints once.
    const bool mobileShown = field(mobile)->isVisibleTo(ui->panelImgBg);
    if (fieldText(phone).isEmpty() && !mobileShown)
        setFieldText(phone, f.mobile);
    else if (!f.phone.isEmpty() && f.phone == f.mobile && mobileShown)
        setFieldText(phone, QString());
    put(city, f.city);
    put(province, f.province);
    put(town, f.district);
    // When neither province nor city shows, they go in front of the address so the region still
    // prints.
    if (field(province)->isVisibleTo(ui->panelImgBg) || field(city)->isVisibleTo(ui->panelImgBg)) {
        put(address, f.address);
    } else {
        put(address, withRegionInFront(f.address, f.province, f.city, f.district));
    }
    put(zip, f.zip);
    put(country, f.country);
    // Only the receiver gets the destination and, when asked, the goods and remark; "##" in the
    // goods text becomes a line break.
    if (receiver) {
        setReceiverDestination(f.destination, f.province);
        if (h.withGoods)
            setFieldText(QStringLiteral("zdWPNR"), QString(h.goods).replace(QStringLiteral("##"), QStringLiteral("\n")));
        if (h.withRemark)
            setFieldText(QStringLiteral("zdBz"), f.remark);
    }
    m_filling = wasFilling;
    markChanged();
}

// Both calls go to PartyAssist, which holds the sender and destination logic.
bool WaybillForm::loadDefaultSender()
{
    return m_assist->loadDefaultSender();
}

void WaybillForm::setReceiverDestination(const QString& area, const QString& province)
{
    m_assist->setReceiverDestination(area, province);
}

// ------------------------------------------------------------------ saving and reopening

bool WaybillForm::save()
{
    // Saves the form as a record: a waybill from the history can only be saved as a new one after
    // asking, and a form already saved is refused with a message. Returns whether a record was
    // written.
    QString company = fieldText(QStringLiteral("zdSKR"));
    if (company == receiverPrompt)
        company.clear();
    const QDate today = Clock::instance().now().date();
    // Agreeing turns the record id to -1 so a new record is made; a date other than today may be
    // changed to today.
    if (m_fromHistory) {
        if (!Prompter::instance().ask(tr("该单据来自历史单据，历史单据不能修改！\n另存为新单据吗？"), tr("单据保存")))
            return false;
        m_recordId = -1;
        if (m_selDate->date() != today &&
            Prompter::instance().ask(tr("票据的日期与当前日期不符！\n修正为当前日期吗？(修正后日期：") +
                                         today.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(')'),
                                     tr("单据保存"))) {
            m_selDate->setDate(today);
        }
        m_saved = false;
    }
    // Also refuses when nothing changed since the last save, since markChanged is what clears
    // m_saved.
    if (m_saved) {
        Prompter::instance().message(tr("已经保存过了！"), tr("提示"));
        return false;
    }
    // Each field with a column gives its text; the date field gives the start of the chosen day.
    WaybillRecord r;
    for (const WaybillField& d : WaybillFields::all()) {
        const QString& column = d.column;
        if (column.isEmpty())
            continue;
        if (d.kind == Kind::Date)
            r.insert(column, m_selDate->date().startOfDay());
        else
            r.insert(column, fieldText(d.name));
    }
    // Written after the loop, so these three columns take these values even if a field also maps
    // to one of them.
    r.insert(QStringLiteral("收件单位"), company);
    r.insert(QStringLiteral("其他选项"), getItemCheckTitle());
    r.insert(QStringLiteral("票据标题"), ui->cbFirstTypeName->currentText());
    // Worked out before saving, for the message only: an update needs a positive id that the store
    // still holds.
    const bool update = m_recordId > 0 && WaybillStore().exists(m_recordId).valueOr(false);
    // With id -1 the store makes a new record; the id it returns becomes the form's record id.
    auto saved = WaybillStore().save(m_recordId, r);
    if (!saved) {
        Prompter::instance().message(tr("快递单保存失败：") + saved.error(), tr("错误"), Prompter::Icon::Error);
        return false;
    }
    m_recordId = saved.value();
    // Off during print-and-save, which shows no success message.
    if (m_saveMessages) {
        Prompter::instance().message(update ? tr("快递单修改保存成功（要修改成新快递单请先点击[复制]按钮）！ ")
                                            : tr("新快递单保存成功！ "),
                                     tr("提示"));
    }
    m_fromHistory = false;
    m_saved = true;
    m_dirty = false;
    setCaption(tr("快递单(") + m_describe + tr(")-ID=") + QString::number(m_recordId));
    return true;
}

// The save button: refuses a history waybill outright instead of offering a copy as save() does.
void WaybillForm::saveClicked()
{
    if (m_fromHistory) {
        Prompter::instance().message(tr("历史单据不能保存，请点击[拷贝]后,再保存为新单据！"), tr("提示"));
        return;
    }
    save();
    // The copy button is enabled even when the save was refused or failed.
    findChild<QPushButton*>(QStringLiteral("btCloneAs"))->setEnabled(true);
    m_saveMessages = true;
}

// Keeps every field but detaches the form from its record, so the next save makes a new one.
void WaybillForm::btCloneAsClick()
{
    m_fromHistory = false;
    m_recordId = -1;
    m_saved = false;
    setCaption(tr("快递单-") + m_describe + tr(" ID=-1"));
}

// Starts a new waybill on the same type: clears all but the sender and date fields, restores
// layout defaults, sets today's date and loads the default sender.
void WaybillForm::btNewClick()
{
    m_recordId = -1;
    // Held on while fields are cleared and the date is set, so neither marks the form changed nor
    // runs the date handler.
    m_filling = true;
    // Everything of the previous waybill goes but the sender: receiver, goods, fees, insured value, cash on
    // delivery, the amount in words and the ticks. Texts the layout gives a field come back.
    for (const WaybillField& d : WaybillFields::all()) {
        const QString& name = d.name;
        if (d.kind != Kind::Date && !kKeptOnNew.contains(name) && !kDateFields.contains(name))
            setFieldText(name, QString());
    }
    for (QCheckBox* b : std::as_const(m_freeBoxes))
        b->setChecked(false);
    // Defaults come from the layout file read by setControlsPosition; without it, cleared fields
    // stay empty.
    if (m_layoutFile) {
        const auto names = LayoutFile::itemNames(QStringLiteral("快递单"));
        for (const QString& n : names.valueOr({})) {
            QWidget* w = field(n);
            if (!w || kKeptOnNew.contains(w->objectName()) || kDateFields.contains(w->objectName()))
                continue;
            const ItemScreenLayout l = LayoutFile::readItem(*m_layoutFile, n);
            if (l.visible && !l.defaultValue.isEmpty())
                setFieldText(n, l.defaultValue);
        }
    }
    // Set under m_filling, so the derived date fields are written by the next call.
    m_selDate->setDate(Clock::instance().now().date());
    m_filling = false;
    applyChosenDate();
    // The sender block stays, or becomes the default sender again when that option is on.
    m_assist->loadDefaultSender();
    resetAmountMemory();
    m_saved = false;
    m_dirty = false;
    m_fromHistory = false;
    setCaption(tr("新快递单-ID=-1"));
    findChild<QPushButton*>(QStringLiteral("btCloneAs"))->setEnabled(false);
}

// Shows a saved record read-only: switches to its type when needed, fills the fields and ticks,
// restores the saved date and time, and marks the form as a history waybill.
void WaybillForm::loadSavedWaybill(const QString& typeDescribe, const QString& idText)
{
    // A text that is not a number gives 0, which loads nothing and shows ID 0 in the caption.
    const int id = idText.trimmed().toInt();
    m_recordId = id;
    const int typeId = getCheckTypeIDByDescribe(typeDescribe);
    if (typeId > 0 && typeId != m_typeId) {
        // Forces initFormType to apply the layout even if this type was loaded before.
        m_loadedTypeId = -1;
        switchToType(typeId, typeDescribe);
    }
    if (id > 0) {
        auto rec = WaybillStore().load(id);
        if (!rec) {
            Prompter::instance().message(tr("调出历史数据失败！"), tr("错误"));
        } else {
            // Held for the whole fill so that neither the field edits nor the date change mark the
            // form changed or overwrite the saved time.
            m_filling = true;
            const WaybillRecord& r = rec.value();
            for (const WaybillField& d : WaybillFields::all()) {
                const QString& column = d.column;
                if (column.isEmpty() || d.kind == Kind::Date || !r.contains(column))
                    continue;
                setFieldText(d.name, r.value(column).toString());
            }
            // The boxes of the saved waybill only: those it did not tick are unticked.
            setItemCheckTitle(QString());
            setItemCheckTitle(r.value(QStringLiteral("其他选项")).toString());
            // An invalid saved date keeps the date the form already had.
            const QDateTime sent = r.value(QStringLiteral("寄件日期")).toDateTime();
            if (sent.isValid())
                m_selDate->setDate(sent.date());
            // Written by hand because the date handler does nothing while m_filling is set.
            const QDate d = m_selDate->date();
            setFieldText(QStringLiteral("zdNian"), QString::number(d.year()));
            setFieldText(QStringLiteral("zdYue"), QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')));
            setFieldText(QStringLiteral("zdRi"), QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')));
            // The saved sending time stays as it was.
            setFieldText(QStringLiteral("zdTime"), r.value(QStringLiteral("寄件时间")).toString());
            m_filling = false;
        }
    }
    // Set even when the record could not be loaded, so the form still counts as a history waybill.
    m_fromHistory = true;
    m_saved = true;
    m_dirty = false;
    resetAmountMemory();
    setCaption(tr("历史保存单据查看（ID为：") + QString::number(id) + QLatin1Char(')'));
    findChild<QPushButton*>(QStringLiteral("btCloneAs"))->setEnabled(true);
}

// ------------------------------------------------------------------ printing

bool WaybillForm::dateCheck()
{
    // Brings the chosen date to today before printing; returns true in every case.
    const QDate today = Clock::instance().now().date();
    if (m_selDate->date() == today)
        return true;
    // The user is asked only when a date field would print; otherwise the date is corrected
    // silently.
    bool anyShown = false;
    for (const QString& n : {QStringLiteral("zdNian"), QStringLiteral("zdYue"), QStringLiteral("zdRi")})
        anyShown |= field(n)->isVisibleTo(ui->panelImgBg);
    // Agreeing turns the form into a new, unsaved waybill, since a history record may not take a
    // changed date.
    if (anyShown) {
        if (Prompter::instance().ask(tr("单据填写日期与系统当前日期不符,是否自动修改？"), tr("日期提示"))) {
            m_selDate->setDate(today);
            applyChosenDate();
            m_recordId = -1;
            m_saved = false;
            m_fromHistory = false;
        }
    } else {
        // The silent correction does not mark the form changed.
        m_filling = true;
        m_selDate->setDate(today);
        m_filling = false;
        applyChosenDate();
    }
    return true;
}

// Prints the form through PrintService, to the printer or, when a file name is given, to a PDF
// file; background is empty for normal printing and the type picture for alignment.
bool WaybillForm::runPrint(const QImage& background, std::optional<QString> pdfFile)
{
    PrintService::Job job;
    job.typeId = m_typeId;
    job.typeLabel = ui->cbFirstTypeName->currentText();
    job.parent = this;
    job.background = background;
    // An empty type label makes the type combo visible.
    if (job.typeLabel.isEmpty())
        ui->cbFirstTypeName->setVisible(true);
    // Refreshed so the tick text matches the type being printed.
    m_checkMark = m_printing.checkMark(m_typeId);
    // The receiver prompt is cleared from the field itself before printing.
    if (field(QStringLiteral("zdSKR")) && fieldText(QStringLiteral("zdSKR")) == receiverPrompt)
        setFieldText(QStringLiteral("zdSKR"), QString());
    if (pdfFile)
        return m_printing.printWaybillToPdf(job, printedValues(), *pdfFile, tr("已打印到PDF文件："));
    return m_printing.printWaybill(job, printedValues());
}

// Upper-cased names of the fields visible on the panel, for code that needs to know what the
// layout shows.
QSet<QString> WaybillForm::shownFieldNames() const
{
    QSet<QString> names;
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it)
        if (it.value()->isVisibleTo(ui->panelImgBg))
            names.insert(it.key().toUpper());
    return names;
}

// Corrects the date first, then prints with the button disabled until the print call returns.
bool WaybillForm::printWaybill()
{
    dateCheck();
    auto* button = findChild<QPushButton*>(QStringLiteral("printbutton"));
    button->setEnabled(false);
    const bool sent = runPrint({});
    button->setEnabled(true);
    return sent;
}

bool WaybillForm::printToPdf(const QString& fileName)
{
    return runPrint({}, fileName);
}

// Prints with the template picture as background, to line the layout up on paper.
bool WaybillForm::printAlignment()
{
    return runPrint(templatePicture());
}

// Prints and then saves once; afterwards the form keeps its fields with a cleared bill number and
// record id -1, so the next change is saved as a new waybill.
void WaybillForm::btPrintAndSaveClick()
{
    auto* self = findChild<QPushButton*>(QStringLiteral("btPrintAndSave"));
    // Turns off save()'s success message for this run and back on at the end.
    m_saveMessages = false;
    self->setEnabled(false);
    const bool printed = printWaybill();
    if (printed) {
        // Saved only when a page went to the printer, and as 保存 saves: a waybill from the history is refused,
        // and a failed save is reported and nothing goes on.
        if (m_fromHistory) {
            Prompter::instance().message(tr("历史单据不能保存，请点击[拷贝]后,再保存为新单据！"), tr("提示"));
        } else if (m_saved || save()) {
            // Clearing the bill number runs markChanged, so the saved and dirty flags are set
            // after it.
            setFieldText(QStringLiteral("zdPJBH"), QString());
            // Detaches from the saved record so that the printed one is not overwritten by the
            // next save.
            btCloneAsClick();
            findChild<QPushButton*>(QStringLiteral("btCloneAs"))->setEnabled(false);
            m_saved = true;
            m_dirty = false;
        }
    }
    self->setEnabled(true);
    m_saveMessages = true;
}

// Opens a preview of the printed form over the template picture; without stored print settings for
// the type it only shows a message.
void WaybillForm::showPreview()
{
    const auto bill = BillPrintRepository().load(m_typeId);
    if (!bill) {
        Prompter::instance().message(tr("请选择快递单的类型!"), tr("提示"));
        return;
    }
    m_checkMark = m_printing.checkMark(m_typeId);
    // The preview reads field values through printableValue while it is open, so it needs the form
    // to stay alive.
    auto* preview = new PrintPreviewDialog(bill.value(), templatePicture(),
                                         [this](const QString& n) { return printableValue(n); }, this);
    // The dialog deletes itself on close.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // Printing from the preview runs the same path as the print button, date check included.
    connect(preview, &PrintPreviewDialog::printRequested, this, &WaybillForm::printWaybill);
    if (m_main) {
        // The preview opens at the size it had when it was last closed.
        m_main->services().restorePlace(preview);
        connect(preview, &QDialog::finished, this, [this, preview] { m_main->services().savePlace(preview); });
    }
    preview->open();
}

// ------------------------------------------------------------------ events

bool WaybillForm::eventFilter(QObject* watched, QEvent* event)
{
    // Hides an overlay combo when focus leaves it for anything but its own popup, which takes
    // focus with PopupFocusReason when it opens.
    if (auto* overlay = qobject_cast<QComboBox*>(watched);
        overlay && event->type() == QEvent::FocusOut && m_overlayDict.contains(overlay) &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        overlay->hide(); // left without a choice: the field shows again
    }
    // A memo's double click arrives on its viewport, so the viewport's memo parent is taken as the
    // field; the event is consumed so the field does not also react to it.
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* target = w && qobject_cast<QPlainTextEdit*>(w->parentWidget()) ? w->parentWidget() : w;
        if (m_overlayOf.contains(target)) {
            openOverlay(target);
            return true;
        }
    }
    // A click on the background moves focus to the save button, which also makes an edited amount
    // field lose focus and convert.
    if (watched == ui->bgImage && event->type() == QEvent::MouseButtonPress) {
        ui->btSaveCheck->setFocus();
    } else if (watched == field(QStringLiteral("zdJEDX1"))) {
        auto* amount = static_cast<QLineEdit*>(watched);
        // Focus shows the typed amount again, selected, for editing; leaving converts it.
        if (event->type() == QEvent::FocusIn && !m_typedAmount.isEmpty()) {
            const bool wasFilling = m_filling;
            m_filling = true;
            amount->setText(m_typedAmount);
            m_filling = wasFilling;
            amount->selectAll();
        } else if (event->type() == QEvent::FocusOut) {
            convertAmount();
        }
    } else if (watched == ui->cbInputColor) {
        // Leaving the colour list stores the options without a message.
        if (event->type() == QEvent::FocusOut)
            saveFormOptions(false);
        // F7 picks any colour: earlier custom entries are removed, the new colour is added as the
        // only one and the layout is coloured again.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
            const QColor c = QColorDialog::getColor(Qt::white, this);
            if (c.isValid()) {
                for (int i = ui->cbInputColor->count() - 1; i >= 0; --i) {
                    if (ui->cbInputColor->itemText(i) == tr("自定义"))
                        ui->cbInputColor->removeItem(i);
                }
                // Stored in the form's packed colour order, as colorSheet expects.
                m_inputColor = toBgr(c.red(), c.green(), c.blue());
                ui->cbInputColor->addItem(tr("自定义"), m_inputColor);
                ui->cbInputColor->setCurrentIndex(ui->cbInputColor->count() - 1);
                setControlsPosition(m_typeId, true);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the tool bar to the top or the bottom of the form layout; the button then shows the way it
// would move next.
void WaybillForm::placeToolBar(bool atTop)
{
    m_barAtTop = atTop;
    // Removed first so that insertWidget does not place the same widget twice.
    ui->formLayout->removeWidget(ui->toolBarCheck);
    ui->formLayout->insertWidget(m_barAtTop ? 0 : ui->formLayout->count(), ui->toolBarCheck);
    ui->btPositionUpDown->setText(m_barAtTop ? tr("下") : tr("上"));
}

// Restores the tool bar place, defaulting to top, and, inside an MDI area, the sub-window
// position, with negative coordinates clamped to zero.
void WaybillForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_layoutFile)
        return;
    placeToolBar(m_layoutFile->readString(QStringLiteral("form"), QStringLiteral("PositionBar"), QStringLiteral("top")) ==
                 QLatin1String("top"));
    // A form not in an MDI sub-window keeps its place.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : nullptr;
    if (frame) {
        const int x = m_layoutFile->readInteger(QStringLiteral("form"), QStringLiteral("PositionX"), 0);
        const int y = m_layoutFile->readInteger(QStringLiteral("form"), QStringLiteral("PositionY"), 0);
        frame->move(qMax(0, x), qMax(0, y));
    }
}

// Closing is cancelled when the user cancels the save question or the save fails; otherwise the
// window place is stored, child windows are hidden and listeners are told no type is shown.
void WaybillForm::closeEvent(QCloseEvent* event)
{
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    writeWindowPosition();
    // Child windows are only hidden here; the destructor deletes them.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            child->hide();
    }
    // Zero tells listeners that no bill type is shown any more.
    Q_EMIT billTypeChanged(0);
    event->accept();
}

// Turns Alt+S aimed at any widget of the form into a click of its save button, while the button is
// enabled.
bool WaybillForm::SaveShortcutFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Any other event type goes on unchanged.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only Alt with no other modifier counts; the keypad flag is ignored, so Alt+Shift+S or
    // Ctrl+Alt+S pass through.
    if (key->key() != Qt::Key_S || (key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys aimed outside the form, or arriving while the save button is gone or disabled, are left
    // to others.
    if (!w || !m_save || !(w == m_form || m_form->isAncestorOf(w)) || !m_save->isEnabled())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken as a key of the form: no menu or other mnemonic of the window sees it.
        event->accept();
        return true;
    }
    // Holding the keys down clicks once, not once per repeat.
    if (!key->isAutoRepeat())
        m_save->click();
    return true;
}

} // namespace qsn
