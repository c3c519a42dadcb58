#pragma once

#include "core/common/Length.h"
#include "core/storage/BillItem.h"

#include <QString>

namespace qsn::test {

// A bill type's item of a kind (BARCODE, QRCODE, LINE, RECT, LABEL …) at a place and size in 0.1 mm, with its
// options text.
inline BillItem shapeItem(const QString& code, const QString& kind, int x, int y, int w, int h,
                          const QString& options = {})
{
    BillItem item;
    item.code = code;
    item.ctlType = kind;
    item.x = Length::fromTenths(x);
    item.y = Length::fromTenths(y);
    item.w = Length::fromTenths(w);
    item.h = Length::fromTenths(h);
    item.fitParam = options;
    return item;
}

} // namespace qsn::test
