/*
 * Attaches sender and receiver behaviour to one WaybillForm: address-book picks, company-name
 * lookups, the default sender, telephone/mobile rules, the receiver's destination site and code,
 * and editable combo boxes laid over the company and region fields. Fields are reached through the
 * object names in names(). Writes made here run under Filling, which sets the form's filling flag;
 * handlers that check isFilling() then skip their own lookups. eventFilter is the hub: focus
 * entering a field opens its overlay, and focus leaving it (other than to its own drop-down) hides
 * the overlay and writes back. layoutApplied must run after each template layout so the pick
 * circles are placed and the overlays hidden. The object registers with AddressBookEvents when
 * built and unregisters when destroyed.
 */
#include "app/waybill/PartyAssist.h"

#include "core/address/DestinationCode.h"
#include "core/address/RegionStore.h"
#include "app/common/AddressBookEvents.h"
#include "core/common/Prompter.h"
#include "core/records/PartyLookup.h"
#include "core/records/PersonStore.h"
#include "app/records/RecordsCommands.h"
#include "core/records/Person.h"
#include "app/shell/MainWindow.h"
#include "app/waybill/WaybillForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace qsn {

namespace {

// Sets the form's filling state for a scope, so that what is written does not start lookups of its own.
class Filling
{
public:
    // The previous flag is restored rather than cleared, so a nested Filling inside another leaves
    // the outer scope still filling.
    explicit Filling(WaybillForm& form) : m_form(form), m_was(form.isFilling()) { m_form.setFilling(true); }
    ~Filling() { m_form.setFilling(m_was); }

private:
    WaybillForm& m_form;
    bool m_was;
};

// An extra item at the end of the sender list; choosing it opens the address-book picker instead
// of being written into the field.
const QString kEditSender = QStringLiteral("修改-[发件人信息]");

// A street address with province, city and town in front, each only when the address does not hold it already.
QString addressWithRegionInFront(const Person& p)
{
    return DestinationCode::addressWithRegion(p.省, p.市, p.镇区, p.地址);
}

bool leftForGood(QEvent* event)
{
    // Opening a combo's drop-down moves focus with PopupFocusReason; that must not count as
    // leaving the overlay, or the overlay would close as its list opens.
    return event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
}

} // namespace

const PartyAssist::Names& PartyAssist::names(Party party)
{
    // Function-local statics are built once, so the returned references stay valid for the whole
    // program.
    static const Names sender{QStringLiteral("zdHKR"),         QStringLiteral("zdHKRLXR"), QStringLiteral("zdhkrDH"),
                              QStringLiteral("hkrHandset"),    QStringLiteral("zdHKRS"),   QStringLiteral("zdHKRXS"),
                              QStringLiteral("edtFJRTown"),    QStringLiteral("zdHkrDZ"),  QStringLiteral("zdHKRYB"),
                              QStringLiteral("edtCountryFrom")};
    static const Names receiver{QStringLiteral("zdSKR"),         QStringLiteral("zdSKRLXR"), QStringLiteral("zdskrDH"),
                                QStringLiteral("skrHandset"),    QStringLiteral("zdSKRS"),   QStringLiteral("zdSKRXS"),
                                QStringLiteral("edtSJRTown"),    QStringLiteral("zdSkrDZ"),  QStringLiteral("zdSKRYB"),
                                QStringLiteral("edtCountryDest")};
    // Any party other than Sender gets the receiver's names.
    return party == Party::Sender ? sender : receiver;
}

