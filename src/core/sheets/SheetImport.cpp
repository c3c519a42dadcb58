/*
 * Imports a read sheet into either the receiver list or the address-book table, all inside one
 * database transaction. run() checks the options and column binding, uses importSpan to decide how
 * many rows fit under maxRows, and opens a RowPipeline that loads the keys already stored and
 * prepares a row writer. Each row is then read, checked for duplicates and inserted, and skipped,
 * cut and failed rows are logged to an INI log file. A failed insert or commit rolls back the
 * whole run. Answers given through the Prompter can cancel the run, and the rows inserted before a
 * cancel are still committed. The ImportOptions helpers read and save the configuration keys the
 * import uses.
 */
#include "core/sheets/SheetImport.h"

#include "core/address/MatchAddress.h"
#include "core/common/AppRoot.h"
#include "core/common/IniFile.h"
#include "core/records/ReceiverListStore.h"
#include "core/storage/ConfigStore.h"
#include "core/storage/Database.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace qsn {

namespace {

using F = ImportField;

// Sections of the import log; run() erases all three before it writes, so the log describes one
// run.
const QString kLog = QStringLiteral("LOG");
const QString kErr = QStringLiteral("ERR");
const QString kInfo = QStringLiteral("INFO");

// The texts of one row, ready to store.
struct Row
{
    QString name, contactor, phone, handset, province, city, town, address, zip, country, remark, group;
    QString accType, inputCode;
    QString goods, destSite, amount, weight, money, baoJiaFee, baoJiaJE, jiaJiFee, yunFee, songHFee, tiJi, baoZFee,
        daisJE, shouxFee, qiTaFee, def3, def4, def5, jedx1, bigArea, waybillNo;
};

// Texts compare like the database compares them: ASCII letters without regard to case.
QString foldAscii(const QString& s)
{
    // Only A–Z is folded: "ABC公司" becomes "abc公司", and other characters stay as they are.
    QString out = s;
    for (QChar& c : out) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return out;
}

QString removeFirstQuote(QString s)
{
    // Only the first apostrophe is removed: "'0101'" becomes "0101'".
    const qsizetype i = s.indexOf(QLatin1Char('\''));
    if (i >= 0)
        s.remove(i, 1);
    return s;
}

class DuplicateKeys
{
public:
    // The check is on only when judgeRepeated is set and at least one criterion is chosen.
    DuplicateKeys(const ImportOptions& o)
        : m_on(o.judgeRepeated && (o.byName || o.byContactor || o.byPhone)), m_name(o.byName),
          m_contactor(o.byContactor), m_phone(o.byPhone)
    {}
    bool on() const { return m_on; }

    // The key of a row; empty when every checked criterion is empty (such a row is compared with nothing).
    QString key(const QString& name, const QString& contactor, const QString& phone) const
    {
        QString k;
        bool any = false;
        const auto add = [&](bool use, const QString& v) {
            if (!use)
                return;
            any = any || !v.isEmpty();
            // Each chosen criterion adds its folded text and a 0x1f separator, so name "AB" with
            // phone "C" and name "A" with phone "BC" differ. For example, name "Acme" and phone
            // "123" give "acme\x1f123\x1f".
            k += foldAscii(v) + QChar(0x1f);
        };
        add(m_name, name);
        add(m_contactor, contactor);
        add(m_phone, phone);
        return any ? k : QString();
    }

