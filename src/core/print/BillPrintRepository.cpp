/*
 * Builds the printing view of a bill type from BillTypeRepository and two dictionary tables, all
 * through the one named connection. load fills defaults where the type row leaves blanks. The
 * smaller lookups turn a missing row or a database error into a fallback value or an error text.
 */
#include "core/print/BillPrintRepository.h"

#include "core/common/TextWidth.h"
#include "core/storage/BillTypeRepository.h"

#include <QSqlRecord>

namespace qsn {

Result<BillPrintData> BillPrintRepository::load(int typeId) const
{
    const BillTypeRepository types(m_connection);
    auto head = types.typeById(typeId);
    if (!head)
        return Result<BillPrintData>::failure(head.error());
    // The row is missing, and an empty error text tells this apart from a database failure.
    if (!head.value())
        return Result<BillPrintData>::failure(QString());
    const BillTypeRow& h = *head.value();
    BillPrintData d;
    d.typeId = typeId;
    d.xMove = h.xMove;
    d.yMove = h.yMove;
    d.typeName = h.typeName;
    d.landscape = h.hvPrint.trimmed() == QLatin1String("1");
    // A size of zero or less falls back to the default page of 2300 by 1270.
    d.paperWidth = h.pWidth > 0 ? h.pWidth : 2300;
    d.paperHeight = h.pHeight > 0 ? h.pHeight : 1270;
    d.describe = h.typeDescribe;
    d.imageFile = h.imgFile;
    // A blank category falls back to the fixed default category, which selects the print list
    // below.
    QString category = h.typeFirstName.trimmed();
    if (category.isEmpty())
        category = QStringLiteral("快递单");

    auto list = runSql(Database::connection(m_connection),
                       QStringLiteral("SELECT CtlName, CtlType FROM NameDict WHERE CheckTypeName = :c AND PrintItem = 1 "
                                      "ORDER BY ShowOrd, Id"),
                       {{QStringLiteral(":c"), category}});
    if (!list)
        return Result<BillPrintData>::failure(list.error());
    while (list.value().next())
        d.printList.append({list.value().value(0).toString(), list.value().value(1).toString()});

    auto items = types.items(typeId);
    if (!items)
        return Result<BillPrintData>::failure(items.error());
    for (const BillItem& it : std::as_const(items.value()))
        d.items.insert(it.code.toUpper(), it);
    return d;
}

Result<int> BillPrintRepository::typeIdByName(const QString& name) const
{
    auto id = BillTypeRepository(m_connection).idByNameOrDescribe(name.trimmed());
    if (!id)
        return Result<int>::failure(id.error());
    if (!id.value())
        return Result<int>::failure(QStringLiteral("没有找到快递单类型：") + name);
    return *id.value();
}

QString BillPrintRepository::getHXPaperIn(int typeId) const
{
    auto type = BillTypeRepository(m_connection).typeById(typeId);
    if (!type)
        return QStringLiteral("0");
    return type.value() ? type.value()->hvPrint : QString();
}

Result<QString> BillPrintRepository::checkMark(int typeId) const
{
    auto v = scalar(Database::connection(m_connection),
                    QStringLiteral("SELECT DMValue FROM DMTable WHERE DMName = '勾选打印符' AND CheckTypeId IN (:id, 0) "
                                   "ORDER BY CheckTypeId DESC, ID LIMIT 1"),
                    {{QStringLiteral(":id"), typeId}});
    if (!v)
        return Result<QString>::failure(v.error());
    const QString mark = v.value().toString().trimmed();
    // Blank marks, and marks wider than 2 by textWidth, are replaced.
    if (mark.isEmpty() || textWidth(mark) > 2)
        return QStringLiteral("√");
    return mark;
}

} // namespace qsn