// Parented to the form, so it is destroyed with it and the destructor's unregistering happens
// then.
PartyAssist::PartyAssist(WaybillForm& form) : QObject(&form), m_form(form)
{
    setObjectName(QStringLiteral("PartyAssist"));
    QWidget* panel = m_form.templatePanel();

    // The address book presses this button of the form once it has written the chosen entry.
    auto* selected = new QPushButton(&m_form);
    // A click only sets m_picked; callSelect reads the flag after fetchOnePerson returns to tell a
    // pick from a cancel.
    selected->setObjectName(QStringLiteral("_btSelectAction"));
    selected->hide();
    connect(selected, &QPushButton::clicked, this, [this] { m_picked = true; });

    // The address book's changes reach the open form at once.
    AddressBookEvents& book = AddressBookEvents::instance();
    // Paired with removeWaybillForm in the destructor.
    book.addWaybillForm();
    connect(&book, &AddressBookEvents::entriesChanged, this, [this] {
        // The company lists are read again when next opened.
        m_cbHKR->clear();
        m_cbSKR->clear();
    });
    connect(&book, &AddressBookEvents::defaultSenderChanged, this, &PartyAssist::defaultSenderChanged);
    connect(&book, &AddressBookEvents::entryHanded, this, [this](const Person& p) {
        // The party comes from the entry's type field: anything other than the sender type goes to
        // the receiver fields.
        const Party party = p.单位类型.trimmed() == Person::sender ? Party::Sender : Party::Receiver;
        {
            // The company is written while filling, so companyTyped does not run a lookup;
            // fillParty then writes the other fields from the handed entry.
            Filling filling(m_form);
            m_form.setFieldText(names(party).company, p.全称);
        }
        fillParty(party, p);
        m_form.markChanged();
        m_form.activateWindow();
    });

    // Created hidden; layoutApplied positions and shows them.
    m_shpHKR = makeCircle(QStringLiteral("shpHKR"), tr("点击选取寄件人"), Party::Sender);
    m_shpskr = makeCircle(QStringLiteral("shpskr"), tr("点击选取收件人"), Party::Receiver);

    // Overlays start hidden and are filtered on both the combo and its line edit: the combo for
    // focus and keys, the line edit for double-clicks.
    auto overlay = [&](const QString& name) {
        auto* box = new QComboBox(panel);
        box->setObjectName(name);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->hide();
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this); // a double-click selects the text
        return box;
    };
    m_cbHKR = overlay(QStringLiteral("cb_hKR"));
    m_cbSKR = overlay(QStringLiteral("cb_SKR"));
    m_cbS = overlay(QStringLiteral("Cb_S"));
    m_cbXS = overlay(QStringLiteral("Cb_XS"));
    m_cbQXZ = overlay(QStringLiteral("Cb_QXZ"));

    for (Party party : {Party::Sender, Party::Receiver}) {
        const Names& n = names(party);
        QComboBox* box = party == Party::Sender ? m_cbHKR : m_cbSKR;
        connect(box, &QComboBox::editTextChanged, this, [this, party, box](const QString& text) {
            // What is typed or chosen in the list goes into the field, which looks the company up.
            if (box->isHidden() || text == kEditSender)
                return;
            // The write is skipped when the field already holds the text; otherwise it reaches
            // companyTyped, which looks the company up.
            if (m_form.fieldText(names(party).company) != text)
                m_form.setFieldText(names(party).company, text);
        });
        // Only the edit-sender item acts on activation; every other choice is handled through
        // editTextChanged.
        connect(box, &QComboBox::textActivated, this, [this, box](const QString& text) {
            if (text != kEditSender)
                return;
            box->hide();
            callSenderSelect();
        });
        auto* company = qobject_cast<QLineEdit*>(m_form.field(n.company));
        connect(company, &QLineEdit::textChanged, this, [this, party] { companyTyped(party); });
        company->installEventFilter(this);
        m_form.field(n.phone)->installEventFilter(this);
        // A typed mobile is copied into an empty phone; writes made while filling are left to
        // applyPhoneRules.
        connect(qobject_cast<QLineEdit*>(m_form.field(n.mobile)), &QLineEdit::textChanged, this, [this, party] {
            if (!m_form.isFilling())
                copyMobileIntoEmptyPhone(party);
        });
        for (const QString& f : {n.province, n.city, n.town})
            m_form.field(f)->installEventFilter(this);
    }

    // The address memos: their font follows the number of lines; a double-click selects the whole address.
    for (const QString& name : {names(Party::Sender).address, names(Party::Receiver).address}) {
        auto* memo = qobject_cast<QPlainTextEdit*>(m_form.field(name));
        memo->installEventFilter(this);
        memo->viewport()->installEventFilter(this);
    }

    const Names& r = names(Party::Receiver);
    // Only the receiver's region fields drive the destination site and code.
    connect(qobject_cast<QLineEdit*>(m_form.field(r.province)), &QLineEdit::textChanged, this,
            [this] { receiverRegionChanged(Region::Province); });
    connect(qobject_cast<QLineEdit*>(m_form.field(r.city)), &QLineEdit::textChanged, this,
            [this] { receiverRegionChanged(Region::City); });
    connect(qobject_cast<QLineEdit*>(m_form.field(r.town)), &QLineEdit::textChanged, this,
            [this] { receiverRegionChanged(Region::Town); });

    // The province list: every change goes into the field at once and empties that party's city and town.
    connect(m_cbS, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // Text set while the list is hidden is ignored; openRegionOverlay sets its text with
        // signals blocked.
        if (m_cbS->isHidden())
            return;
        // m_regionParty is set by openRegionOverlay, so the same list serves both parties.
        const Names& n = names(m_regionParty);
        if (m_form.fieldText(n.province) == text)
            return;
        m_form.setFieldText(n.province, text);
        m_form.setFieldText(n.city, QString());
        m_form.setFieldText(n.town, QString());
    });
    // Unlike the province, city and town are written only on activation or when focus leaves the
    // list.
    connect(m_cbXS, &QComboBox::activated, this, [this] { leaveRegionOverlay(Region::City); });
    connect(m_cbQXZ, &QComboBox::activated, this, [this] { leaveRegionOverlay(Region::Town); });

    // Each option box is looked up by name; a form without one simply has no handler for it.
    if (auto* box = m_form.findChild<QCheckBox*>(QStringLiteral("ckDestSiteIsCity")))
        connect(box, &QCheckBox::clicked, this, [this] { recomputeSite(true); });
    if (auto* box = m_form.findChild<QCheckBox*>(QStringLiteral("cfgBigAreaHaveProv")))
        connect(box, &QCheckBox::clicked, this, [this] {
            setReceiverDestination(m_form.fieldText(QStringLiteral("zdSJRArea")),
                       m_form.fieldText(names(Party::Receiver).province));
        });
    if (auto* box = m_form.findChild<QCheckBox*>(QStringLiteral("cfgPrintBigArea")))
        connect(box, &QCheckBox::clicked, this, &PartyAssist::showBigArea);
    if (auto* box = m_form.findChild<QCheckBox*>(QStringLiteral("ckHandset2Phone")))
        connect(box, &QCheckBox::clicked, this, [this](bool merge) {
            const Names& n = names(Party::Receiver);
            const QString phone = m_form.fieldText(n.phone);
            const QString mobile = m_form.fieldText(n.mobile);
            // Ticking merges the mobile into the receiver's phone field, unticking takes it out
            // again.
            m_form.setFieldText(n.phone, merge ? DestinationCode::mergeMobile(phone, mobile)
                                               : DestinationCode::unmergeMobile(phone, mobile));
        });
}