    Status load(const ReceiverListStore& list)
    {
        if (!m_on)
            return {};
        // Keys are built the same way as a new row's key; add() drops empty ones.
        return list.forEachParty([this](const QString& name, const QString& contactor, const QString& phone) {
            add(key(name, contactor, phone));
        });
    }
    Status loadAddressBook(const QSqlDatabase& db)
    {
        if (!m_on)
            return {};
        auto q = runSql(db, QStringLiteral("SELECT 全称, 联系人, 电话 FROM ckPersonalInfoTable"));
        if (!q)
            return Status::failure(q.error());
        QSqlQuery& query = q.value();
        while (query.next()) {
            // Stored values are trimmed, as read() trims cells, so that keys built from the table
            // and from the sheet compare equal.
            const QString k = key(query.value(0).toString().trimmed(), query.value(1).toString().trimmed(),
                                  query.value(2).toString().trimmed());
            if (!k.isEmpty())
                m_keys.insert(k);
        }
        return {};
    }
    // An empty key never matches, so a row with every chosen criterion empty is never a duplicate.
    bool contains(const QString& k) const { return !k.isEmpty() && m_keys.contains(k); }
    void add(const QString& k)
    {
        if (!k.isEmpty())
            m_keys.insert(k);
    }

private:
    bool m_on, m_name, m_contactor, m_phone;
    QSet<QString> m_keys;
};

const QStringList& receiverColumns()
{
    // The order here must match the receiver list in rowValues, because insert() pairs values and
    // columns by index.
    static const QStringList c = {QStringLiteral("全称"),     QStringLiteral("国家"),     QStringLiteral("省"),
                                  QStringLiteral("市"),       QStringLiteral("镇区"),     QStringLiteral("地址"),
                                  QStringLiteral("邮编"),     QStringLiteral("联系人"),   QStringLiteral("电话"),
                                  QStringLiteral("手机"),     QStringLiteral("批打分组"), QStringLiteral("目的站"),
                                  QStringLiteral("内件说明"), QStringLiteral("重量"),     QStringLiteral("件数"),
                                  QStringLiteral("费用"),     QStringLiteral("备注"),     QStringLiteral("保价金额"),
                                  QStringLiteral("保价费"),   QStringLiteral("体积"),     QStringLiteral("包装费"),
                                  QStringLiteral("代收金额"), QStringLiteral("手续费"),   QStringLiteral("运费"),
                                  QStringLiteral("送货费"),   QStringLiteral("加急费"),   QStringLiteral("其他费"),
                                  QStringLiteral("大头笔"),   QStringLiteral("自定义3"),  QStringLiteral("自定义4"),
                                  QStringLiteral("自定义5"),  QStringLiteral("金额大写1"), QStringLiteral("快递单号")};
    return c;
}

const QStringList& personColumns()
{
    // The order here must match the address-book list in rowValues, because insert() pairs values
    // and columns by index.
    static const QStringList c = {QStringLiteral("全称"),     QStringLiteral("助记码"),  QStringLiteral("国家"),
                                  QStringLiteral("省"),       QStringLiteral("市"),      QStringLiteral("镇区"),
                                  QStringLiteral("地址"),     QStringLiteral("邮编"),    QStringLiteral("联系人"),
                                  QStringLiteral("电话"),     QStringLiteral("手机"),    QStringLiteral("分组"),
                                  QStringLiteral("单位类型"), QStringLiteral("扩展信息")};
    return c;
}

// The size of each column, in characters, in the order of the column lists: a plain text column holds 255.
int columnSize(const QString& column)
{
    static const QHash<QString, int> sized = {
        {QStringLiteral("邮编"), 32},     {QStringLiteral("内件说明"), 240}, {QStringLiteral("备注"), 240},
        {QStringLiteral("大头笔"), 50},   {QStringLiteral("体积"), 50},      {QStringLiteral("手续费"), 50},
        {QStringLiteral("保价金额"), 50}, {QStringLiteral("保价费"), 50},    {QStringLiteral("运费"), 50},
        {QStringLiteral("加急费"), 50},   {QStringLiteral("包装费"), 50},    {QStringLiteral("送货费"), 50},
        {QStringLiteral("其他费"), 50},   {QStringLiteral("金额大写1"), 50}, {QStringLiteral("自定义3"), 50},
        {QStringLiteral("自定义4"), 50},  {QStringLiteral("自定义5"), 50},   {QStringLiteral("代收金额"), 30},
        {QStringLiteral("快递单号"), 24},
    };
    // A column not listed here is 255 characters wide.
    return sized.value(column, 255);
}

QList<QString> rowValues(const Row& r, ImportTarget target)
{
    if (target == ImportTarget::Receivers)
        return {r.name,     r.country,  r.province,  r.city,     r.town,    r.address, r.zip,      r.contactor,
                r.phone,    r.handset,  r.group,     r.destSite, r.goods,   r.weight,  r.amount,   r.money,
                r.remark,   r.baoJiaJE, r.baoJiaFee, r.tiJi,     r.baoZFee, r.daisJE,  r.shouxFee, r.yunFee,
                r.songHFee, r.jiaJiFee, r.qiTaFee,   r.bigArea,  r.def3,    r.def4,    r.def5,     r.jedx1,
                r.waybillNo};
    return {r.name, r.inputCode, r.country, r.province, r.city,  r.town,    r.address,
            r.zip,  r.contactor, r.phone,   r.handset,  r.group, r.accType, r.remark};
}

QString skipQuestion(int limit, bool judgeRepeated)
{
    QString text = QStringLiteral("青隼检测到已有 ") + QString::number(limit) +
                   QStringLiteral(" 条记录因无效连续跳过,可能原因：") + QStringLiteral("\n\n");
    if (judgeRepeated)
        text += QStringLiteral("    1.该表格之前可能已经导入过了；") + QStringLiteral("\n\n") +
                QStringLiteral("    2.表格末尾有连续的无效空行，后续行可能已经没有可用数据了。");
    else
        text += QStringLiteral("    表格末尾有连续的无效空行，后续行已经无有效数据了。");
    return text + QStringLiteral("\n\n") + QStringLiteral("是否需要继续导入操作？");
}

// Used by dedupe() when every duplicate needs an answer; the contact person is shown only when the
// check uses contactor.
QString duplicateQuestion(const Row& r, bool withContactor)
{
    QString who = r.name;
    if (withContactor)
        who += QStringLiteral("(联系人:") + r.contactor + QLatin1Char(')');
    return QStringLiteral("单位\"") + who + QStringLiteral("\"已经存在,是否跳过？点击\"是\"跳过,点击\"否\"继续添加！");
}

QString partyText(const Row& r)
{
    return QStringLiteral("单位：") + r.name + QStringLiteral(",联系人：") + r.contactor + QStringLiteral(",电话：") +
           r.phone;
}

} // namespace

