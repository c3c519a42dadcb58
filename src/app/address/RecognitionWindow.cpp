#include "app/address/RecognitionWindow.h"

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
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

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

const char* const SampleNumbers[] = {"13800000000", "13900000000", "13700000000", "13600000000", "0731-88880000"};

QComboBox* resultBox(const QString& objectName, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(objectName);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(120);
    return c;
}

void fillBox(QComboBox* box, const Choice& choice)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(choice.items);
    box->setEditText(choice.text);
}

void clearBox(QComboBox* box)
{
    const QSignalBlocker block(box);
    box->clear();
    box->setEditText(QString());
}

QString text(const QComboBox* box)
{
    return box->currentText().trimmed();
}

} // namespace

RecognitionWindow::RecognitionWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMatchAddr"));
    buildUi();
    readOptions();
    m_kinds->button(ShopA)->setChecked(true);
    sourceKindChanged(ShopA);
    m_tabs->setCurrentIndex(0);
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

void RecognitionWindow::buildUi()
{
    setWindowTitle(tr("青隼快递打印-地址智能识别"));
    auto* root = new QHBoxLayout(this);
    auto* splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    root->addWidget(splitter);

    auto* main = new QWidget(splitter);
    auto* left = new QVBoxLayout(main);

    // Source kinds.
    auto* kinds = new QHBoxLayout;
    m_kinds = new QButtonGroup(this);
    const QList<std::pair<QString, QString>> kindButtons = {{QStringLiteral("ckShopAAddr"), tr("网店A订单")},
                                                            {QStringLiteral("ckShopBAddr"), tr("网店B订单")},
                                                            {QStringLiteral("ckEachNetAddr"), tr("网店C订单")},
                                                            {QStringLiteral("ckOtherAddr"), tr("其他地址")}};
    for (int i = 0; i < kindButtons.size(); ++i) {
        auto* b = new QRadioButton(kindButtons[i].second, main);
        b->setObjectName(kindButtons[i].first);
        m_kinds->addButton(b, i);
        kinds->addWidget(b);
    }
    kinds->addStretch();
    left->addLayout(kinds);
    m_lbAnounce = new QLabel(main);
    m_lbAnounce->setObjectName(QStringLiteral("lbAnounce"));
    m_lbAnounce->setWordWrap(true);
    left->addWidget(m_lbAnounce);

    m_memoFrom = new QPlainTextEdit(main);
    m_memoFrom->setObjectName(QStringLiteral("memoFrom"));
    m_memoFrom->setMinimumHeight(120);
    m_memoFrom->viewport()->installEventFilter(this);
    left->addWidget(m_memoFrom, 1);

    auto* actions = new QHBoxLayout;
    const QList<std::pair<QString, QString>> actionButtons = {
        {QStringLiteral("btPasteClipboord"), tr("粘贴并识别")},
        {QStringLiteral("btAdjustStr"), tr("整理文本")},
        {QStringLiteral("btDoMatch"), tr("识别")},
        {QStringLiteral("btMatch"), tr("整理并识别")},
        {QStringLiteral("btExamples"), tr("示范")},
        {QStringLiteral("btSuggest"), tr("识别不准？提交给青隼")}};
    for (const auto& [name, caption] : actionButtons) {
        auto* b = new QPushButton(caption, main);
        b->setObjectName(name);
        b->setAutoDefault(false);
        actions->addWidget(b);
    }
    actions->addStretch();
    left->addLayout(actions);

    auto* results = new QGridLayout;
    m_edtCompany = resultBox(QStringLiteral("edtCompany"), main);
    m_edtName = resultBox(QStringLiteral("edtName"), main);
    m_edtPhone = resultBox(QStringLiteral("edtPhone"), main);
    m_edtHandset = resultBox(QStringLiteral("edtHandset"), main);
    m_edtZipcode = resultBox(QStringLiteral("edtZipcode"), main);
    m_cbCountry = resultBox(QStringLiteral("cbCountry"), main);
    m_edtProvince = resultBox(QStringLiteral("edtProvince"), main);
    m_edtCity = resultBox(QStringLiteral("edtCity"), main);
    m_edtTown = resultBox(QStringLiteral("edtTown"), main);
    m_edtAddress = resultBox(QStringLiteral("edtAddress"), main);
    m_edtBigArea = resultBox(QStringLiteral("edtBigArea"), main);
    m_edtBigArea->lineEdit()->setMaxLength(RegionStore::MaxBigAreaChars);
    int row = 0;
    const auto add = [&](const QString& label, QWidget* w, int col, int span = 1) {
        results->addWidget(new QLabel(label, main), row, col * 2);
        results->addWidget(w, row, col * 2 + 1, 1, span);
    };
    add(tr("单位"), m_edtCompany, 0, 3);
    m_cfgNoCompany = new QCheckBox(tr("无单位"), main);
    m_cfgNoCompany->setObjectName(QStringLiteral("cfgNoCompany"));
    results->addWidget(m_cfgNoCompany, row++, 5);
    add(tr("联系人"), m_edtName, 0);
    add(tr("电话"), m_edtPhone, 1);
    ++row;
    add(tr("手机"), m_edtHandset, 0);
    add(tr("邮编"), m_edtZipcode, 1);
    ++row;
    add(tr("国家"), m_cbCountry, 0);
    add(tr("省"), m_edtProvince, 1);
    ++row;
    add(tr("市县"), m_edtCity, 0);
    add(tr("镇区"), m_edtTown, 1);
    ++row;
    add(tr("地址"), m_edtAddress, 0, 3);
    m_ckContain = new QCheckBox(tr("地址含省市区"), main);
    m_ckContain->setObjectName(QStringLiteral("ckContainProviceCity"));
    results->addWidget(m_ckContain, row++, 5);
    add(tr("大头笔"), m_edtBigArea, 0, 3);
    m_cfgNoBigArea = new QCheckBox(tr("不要大头笔"), main);
    m_cfgNoBigArea->setObjectName(QStringLiteral("cfgNoBigArea"));
    results->addWidget(m_cfgNoBigArea, row++, 5);
    left->addLayout(results);

    auto* remarkRow = new QHBoxLayout;
    auto* remarkLabels = new QVBoxLayout;
    remarkLabels->addWidget(new QLabel(tr("物品/备注"), main));
    m_cbAheadText = new QComboBox(main);
    m_cbAheadText->setObjectName(QStringLiteral("cbAheadText"));
    m_cbAheadText->setEditable(true);
    m_cbAheadText->addItems({QString(), tr("备注"), tr("留言"), tr("买家留言"), ContactRecognizer::NoGoodsRecognition});
    m_cbAheadText->setToolTip(tr("粘贴文本中引出物品内容的前缀词；选“不识别”则不识别物品内容"));
    remarkLabels->addWidget(m_cbAheadText);
    m_ckWPNR = new QCheckBox(tr("作为物品内容"), main);
    m_ckWPNR->setObjectName(QStringLiteral("ckWPNR"));
    m_ckRemark = new QCheckBox(tr("作为备注"), main);
    m_ckRemark->setObjectName(QStringLiteral("ckRemark"));
    remarkLabels->addWidget(m_ckWPNR);
    remarkLabels->addWidget(m_ckRemark);
    remarkRow->addLayout(remarkLabels);
    m_edtRemark = new QPlainTextEdit(main);
    m_edtRemark->setObjectName(QStringLiteral("edtRemark"));
    m_edtRemark->setMaximumHeight(70);
    remarkRow->addWidget(m_edtRemark, 1);
    auto* toList = new QPushButton(tr("加入字典"), main);
    toList->setObjectName(QStringLiteral("btShowOrHideRemarkList"));
    toList->setAutoDefault(false);
    remarkRow->addWidget(toList);
    left->addLayout(remarkRow);

    auto* handOverRow = new QHBoxLayout;
    m_btPasteToSJR = new QPushButton(tr("贴到收件人"), main);
    m_btPasteToSJR->setObjectName(QStringLiteral("btPasteToSJR"));
    m_btPasteToFJR = new QPushButton(tr("贴到寄件人"), main);
    m_btPasteToFJR->setObjectName(QStringLiteral("btPasteToFJR"));
    m_btPasteNoClose = new QPushButton(tr("贴到批打列表(不关闭)"), main);
    m_btPasteNoClose->setObjectName(QStringLiteral("btPasteNoClose"));
    m_btPasteNoClose->setVisible(false);
    auto* close = new QPushButton(tr("关闭"), main);
    close->setObjectName(QStringLiteral("btFrmClose"));
    for (QPushButton* b : {m_btPasteToSJR, m_btPasteToFJR, m_btPasteNoClose, close}) {
        b->setAutoDefault(false);
        handOverRow->addWidget(b);
    }
    handOverRow->addStretch();
    left->addLayout(handOverRow);

    // Pattern test tool.
    auto* testBox = new QGroupBox(tr("表达式测试"), main);
    testBox->setObjectName(QStringLiteral("grpPatternTest"));
    auto* testLayout = new QHBoxLayout(testBox);
    m_edtRep = new QComboBox(testBox);
    m_edtRep->setObjectName(QStringLiteral("edtRep"));
    m_edtRep->setEditable(true);
    m_edtRep->setMinimumWidth(200);
    auto* runTest = new QPushButton(tr("测试"), testBox);
    runTest->setObjectName(QStringLiteral("Button1"));
    runTest->setAutoDefault(false);
    m_memoTest = new QPlainTextEdit(testBox);
    m_memoTest->setObjectName(QStringLiteral("memoTest"));
    m_memoTest->setMaximumHeight(60);
    testLayout->addWidget(m_edtRep, 1);
    testLayout->addWidget(runTest);
    testLayout->addWidget(m_memoTest, 1);
    testBox->setVisible(false);
    left->addWidget(testBox);

    // Side list of earlier goods descriptions and remarks.
    auto* side = new QWidget(splitter);
    side->setObjectName(QStringLiteral("PanelRemarkList"));
    auto* sideLayout = new QVBoxLayout(side);
    m_tabs = new QTabBar(side);
    m_tabs->setObjectName(QStringLiteral("TabControl1"));
    m_tabs->addTab(tr("历史物品"));
    m_tabs->addTab(tr("历史备注"));
    m_tabs->addTab(tr("字典管理"));
    sideLayout->addWidget(m_tabs);
    m_lstSide = new QListWidget(side);
    m_lstSide->setObjectName(QStringLiteral("lstWuPingOrRemark"));
    sideLayout->addWidget(m_lstSide, 1);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    auto button = [this](const char* name) { return findChild<QPushButton*>(QString::fromLatin1(name)); };
    connect(button("btPasteClipboord"), &QPushButton::clicked, this, &RecognitionWindow::pasteClipboard);
    connect(button("btAdjustStr"), &QPushButton::clicked, this, &RecognitionWindow::adjustText);
    connect(button("btDoMatch"), &QPushButton::clicked, this, &RecognitionWindow::doMatch);
    connect(button("btMatch"), &QPushButton::clicked, this, &RecognitionWindow::match);
    connect(button("btExamples"), &QPushButton::clicked, this, &RecognitionWindow::loadExample);
    connect(button("btSuggest"), &QPushButton::clicked, this, &RecognitionWindow::suggest);
    connect(runTest, &QPushButton::clicked, this, &RecognitionWindow::testPattern);
    connect(m_btPasteToSJR, &QPushButton::clicked, this, [this] { handOver(MatchTarget::Receiver); });
    connect(m_btPasteToFJR, &QPushButton::clicked, this, [this] { handOver(MatchTarget::Sender); });
    connect(m_btPasteNoClose, &QPushButton::clicked, this, [this] { handOver(MatchTarget::BatchRow, true); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_kinds, &QButtonGroup::idClicked, this, &RecognitionWindow::sourceKindChanged);
    connect(m_cfgNoCompany, &QCheckBox::clicked, this, [this] { clearBox(m_edtCompany); });
    connect(m_cfgNoBigArea, &QCheckBox::clicked, this, &RecognitionWindow::noBigAreaClicked);
    connect(m_ckContain, &QCheckBox::clicked, this, [this](bool on) {
        ConfigStore().setConfigByname(QStringLiteral("checkContainSS"),
                                      on ? QStringLiteral("checked") : QStringLiteral("no"));
        setEdtAddress(m_rememberedAddress.isEmpty() ? text(m_edtAddress) : m_rememberedAddress);
    });
    connect(m_ckRemark, &QCheckBox::clicked, this, [](bool on) {
        ConfigStore().setConfigByname(QStringLiteral("ckRemark"),
                                      on ? QStringLiteral("checked") : QStringLiteral("no"));
    });
    connect(m_ckWPNR, &QCheckBox::clicked, this, [](bool on) {
        ConfigStore().setConfigByname(QStringLiteral("ckWPNR"), on ? QStringLiteral("checked") : QStringLiteral("no"));
    });
    connect(m_cbAheadText->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        ConfigStore().setConfigByname(QStringLiteral("MatchAHead"), m_cbAheadText->currentText().trimmed());
    });
    connect(m_edtProvince, &QComboBox::activated, this, &RecognitionWindow::provinceChanged);
    connect(m_edtAddress, &QComboBox::activated, this, [this] {
        setEdtAddress(text(m_edtAddress));
        provinceChanged();
    });
    connect(m_tabs, &QTabBar::currentChanged, this, &RecognitionWindow::loadSideList);
    connect(m_lstSide, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { m_edtRemark->setPlainText(item->text()); });
    connect(toList, &QPushButton::clicked, this, &RecognitionWindow::addRemarkToDictionary);
    for (QComboBox* box : {m_edtProvince, m_edtCity, m_edtTown, m_edtAddress})
        box->installEventFilter(this);
    m_edtAddress->lineEdit()->installEventFilter(this);
    m_edtProvince->lineEdit()->installEventFilter(this);
    m_edtCity->lineEdit()->installEventFilter(this);
    m_edtTown->lineEdit()->installEventFilter(this);
    resize(960, 640);
}