PartyAssist::~PartyAssist()
{
    AddressBookEvents::instance().removeWaybillForm();
}

QStringList PartyAssist::senderValues() const
{
    const Names& n = names(Party::Sender);
    QStringList out;
    // Ten values in a fixed order; defaultSenderChanged compares two such lists element by
    // element.
    for (const QString& f : {n.company, n.contact, n.phone, n.mobile, n.province, n.city, n.town, n.address, n.zip,
                             n.country})
        out << m_form.fieldText(f);
    return out;
}

void PartyAssist::defaultSenderChanged()
{
    MainWindow* main = m_form.mainWindow();
    if (!main || main->terminating() || !main->useDefaultSender())
        return;
    const QStringList now = senderValues();
    const bool untouched = now == m_defaultSenderValues;
    // The new default is loaded only if the fields still hold the last loaded default or are all
    // blank, so a sender the user edited is kept.
    const bool empty = std::all_of(now.cbegin(), now.cend(), [](const QString& v) { return v.trimmed().isEmpty(); });
    if (untouched || empty)
        loadDefaultSender();
}

QPushButton* PartyAssist::makeCircle(const QString& name, const QString& tip, Party party)
{
    auto* circle = new QPushButton(m_form.templatePanel());
    circle->setObjectName(name);
    circle->setToolTip(tip);
    // 16×16 with an 8 px border radius draws a circle.
    circle->setFixedSize(16, 16);
    circle->setCursor(Qt::PointingHandCursor);
    // No focus, so a click does not take focus from a field and close its overlay.
    circle->setFocusPolicy(Qt::NoFocus);
    // A red ring that fills red under the mouse.
    circle->setStyleSheet(QStringLiteral("QPushButton{border:2px solid red;border-radius:8px;background:transparent;}"
                                         "QPushButton:hover{background:red;}"));
    circle->hide();
    connect(circle, &QPushButton::clicked, this, [this, party] { callSelect(party); });
    return circle;
}

