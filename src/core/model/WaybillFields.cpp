/*
 * Holds one ordered table of waybill fields and derives from it, once, the subset that a saved
 * waybill keeps. Each entry pairs a form object name with its input kind, the history column that
 * stores it (empty for none) and that column's character limit (0 for none). historyFields()
 * filters all() on first use and caches the result, so both lists share the same order.
 * meansTicked() turns a tick-box value, read from a file or the command line, into yes or no.
 */
#include "core/model/WaybillFields.h"

namespace qsn {

// Built on the first call and kept for the rest of the program. Every call returns a reference to
// that one list, and historyFields() relies on its order being the form's order.
const QList<WaybillField>& WaybillFields::all()
{
    // Each initializer fills name, kind, column and maxLength, in the struct's order. For example,
    // the zdHKR entry is a Line field stored in column 寄件单位, which holds at most 40 characters.
    // zdSign is a List field with an empty column, so it appears on the form but never in a saved
    // record. zdPJBH keeps 24 characters in 快递单号.
    static const QList<WaybillField> fields = {
        {QStringLiteral("zdHKR"), WaybillFieldKind::Line, QStringLiteral("寄件单位"), 40},
        {QStringLiteral("zdHKRLXR"), WaybillFieldKind::Line, QStringLiteral("寄件联系人"), 0},
        {QStringLiteral("zdhkrDH"), WaybillFieldKind::Line, QStringLiteral("寄件电话"), 0},
        {QStringLiteral("hkrHandset"), WaybillFieldKind::Line, QStringLiteral("寄方手机"), 0},
        {QStringLiteral("zdHKRS"), WaybillFieldKind::Line, QStringLiteral("寄件省"), 0},
        {QStringLiteral("zdHKRXS"), WaybillFieldKind::Line, QStringLiteral("寄件市县"), 0},
        {QStringLiteral("edtFJRTown"), WaybillFieldKind::Line, QStringLiteral("寄件镇区"), 0},
        {QStringLiteral("zdHkrDZ"), WaybillFieldKind::Memo, QStringLiteral("寄件地址"), 0},
        {QStringLiteral("zdHKRYB"), WaybillFieldKind::Line, QStringLiteral("寄方邮编"), 0},
        {QStringLiteral("edtCountryFrom"), WaybillFieldKind::Line, QStringLiteral("寄件国家"), 0},
        {QStringLiteral("zdJFKHBM"), WaybillFieldKind::Line, QString(), 0},
        {QStringLiteral("zdSign"), WaybillFieldKind::List, QString(), 50},
        {QStringLiteral("cbFromSite"), WaybillFieldKind::List, QStringLiteral("始发站"), 0},
        {QStringLiteral("zdSKR"), WaybillFieldKind::Line, QStringLiteral("收件单位"), 40},
        {QStringLiteral("zdSKRLXR"), WaybillFieldKind::Line, QStringLiteral("收件联系人"), 0},
        {QStringLiteral("zdskrDH"), WaybillFieldKind::Line, QStringLiteral("收件电话"), 0},
        {QStringLiteral("skrHandset"), WaybillFieldKind::Line, QStringLiteral("收方手机"), 0},
        {QStringLiteral("zdSKRS"), WaybillFieldKind::Line, QStringLiteral("收件省"), 0},
        {QStringLiteral("zdSKRXS"), WaybillFieldKind::Line, QStringLiteral("收件市县"), 0},
        {QStringLiteral("edtSJRTown"), WaybillFieldKind::Line, QStringLiteral("收件镇区"), 0},
        {QStringLiteral("zdSkrDZ"), WaybillFieldKind::Memo, QStringLiteral("收件地址"), 0},
        {QStringLiteral("zdSKRYB"), WaybillFieldKind::Line, QStringLiteral("收方邮编"), 32},
        {QStringLiteral("edtCountryDest"), WaybillFieldKind::Line, QStringLiteral("收件国家"), 0},
        {QStringLiteral("zdSFKHBM"), WaybillFieldKind::Line, QString(), 0},
        {QStringLiteral("cbDestSite"), WaybillFieldKind::List, QStringLiteral("目的站"), 0},
        {QStringLiteral("zdSJRArea"), WaybillFieldKind::Memo, QStringLiteral("大头笔"), 50},
        {QStringLiteral("zdWPNR"), WaybillFieldKind::Memo, QStringLiteral("物品内容"), 240},
        {QStringLiteral("zdBz"), WaybillFieldKind::Memo, QStringLiteral("备注"), 240},
        {QStringLiteral("edtAmount"), WaybillFieldKind::List, QStringLiteral("件数"), 0},
        {QStringLiteral("edtWeight"), WaybillFieldKind::Line, QStringLiteral("重量"), 0},
        {QStringLiteral("zdTiJi"), WaybillFieldKind::Line, QStringLiteral("体积"), 50},
        {QStringLiteral("edtMoney"), WaybillFieldKind::Line, QStringLiteral("总费用"), 0},
        {QStringLiteral("zdYunFee"), WaybillFieldKind::Line, QStringLiteral("运费"), 50},
        {QStringLiteral("zdBaoZFee"), WaybillFieldKind::Line, QStringLiteral("包装费"), 50},
        {QStringLiteral("zdJiaJiFee"), WaybillFieldKind::Line, QStringLiteral("加急费"), 50},
        {QStringLiteral("zdSongHFee"), WaybillFieldKind::Line, QStringLiteral("送货费"), 50},
        {QStringLiteral("zdShouxuFee"), WaybillFieldKind::Line, QStringLiteral("手续费"), 50},
        {QStringLiteral("zdQiTaFee"), WaybillFieldKind::Line, QStringLiteral("其他费"), 50},
        {QStringLiteral("zdBJJE"), WaybillFieldKind::Line, QStringLiteral("保价金额"), 50},
        {QStringLiteral("zdBJFee"), WaybillFieldKind::Line, QStringLiteral("保价费"), 50},
        {QStringLiteral("zdDaisJE"), WaybillFieldKind::Line, QStringLiteral("代收金额"), 30},
        {QStringLiteral("zdJEDX1"), WaybillFieldKind::Line, QStringLiteral("金额大写1"), 50},
        {QStringLiteral("zdUserCode"), WaybillFieldKind::List, QStringLiteral("快递帐号"), 50},
        {QStringLiteral("zdPJBH"), WaybillFieldKind::Line, QStringLiteral("快递单号"), 24},
        {QStringLiteral("zdNian"), WaybillFieldKind::Line, QString(), 0},
        {QStringLiteral("zdYue"), WaybillFieldKind::Line, QString(), 0},
        {QStringLiteral("zdRi"), WaybillFieldKind::Line, QString(), 0},
        {QStringLiteral("zdTime"), WaybillFieldKind::Line, QStringLiteral("寄件时间"), 0},
        {QStringLiteral("SelDate"), WaybillFieldKind::Date, QStringLiteral("寄件日期"), 0},
        {QStringLiteral("zdDef1"), WaybillFieldKind::List, QStringLiteral("自定义1"), 50},
        {QStringLiteral("zdDef2"), WaybillFieldKind::List, QStringLiteral("自定义2"), 50},
        {QStringLiteral("zdDef3"), WaybillFieldKind::Line, QStringLiteral("自定义3"), 50},
        {QStringLiteral("zdDef4"), WaybillFieldKind::Line, QStringLiteral("自定义4"), 50},
        {QStringLiteral("zdDef5"), WaybillFieldKind::Line, QStringLiteral("自定义5"), 50},
        {QStringLiteral("zdTxt1"), WaybillFieldKind::Line, QString(), 0},
        {QStringLiteral("zdTxt2"), WaybillFieldKind::Line, QString(), 0},
    };
    return fields;
}

// Keeps only fields that have a history column and are not dates. It runs the filter once and
// returns the cached list on every later call.
const QList<WaybillField>& WaybillFields::historyFields()
{
    // The lambda runs only on the first call. C++ guarantees that a function-local static is
    // initialized once, even when several threads call at the same time.
    static const QList<WaybillField> fields = [] {
        QList<WaybillField> kept;
        for (const WaybillField& f : all()) {
            // Both conditions are needed. zdNian is dropped because its column is empty. SelDate
            // has the column 寄件日期 but is dropped because its kind is Date. zdSKRYB, a Line field
            // with column 收方邮编, is kept.
            if (!f.column.isEmpty() && f.kind != WaybillFieldKind::Date)
                kept << f;
        }
        return kept;
    }();
    return fields;
}

// Surrounding whitespace is ignored, and "false" is matched in any letter case. For example, "
// FALSE " and "0" mean unticked, "" means unticked, and "00", "no" and "1" all mean ticked.
bool WaybillFields::meansTicked(const QString& value)
{
    const QString v = value.trimmed();
    return !v.isEmpty() && v != QLatin1String("0") && v.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

} // namespace qsn
