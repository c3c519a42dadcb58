/*
 * Reads and writes the entry-form design data of a bill type. NameDict rows give a category's
 * fields. The type's row and its screen rows give the form size, picture, tick-box captions and
 * each field's place. Places and captions are written back through BillTypeRepository on the named
 * connection. A place is saved inside one inTransaction call after its code's rows are counted,
 * and tick-box captions are cleaned and checked before anything is written.
 */
#include "core/templates/DesignLayoutStore.h"

#include "core/storage/BillTypeRepository.h"
#include "core/templates/TemplateManager.h"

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
        // Trimmed and upper-cased so that lookups by code match however the row was typed; a blank
        // code drops the row a few lines below.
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
    const BillTypeRepository types(m_connection);
    auto t = types.typeById(typeId);
    if (!t)
        return Result<DesignLayout>::failure(t.error());
    if (!t.value())
        return Result<DesignLayout>::failure(QStringLiteral("找不到模板，ID=") + QString::number(typeId));
    DesignLayout l;
    l.typeId = typeId;
    // A stored size of 0 or less falls back to a width of 869 and a height of 480.
    l.height = t.value()->tHeight > 0 ? t.value()->tHeight : 480;
    l.width = t.value()->tWidth > 0 ? t.value()->tWidth : 869;
    l.picture = t.value()->imgFile.trimmed();
    l.checkBoxs = t.value()->checkBoxs;
    auto rows = types.screenRows(typeId);
    if (!rows)
        return Result<DesignLayout>::failure(rows.error());
    for (const ItemScreenRow& r : std::as_const(rows.value())) {
        // operator[] creates the place the first time a code is seen. Only that first row sets the
        // place; later rows only raise the count. Two rows for "AMT" leave rows = 2 and the first
        // row's place.
        FieldPlace& p = l.places[r.code.trimmed().toUpper()];
        if (p.rows++ > 0)
            continue;
        p.x = r.srcX.toInt();
        p.y = r.srcY.toInt();
        p.w = r.srcW.toInt();
        p.h = r.srcH.toInt();
        p.shown = r.needShow.toInt() > 0;
        p.bold = r.bold.toInt();
    }
    return l;
}

Status DesignLayoutStore::savePlace(int typeId, const QString& code, const FieldPlace& place, const QString& kind,
                                    const QString& caption) const
{
    const BillTypeRepository types(m_connection);
    return inTransaction(db(), [&]() -> Status {
        auto n = types.itemRows(typeId, code.trimmed(), true);
        if (!n)
            return Status::failure(n.error());
        // More than one row for the code is refused before anything is written.
        if (n.value() > 1)
            return Status::failure(QStringLiteral("模板中[%1]有重复的打印项，没有保存。").arg(code.trimmed().toUpper()));
        // The last argument is true only when exactly one row of the code exists.
        return types.savePlace(typeId, code, place.x, place.y, place.w, place.h, place.shown, kind, caption,
                               n.value() == 1);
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
    // Repeats are found by comparing sizes: the parts A, B, A make a set of 2 against 3 parts, so
    // the list is refused.
    if (QSet<QString>(parts.begin(), parts.end()).size() != parts.size())
        return Result<QString>::failure(QStringLiteral("勾选项目不得重复~"));
    return parts.join(QLatin1Char(','));
}

Status DesignLayoutStore::setCheckBoxs(int typeId, const QString& typed) const
{
    auto cleaned = cleanCheckBoxs(typed);
    if (!cleaned)
        return Status::failure(cleaned.error());
    auto q = BillTypeRepository(m_connection).setCheckBoxs(typeId, cleaned.value());
    if (!q)
        return Status::failure(q.error());
    // When no row is updated, there is no type with this ID.
    if (q.value() == 0)
        return Status::failure(QStringLiteral("找不到模板，ID=") + QString::number(typeId));
    return {};
}

} // namespace qsn