bool PartyAssist::shown(const QString& field) const
{
    QWidget* w = m_form.field(field);
    // isVisibleTo checks visibility relative to the template panel, so it holds even while the
    // panel itself is not on screen.
    return w && w->isVisibleTo(m_form.templatePanel());
}

bool PartyAssist::isChecked(const QString& option) const
{
    auto* box = m_form.findChild<QCheckBox*>(option);
    return box && box->isChecked();
}

void PartyAssist::layoutApplied()
{
    for (QPushButton* circle : {m_shpHKR, m_shpskr}) {
        QWidget* company = m_form.field(names(circle == m_shpHKR ? Party::Sender : Party::Receiver).company);
        if (!company->isVisibleTo(m_form.templatePanel())) {
            circle->hide();
            continue;
        }
        const QRect g = company->geometry();
        // The circle goes 18 px left of the field (16 px wide plus a 2 px gap) when there is room,
        // otherwise 2 px right of it; e.g. a field at left 10 gets the circle on its right.
        const int x = g.left() >= 18 ? g.left() - 18 : g.right() + 2;
        // Centred vertically: a 24 px high field at top 100 puts the circle at 104.
        circle->move(x, g.top() + (g.height() - circle->height()) / 2);
        circle->show();
        circle->raise();
    }
    // A new layout moves the fields, so any open overlay is hidden.
    for (QComboBox* box : {m_cbHKR, m_cbSKR, m_cbS, m_cbXS, m_cbQXZ})
        box->hide();
}

// ------------------------------------------------------------------ default sender

void PartyAssist::formOpened(bool openedByUser)
{
    MainWindow* main = m_form.mainWindow();
    // Only forms the user opened get the default sender or the question.
    if (!main || main->terminating() || !main->useDefaultSender() || !openedByUser)
        return;
    if (loadDefaultSender())
        return;
    if (!Prompter::instance().ask(
            tr("系统当前还没有设置默认寄件人，现在设置吗？\n如果不需要自动填入寄件人，请在系统选项中关闭"
               "\"启用默认寄件人\"选项!"),
            tr("调入默认寄件人")))
        return;
    // The address book opens on its sender tab; once it closes, the default is tried again, and
    // without one the fields stay as they are.
    openPersonManage(main, AddressBookWindow::SenderTab);
    loadDefaultSender();
}

bool PartyAssist::loadDefaultSender()
{
    MainWindow* main = m_form.mainWindow();
    if (!main || main->terminating() || !main->useDefaultSender())
        return false;
    const auto found = PersonStore().defaultSender();
    // A read error and no default are both treated as nothing loaded.
    if (!found || !found.value())
        return false;
    const Person& p = *found.value();
    const Names& n = names(Party::Sender);
    Filling filling(m_form);
    // The same address as when the entry is picked by hand: with its region in front on a form without province
    // and city boxes.
    const QString address = !shown(n.province) && !shown(n.city) ? addressWithRegionInFront(p) : p.地址;
    const QList<std::pair<QString, QString>> values = {
        {n.province, p.省},    {n.city, p.市},    {n.company, p.全称}, {n.address, address}, {n.zip, p.邮编},
        {n.contact, p.联系人}, {n.phone, p.电话}, {n.country, p.国家}, {n.mobile, p.手机},  {n.town, p.镇区}};
    for (const auto& [field, value] : values)
        m_form.setFieldText(field, value);
    // When phone and mobile hold the same number, the phone field is cleared so the number appears
    // once.
    if (!p.电话.isEmpty() && p.电话 == p.手机)
        m_form.setFieldText(n.phone, QString());
    // Snapshot used by defaultSenderChanged to tell whether the user has edited the sender since.
    m_defaultSenderValues = senderValues();
    return true;
}

// ------------------------------------------------------------------ address book picker

void PartyAssist::callSenderSelect()
{
    callSelect(Party::Sender);
}

void PartyAssist::callReceiverSelect()
{
    callSelect(Party::Receiver);
}

