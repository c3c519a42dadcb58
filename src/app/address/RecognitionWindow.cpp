/*
 * Implements the recognition form: the pasted order text is normalised by
 * ContactRecognizer::adjustText, recognised into a Recognition, and each field's candidates are
 * loaded into combo boxes the user can correct. The province, city and town boxes refill their
 * drop-down lists from RegionStore when they get focus, and the destination box is recomputed from
 * those three boxes whenever a recognition is shown or a province or address is picked. handOver
 * reads the boxes through currentFields, insists on a name and at least one number, and passes a
 * MatchHandOver to the callback the owner set. The option checkboxes and the prefix word are
 * written to ConfigStore as soon as they change, and the region index is read again each time the
 * form is shown.
 */
#include "app/address/RecognitionWindow.h"

#include "ui_RecognitionWindow.h"

#include "core/address/MatchAddress.h"
#include "core/address/MatchHistoryStore.h"
#include "core/address/RegionStore.h"
#include "app/address/RegionManagerDialog.h"
#include "core/common/Prompter.h"
#include "core/common/ServiceSite.h"
#include "core/common/TextUtil.h"
#include "core/common/TextWidth.h"
#include "core/online/AddressFeedback.h"
#include "core/online/Downloader.h"
#include "core/storage/ConfigStore.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>

namespace qsn {

namespace {

enum Kind { ShopA, ShopB, EachNet, Other };

// The form's own samples: made-up people, numbers and streets.
const char* const SampleTexts[] = {
    "收货人：青隼示范\n手机号码：13800000000\n所在地区：湖南省长沙市岳麓区\n详细地址：示范路1号青隼大厦8楼\n"
    "邮编：410000\n物品内容:示范-鞋-4X码,军绿,*2双",
    "青隼示范，13900000000，0731-88880000，湖南省 长沙市 岳麓区 "
    "示范路1号青隼大厦8楼，410000\n物品内容:示范-衬衫-XL,*1件",
    "青隼示范 13700000000 湖南省长沙市岳麓区示范路1号青隼大厦8楼",
    "湖南省长沙市岳麓区示范路1号青隼大厦8楼 青隼示范 电话:0731-88880000 手机:13600000000 邮编:410000",
};

// Only membership is tested (in handOver), so the order of these numbers does not matter.
const char* const SampleNumbers[] = {"13800000000", "13900000000", "13700000000", "13600000000", "0731-88880000"};

// Replaces the items with the candidates and shows the chosen text; signals are blocked, so
// filling never reaches slots connected to the box's change signals.
void fillBox(QComboBox* box, const Choice& choice)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(choice.items);
    box->setEditText(choice.text);
}

// Leaves the box with no items and an empty edit text, again without emitting signals.
void clearBox(QComboBox* box)
{
    const QSignalBlocker block(box);
    box->clear();
    box->setEditText(QString());
}

// Every field read goes through this, so leading and trailing spaces never reach the region
// lookups, the recognizer helpers or the hand-over.
QString text(const QComboBox* box)
{
    return box->currentText().trimmed();
}

} // namespace

// wireUp must run first: it calls setupUi and creates m_kinds, which the next lines use.
// sourceKindChanged(ShopA) only sets the note here, because the text box is still empty and no
// recognition starts.
RecognitionWindow::RecognitionWindow(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::RecognitionWindow>())
{
    wireUp();
    readOptions();
    m_kinds->button(ShopA)->setChecked(true);
    sourceKindChanged(ShopA);
    ui->TabControl1->setCurrentIndex(0);
    // The default sender builds a new Downloader for each call and posts the text with the version
    // and machine id; setFeedbackSender replaces it.
    m_feedbackSender = [](const QString& t) {
        Downloader http;
        AddressFeedback::Sender sender;
        sender.version = getVersionText(4);
        sender.machineId = AddressFeedback::localMachineId();
        return AddressFeedback::post(http, ServiceSite::page(AddressFeedback::pagePath).toString(), t, sender);
    };
}