ImportOptions ImportOptions::defaults(ImportTarget target, const ConfigStore& config)
{
    ImportOptions o;
    o.target = target;
    if (target == ImportTarget::AddressBook) {
        // Only the address book turns on the duplicate check and all three criteria here; for
        // receivers these keep the struct's own values.
        o.judgeRepeated = o.byName = o.byContactor = o.byPhone = true;
    }
    o.goodsPrefix = config.getConfigByname(QStringLiteral("物品前缀"));
    const QString mode = config.getConfigByname(QStringLiteral("Def3ImportFrom"));
    // Any setting other than "MERGE" or "DEFINE3", including an empty one, gives Match.
    o.bigAreaMode = mode == QLatin1String("MERGE")     ? BigAreaMode::Merge
                    : mode == QLatin1String("DEFINE3") ? BigAreaMode::Import
                                                       : BigAreaMode::Match;
    // Only the exact text "1" turns these on.
    o.orderIdOn = config.getConfigByname(QStringLiteral("ckOrderIDOn")) == QLatin1String("1");
    o.memberIdOn = config.getConfigByname(QStringLiteral("ckMemeberIDOn")) == QLatin1String("1");
    return o;
}

QString ImportOptions::modeKey(BigAreaMode mode)
{
    switch (mode) {
    case BigAreaMode::Merge:
        return QStringLiteral("MERGE");
    case BigAreaMode::Import:
        return QStringLiteral("DEFINE3");
    case BigAreaMode::Match:
        break;
    }
    // The inverse of the mapping in defaults(): Match is stored as "MATCH".
    return QStringLiteral("MATCH");
}