void PartyAssist::callSelect(Party party)
{
    const Names& n = names(party);
    PersonPickTarget target;
    target.form = &m_form;
    // Maps each entry field of the address book to this party's form control.
    target.controls = {{QStringLiteral("全称"), n.company}, {QStringLiteral("联系人"), n.contact},
                       {QStringLiteral("电话"), n.phone},   {QStringLiteral("手机"), n.mobile},
                       {QStringLiteral("省"), n.province},  {QStringLiteral("市"), n.city},
                       {QStringLiteral("镇区"), n.town},    {QStringLiteral("地址"), n.address},
                       {QStringLiteral("邮编"), n.zip},     {QStringLiteral("国家"), n.country}};
    // With neither province nor city shown, the picked address carries its region in front.
    target.addressWithRegion = !shown(n.province) && !shown(n.city);
    if (party == Party::Receiver) {
        target.controls.insert(QStringLiteral("扩展信息"), QStringLiteral("zdSFKHBM"));
        target.destinationControl = QStringLiteral("zdSJRArea");
        target.destinationWithProvince = isChecked(QStringLiteral("cfgBigAreaHaveProv"));
    }
    // Reset before the picker opens; only the hidden _btSelectAction button sets it.
    m_picked = false;
    {
        // The picker writes the fields while filling, so no lookups start; the phone rules and
        // receiver codes then run explicitly below.
        Filling filling(m_form);
        fetchOnePerson(m_form.mainWindow(), party == Party::Sender ? Person::sender : Person::receiver,
                       party == Party::Sender ? tr("选择寄件单位") : tr("选择收件人"), target);
    }
    // A cancelled pick changes nothing and does not mark the form changed.
    if (!m_picked)
        return;
    applyPhoneRules(party);
    if (party == Party::Receiver) {
        recomputeSite(true);
        recomputeCode();
    }
    m_form.markChanged();
}

// ------------------------------------------------------------------ company lookup

void PartyAssist::companyTyped(Party party)
{
    if (m_form.isFilling())
        return;
    const QString name = m_form.fieldText(names(party).company).trimmed();
    // An empty name and the receiver field's prompt text are not looked up.
    if (name.isEmpty() || (party == Party::Receiver && name == WaybillForm::receiverPrompt))
        return;
    const auto found = PartyLookup().byCompanyName(name);
    if (!found || !found.value())
        return; // nothing found, or the address book unreadable: the fields stay as typed
    fillParty(party, *found.value());
}

void PartyAssist::fillParty(Party party, const Person& p)
{
    const Names& n = names(party);
    {
        Filling filling(m_form);
        QString address = p.地址;
        if (!shown(n.province) && !shown(n.city))
            address = addressWithRegionInFront(p);
        const QList<std::pair<QString, QString>> values = {
            {n.province, p.省}, {n.city, p.市},      {n.town, p.镇区}, {n.address, address}, {n.contact, p.联系人},
            {n.phone, p.电话},  {n.country, p.国家}, {n.zip, p.邮编},  {n.mobile, p.手机}};
        for (const auto& [field, value] : values)
            m_form.setFieldText(field, value);
        // Applied while still filling, so a merged phone written here does not start further
        // handlers.
        applyPhoneRules(party);
    }
    if (party == Party::Receiver) {
        recomputeSite(true);
        recomputeCode();
    }
}

// ------------------------------------------------------------------ telephone and mobile

void PartyAssist::copyMobileIntoEmptyPhone(Party party)
{
    const Names& n = names(party);
    // The mobile is copied only into an empty phone, and only when the mobile field is hidden on
    // this template.
    if (m_form.fieldText(n.phone).isEmpty() && !shown(n.mobile))
        m_form.setFieldText(n.phone, m_form.fieldText(n.mobile));
}

void PartyAssist::applyPhoneRules(Party party)
{
    copyMobileIntoEmptyPhone(party);
    // Merging applies only to the receiver and only with ckHandset2Phone ticked.
    if (party != Party::Receiver || !isChecked(QStringLiteral("ckHandset2Phone")))
        return;
    const Names& n = names(party);
    m_form.setFieldText(n.phone, DestinationCode::mergeMobile(m_form.fieldText(n.phone), m_form.fieldText(n.mobile)));
}

// ------------------------------------------------------------------ destination site and code

void PartyAssist::receiverRegionChanged(Region changed)
{
    if (m_form.isFilling())
        return;
    // A province change only recomputes the code; a city change always recomputes the site, a town
    // change only when the site follows the city.
    if (changed != Region::Province)
        recomputeSite(changed == Region::City);
    recomputeCode();
}

void PartyAssist::recomputeSite(bool cityChanged)
{
    const Names& n = names(Party::Receiver);
    QString site;
    // With ckDestSiteIsCity off, a city change writes an empty site and a town change leaves it
    // alone.
    if (isChecked(QStringLiteral("ckDestSiteIsCity")))
        site = DestinationCode::destinationSite(m_form.fieldText(n.city), m_form.fieldText(n.town));
    else if (!cityChanged)
        return;
    Filling filling(m_form);
    m_form.setFieldText(QStringLiteral("cbDestSite"), site);
}