RecognitionWindow::~RecognitionWindow()
{
    // The children go after this object's own part is gone: what they signal while being destroyed (focus, list
    // changes) must not reach this form any more.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void RecognitionWindow::wireUp()
{
    // RecognitionWindow.ui lists the result boxes before their labels and options, so that Tab walks through the
    // boxes first.
    ui->setupUi(this);
    // The ids are the source kinds.
    m_kinds = new QButtonGroup(this);
    m_kinds->addButton(ui->ckShopAAddr, ShopA);
    m_kinds->addButton(ui->ckShopBAddr, ShopB);
    m_kinds->addButton(ui->ckEachNetAddr, EachNet);
    m_kinds->addButton(ui->ckOtherAddr, Other);
    // A QPlainTextEdit receives its mouse events on its viewport, so the double-click filter must
    // sit there, not on the editor.
    ui->memoFrom->viewport()->installEventFilter(this);
    ui->edtBigArea->lineEdit()->setMaxLength(RegionStore::MaxBigAreaChars);
    // The word the recognizer takes for "leave the goods alone" ends the list of prefix words.
    ui->cbAheadText->addItem(ContactRecognizer::NoGoodsRecognition);
    // loadSideList maps the tab indexes 0, 1 and 2 to the goods, remarks and dictionary lists,
    // which must match the order these tabs are added in.
    ui->TabControl1->addTab(tr("历史物品"));
    ui->TabControl1->addTab(tr("历史备注"));
    ui->TabControl1->addTab(tr("字典管理"));
    // The splitter measured both sides while they were being built, before they had their texts and tabs: have
    // them measured again, or the splitter would divide the window by those first sizes when it is shown.
    ui->TabControl1->updateGeometry();
    for (QLayout* layout : ui->Splitter1->findChildren<QLayout*>())
        layout->invalidate();

    connect(ui->btPasteClipboord, &QPushButton::clicked, this, &RecognitionWindow::pasteClipboard);
    connect(ui->btAdjustStr, &QPushButton::clicked, this, &RecognitionWindow::adjustText);
    connect(ui->btDoMatch, &QPushButton::clicked, this, &RecognitionWindow::doMatch);
    connect(ui->btMatch, &QPushButton::clicked, this, &RecognitionWindow::match);
    connect(ui->btExamples, &QPushButton::clicked, this, &RecognitionWindow::loadExample);
    connect(ui->btSuggest, &QPushButton::clicked, this, &RecognitionWindow::suggest);
    connect(ui->Button1, &QPushButton::clicked, this, &RecognitionWindow::testPattern);
    connect(ui->btPasteToSJR, &QPushButton::clicked, this, [this] { handOver(MatchTarget::Receiver); });
    connect(ui->btPasteToFJR, &QPushButton::clicked, this, [this] { handOver(MatchTarget::Sender); });
    connect(ui->btPasteNoClose, &QPushButton::clicked, this, [this] { handOver(MatchTarget::BatchRow, true); });
    connect(ui->btFrmClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_kinds, &QButtonGroup::idClicked, this, &RecognitionWindow::sourceKindChanged);
    // Any click, ticking or unticking, empties the company box at once; showRecognition clears it
    // again on each recognition while the box is ticked.
    connect(ui->cfgNoCompany, &QCheckBox::clicked, this, [this] { clearBox(ui->edtCompany); });
    connect(ui->cfgNoBigArea, &QCheckBox::clicked, this, &RecognitionWindow::noBigAreaClicked);
    // Besides storing the option, the address is rebuilt with or without its region prefix: from
    // the recognised address when there is one, else from the box's current text.
    connect(ui->ckContainProviceCity, &QCheckBox::clicked, this, [this](bool on) {
        ConfigStore().setConfigByname(QStringLiteral("checkContainSS"),
                                      on ? QStringLiteral("checked") : QStringLiteral("no"));
        setEdtAddress(m_rememberedAddress.isEmpty() ? text(ui->edtAddress) : m_rememberedAddress);
    });
    connect(ui->ckRemark, &QCheckBox::clicked, this, [](bool on) {
        ConfigStore().setConfigByname(QStringLiteral("ckRemark"),
                                      on ? QStringLiteral("checked") : QStringLiteral("no"));
    });
    connect(ui->ckWPNR, &QCheckBox::clicked, this, [](bool on) {
        ConfigStore().setConfigByname(QStringLiteral("ckWPNR"), on ? QStringLiteral("checked") : QStringLiteral("no"));
    });
    connect(ui->cbAheadText->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        ConfigStore().setConfigByname(QStringLiteral("MatchAHead"), ui->cbAheadText->currentText().trimmed());
    });
    // activated fires only on a user's choice, so the programmatic fills in fillBox and
    // setEdtAddress do not re-enter these slots.
    connect(ui->edtProvince, &QComboBox::activated, this, &RecognitionWindow::provinceChanged);
    connect(ui->edtAddress, &QComboBox::activated, this, [this] {
        setEdtAddress(text(ui->edtAddress));
        provinceChanged();
    });
    connect(ui->TabControl1, &QTabBar::currentChanged, this, &RecognitionWindow::loadSideList);
    connect(ui->lstWuPingOrRemark, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ui->edtRemark->setPlainText(item->text()); });
    connect(ui->btShowOrHideRemarkList, &QPushButton::clicked, this, &RecognitionWindow::addRemarkToDictionary);
    // Both each combo box and its line edit are filtered, because focus may land on either;
    // eventFilter accepts both as the same box.
    for (QComboBox* box : {ui->edtProvince, ui->edtCity, ui->edtTown, ui->edtAddress})
        box->installEventFilter(this);
    ui->edtAddress->lineEdit()->installEventFilter(this);
    ui->edtProvince->lineEdit()->installEventFilter(this);
    ui->edtCity->lineEdit()->installEventFilter(this);
    ui->edtTown->lineEdit()->installEventFilter(this);
}

