/*
 * Maps the print designer's items between the database and its editing model. page and items build
 * a type's paper and item list from its type row, the category's catalogue and the type's own
 * shape rows. columnOf, valueOf and assign tie each DesignerField to one column and one stored
 * value, and back again, so a FieldWrite built from an item can be stored by write and reapplied
 * with assign. Writes go through bound queries or BillTypeRepository.
 */
#include "core/templates/DesignerStore.h"

#include "core/model/BillType.h"
#include "core/print/PageLayout.h"
#include "core/storage/BillTypeRepository.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace qsn {

QString DesignerItem::shownText() const
{
    // A non-blank default is returned as typed, with its spaces kept; the sample and the label are
    // returned trimmed.
    if (!initValue.trimmed().isEmpty())
        return initValue;
    if (!sample.trimmed().isEmpty())
        return sample.trimmed();
    return label.trimmed();
}

QString DesignerItem::displayName(const QString& checkBoxs) const
{
    // A tick box is named by the caption its box carries on the form (DEFCHECKn takes the n-th caption).
    if (kind == QLatin1String("CHECKBOX") && code.startsWith(QLatin1String("DEFCHECK"), Qt::CaseInsensitive)) {
        bool ok = false;
        // The digits after the eight-letter DEFCHECK prefix are a 0-based index: with the captions
        // "A,B", DEFCHECK1 takes "B". A bad number, an index past the list or a blank caption
        // falls through to the label, then to the code.
        const int i = code.mid(8).toInt(&ok);
        const QStringList captions = checkBoxs.split(QLatin1Char(','));
        if (ok && i >= 0 && i < captions.size() && !captions.at(i).trimmed().isEmpty())
            return QStringLiteral("勾选-") + captions.at(i).trimmed();
    }
    if (!label.trimmed().isEmpty())
        return label.trimmed();
    return code;
}

QString DesignerStore::columnOf(DesignerField field)
{
    switch (field) {
    case DesignerField::X: return QStringLiteral("CtlX");
    case DesignerField::Y: return QStringLiteral("CtlY");
    case DesignerField::W: return QStringLiteral("CtlW");
    case DesignerField::H: return QStringLiteral("CtlH");
    case DesignerField::FontName: return QStringLiteral("CtlFontName");
    case DesignerField::FontSize: return QStringLiteral("CtlFontSize");
    case DesignerField::Bold: return QStringLiteral("Bold");
    case DesignerField::Italic: return QStringLiteral("Italic");
    case DesignerField::UnderLine: return QStringLiteral("UnderLine");
    case DesignerField::BreakNum: return QStringLiteral("BreakNum");
    case DesignerField::BreakFontSize: return QStringLiteral("BreakFontSize");
    case DesignerField::LineHeight: return QStringLiteral("CtlLH");
    case DesignerField::FitParam: return QStringLiteral("FitParam");
    case DesignerField::Align: return QStringLiteral("Align");
    case DesignerField::InitValue: return QStringLiteral("InitValue");
    }
    return {};
}