void PartyAssist::recomputeCode()
{
    const Names& n = names(Party::Receiver);
    Filling filling(m_form);
    m_form.setFieldText(QStringLiteral("zdSJRArea"),
                        DestinationCode::code(m_form.fieldText(n.province), m_form.fieldText(n.city),
                                              m_form.fieldText(n.town), isChecked(QStringLiteral("cfgBigAreaHaveProv"))));
}

void PartyAssist::setReceiverDestination(const QString& area, const QString& province)
{
    Filling filling(m_form);
    m_form.setFieldText(QStringLiteral("zdSJRArea"),
                        DestinationCode::bigArea(area, province, isChecked(QStringLiteral("cfgBigAreaHaveProv"))));
}

// ------------------------------------------------------------------ shortcut codes

QString PartyAssist::getContentByShortcutKey(const QString& text)
{
    // A lookup error warns and keeps the typed text; a code with no match also keeps it; a match
    // returns the full name.
    const auto found = PartyLookup().nameByShortcut(text);
    if (!found) {
        Prompter::instance().message(tr("简码提取错误！"), tr("简码输入"), Prompter::Icon::Warning);
        return text;
    }
    return found.value().value_or(text);
}

// ------------------------------------------------------------------ lists over the fields

void PartyAssist::openCompanyOverlay(Party party)
{
    QComboBox* box = party == Party::Sender ? m_cbHKR : m_cbSKR;
    QWidget* field = m_form.field(names(party).company);
    // Filled only when empty; the sender list ends with a blank item and the edit-sender item.
    if (box->count() == 0) {
        box->addItems(loadCompanyList(party == Party::Sender ? Person::sender : Person::receiver));
        if (party == Party::Sender) {
            box->addItem(QStringLiteral(" "));
            box->addItem(kEditSender);
        }
    }
    QString text = m_form.fieldText(names(party).company);
    // The receiver prompt text is shown as an empty edit text.
    if (party == Party::Receiver && text == WaybillForm::receiverPrompt)
        text.clear();
    box->setGeometry(field->geometry());
    // Signals are blocked so setting index and text does not write back into the field through
    // editTextChanged.
    box->blockSignals(true);
    box->setCurrentIndex(-1);
    box->setEditText(text);
    box->blockSignals(false);
    box->show();
    box->raise();
    box->setFocus();
}

void PartyAssist::leaveCompanyOverlay(Party party)
{
    QComboBox* box = party == Party::Sender ? m_cbHKR : m_cbSKR;
    if (box->isHidden())
        return;
    box->hide();
    const QString text = box->currentText().trimmed();
    if (text.isEmpty() || text == kEditSender)
        return;
    // A typed shortcut code is replaced by the company name it stands for, when one is found.
    const QString name = getContentByShortcutKey(text);
    const QString company = names(party).company;
    if (m_form.fieldText(company) != name)
        m_form.setFieldText(company, name);
}

void PartyAssist::openRegionOverlay(Party party, Region region)
{
    // Remembered for the province handler and leaveRegionOverlay, which both write to this party's
    // fields.
    m_regionParty = party;
    const Names& n = names(party);
    QComboBox* box = region == Region::Province ? m_cbS : region == Region::City ? m_cbXS : m_cbQXZ;
    const QString province = m_form.fieldText(n.province).trimmed();
    const QString city = m_form.fieldText(n.city).trimmed();
    QString fieldName = n.town;
    box->blockSignals(true);
    if (region == Region::Province) {
        fieldName = n.province;
        // Provinces are loaded and sorted once and then reused for both parties.
        if (box->count() == 0) {
            QStringList provinces = RegionStore().loadProvinces();
            RegionStore::sortChinese(provinces);
            box->addItems(provinces);
        }
    } else if (region == Region::City) {
        fieldName = n.city;
        // The city list is reloaded each time; with no province, whatever list it held last stays.
        if (!province.isEmpty()) {
            box->clear();
            box->addItems(RegionStore().loadCitysByProvince(province));
        }
    } else {
        // The town list is emptied each time and filled only when both province and city are
        // known.
        box->clear();
        if (!province.isEmpty() && !city.isEmpty())
            box->addItems(RegionStore().loadTownsByProvAndCity(province, city));
    }
    QWidget* field = m_form.field(fieldName);
    box->setCurrentIndex(-1);
    box->setEditText(m_form.fieldText(fieldName));
    box->blockSignals(false);
    // At least 100 px wide, so short fields still show readable region names.
    box->setGeometry(field->x(), field->y(), qMax(field->width(), 100), field->height());
    box->show();
    box->raise();
    box->setFocus();
}