// Only the exact value "checked" ticks a box; an empty or any other stored value leaves it
// unticked.
void RecognitionWindow::readOptions()
{
    const ConfigStore config;
    ui->ckRemark->setChecked(config.getConfigByname(QStringLiteral("ckRemark")) == QLatin1String("checked"));
    ui->ckWPNR->setChecked(config.getConfigByname(QStringLiteral("ckWPNR")) == QLatin1String("checked"));
    ui->ckContainProviceCity->setChecked(config.getConfigByname(QStringLiteral("checkContainSS")) ==
                                         QLatin1String("checked"));
    ui->cbAheadText->setEditText(config.getConfigByname(QStringLiteral("MatchAHead")).trimmed());
    m_regions = RegionStore().loadIndex();
}

// Turning batch mode off hides the keep-open button again, and handOver then closes the form even
// when asked to keep it open.
void RecognitionWindow::setBatchMode(bool on)
{
    m_batchMode = on;
    ui->btPasteToFJR->setEnabled(!on);
    ui->btPasteNoClose->setVisible(on);
}

QStringList RecognitionWindow::sampleNumbers()
{
    QStringList out;
    for (const char* n : SampleNumbers)
        out << QString::fromLatin1(n);
    return out;
}

// Reading the region index again on every show lets changes made in RegionManagerDialog take
// effect without recreating the form.
void RecognitionWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_regions = RegionStore().loadIndex();
    loadSideList(ui->TabControl1->currentIndex());
    if (m_pasteOnShow)
        pasteClipboard();
}

// The double-click is consumed (true) so the editor's own word selection does not follow the
// select-all. Focus entering a region box refreshes its list; focus leaving the address box
// reapplies the region prefix.
bool RecognitionWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->memoFrom->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ui->memoFrom->selectAll();
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui->edtProvince || watched == ui->edtProvince->lineEdit())
            enterProvince();
        else if (watched == ui->edtCity || watched == ui->edtCity->lineEdit())
            enterCity();
        else if (watched == ui->edtTown || watched == ui->edtTown->lineEdit())
            enterTown();
    }
    if (event->type() == QEvent::FocusOut && (watched == ui->edtAddress || watched == ui->edtAddress->lineEdit()))
        setEdtAddress(text(ui->edtAddress));
    return QDialog::eventFilter(watched, event);
}

void RecognitionWindow::message(const QString& text, const QString& caption)
{
    Prompter::instance().message(text, caption.isEmpty() ? tr("提示") : caption, Prompter::Icon::Information);
}

void RecognitionWindow::sourceKindChanged(int kind)
{
    static const char* const notes[] = {
        QT_TR_NOOP(
            "网店A：在卖家后台打开订单详情，复制“收货地址”一栏的全部内容（姓名、电话、地址），然后点“粘贴并识别”。"),
        QT_TR_NOOP("网店B：在商家后台的订单详情中，复制收货人信息整段内容，然后点“粘贴并识别”。"),
        QT_TR_NOOP("网店C：按通用格式识别，没有特别处理。"),
        QT_TR_NOOP("通用格式：姓名、电话、手机、地址等用逗号、空格或换行分隔即可。识别不准的地址，请点“识别不准？提交给"
                   "青隼”。"),
    };
    // qBound keeps an id outside 0..3, such as -1 when no button is checked, inside the notes
    // array.
    ui->lbAnounce->setText(tr(notes[qBound(0, kind, 3)]));
    // Switching to EachNet changes only the note; the other kinds re-recognise any text already
    // pasted.
    if (kind != EachNet && !ui->memoFrom->toPlainText().trimmed().isEmpty())
        match();
}

