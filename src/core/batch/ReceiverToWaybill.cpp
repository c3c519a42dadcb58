/*
 * Turns one receiver-list row into a list of waybill item values plus notes. Name, contact,
 * country and waybill number are always copied. Switched columns are copied only when shown, and a
 * hidden goods or charge column is added to kept instead of being set. PageFields then takes that
 * item from the base, so the form's content prints. WaybillShape says which items the bill shows
 * and steers the phone merge, the destination site, the address prefix and the code choice.
 */
#include "core/batch/ReceiverToWaybill.h"

#include "core/address/DestinationCode.h"
#include "core/address/MatchAddress.h"
#include "core/common/AmountText.h"
#include "core/print/PrintTypes.h"

namespace qsn {

namespace {

// column is the receiver-list column name and item the waybill item code it fills.
struct Copied
{
    const char* column;
    const char* item;
};

// Goods and charges: a hidden column leaves the form's own content.
const QList<Copied>& keptWhenHidden()
{
    static const QList<Copied> list = {
        {"内件说明", "zdWPNR"},   {"件数", "edtAmount"},    {"重量", "edtWeight"},     {"费用", "edtMoney"},
        {"备注", "zdBz"},         {"代收金额", "zdDaisJE"}, {"手续费", "zdShouxuFee"}, {"体积", "zdTiJi"},
        {"保价金额", "zdBJJE"},   {"保价费", "zdBJFee"},    {"运费", "zdYunFee"},      {"送货费", "zdSongHFee"},
        {"加急费", "zdJiaJiFee"}, {"其他费", "zdQiTaFee"},  {"包装费", "zdBaoZFee"},   {"自定义3", "zdDef3"},
        {"自定义4", "zdDef4"},    {"自定义5", "zdDef5"},
    };
    return list;
}

} // namespace

// Only items with needShow are included, and their names are stored upper-cased.
WaybillShape WaybillShape::ofBill(const BillPrintData& bill)
{
    WaybillShape shape;
    for (auto it = bill.items.constBegin(); it != bill.items.constEnd(); ++it) {
        if (it->needShow)
            shape.shownFields.insert(it.key().toUpper());
    }
    return shape;
}

// The first case-insensitive match wins. A missing item gives nullopt, which differs from an empty
// text.
std::optional<QString> WaybillValues::value(const QString& item) const
{
    for (const Field& f : fields) {
        if (f.item.compare(item, Qt::CaseInsensitive) == 0)
            return f.text;
    }
    return std::nullopt;
}

const QStringList& ReceiverToWaybill::switchedColumns()
{
    static const QStringList columns = {
        QStringLiteral("电话"),   QStringLiteral("手机"),      QStringLiteral("目的站"),   QStringLiteral("省"),
        QStringLiteral("镇区"),   QStringLiteral("市"),        QStringLiteral("地址"),     QStringLiteral("大头笔"),
        QStringLiteral("邮编"),   QStringLiteral("金额大写1"), QStringLiteral("内件说明"), QStringLiteral("件数"),
        QStringLiteral("重量"),   QStringLiteral("费用"),      QStringLiteral("备注"),     QStringLiteral("代收金额"),
        QStringLiteral("手续费"), QStringLiteral("体积"),      QStringLiteral("保价金额"), QStringLiteral("保价费"),
        QStringLiteral("运费"),   QStringLiteral("送货费"),    QStringLiteral("加急费"),   QStringLiteral("其他费"),
        QStringLiteral("包装费"), QStringLiteral("自定义3"),   QStringLiteral("自定义4"),  QStringLiteral("自定义5"),
    };
    return columns;
}

// The default for BatchOptions::shownColumns: every switched column on.
QSet<QString> ReceiverToWaybill::allColumnsShown()
{
    const QStringList& c = switchedColumns();
    return QSet<QString>(c.begin(), c.end());
}

WaybillValues ReceiverToWaybill::map(const ReceiverRow& row, const QSet<QString>& shownColumns,
                                     const WaybillShape& shape)
{
    WaybillValues out;
    // set appends, so the order of calls below is the order of out.fields.
    const auto set = [&](const char* item, const QString& text) {
        out.fields.append({QString::fromLatin1(item), text});
    };
    // A hidden column's value stays off the waybill wherever it would go, the telephone merge and the address
    // prefix included.
    const auto shown = [&](const QString& column) { return shownColumns.contains(column); };
    // A hidden column reads as empty text, so its value also stays out of the phone merge, the
    // region and the code.
    const auto val = [&](const QString& column) { return shown(column) ? row.value(column) : QString(); };

    set("zdSKR", row.value(QStringLiteral("全称")));
    set("zdSKRLXR", row.value(QStringLiteral("联系人")));
    set("edtCountryDest", row.value(QStringLiteral("国家")));
    set("zdPJBH", row.value(QStringLiteral("快递单号")));

    // A bill type without a mobile field prints the mobile number in the telephone field.
    QString phone = val(QStringLiteral("电话"));
    const QString mobile = val(QStringLiteral("手机"));
    // On a bill without skrHandset, phone "123" and mobile "456" give "123/456", an empty phone
    // gives "456", and equal numbers are not repeated. skrHandset is set with the mobile either
    // way.
    if (!shape.shows(QStringLiteral("skrHandset")) && !mobile.isEmpty() && mobile != phone)
        phone = phone.isEmpty() ? mobile : phone + QLatin1Char('/') + mobile;
    set("zdskrDH", phone);
    set("skrHandset", mobile);

    const QString province = val(QStringLiteral("省")).trimmed();
    const QString town = val(QStringLiteral("镇区")).trimmed();
    const QString city = val(QStringLiteral("市")).trimmed();
    QString site = val(QStringLiteral("目的站"));
    // With destSiteIsCity, the row's 目的站 is replaced by the site derived from city and district.
    if (shape.destSiteIsCity) {
        // A row imported with its region inside the address (no 市 column) takes the city from the address.
        QString siteCity = city, siteTown = town;
        // The address is parsed only when the 市 column gives no city and the address has text.
        if (siteCity.isEmpty() && !val(QStringLiteral("地址")).trimmed().isEmpty()) {
            const MatchAddress::Region r =
                MatchAddress::SplitRegion(MatchAddress::ExtractRegionText(QLatin1Char(':') + val(QStringLiteral("地址"))));
            siteCity = r.city.trimmed();
            siteTown = r.district.trimmed();
        }
        site = DestinationCode::destinationSite(siteCity, siteTown);
    }
    set("cbDestSite", site);
    set("zdSKRS", province);
    set("edtSJRTown", town);
    set("zdSKRXS", city);

    QString address = val(QStringLiteral("地址"));
    // The region is prefixed only when the bill shows neither the province nor the city field, so
    // it is not printed twice.
    if (shown(QStringLiteral("地址")) && !shape.shows(QStringLiteral("zdSKRS")) &&
        !shape.shows(QStringLiteral("zdSKRXS")))
        address = DestinationCode::addressWithRegion(province, city, town, address);
    set("zdSkrDZ", address);

    // The same code as the waybill form gives for this region, whether the row holds it as one text or as
    // separate province, city and district columns.
    QString code = DestinationCode::codeFromText(val(QStringLiteral("大头笔")), shape.bigAreaWithProvince);
    // When the 大头笔 column gives no code (hidden, empty, or unrecognised), the code comes from the
    // separate region columns.
    if (code.isEmpty())
        code = DestinationCode::code(province, city, town, shape.bigAreaWithProvince);
    set("zdSJRArea", code);
    set("zdSKRYB", val(QStringLiteral("邮编")));

    if (shown(QStringLiteral("金额大写1"))) {
        const QString typed = row.value(QStringLiteral("金额大写1")).trimmed();
        // The field is set with whatever text the conversion returns, even when it reports a
        // problem; the problem only adds a note.
        const AmountText amount = amountInCapitals(typed, shape.amountFormat);
        set("zdJEDX1", amount.text);
        if (amount.problem == AmountText::Problem::NotANumber)
            out.notes << QStringLiteral("[") + typed + QStringLiteral("]无效,不能转换为大写金额");
        else if (amount.problem == AmountText::Problem::TooManyDigits)
            out.notes << QStringLiteral("[") + typed + QStringLiteral("]超出位数限制，请选择位数更多的金额大写格式~");
    } else {
        out.kept << QStringLiteral("zdJEDX1");
    }

    // A hidden column is listed in kept, never set to empty, so the form's own value prints for
    // it.
    for (const Copied& c : keptWhenHidden()) {
        const QString column = QString::fromUtf8(c.column);
        if (shown(column))
            set(c.item, row.value(column));
        else
            out.kept << QString::fromLatin1(c.item);
    }
    return out;
}

} // namespace qsn