void RecognitionWindow::readOptions()
{
    const ConfigStore config;
    m_ckRemark->setChecked(config.getConfigByname(QStringLiteral("ckRemark")) == QLatin1String("checked"));
    m_ckWPNR->setChecked(config.getConfigByname(QStringLiteral("ckWPNR")) == QLatin1String("checked"));
    m_ckContain->setChecked(config.getConfigByname(QStringLiteral("checkContainSS")) == QLatin1String("checked"));
    m_cbAheadText->setEditText(config.getConfigByname(QStringLiteral("MatchAHead")).trimmed());
    m_regions = RegionStore().loadIndex();
}

void RecognitionWindow::setBatchMode(bool on)
{
    m_batchMode = on;
    m_btPasteToFJR->setEnabled(!on);
    m_btPasteNoClose->setVisible(on);
}

QStringList RecognitionWindow::sampleNumbers()
{
    QStringList out;
    for (const char* n : SampleNumbers)
        out << QString::fromLatin1(n);
    return out;
}

void RecognitionWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_regions = RegionStore().loadIndex();
    loadSideList(m_tabs->currentIndex());
    if (m_pasteOnShow)
        pasteClipboard();
}

bool RecognitionWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_memoFrom->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        m_memoFrom->selectAll();
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_edtProvince || watched == m_edtProvince->lineEdit())
            enterProvince();
        else if (watched == m_edtCity || watched == m_edtCity->lineEdit())
            enterCity();
        else if (watched == m_edtTown || watched == m_edtTown->lineEdit())
            enterTown();
    }
    if (event->type() == QEvent::FocusOut && (watched == m_edtAddress || watched == m_edtAddress->lineEdit()))
        setEdtAddress(text(m_edtAddress));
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
    m_lbAnounce->setText(tr(notes[qBound(0, kind, 3)]));
    if (kind != EachNet && !m_memoFrom->toPlainText().trimmed().isEmpty())
        match();
}