// The options are read from the boxes on every call, so a changed prefix word, checkbox or source
// kind applies to the next recognition; the region index is copied in.
ContactRecognizer RecognitionWindow::recognizer() const
{
    RecognizeOptions o;
    o.aheadText = ui->cbAheadText->currentText().trimmed();
    o.containProvinceCity = ui->ckContainProviceCity->isChecked();
    o.secondMarketplace = m_kinds->checkedId() == ShopB;
    o.regions = m_regions;
    return ContactRecognizer(std::move(o));
}

void RecognitionWindow::pasteClipboard()
{
    // A clipboard that holds no address, or more than can be handled, is said so in a message; the text box and the
    // results keep what the user has (a warning is never recognised as an address).
    const QString pasted = QApplication::clipboard()->text();
    const int width = textWidth(pasted);
    if (pasted.trimmed().isEmpty() || width < 20) {
        message(tr("剪切板中没有复制地址内容~"));
        return;
    }
    if (width > ContactRecognizer::maxTextWidth) {
        message(tr("剪切板数据过长，青隼处理不了！"));
        return;
    }
    // The text is adjusted here and then again inside match before recognition.
    ui->memoFrom->setPlainText(pasted);
    adjustText();
    match();
}

// The replacement table is reloaded from RegionStore on each call. CRLF is turned into LF for
// display; doMatch turns LF back into CRLF before recognising.
void RecognitionWindow::adjustText()
{
    const QString adjusted =
        ContactRecognizer::adjustText(ui->memoFrom->toPlainText(), RegionStore().loadReplacements());
    QString shown = adjusted;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui->memoFrom->setPlainText(shown);
}

void RecognitionWindow::doMatch()
{
    QString memo = ui->memoFrom->toPlainText();
    // The recognizer gets CRLF line ends, e.g. "a\nb" becomes "a\r\nb".
    memo.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const Recognition r = recognizer().recognize(memo);
    m_last = r;
    showRecognition(r);
}

void RecognitionWindow::match()
{
    adjustText();
    doMatch();
}

void RecognitionWindow::showRecognition(const Recognition& r)
{
    // Every box starts from nothing, the postcode box included.
    fillBox(ui->edtCompany, r.company);
    fillBox(ui->edtName, r.name);
    fillBox(ui->edtPhone, r.phone);
    fillBox(ui->edtHandset, r.mobile);
    fillBox(ui->edtZipcode, r.zip);
    fillBox(ui->cbCountry, r.country);
    fillBox(ui->edtProvince, r.province);
    fillBox(ui->edtCity, r.city);
    fillBox(ui->edtTown, r.town);
    fillBox(ui->edtAddress, r.address);
    // Kept so that toggling the region-prefix option rebuilds the address from the recognised text
    // instead of an already prefixed one.
    m_rememberedAddress = r.address.text;
    // A remark the user typed stays unless the recognizer found one.
    if (r.remarkRecognized)
        ui->edtRemark->setPlainText(r.fields.remark);
    if (ui->cfgNoCompany->isChecked())
        clearBox(ui->edtCompany);
    // Called last so the destination is derived from the region boxes just filled.
    provinceChanged();
}

// The address is combined with the current province, city and town boxes; selecting the whole text
// lets typing replace it at once.
void RecognitionWindow::setEdtAddress(const QString& address)
{
    const QString a = ContactRecognizer::addressWithRegion(address, text(ui->edtProvince), text(ui->edtCity),
                                                           text(ui->edtTown), ui->ckContainProviceCity->isChecked());
    const QSignalBlocker block(ui->edtAddress);
    ui->edtAddress->setEditText(a);
    if (ui->edtAddress->lineEdit())
        ui->edtAddress->lineEdit()->selectAll();
}

// Any text typed into the destination box is overwritten by the one derived from the three region
// boxes.
void RecognitionWindow::provinceChanged()
{
    const QSignalBlocker block(ui->edtBigArea);
    ui->edtBigArea->clear();
    ui->edtBigArea->setEditText(
        ContactRecognizer::destinationText(text(ui->edtProvince), text(ui->edtCity), text(ui->edtTown)));
}

void RecognitionWindow::noBigAreaClicked()
{
    const QSignalBlocker block(ui->edtBigArea);
    if (ui->cfgNoBigArea->isChecked()) {
        ui->edtBigArea->setEditText(QString());
    } else {
        // Unlike provinceChanged, the region texts are joined raw by spaces; with an empty town,
        // "湖南省 长沙市 " is trimmed to "湖南省 长沙市".
        ui->edtBigArea->setEditText(
            QStringList{ui->edtProvince->currentText(), ui->edtCity->currentText(), ui->edtTown->currentText()}
                .join(QLatin1Char(' '))
                .trimmed());
    }
}

