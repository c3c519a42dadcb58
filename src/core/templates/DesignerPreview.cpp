/*
 * Builds the designer's preview: item values looked up by name, and a page laid out by PageLayout
 * with the bill type's offset set to zero.
 */
#include "core/templates/DesignerPreview.h"

#include <QHash>

namespace qsn::DesignerPreview {

FieldSource values(const QList<DesignerItem>& items, const QString& checkMark)
{
    QHash<QString, QString> byName;
    for (const DesignerItem& it : items)
        if (it.needPrint)
            byName.insert(it.code.toUpper(), it.kind == QLatin1String("CHECKBOX") ? checkMark : it.shownText());
    return [byName](const QString& name) -> std::optional<QString> {
        auto found = byName.constFind(name.toUpper());
        if (found == byName.constEnd())
            return std::nullopt;
        return *found;
    };
}

PageResult layout(const BillPrintData& bill, const FieldSource& values, const DeviceMetrics& metrics)
{
    BillPrintData form = bill;
    form.xMove = 0;
    form.yMove = 0;
    PageLayout page(metrics);
    return page.layoutPage(form, values);
}

} // namespace qsn::DesignerPreview