namespace {

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

QVariant DesignerStore::valueOf(const DesignerItem& item, DesignerField field)
{
    switch (field) {
    // Lengths are stored as whole tenths of a millimetre and flags as 1 or 0. Empty text becomes a
    // null QVariant, so the written value is null.
    case DesignerField::X: return item.x.roundedTenths();
    case DesignerField::Y: return item.y.roundedTenths();
    case DesignerField::W: return item.w.roundedTenths();
    case DesignerField::H: return item.h.roundedTenths();
    case DesignerField::FontName: return item.fontName;
    case DesignerField::FontSize: return item.fontSize;
    case DesignerField::Bold: return item.bold ? 1 : 0;
    case DesignerField::Italic: return item.italic ? 1 : 0;
    case DesignerField::UnderLine: return item.underline ? 1 : 0;
    case DesignerField::BreakNum: return textOrNull(item.breakNum);
    case DesignerField::BreakFontSize: return item.breakFontSize;
    case DesignerField::LineHeight: return item.lineHeight.roundedTenths();
    case DesignerField::FitParam: return textOrNull(item.fitParam);
    case DesignerField::Align: return item.align;
    case DesignerField::InitValue: return textOrNull(item.initValue);
    }
    return {};
}

void DesignerStore::assign(DesignerItem& item, DesignerField field, const QVariant& v)
{
    switch (field) {
    // The reverse of valueOf: any positive number sets a flag, and a null value gives an empty
    // string or 0, so a null written for empty text reads back as empty.
    case DesignerField::X: item.x = Length::fromTenths(v.toInt()); break;
    case DesignerField::Y: item.y = Length::fromTenths(v.toInt()); break;
    case DesignerField::W: item.w = Length::fromTenths(v.toInt()); break;
    case DesignerField::H: item.h = Length::fromTenths(v.toInt()); break;
    case DesignerField::FontName: item.fontName = v.toString(); break;
    case DesignerField::FontSize: item.fontSize = v.toInt(); break;
    case DesignerField::Bold: item.bold = v.toInt() > 0; break;
    case DesignerField::Italic: item.italic = v.toInt() > 0; break;
    case DesignerField::UnderLine: item.underline = v.toInt() > 0; break;
    case DesignerField::BreakNum: item.breakNum = v.toString(); break;
    case DesignerField::BreakFontSize: item.breakFontSize = v.toInt(); break;
    case DesignerField::LineHeight: item.lineHeight = Length::fromTenths(v.toInt()); break;
    case DesignerField::FitParam: item.fitParam = v.toString(); break;
    case DesignerField::Align: item.align = v.toInt(); break;
    case DesignerField::InitValue: item.initValue = v.toString(); break;
    }
}

Result<DesignerPage> DesignerStore::page(int typeId) const
{
    auto type = BillTypeRepository(m_connection).typeById(typeId);
    if (!type)
        return Result<DesignerPage>::failure(type.error());
    if (!type.value())
        return Result<DesignerPage>::failure(QStringLiteral("模板不存在,ID=%1").arg(typeId));
    const BillTypeRow& row = *type.value();
    DesignerPage p;
    p.typeId = typeId;
    p.typeName = row.typeName;
    p.category = BillType::categoryOf(row.typeFirstName, p.typeName);
    p.imageFile = row.imgFile.trimmed();
    p.checkBoxs = row.checkBoxs;
    // The stored paper size is used only when both sides are positive. Otherwise two categories
    // get fixed sizes, and any other category keeps the DesignerPage defaults of 2300 × 1270.
    if (row.pWidth > 0 && row.pHeight > 0) {
        p.width = row.pWidth;
        p.height = row.pHeight;
    } else if (p.category == QLatin1String("支票")) {
        p.width = 2250;
        p.height = 800;
    } else if (p.category == QLatin1String("境外汇款申请书")) {
        p.width = 2100;
        p.height = 2970;
    }
    return p;
}

Result<QList<DesignerItem>> DesignerStore::items(const DesignerPage& page) const
{
    auto rows = BillTypeRepository(m_connection).catalogueItems(page.typeId, page.category);
    if (!rows)
        return Result<QList<DesignerItem>>::failure(rows.error());
    QList<DesignerItem> out;
    // Catalogue items come first, in the order catalogueItems returns them.
    for (const CataloguedItem& c : std::as_const(rows.value())) {
        DesignerItem it;
        static_cast<BillItem&>(it) = c.item;
        it.label = c.label;
        it.sample = c.sample;
        it.kind = c.kind;
        it.rows = c.rows;
        out << it;
    }
    // The type's own shapes: not fields of the waybill, so not in the catalogue.
    auto all = BillTypeRepository(m_connection).items(page.typeId);
    if (!all)
        return Result<QList<DesignerItem>>::failure(all.error());
    // listed holds every upper-cased code already in the list, so a shape that is also a catalogue
    // field is added once, and so is a shape code with a second row.
    QSet<QString> listed;
    for (const DesignerItem& it : std::as_const(out))
        listed.insert(it.code.toUpper());
    // Counted over all of the type's rows, shapes or not, so rows shows a broken template even
    // though only one row is listed.
    QHash<QString, int> codeRows;
    for (const BillItem& b : std::as_const(all.value()))
        ++codeRows[b.code.toUpper()];
    for (const BillItem& b : std::as_const(all.value())) {
        if (!PageLayout::isShapeKind(b.ctlType) || listed.contains(b.code.toUpper()))
            continue;
        listed.insert(b.code.toUpper());
        DesignerItem it;
        static_cast<BillItem&>(it) = b;
        // A shape with a blank caption is labelled by its code.
        it.label = b.caption.trimmed().isEmpty() ? b.code : b.caption.trimmed();
        it.kind = b.ctlType.trimmed().toUpper();
        it.rows = codeRows.value(b.code.toUpper());
        out << it;
    }
    return out;
}

Result<QString> DesignerStore::newItemCode(int typeId, const QString& ctlType) const
{
    // The kind becomes the prefix, so it must be a plain identifier before it goes into codes.
    const QString prefix = ctlType.trimmed().toUpper();
    if (!isPlainIdentifier(prefix))
        return Result<QString>::failure(QStringLiteral("项目类型不正确：") + ctlType);
    // Tries prefix1, prefix2 and so on, with one query each. A code is taken when this type has a
    // row of it or any category's NameDict has it: with LINE1 and LINE2 taken, the answer is
    // LINE3. After 9999 taken codes, it fails.
    for (int n = 1; n < 10000; ++n) {
        const QString code = prefix + QString::number(n);
        auto used =
            intValue(db(),
                     QStringLiteral("SELECT (SELECT count(*) FROM CKControl WHERE CheckTypeID = :t AND "
                                    "upper(trim(CtlName)) = :c1) + (SELECT count(*) FROM NameDict WHERE "
                                    "upper(trim(CtlName)) = :c2)"),
                     {{QStringLiteral(":t"), typeId}, {QStringLiteral(":c1"), code}, {QStringLiteral(":c2"), code}});
        if (!used)
            return Result<QString>::failure(used.error());
        if (used.value() == 0)
            return code;
    }
    return Result<QString>::failure(QStringLiteral("项目太多，无法再添加"));
}

Status DesignerStore::addItem(const BillItem& item) const
{
    const BillTypeRepository types(m_connection);
    // Any existing row of the code refuses the add, so this path never gives a code a second row.
    auto n = types.itemRows(item.typeId, item.code, true);
    if (!n)
        return Status::failure(n.error());
    if (n.value() > 0)
        return Status::failure(QStringLiteral("模板中已有项目") + item.code);
    return types.saveItem(QStringLiteral("CKControl"), item);
}

Status DesignerStore::removeItem(int typeId, const QString& code) const
{
    // The code matches case-insensitively and every row of it is deleted; a code with no row still
    // succeeds.
    auto q = runSql(db(), QStringLiteral("DELETE FROM CKControl WHERE CheckTypeID = :t AND upper(CtlName) = upper(:c)"),
                    {{QStringLiteral(":t"), typeId}, {QStringLiteral(":c"), code}});
    return q ? Status() : Status::failure(q.error());
}

Status DesignerStore::write(int typeId, const QList<FieldWrite>& writes) const
{
    // An empty list succeeds without opening a transaction.
    if (writes.isEmpty())
        return {};
    const BillTypeRepository types(m_connection);
    return inTransaction(db(), [&]() -> Status {
        for (const FieldWrite& w : writes) {
            // Each code's rows are counted before its column is set. The first code with no row or
            // several rows, or the first failed update, ends the loop, and its failure is returned
            // from the transaction.
            auto n = types.itemRows(typeId, w.code);
            if (!n)
                return Status::failure(QStringLiteral("保存错误") + n.error());
            if (n.value() > 1)
                return Status::failure(QStringLiteral("保存出错,同一个项目多条记录=！%1,%2").arg(w.code).arg(typeId));
            if (n.value() == 0)
                return Status::failure(QStringLiteral("保存错误：模板中没有项目") + w.code);
            // The column name comes only from columnOf, never from caller text.
            if (const Status s = types.setItemColumn(typeId, w.code, columnOf(w.field), w.value); !s)
                return Status::failure(QStringLiteral("保存错误") + s.error());
        }
        return Status();
    });
}

Result<QSize> DesignerStore::paperSizeFromText(const QString& widthCm, const QString& heightCm)
{
    bool okW = false, okH = false;
    const double w = widthCm.trimmed().toDouble(&okW);
    const double h = heightCm.trimmed().toDouble(&okH);
    // Hundredths of a centimetre are tenths of a millimetre; the limits apply to the value as stored.
    const long long hh = okH && std::isfinite(h) ? std::llround(h * 100) : 0;
    const long long ww = okW && std::isfinite(w) ? std::llround(w * 100) : 0;
    if (hh <= 0 || ww <= 0)
        return Result<QSize>::failure(QStringLiteral("失败，底图宽度和高度须是大于0的厘米数。"));
    // The height is checked before the width, so when both are too large, the height message is
    // given.
    if (hh > maxPaperHeight)
        return Result<QSize>::failure(QStringLiteral("失败，票据最高不能大于32厘米。"));
    if (ww > maxPaperWidth)
        return Result<QSize>::failure(QStringLiteral("失败，票据最宽不能大于30厘米。"));
    // Both values have passed their int limits, so the conversion keeps them whole.
    return QSize(int(ww), int(hh));
}

Status DesignerStore::setPaperSize(int typeId, QSize tenthMm) const
{
    auto q = BillTypeRepository(m_connection).setPaperSize(typeId, tenthMm.width(), tenthMm.height());
    if (!q)
        return Status::failure(q.error());
    // When no row is updated, the type does not exist.
    if (q.value() == 0)
        return Status::failure(QStringLiteral("模板不存在,ID=%1").arg(typeId));
    return {};
}

Status DesignerStore::setSample(const QString& category, const QString& code, const QString& text) const
{
    // The category and the code both select the row, the code case-insensitively; the text is
    // stored trimmed.
    auto q = runSql(db(), QStringLiteral("UPDATE NameDict SET CtlData = :d WHERE CheckTypeName = :cat AND "
                                         "upper(CtlName) = upper(:c)"),
                    {{QStringLiteral(":d"), text.trimmed()}, {QStringLiteral(":cat"), category},
                     {QStringLiteral(":c"), code}});
    if (!q)
        return Status::failure(QStringLiteral("更新失败！") + q.error());
    // Only exactly one updated row counts as success; none, or several, is reported as a failure.
    if (q.value().numRowsAffected() != 1)
        return Status::failure(QStringLiteral("测试值更新失败.没有有效的行！"));
    return {};
}

} // namespace qsn