void RecognitionWindow::enterProvince()
{
    // With more than four items the list is left as it is; otherwise it becomes every province
    // from RegionStore plus an empty entry, with the typed text restored.
    if (ui->edtProvince->count() > 4)
        return;
    const QString keep = ui->edtProvince->currentText();
    const QSignalBlocker block(ui->edtProvince);
    ui->edtProvince->clear();
    ui->edtProvince->addItems(RegionStore().loadProvinces());
    ui->edtProvince->addItem(QString());
    ui->edtProvince->setEditText(keep);
}

void RecognitionWindow::enterCity()
{
    const QString keep = ui->edtCity->currentText();
    const QSignalBlocker block(ui->edtCity);
    QString province = text(ui->edtProvince);
    // Without a province, a list over ten items is dropped while a shorter candidate list is kept.
    if (province.isEmpty()) {
        if (ui->edtCity->count() > 10)
            ui->edtCity->clear();
    } else {
        // The name is shortened in place before the lookup; the province box itself keeps the full
        // name.
        MatchAddress::ShortenAutonomousRegions(province);
        ui->edtCity->clear();
        ui->edtCity->addItems(RegionStore().loadCitysByProvince(province));
        ui->edtCity->addItem(QString());
        const QSignalBlocker blockProvince(ui->edtProvince);
        // Adds an empty entry to the province box, once, so a blank province can be picked,
        // keeping its shown text.
        if (ui->edtProvince->findText(QString()) < 0) {
            const QString provinceText = ui->edtProvince->currentText();
            ui->edtProvince->addItem(QString());
            ui->edtProvince->setEditText(provinceText);
        }
    }
    ui->edtCity->setEditText(keep);
}

void RecognitionWindow::enterTown()
{
    const QString keep = ui->edtTown->currentText();
    const QSignalBlocker block(ui->edtTown);
    const QString city = text(ui->edtCity);
    // As in enterCity: without a city, a list over two items is dropped and the province is passed
    // unshortened.
    if (city.isEmpty()) {
        if (ui->edtTown->count() > 2)
            ui->edtTown->clear();
    } else {
        ui->edtTown->clear();
        ui->edtTown->addItems(RegionStore().loadTownsByProvAndCity(text(ui->edtProvince), city));
        ui->edtTown->addItem(QString());
    }
    ui->edtTown->setEditText(keep);
}

ContactFields RecognitionWindow::currentFields() const
{
    ContactFields f;
    f.company = text(ui->edtCompany);
    f.name = text(ui->edtName);
    f.phone = text(ui->edtPhone);
    f.mobile = text(ui->edtHandset);
    f.zip = text(ui->edtZipcode);
    f.country = text(ui->cbCountry);
    f.province = text(ui->edtProvince);
    f.city = text(ui->edtCity);
    f.district = text(ui->edtTown);
    f.address = text(ui->edtAddress);
    f.remark = ui->edtRemark->toPlainText();
    // Unlike the other fields, the destination and the remark are not trimmed.
    f.destination = ui->edtBigArea->currentText();
    return f;
}

bool RecognitionWindow::handOver(MatchTarget target, bool keepOpen)
{
    const ContactFields f = currentFields();
    const QStringList samples = sampleNumbers();
    // The sample warning does not stop the hand-over; only a missing name or a missing number
    // does.
    if ((!f.phone.isEmpty() && samples.contains(f.phone)) || (!f.mobile.isEmpty() && samples.contains(f.mobile)))
        message(tr("注意：青隼的地址及电话只用来示范识别功能，不能用做收件人，由此发错货物，概不负责退回！！！"));
    if (f.name.isEmpty()) {
        message(tr(":),联系人不能为空，但未能识别出来，请手工调整或输入！"));
        ui->edtName->setFocus();
        return false;
    }
    if (f.phone.isEmpty() && f.mobile.isEmpty()) {
        message(tr("识别异常提示：手机和电话都没有内容~ 请补充完整！"));
        ui->edtHandset->setFocus();
        return false;
    }
    MatchHandOver h;
    h.target = target;
    h.fields = f;
    h.withGoods = ui->ckWPNR->isChecked();
    h.withRemark = ui->ckRemark->isChecked();
    if (h.withGoods) {
        QStringList lines;
        // Each remark line is trimmed and empty lines dropped, e.g. "鞋\n\n 衬衫 " gives "鞋##衬衫".
        for (const QString& line : f.remark.split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        }
        h.goods = lines.join(QStringLiteral("##"));
    }
    if (m_handOver)
        m_handOver(h);
    // Without batch mode the form always closes, even when keepOpen is asked.
    if (!(keepOpen && m_batchMode))
        accept();
    return true;
}