ContactRecognizer RecognitionWindow::recognizer() const
{
    RecognizeOptions o;
    o.aheadText = m_cbAheadText->currentText().trimmed();
    o.containProvinceCity = m_ckContain->isChecked();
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
    m_memoFrom->setPlainText(pasted);
    adjustText();
    match();
}

void RecognitionWindow::adjustText()
{
    const QString adjusted = ContactRecognizer::adjustText(m_memoFrom->toPlainText(), RegionStore().loadReplacements());
    QString shown = adjusted;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_memoFrom->setPlainText(shown);
}

void RecognitionWindow::doMatch()
{
    QString memo = m_memoFrom->toPlainText();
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
    fillBox(m_edtCompany, r.company);
    fillBox(m_edtName, r.name);
    fillBox(m_edtPhone, r.phone);
    fillBox(m_edtHandset, r.mobile);
    fillBox(m_edtZipcode, r.zip);
    fillBox(m_cbCountry, r.country);
    fillBox(m_edtProvince, r.province);
    fillBox(m_edtCity, r.city);
    fillBox(m_edtTown, r.town);
    fillBox(m_edtAddress, r.address);
    m_rememberedAddress = r.address.text;
    if (r.remarkRecognized)
        m_edtRemark->setPlainText(r.fields.remark);
    if (m_cfgNoCompany->isChecked())
        clearBox(m_edtCompany);
    provinceChanged();
}

