#include "templates/DesignLayoutStore.h"

#include "templates/TemplateManager.h"

#include <QSet>

namespace qsn {

Result<QList<DesignField>> DesignLayoutStore::fields(const QString& category) const
{
    auto q = runSql(db(), QStringLiteral("SELECT CtlName, CtlLabel, CtlType, CtlData FROM NameDict "
                                         "WHERE CheckTypeName = :c ORDER BY ShowOrd DESC, Id"),
                    {{QStringLiteral(":c"), category}});
    if (!q)
        return Result<QList<DesignField>>::failure(q.error());
    QList<DesignField> out;
    while (q.value().next()) {
        DesignField f;
        f.code = q.value().value(0).toString().trimmed().toUpper();
        f.label = q.value().value(1).toString();
        f.kind = q.value().value(2).toString().trimmed().toUpper();
        if (f.kind.isEmpty())
            f.kind = QStringLiteral("TEXT");
        if (!f.code.isEmpty())
            out << f;
    }
    return out;
}

Result<DesignLayout> DesignLayoutStore::layout(int typeId) const
{
    auto t = runSql(db(), QStringLiteral("SELECT THeight, TWidth, ImgFile, CheckBoxs FROM CKTypeTable "
                                         "WHERE CheckTypeID = :id"),
                    {{QStringLiteral(":id"), typeId}});
    if (!t)
        return Result<DesignLayout>::failure(t.error());
    if (!t.value().next())
        return Result<DesignLayout>::failure(QStringLiteral("找不到模板，ID=") + QString::number(typeId));
    DesignLayout l;
    l.typeId = typeId;
    l.height = t.value().value(0).toInt() > 0 ? t.value().value(0).toInt() : 480;
    l.width = t.value().value(1).toInt() > 0 ? t.value().value(1).toInt() : 869;
    l.picture = t.value().value(2).toString().trimmed();
    l.checkBoxs = t.value().value(3).toString();
    auto q = runSql(db(), QStringLiteral("SELECT upper(trim(CtlName)), SrcX, SrcY, SrcW, SrcH, NeedShow, Bold "
                                         "FROM CKControl WHERE CheckTypeID = :id ORDER BY ID"),
                    {{QStringLiteral(":id"), typeId}});
    if (!q)
        return Result<DesignLayout>::failure(q.error());
    while (q.value().next()) {
        const QString code = q.value().value(0).toString();
        FieldPlace& p = l.places[code];
        if (p.rows++ > 0)
            continue;
        p.x = q.value().value(1).toInt();
        p.y = q.value().value(2).toInt();
        p.w = q.value().value(3).toInt();
        p.h = q.value().value(4).toInt();
        p.shown = q.value().value(5).toInt() > 0;
        p.bold = q.value().value(6).toInt();
    }
    return l;
}

Status DesignLayoutStore::savePlace(int typeId, const QString& code, const FieldPlace& place, const QString& kind,
                                    const QString& caption) const
{
    const QString upper = code.trimmed().toUpper();
    return inTransaction(db(), [&]() -> Status {
        auto n = scalar(db(), QStringLiteral("SELECT count(*) FROM CKControl WHERE CheckTypeID = :id AND "
                                             "upper(trim(CtlName)) = :c"),
                        {{QStringLiteral(":id"), typeId}, {QStringLiteral(":c"), upper}});
        if (!n)
            return Status::failure(n.error());
        const QList<Binding> values = {{QStringLiteral(":id"), typeId},   {QStringLiteral(":c"), upper},
                                       {QStringLiteral(":x"), place.x},   {QStringLiteral(":y"), place.y},
                                       {QStringLiteral(":w"), place.w},   {QStringLiteral(":h"), place.h},
                                       {QStringLiteral(":s"), place.shown ? 1 : 0}};
        if (n.value().toInt() > 1)
            return Status::failure(QStringLiteral("模板中[%1]有重复的打印项，没有保存。").arg(upper));
        if (n.value().toInt() == 1) {
            auto q = runSql(db(),
                            QStringLiteral("UPDATE CKControl SET SrcX = :x, SrcY = :y, SrcW = :w, SrcH = :h, "
                                           "NeedShow = :s, NeedPrint = :s WHERE CheckTypeID = :id AND "
                                           "upper(trim(CtlName)) = :c"),
                            values);
            return q ? Status() : Status::failure(q.error());
        }
        QList<Binding> insert = values;
        insert << Binding{QStringLiteral(":k"), kind.isEmpty() ? QStringLiteral("TEXT") : kind}
               << Binding{QStringLiteral(":n"), caption};
        auto q = runSql(db(),
                        QStringLiteral("INSERT INTO CKControl (CheckTypeID, CtlName, CtlCName, CtlType, SrcX, SrcY, "
                                       "SrcW, SrcH, NeedShow, NeedPrint) VALUES (:id, :c, :n, :k, :x, :y, :w, :h, "
                                       ":s, :s)"),
                        insert);
        return q ? Status() : Status::failure(q.error());
    });
}

Result<QString> DesignLayoutStore::cleanCheckBoxs(const QString& typed)
{
    // The characters a template name cannot hold cannot stand in a caption either; "，" separates too.
    const QString text = TemplateManager::cleanName(typed).replace(QStringLiteral("，"), QStringLiteral(","));
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return Result<QString>::failure(TemplateManager::invalidNameMessage());
    if (parts.size() > maxCheckBoxes)
        return Result<QString>::failure(QStringLiteral("勾选项目最多%1个，现在是%2个~").arg(maxCheckBoxes).arg(parts.size()));
    if (QSet<QString>(parts.begin(), parts.end()).size() != parts.size())
        return Result<QString>::failure(QStringLiteral("勾选项目不得重复~"));
    return parts.join(QLatin1Char(','));
}

Status DesignLayoutStore::setCheckBoxs(int typeId, const QString& typed) const
{
    auto cleaned = cleanCheckBoxs(typed);
    if (!cleaned)
        return Status::failure(cleaned.error());
    auto q = runSql(db(), QStringLiteral("UPDATE CKTypeTable SET CheckBoxs = :b WHERE CheckTypeID = :id"),
                    {{QStringLiteral(":b"), cleaned.value()}, {QStringLiteral(":id"), typeId}});
    if (!q)
        return Status::failure(q.error());
    if (q.value().numRowsAffected() == 0)
        return Status::failure(QStringLiteral("找不到模板，ID=") + QString::number(typeId));
    return {};
}

} // namespace qsn