void PartyAssist::leaveRegionOverlay(Region region)
{
    QComboBox* box = region == Region::Province ? m_cbS : region == Region::City ? m_cbXS : m_cbQXZ;
    if (box->isHidden())
        return;
    box->hide();
    const Names& n = names(m_regionParty);
    const QString text = box->currentText().trimmed();
    // A changed city empties the town. Leaving the province list writes nothing, because province
    // text was written as it was typed.
    if (region == Region::City) {
        if (m_form.fieldText(n.city) != text) {
            m_form.setFieldText(n.city, text);
            m_form.setFieldText(n.town, QString());
        }
    } else if (region == Region::Town) {
        m_form.setFieldText(n.town, text);
    }
}

void PartyAssist::showBigArea(bool show)
{
    const QString code = QStringLiteral("zdSJRArea");
    if (!show) {
        m_form.field(code)->hide();
        return;
    }
    m_form.setPosition(code);
    // The missing-field warning is shown at most once per PartyAssist.
    if (!shown(code) && !m_bigAreaWarned) {
        m_bigAreaWarned = true;
        Prompter::instance().message(
            tr("模板【") + m_form.currentDescribe() +
                tr("】没有启用大头笔填写项目，请进入【设计模式】-【显示隐藏项目】启用\"收件大头笔\"项目！"),
            tr("提示"));
    }
}

bool PartyAssist::eventFilter(QObject* watched, QEvent* event)
{
    for (const QString& name : {names(Party::Sender).address, names(Party::Receiver).address}) {
        auto* memo = static_cast<QPlainTextEdit*>(m_form.field(name));
        // Keys that can change the line count re-adjust the memo fonts; the key still reaches the
        // memo.
        if (watched == memo && event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Backspace || key == Qt::Key_Delete)
                m_form.adjustMemoFonts();
            return false;
        }
        // A double-click on the memo's viewport selects the whole address and is consumed.
        if (watched == memo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
            memo->selectAll();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QComboBox* box : {m_cbHKR, m_cbSKR, m_cbS, m_cbXS, m_cbQXZ}) {
            if (watched == box->lineEdit()) {
                box->lineEdit()->selectAll();
                return true;
            }
        }
    }
    if (watched == m_cbHKR || watched == m_cbSKR) {
        const Party party = watched == m_cbHKR ? Party::Sender : Party::Receiver;
        // Focus leaving the company list (not to its drop-down) hides it and writes the chosen or
        // typed name back.
        if (leftForGood(event)) {
            leaveCompanyOverlay(party);
        } else if (party == Party::Receiver && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                leaveCompanyOverlay(party);
                // setFocus() uses OtherFocusReason, which the FocusIn branch below ignores, so the
                // list is not reopened.
                m_form.field(names(party).company)->setFocus();
                return true;
            }
        }
        return false;
    }
    if (watched == m_cbS || watched == m_cbXS || watched == m_cbQXZ) {
        if (leftForGood(event))
            leaveRegionOverlay(watched == m_cbS ? Region::Province : watched == m_cbXS ? Region::City : Region::Town);
        return false;
    }
    // Everything below opens overlays on focus entering a field, and not while the form is being
    // filled.
    if (event->type() != QEvent::FocusIn || m_form.isFilling())
        return false;
    for (Party party : {Party::Sender, Party::Receiver}) {
        const Names& n = names(party);
        const QString name = watched->objectName();
        if (name == n.company) {
            // Focus coming back from the list itself must not open it again.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::OtherFocusReason)
                openCompanyOverlay(party);
        } else if (name == n.phone) {
            // Entering the phone field fills it from the mobile when the rules allow.
            copyMobileIntoEmptyPhone(party);
        } else if (name == n.province) {
            openRegionOverlay(party, Region::Province);
        } else if (name == n.city) {
            openRegionOverlay(party, Region::City);
        } else if (name == n.town) {
            openRegionOverlay(party, Region::Town);
        }
    }
    return false;
}

} // namespace qsn