bool ImportOptions::saveRule(ConfigStore& config, BigAreaMode mode, const QString& goodsPrefix)
{
    // Both settings are written even when the first write fails, and the result is true only when
    // both are saved.
    const bool a = config.setConfigByname(QStringLiteral("Def3ImportFrom"), modeKey(mode));
    const bool b = config.setConfigByname(QStringLiteral("物品前缀"), goodsPrefix);
    return a && b;
}

SheetImport::SheetImport(QSqlDatabase db, Prompter& prompter)
    : m_db(std::move(db)), m_prompter(prompter), m_logFile(defaultLogFile())
{}

QString SheetImport::defaultLogFile()
{
    return AppRoot::file(QStringLiteral("ImportLog.txt"));
}

QString SheetImport::bigAreaText(BigAreaMode mode, const QString& province, const QString& city,
                                 const QString& district, const QString& address, const QString& column)
{
    switch (mode) {
    case BigAreaMode::Import: {
        QString s = column;
        MatchAddress::ShortenAutonomousRegions(s);
        MatchAddress::ShortenAutonomousPrefectures(s);
        MatchAddress::ProtectNonRegionWords(s);
        return s;
    }
    case BigAreaMode::Merge: {
        QString p = province, c = city;
        MatchAddress::ShortenAutonomousRegions(p);
        MatchAddress::ShortenAutonomousPrefectures(c);
        // When the city and the district are the same text, it is written once, as province and
        // city.
        if (c == district)
            return QString(p + QLatin1Char(' ') + c).trimmed();
        return QString(p + QLatin1Char(' ') + c + QLatin1Char(' ') + district).trimmed();
    }
    case BigAreaMode::Match:
        break;
    }
    // Match mode takes the text from the address, with a ':' put in front of it.
    return MatchAddress::ExtractRegionText(QLatin1Char(':') + address);
}

QStringList SheetImport::groupNames(const QSqlDatabase& db, ImportTarget target)
{
    // For the address book, empty groups and the default sender group are left out.
    auto names = target == ImportTarget::Receivers
                     ? ReceiverListStore(db.connectionName()).groupsInUse()
                     : textColumn(db,
                                  QStringLiteral("SELECT DISTINCT 分组 FROM ckPersonalInfoTable "
                                                 "WHERE ifnull(分组, '') <> '' AND 分组 <> :d ORDER BY 分组"),
                                  {{QStringLiteral(":d"), QStringLiteral("默认寄件人")}});
    // A failed query gives an empty list; the all-groups entry is appended once if it is not
    // there.
    QStringList out = names.valueOr({});
    if (!out.contains(allGroups()))
        out << allGroups();
    return out;
}

namespace {

// The data rows one run takes: up to the cap of rows with content; the rows with content beyond it are left out.
struct ImportSpan
{
    int total = 0; // the sheet's rows below this index are processed
    int firstLeftOut = 0, lastLeftOut = 0;
};

// The cap counts orders: rows holding something. Blank rows (a sheet's formatted but empty rows) are passed over
// within it, so that exactly maxRows orders always import whole.
ImportSpan importSpan(const Sheet& sheet)
{
    const auto hasContent = [](const QStringList& cells) {
        return std::any_of(cells.cbegin(), cells.cend(), [](const QString& c) { return !c.trimmed().isEmpty(); });
    };
    // The reader's left-out range is the starting point, and it is widened here with the rows past
    // maxRows.
    ImportSpan span{0, sheet.leftOutFirst, sheet.leftOutLast};
    int orders = 0;
    qsizetype end = 0; // the rows before end are processed
    for (qsizetype i = 0; i < sheet.rows.size(); ++i) {
        if (!hasContent(sheet.rows.at(i)))
            continue;
        if (orders < SheetImport::maxRows) {
            ++orders;
            end = i + 1;
        } else {
            // Index i is sheet row i + 2, because the title row is not in rows: index 0 is row 2.
            const int sheetRow = int(i) + 2;
            if (span.firstLeftOut == 0 || sheetRow < span.firstLeftOut)
                span.firstLeftOut = sheetRow;
            span.lastLeftOut = std::max(span.lastLeftOut, sheetRow);
        }
    }
    // Below the cap every row is processed, trailing blank ones included; at the cap, processing
    // stops right after the last counted order.
    if (orders < SheetImport::maxRows)
        end = sheet.rows.size();
    span.total = int(end);
    return span;
}

// Why a row is not stored.
enum class Skip { None, Empty, Duplicate };

// The rows of one run, one at a time: each is read from its cells, checked against the rows stored before it, and
// inserted, inside the run's transaction.
class RowPipeline
{
public:
    RowPipeline(const ColumnBinding& binding, const ImportOptions& options, Prompter& prompter, IniFile& log)
        : m_b(binding), m_o(options), m_prompter(prompter), m_log(log), m_keys(options),
          m_fixedGroup(options.group.trimmed() == SheetImport::allGroups() ? QString() : options.group.trimmed())
    {}