// Recognises the text already in the text box, not the clipboard; a successful hand-over closes
// the dialog through accept.
bool RecognitionWindow::quickPaste(MatchTarget target)
{
    match();
    return handOver(target);
}

void RecognitionWindow::loadExample()
{
    const int kind = qBound(0, m_kinds->checkedId(), 3);
    ui->memoFrom->setPlainText(QString::fromUtf8(SampleTexts[kind]));
    match();
}

// The checks run in a fixed order: an empty paste is refused before asking, abusive text after the
// confirmation, then the service-site setting, then the cleaned text.
void RecognitionWindow::suggest()
{
    const QString memo = ui->memoFrom->toPlainText();
    const AddressFeedback::Check c = AddressFeedback::check(memo);
    if (c == AddressFeedback::Check::NothingPasted) {
        message(tr("请粘贴识别失败的地址，再提交！"));
        return;
    }
    if (!Prompter::instance().ask(tr("确认要提交当前识别地址串给青隼改进自动识别功能吗？"), tr("提交确认")))
        return;
    if (c == AddressFeedback::Check::Abusive) {
        message(tr("内容含有不文明用语，没有提交。"));
        return;
    }
    if (!ServiceSite::isConfigured()) {
        message(ServiceSite::notConfiguredMessage());
        return;
    }
    if (AddressFeedback::cleaned(memo).isEmpty()) {
        message(tr("请粘贴你要识别且识别失败的地址内容~"));
        ui->memoFrom->setFocus();
        return;
    }
    const Result<QString> r = m_feedbackSender(memo);
    message(r ? r.value() : r.error());
}

// Matches are prepended, so the last match is listed first: matches a, b, c are shown as c, b, a.
void RecognitionWindow::testPattern()
{
    const QString pattern = ui->edtRep->currentText();
    ui->memoTest->clear();
    const QRegularExpression re(MatchAddress::toPcrePattern(pattern));
    // An empty pattern or an invalid expression shows the expression's error string instead of
    // matches.
    if (pattern.isEmpty() || !re.isValid()) {
        ui->memoTest->setPlainText(re.errorString());
        return;
    }
    QStringList found;
    auto it = re.globalMatch(ui->memoFrom->toPlainText());
    while (it.hasNext())
        found.prepend(it.next().captured(0));
    ui->memoTest->setPlainText(found.join(QLatin1Char('\n')));
}

// Each list is read from MatchHistoryStore once and cached; an index outside 0..2, such as -1 with
// no tab, is ignored.
void RecognitionWindow::loadSideList(int tab)
{
    if (tab < 0 || tab > 2)
        return;
    if (!m_sideLoaded[tab]) {
        const MatchHistoryStore::List lists[] = {MatchHistoryStore::List::Goods, MatchHistoryStore::List::Remarks,
                                                 MatchHistoryStore::List::Dictionary};
        m_sideLists[tab] = MatchHistoryStore().load(lists[tab]);
        m_sideLoaded[tab] = true;
    }
    ui->lstWuPingOrRemark->clear();
    ui->lstWuPingOrRemark->addItems(m_sideLists[tab]);
}

void RecognitionWindow::addRemarkToDictionary()
{
    const QString remark = ui->edtRemark->toPlainText().trimmed();
    if (remark.isEmpty()) {
        message(tr("未输入附注内容~"));
        return;
    }
    const Result<bool> added = MatchHistoryStore().addRemark(remark);
    // A failed store call returns silently; a false value means the remark is already there.
    if (!added)
        return;
    if (!added.value()) {
        message(QStringLiteral("\"") + remark + QStringLiteral("\" ") + tr("已经存在！"), tr("提示"));
        return;
    }
    message(tr("添加基础资料") + QStringLiteral("\"") + tr("附注内容") + QStringLiteral("\"") + tr("成功！"));
    // The cached dictionary is dropped so its next display reads the new entry; it is reloaded now
    // only when its tab is showing.
    m_sideLoaded[2] = false;
    if (ui->TabControl1->currentIndex() == 2)
        loadSideList(2);
}

} // namespace qsn