void RecognitionWindow::setEdtAddress(const QString& address)
{
    const QString a = ContactRecognizer::addressWithRegion(address, text(m_edtProvince), text(m_edtCity),
                                                           text(m_edtTown), m_ckContain->isChecked());
    const QSignalBlocker block(m_edtAddress);
    m_edtAddress->setEditText(a);
    if (m_edtAddress->lineEdit())
        m_edtAddress->lineEdit()->selectAll();
}

void RecognitionWindow::provinceChanged()
{
    const QSignalBlocker block(m_edtBigArea);
    m_edtBigArea->clear();
    m_edtBigArea->setEditText(
        ContactRecognizer::destinationText(text(m_edtProvince), text(m_edtCity), text(m_edtTown)));
}

void RecognitionWindow::noBigAreaClicked()
{
    const QSignalBlocker block(m_edtBigArea);
    if (m_cfgNoBigArea->isChecked()) {
        m_edtBigArea->setEditText(QString());
    } else {
        m_edtBigArea->setEditText(
            QStringList{m_edtProvince->currentText(), m_edtCity->currentText(), m_edtTown->currentText()}
                .join(QLatin1Char(' '))
                .trimmed());
    }
}

void RecognitionWindow::enterProvince()
{
    if (m_edtProvince->count() > 4)
        return;
    const QString keep = m_edtProvince->currentText();
    const QSignalBlocker block(m_edtProvince);
    m_edtProvince->clear();
    m_edtProvince->addItems(RegionStore().loadProvinces());
    m_edtProvince->addItem(QString());
    m_edtProvince->setEditText(keep);
}