    // Takes the stored rows for the duplicate test, and prepares the insert; errors as the database gives them.
    Status open(const QSqlDatabase& db);
    // Finishes the writer, so it must follow a successful open(); run() calls it before COMMIT or
    // ROLLBACK.
    void close() { m_writer->finish(); }

    Row read(const QStringList& cells) const;
    Skip dedupe(const Row& r);
    // Stores the row; fills result.matched with the row's destination where it was found in the address.
    Status insert(const Row& r, int sheetRow, ImportResult& result);

private:
    const ColumnBinding& m_b;
    const ImportOptions& m_o;
    Prompter& m_prompter;
    IniFile& m_log;
    DuplicateKeys m_keys;
    // dedupe() sets this key and insert() stores it, so dedupe() must run first for the same row.
    QString m_key; // the duplicate key of the row last checked
    // Choosing all groups means no fixed group, so unbound rows get an empty group.
    const QString m_fixedGroup;
    std::optional<RowWriter> m_writer;
};

Status RowPipeline::open(const QSqlDatabase& db)
{
    if (m_o.target == ImportTarget::Receivers) {
        const ReceiverListStore list(db.connectionName());
        if (Status s = m_keys.load(list); !s)
            return s;
        auto writer = list.rowWriter(receiverColumns());
        if (!writer)
            return Status::failure(writer.error());
        m_writer = std::move(writer).value();
        return {};
    }
    if (Status s = m_keys.loadAddressBook(db); !s)
        return s;
    // The address-book writer is built in place and must be prepared before add().
    m_writer.emplace(db, QStringLiteral("ckPersonalInfoTable"), personColumns());
    return m_writer->prepare();
}

Row RowPipeline::read(const QStringList& cells) const
{
    const ColumnBinding& b = m_b;
    const ImportOptions& o = m_o;
    // Bindings are positions from 1, and 0 or less means the field is unbound. b[f] = 3 reads
    // cells[2], and a short row gives an empty text.
    const auto cell = [&](F f) { return b[f] > 0 ? cells.value(b[f] - 1).trimmed() : QString(); };

    Row r;
    r.name = cell(F::Name);
    // When the name and the member ID share a column, the name gets the member prefix.
    if (!r.name.isEmpty() && b[F::Name] == b[F::MemberId])
        r.name = QString(b.memberPrefix + r.name).trimmed();
    r.contactor = cell(F::Contactor);
    r.phone = removeFirstQuote(cell(F::Phone));
    r.handset = removeFirstQuote(cell(F::Handset));
    r.province = cell(F::Province);
    r.city = cell(F::City);
    r.town = cell(F::Town);
    r.address = cell(F::Address);
    r.zip = cell(F::ZipCode);
    r.country = cell(F::Country);
    r.remark = cell(F::Remark);
    r.group = b[F::Group] > 0 ? cell(F::Group) : m_fixedGroup;
    if (o.target == ImportTarget::Receivers) {
        const QString order = cell(F::OrderId);
        // With the option on, remark "x" and order "A1" become "x 订单号:A1;".
        if (o.orderIdOn && !order.isEmpty())
            r.remark = QString(r.remark + QStringLiteral(" 订单号:") + order + QLatin1Char(';')).trimmed();
        const QString member = cell(F::MemberId);
        if (o.memberIdOn && !member.isEmpty())
            r.remark = QString(r.remark + QStringLiteral("会员ID:") + member).trimmed();
        const QString goods = cell(F::Goods), other = cell(F::OtherItem), head = o.goodsPrefix.trimmed();
        // With prefix "P", goods "shoe" and other item "red", goods becomes "Pshoe-red"; with only
        // the other item, it becomes "Pred".
        if (!goods.isEmpty())
            r.goods = head + goods + (other.isEmpty() ? QString() : QLatin1Char('-') + other);
        else if (!other.isEmpty())
            r.goods = head + other;
        r.destSite = cell(F::DestSite);
        r.amount = cell(F::Amount);
        r.weight = cell(F::Weight);
        r.money = cell(F::Money);
        r.baoJiaFee = cell(F::BaoJiaFee);
        r.baoJiaJE = cell(F::BaoJiaJE);
        r.jiaJiFee = cell(F::JiaJiFee);
        r.yunFee = cell(F::YunFee);
        r.songHFee = cell(F::SongHFee);
        r.tiJi = cell(F::TiJi);
        r.baoZFee = cell(F::BaoZFee);
        r.daisJE = cell(F::DaisJE);
        r.shouxFee = cell(F::ShouxFee);
        r.qiTaFee = cell(F::QiTaFee);
        r.def3 = cell(F::Def3);
        r.def4 = cell(F::Def4);
        r.def5 = cell(F::Def5);
        r.jedx1 = cell(F::JEDX1);
        r.waybillNo = cell(F::WaybillNo);
        r.bigArea = SheetImport::bigAreaText(o.bigAreaMode, r.province, r.city, r.town, r.address, cell(F::BigArea));
    } else {
        if (o.accTypeFixed)
            r.accType = o.accType.trimmed().isEmpty() ? QStringLiteral("收件单位") : o.accType.trimmed();
        else
            r.accType = cell(F::AccType) == QStringLiteral("发件单位") ? QStringLiteral("发件单位")
                                                                       : QStringLiteral("收件单位");
        r.inputCode = cell(F::InputCode);
    }
    return r;
}

Skip RowPipeline::dedupe(const Row& r)
{
    // Cleared first so that a key from an earlier row can never reach insert().
    m_key.clear();
    // Emptiness depends on these four fields, whatever criteria are chosen.
    if (r.name.isEmpty() && r.contactor.isEmpty() && r.phone.isEmpty() && r.address.isEmpty())
        return Skip::Empty;
    m_key = m_keys.on() ? m_keys.key(r.name, r.contactor, r.phone) : QString();
    // A known key is skipped outright, unless every duplicate needs an answer; then it is skipped
    // only when the user answers yes, and a no inserts it anyway.
    if (m_keys.contains(m_key) &&
        (!m_o.askPerDuplicate || m_prompter.ask(duplicateQuestion(r, m_o.byContactor), QStringLiteral("记录已经存在"))))
        return Skip::Duplicate;
    return Skip::None;
}

Status RowPipeline::insert(const Row& r, int sheetRow, ImportResult& result)
{
    const bool receivers = m_o.target == ImportTarget::Receivers;
    QStringList values = rowValues(r, m_o.target);
    const QStringList& columns = receivers ? receiverColumns() : personColumns();
    // A text longer than its column is cut to the column's size, and the log names the row.
    QStringList cut;
    // Values and columns are paired by index, so both lists must have the same order.
    for (int v = 0; v < values.size(); ++v) {
        const int size = columnSize(columns.at(v));
        if (values.at(v).size() > size) {
            values[v].truncate(size);
            // The note names the column and its size, such as "邮编(32字)".
            cut << QStringLiteral("%1(%2字)").arg(columns.at(v)).arg(size);
        }
    }
    if (!cut.isEmpty())
        m_log.writeString(kLog, QStringLiteral("N") + QString::number(sheetRow),
                          QStringLiteral("超长，已截断：") + cut.join(QLatin1Char(',')));
    const Result<qint64> id = m_writer->add(values);
    if (!id)
        return Status::failure(id.error());
    // The key is stored only after the insert succeeds, so later rows of the same sheet count as
    // its duplicates.
    m_keys.add(m_key);
    // Only receivers in Match mode report the new row's id with its big-area text and address.
    if (receivers && m_o.bigAreaMode == BigAreaMode::Match)
        result.matched.append({id.value(), r.bigArea, r.address});
    return {};
}

} // namespace

