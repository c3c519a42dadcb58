/*
 * Maps a category name to its entry by a linear search of a fixed table that is built once, on the
 * first call. Several categories share the prefix "qsn". The invoice-like categories have no
 * package code and a base of -1.
 */
#include "core/model/BillCategory.h"

#include <QList>

namespace qsn {

BillCategory BillCategory::of(const QString& category)
{
    // Names are compared exactly, with case and without trimming, so " 快递单" with a leading blank
    // falls through to the fallback below.
    static const QList<BillCategory> table = {
        {QStringLiteral("电汇单"), QStringLiteral("dhd"), QStringLiteral("dhd"), 1},
        {QStringLiteral("支票"), QStringLiteral("zp"), QStringLiteral("zp"), 100},
        {QStringLiteral("进账单"), QStringLiteral("jzd"), QStringLiteral("jzd"), 200},
        {QStringLiteral("汇票申请书"), QStringLiteral("qsn"), QStringLiteral("hp"), 300},
        {QStringLiteral("承兑汇票"), QStringLiteral("cdhp"), QStringLiteral("cdhp"), 500},
        {QStringLiteral("缴款单"), QStringLiteral("jkd"), QStringLiteral("jkd"), 600},
        {QStringLiteral("境外汇款申请书"), QStringLiteral("jwh"), QStringLiteral("jwh"), 700},
        {QStringLiteral("贷记凭证"), QStringLiteral("djpz"), QStringLiteral("djpz"), 800},
        {QStringLiteral("货运发票"), QStringLiteral("qsn"), QStringLiteral("hyfp"), 900},
        {QStringLiteral("快递单"), QStringLiteral("kdd"), QStringLiteral("kdd"), 1400},
        {QStringLiteral("海关载货单"), QStringLiteral("qsn"), QStringLiteral("hgzhd"), 2000},
        {QStringLiteral("海关缴款单"), QStringLiteral("qsn"), QStringLiteral("hgjkd"), 3000},
        {QStringLiteral("定制单"), QStringLiteral("def"), QStringLiteral("def"), 5000},
        {QStringLiteral("普通发票收据"), QStringLiteral("fpiv"), QString(), -1},
        {QStringLiteral("发票及收据"), QStringLiteral("fpiv"), QString(), -1},
        {QStringLiteral("出口商品发票"), QStringLiteral("cksp"), QString(), -1},
        {QStringLiteral("国际货运发票"), QStringLiteral("ivIntel"), QString(), -1},
        {QStringLiteral("送货单"), QStringLiteral("shd"), QString(), -1},
    };
    for (const BillCategory& c : table) {
        if (c.name == category)
            return c;
    }
    // The fallback keeps the caller's name, so the returned name always equals the argument.
    return {category, QStringLiteral("qsn"), QString(), -1};
}

} // namespace qsn