void RecognitionWindow::enterCity()
{
    const QString keep = m_edtCity->currentText();
    const QSignalBlocker block(m_edtCity);
    QString province = text(m_edtProvince);
    if (province.isEmpty()) {
        if (m_edtCity->count() > 10)
            m_edtCity->clear();
    } else {
        MatchAddress::ShortenAutonomousRegions(province);
        m_edtCity->clear();
        m_edtCity->addItems(RegionStore().loadCitysByProvince(province));
        m_edtCity->addItem(QString());
        const QSignalBlocker blockProvince(m_edtProvince);
        if (m_edtProvince->findText(QString()) < 0) {
            const QString provinceText = m_edtProvince->currentText();
            m_edtProvince->addItem(QString());
            m_edtProvince->setEditText(provinceText);
        }
    }
    m_edtCity->setEditText(keep);
}

void RecognitionWindow::enterTown()
{
    const QString keep = m_edtTown->currentText();
    const QSignalBlocker block(m_edtTown);
    const QString city = text(m_edtCity);
    if (city.isEmpty()) {
        if (m_edtTown->count() > 2)
            m_edtTown->clear();
    } else {
        m_edtTown->clear();
        m_edtTown->addItems(RegionStore().loadTownsByProvAndCity(text(m_edtProvince), city));
        m_edtTown->addItem(QString());
    }
    m_edtTown->setEditText(keep);
}