Result<ImportResult> SheetImport::run(const Sheet& sheet, const ColumnBinding& b, const ImportOptions& o)
{
    using R = Result<ImportResult>;
    ImportResult result;

    // With no criterion chosen, the user must confirm; a no cancels before the log or the database
    // is touched.
    if (!o.byName && !o.byContactor && !o.byPhone &&
        !m_prompter.ask(QStringLiteral("你未选择任何重复判断依据。这样将可能会插入重复记录。确认允许重复吗？"),
                        QStringLiteral("重复匹配确认"))) {
        result.cancelled = true;
        return result;
    }
    // The run fails without logging when the name, contactor and address bindings are all
    // negative.
    if (b[F::Name] < 0 && b[F::Contactor] < 0 && b[F::Address] < 0)
        return R::failure(
            QStringLiteral("收、发件单位名称、联系人、地址不能同时为空，请选择有效的Excel数据文件并匹配项目！"));

    IniFile log(m_logFile);
    log.eraseSection(kLog);
    log.eraseSection(kErr);
    log.eraseSection(kInfo);
    const ImportSpan span = importSpan(sheet);
    const int total = span.total;
    log.writeString(kInfo, QStringLiteral("MODE"), QStringLiteral("FILE"));
    log.writeString(kInfo, QStringLiteral("File"),
                    QStringLiteral("数据文件来源:") + o.fileName + QLatin1Char('-') + o.sheetName);
    // The total counts the rows read plus the rows the reader left out past its own cap.
    log.writeString(kInfo, QStringLiteral("Total"),
                    QStringLiteral("本次任务数据共有：") + QString::number(sheet.rows.size() + sheet.leftOutRows) +
                        QStringLiteral("行"));

    // An empty sheet ends here, before any transaction starts.
    if (sheet.rows.isEmpty()) {
        result.finishText = QStringLiteral("导入完成，所选数据文件不存在有效数据！");
        log.writeString(kInfo, QStringLiteral("Finish"), result.finishText);
        (void)log.save();
        return result;
    }

    // The duplicate check reads the stored rows inside the transaction that writes, which takes the write lock at
    // once: a second import running at the same time waits, and then sees this one's rows.
    const auto sql = [this](const char* statement) {
        QSqlQuery q(m_db);
        return q.exec(QString::fromLatin1(statement)) ? QString() : q.lastError().text() + QLatin1Char(' ');
    };
    const auto rollback = [&] { (void)sql("ROLLBACK"); };
    if (const QString e = sql("BEGIN IMMEDIATE"); !e.isEmpty())
        return R::failure(QStringLiteral("意外导入错误,E=") + e.trimmed());
    RowPipeline rows(b, o, m_prompter, log);
    // A failed open undoes the transaction begun just before.
    if (Status s = rows.open(m_db); !s) {
        rollback();
        return R::failure(QStringLiteral("意外导入错误,E=") + s.error());
    }

    // The first prompt about skipped rows comes at firstSkipLimit, and each prompt the user lets
    // pass doubles the limit.
    int skipLimit = firstSkipLimit;
    int skippedInARow = 0;
    for (int i = 0; i < total; ++i) {
        const int sheetRow = i + 2; // row 1 holds the titles
        const Row r = rows.read(sheet.rows.at(i));
        const Skip skip = rows.dedupe(r);
        if (skip == Skip::Empty) {
            ++result.skipped;
            log.writeString(kLog, QStringLiteral("N") + QString::number(sheetRow),
                            QStringLiteral("无效行，全称、联系人、电话、地址均为空！"));
        } else if (skip == Skip::Duplicate) {
            ++result.duplicates;
            log.writeString(kLog, QStringLiteral("N") + QString::number(sheetRow),
                            QStringLiteral("重复，") + partyText(r));
        } else if (const Status s = rows.insert(r, sheetRow, result); !s) {
            rows.close();
            rollback();
            log.writeString(kErr, QStringLiteral("N") + QString::number(sheetRow),
                            QStringLiteral("错误，") + partyText(r));
            const QString text = QStringLiteral("第%1行写入失败，本次导入已全部撤销：%2").arg(sheetRow).arg(s.error());
            log.writeString(kInfo, QStringLiteral("Finish"), text);
            (void)log.save();
            return R::failure(text);
        } else {
            ++result.imported;
        }
        // Every processed row counts, skipped and duplicate ones included.
        ++result.read;

        if (skip == Skip::None) {
            skippedInARow = 0;
        } else if (++skippedInARow > skipLimit) {
            if (!m_prompter.ask(skipQuestion(skipLimit, o.judgeRepeated), QStringLiteral("异常提示"))) {
                result.cancelled = true;
                break;
            }
            skippedInARow = 0;
            skipLimit *= 2;
        }

        // Every refreshEvery rows the callback gets the progress; when it returns true, the user
        // is asked whether to stop, and stopping commits the rows so far.
        if (result.read % refreshEvery == 0 && m_progress &&
            m_progress({total, result.read, result.duplicates + result.skipped}) &&
            m_prompter.ask(QStringLiteral("需要中止导出操作吗？"), QStringLiteral("询问"))) {
            result.cancelled = true;
            break;
        }
    }

    // The left-out rows are reported only when the run was not cancelled.
    if (!result.cancelled && span.firstLeftOut > 0) {
        result.firstLeftOut = span.firstLeftOut;
        result.lastLeftOut = span.lastLeftOut;
        const QString text =
            QStringLiteral("超过6000条的跳过了，系统设定一次最多可以导入6000行！") + QStringLiteral("\n") +
            QStringLiteral("表格第%1行至第%2行未导入。").arg(result.firstLeftOut).arg(result.lastLeftOut);
        log.writeString(kInfo, QStringLiteral("OverMaxLine"), text);
        m_prompter.message(text, QStringLiteral("提示"), Prompter::Icon::Warning);
    }

    rows.close();
    // A failed commit is rolled back as well, so nothing of the run stays.
    if (const QString err = sql("COMMIT"); !err.isEmpty()) {
        rollback();
        const QString text = QStringLiteral("保存导入的数据失败，本次导入已全部撤销：") + err;
        log.writeString(kInfo, QStringLiteral("Finish"), text);
        (void)log.save();
        return R::failure(text);
    }
    // A final report, so the progress shown matches the last row even off the refreshEvery step.
    if (m_progress)
        m_progress({total, result.read, result.duplicates + result.skipped});

    result.finishText = QStringLiteral("导入结束，共有 ") + QString::number(result.imported) +
                        QStringLiteral(" 条导入成功！") + QStringLiteral("\n");
    // Empty and duplicate rows are reported together as one count.
    if (result.duplicates + result.skipped > 0)
        result.finishText += QStringLiteral(" 其中跳过了") + QString::number(result.duplicates + result.skipped) +
                             QStringLiteral(" 条重复的或无效(单位、联系人、电话都为空)的记录！");
    log.writeString(kInfo, QStringLiteral("Finish"), result.finishText);
    (void)log.save();
    return result;
}

} // namespace qsn
