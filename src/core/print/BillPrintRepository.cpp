#include "print/BillPrintRepository.h"

#include "common/TextWidth.h"
#include "storage/TDBTable.h"

#include <QSqlRecord>

namespace qsn {

Result<BillPrintData> BillPrintRepository::load(int typeId) const
{
    const QSqlDatabase db = Database::connection(m_connection);
    auto head = runSql(db,
                       QStringLiteral("SELECT XMove, YMove, TypeName, HVPrint, PWidth, PHeight, TypeDescribe, ImgFile, "
                                      "TypeFirstName FROM CKTypeTable WHERE CheckTypeID = :id"),
                       {{QStringLiteral(":id"), typeId}});
    if (!head)
        return Result<BillPrintData>::failure(head.error());
    QSqlQuery& h = head.value();
    if (!h.next())
        return Result<BillPrintData>::failure(QString());
    BillPrintData d;
    d.typeId = typeId;
    d.xMove = h.value(0).toInt();
    d.yMove = h.value(1).toInt();
    d.typeName = h.value(2).toString();
    d.landscape = h.value(3).toString().trimmed() == QLatin1String("1");
    d.paperWidth = h.value(4).toInt() > 0 ? h.value(4).toInt() : 2300;
    d.paperHeight = h.value(5).toInt() > 0 ? h.value(5).toInt() : 1270;
    d.describe = h.value(6).toString();
    d.imageFile = h.value(7).toString();
    QString category = h.value(8).toString().trimmed();
    if (category.isEmpty())
        category = QStringLiteral("快递单");

    auto list = runSql(db,
                       QStringLiteral("SELECT CtlName, CtlType FROM NameDict WHERE CheckTypeName = :c AND PrintItem = 1 "
                                      "ORDER BY ShowOrd, Id"),
                       {{QStringLiteral(":c"), category}});
    if (!list)
        return Result<BillPrintData>::failure(list.error());
    while (list.value().next())
        d.printList.append({list.value().value(0).toString(), list.value().value(1).toString()});

    // Older databases may lack the alignment column: their items are left-aligned.
    const bool hasAlign = TDBTable::existsColumn(QStringLiteral("CKControl"), QStringLiteral("Align"), db);
    auto items = runSql(db,
                        QStringLiteral("SELECT CtlName, CtlX, CtlY, CtlLH, FitParam, BreakNum, CtlFontName, ctlFontColor, "
                                       "CtlFontSize, BreakFontSize, Bold, Italic, UnderLine, NeedShow, CtlW, CtlH, CtlCName, "
                                       "%1 FROM CKControl WHERE CheckTypeID = :id")
                            .arg(hasAlign ? QStringLiteral("Align") : QStringLiteral("0")),
                        {{QStringLiteral(":id"), typeId}});
    if (!items)
        return Result<BillPrintData>::failure(items.error());
    QSqlQuery& q = items.value();
    while (q.next()) {
        PrintItemSpec it;
        it.name = q.value(0).toString();
        it.x = q.value(1).toInt();
        it.y = q.value(2).toInt();
        it.lineHeight = q.value(3).toInt();
        it.fitParam = q.value(4).toString();
        it.breakNum = q.value(5).toString();
        it.fontName = q.value(6).toString();
        it.fontColor = q.value(7).toString();
        it.fontSize = q.value(8).toInt();
        it.breakFontSize = q.value(9).toInt();
        it.bold = q.value(10).toInt() > 0;
        it.italic = q.value(11).toInt() > 0;
        it.underline = q.value(12).toInt() > 0;
        it.needShow = q.value(13).isNull() || q.value(13).toInt() == 1;
        it.width = q.value(14).toInt();
        it.height = q.value(15).toInt();
        it.caption = q.value(16).toString();
        it.align = q.value(17).toInt();
        d.items.insert(it.name.toUpper(), it);
    }
    return d;
}

Result<int> BillPrintRepository::typeIdByName(const QString& name) const
{
    auto v = scalar(Database::connection(m_connection),
                    QStringLiteral("SELECT CheckTypeID FROM CKTypeTable WHERE TypeName = :n OR TypeDescribe = :n "
                                   "ORDER BY (TypeName = :n) DESC LIMIT 1"),
                    {{QStringLiteral(":n"), name.trimmed()}});
    if (!v)
        return Result<int>::failure(v.error());
    if (!v.value().isValid())
        return Result<int>::failure(QStringLiteral("没有找到快递单类型：") + name);
    return v.value().toInt();
}

QString BillPrintRepository::getHXPaperIn(int typeId) const
{
    auto v = scalar(Database::connection(m_connection),
                    QStringLiteral("SELECT HVPrint FROM CKTypeTable WHERE CheckTypeID = :id"),
                    {{QStringLiteral(":id"), typeId}});
    if (!v)
        return QStringLiteral("0");
    return v.value().isValid() ? v.value().toString() : QString();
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
    if (mark.isEmpty() || textWidth(mark) > 2)
        return QStringLiteral("√");
    return mark;
}

} // namespace qsn