ContactFields RecognitionWindow::currentFields() const
{
    ContactFields f;
    f.company = text(m_edtCompany);
    f.name = text(m_edtName);
    f.phone = text(m_edtPhone);
    f.mobile = text(m_edtHandset);
    f.zip = text(m_edtZipcode);
    f.country = text(m_cbCountry);
    f.province = text(m_edtProvince);
    f.city = text(m_edtCity);
    f.district = text(m_edtTown);
    f.address = text(m_edtAddress);
    f.remark = m_edtRemark->toPlainText();
    f.destination = m_edtBigArea->currentText();
    return f;
}

bool RecognitionWindow::handOver(MatchTarget target, bool keepOpen)
{
    const ContactFields f = currentFields();
    const QStringList samples = sampleNumbers();
    if ((!f.phone.isEmpty() && samples.contains(f.phone)) || (!f.mobile.isEmpty() && samples.contains(f.mobile)))
        message(tr("注意：青隼的地址及电话只用来示范识别功能，不能用做收件人，由此发错货物，概不负责退回！！！"));
    if (f.name.isEmpty()) {
        message(tr(":),联系人不能为空，但未能识别出来，请手工调整或输入！"));
        m_edtName->setFocus();
        return false;
    }
    if (f.phone.isEmpty() && f.mobile.isEmpty()) {
        message(tr("识别异常提示：手机和电话都没有内容~ 请补充完整！"));
        m_edtHandset->setFocus();
        return false;
    }
    MatchHandOver h;
    h.target = target;
    h.fields = f;
    h.withGoods = m_ckWPNR->isChecked();
    h.withRemark = m_ckRemark->isChecked();
    if (h.withGoods) {
        QStringList lines;
        for (const QString& line : f.remark.split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        }
        h.goods = lines.join(QStringLiteral("##"));
    }
    if (m_handOver)
        m_handOver(h);
    if (!(keepOpen && m_batchMode))
        accept();
    return true;
}

bool RecognitionWindow::quickPaste(MatchTarget target)
{
    match();
    return handOver(target);
}

void RecognitionWindow::loadExample()
{
    const int kind = qBound(0, m_kinds->checkedId(), 3);
    m_memoFrom->setPlainText(QString::fromUtf8(SampleTexts[kind]));
    match();
}

void RecognitionWindow::suggest()
{
    const QString memo = m_memoFrom->toPlainText();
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
        m_memoFrom->setFocus();
        return;
    }
    const Result<QString> r = m_feedbackSender(memo);
    message(r ? r.value() : r.error());
}

void RecognitionWindow::testPattern()
{
    const QString pattern = m_edtRep->currentText();
    m_memoTest->clear();
    const QRegularExpression re(MatchAddress::toPcrePattern(pattern));
    if (pattern.isEmpty() || !re.isValid()) {
        m_memoTest->setPlainText(re.errorString());
        return;
    }
    QStringList found;
    auto it = re.globalMatch(m_memoFrom->toPlainText());
    while (it.hasNext())
        found.prepend(it.next().captured(0));
    m_memoTest->setPlainText(found.join(QLatin1Char('\n')));
}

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
    m_lstSide->clear();
    m_lstSide->addItems(m_sideLists[tab]);
}

void RecognitionWindow::addRemarkToDictionary()
{
    const QString remark = m_edtRemark->toPlainText().trimmed();
    if (remark.isEmpty()) {
        message(tr("未输入附注内容~"));
        return;
    }
    const Result<bool> added = MatchHistoryStore().addRemark(remark);
    if (!added)
        return;
    if (!added.value()) {
        message(QStringLiteral("\"") + remark + QStringLiteral("\" ") + tr("已经存在！"), tr("提示"));
        return;
    }
    message(tr("添加基础资料") + QStringLiteral("\"") + tr("附注内容") + QStringLiteral("\"") + tr("成功！"));
    m_sideLoaded[2] = false;
    if (m_tabs->currentIndex() == 2)
        loadSideList(2);
}

} // namespace qsn
