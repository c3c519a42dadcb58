#include "templates/DesignerStore.h"

#include "model/TCheckType.h"
#include "storage/TDBTable.h"

#include <cmath>

namespace qsn {

QString DesignerItem::shownText() const
{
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
    case DesignerField::X: return item.x;
    case DesignerField::Y: return item.y;
    case DesignerField::W: return item.w;
    case DesignerField::H: return item.h;
    case DesignerField::FontName: return item.fontName;
    case DesignerField::FontSize: return item.fontSize;
    case DesignerField::Bold: return item.bold ? 1 : 0;
    case DesignerField::Italic: return item.italic ? 1 : 0;
    case DesignerField::UnderLine: return item.underline ? 1 : 0;
    case DesignerField::BreakNum: return textOrNull(item.breakNum);
    case DesignerField::BreakFontSize: return item.breakFontSize;
    case DesignerField::LineHeight: return item.lineHeight;
    case DesignerField::FitParam: return textOrNull(item.fitParam);
    case DesignerField::Align: return item.align;
    case DesignerField::InitValue: return textOrNull(item.initValue);
    }
    return {};
}

void DesignerStore::assign(DesignerItem& item, DesignerField field, const QVariant& v)
{
    switch (field) {
    case DesignerField::X: item.x = v.toInt(); break;
    case DesignerField::Y: item.y = v.toInt(); break;
    case DesignerField::W: item.w = v.toInt(); break;
    case DesignerField::H: item.h = v.toInt(); break;
    case DesignerField::FontName: item.fontName = v.toString(); break;
    case DesignerField::FontSize: item.fontSize = v.toInt(); break;
    case DesignerField::Bold: item.bold = v.toInt() > 0; break;
    case DesignerField::Italic: item.italic = v.toInt() > 0; break;
    case DesignerField::UnderLine: item.underline = v.toInt() > 0; break;
    case DesignerField::BreakNum: item.breakNum = v.toString(); break;
    case DesignerField::BreakFontSize: item.breakFontSize = v.toInt(); break;
    case DesignerField::LineHeight: item.lineHeight = v.toInt(); break;
    case DesignerField::FitParam: item.fitParam = v.toString(); break;
    case DesignerField::Align: item.align = v.toInt(); break;
    case DesignerField::InitValue: item.initValue = v.toString(); break;
    }
}

Result<DesignerPage> DesignerStore::page(int typeId) const
{
    auto q = runSql(db(), QStringLiteral("SELECT TypeName, TypeFirstName, ImgFile, PWidth, PHeight, CheckBoxs FROM CKTypeTable "
                                         "WHERE CheckTypeID = :id"),
                    {{QStringLiteral(":id"), typeId}});
    if (!q)
        return Result<DesignerPage>::failure(q.error());
    if (!q.value().next())
        return Result<DesignerPage>::failure(QStringLiteral("模板不存在,ID=%1").arg(typeId));
    DesignerPage p;
    p.typeId = typeId;
    p.typeName = q.value().value(0).toString();
    p.category = TCheckType::categoryOf(q.value().value(1).toString(), p.typeName);
    p.imageFile = q.value().value(2).toString().trimmed();
    const int w = q.value().value(3).toInt();
    const int h = q.value().value(4).toInt();
    p.checkBoxs = q.value().value(5).toString();
    if (w > 0 && h > 0) {
        p.width = w;
        p.height = h;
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
    // Older databases may lack the alignment column: their items are left-aligned.
    const bool hasAlign = TDBTable::existsColumn(QStringLiteral("CKControl"), QStringLiteral("Align"), db());
    auto q = runSql(db(),
                    QStringLiteral("SELECT c.CtlName, d.CtlLabel, d.CtlData, d.CtlType, c.InitValue, c.CtlX, c.CtlY, "
                                   "c.CtlW, c.CtlH, c.SrcW, c.SrcH, c.CtlLH, c.FitParam, c.BreakNum, c.CtlFontName, "
                                   "c.CtlFontSize, c.BreakFontSize, c.Bold, c.Italic, c.UnderLine, %1, c.NeedPrint, "
                                   "(SELECT count(*) FROM CKControl o WHERE o.CheckTypeID = c.CheckTypeID AND "
                                   "upper(o.CtlName) = upper(c.CtlName)) "
                                   "FROM CKControl c JOIN NameDict d ON upper(d.CtlName) = upper(c.CtlName) "
                                   "WHERE c.CheckTypeID = :id AND d.CheckTypeName = :cat AND d.PrintItem = 1 "
                                   "GROUP BY upper(c.CtlName) ORDER BY d.ShowOrd DESC, d.Id")
                        .arg(hasAlign ? QStringLiteral("c.Align") : QStringLiteral("0")),
                    {{QStringLiteral(":id"), page.typeId}, {QStringLiteral(":cat"), page.category}});
    if (!q)
        return Result<QList<DesignerItem>>::failure(q.error());
    QList<DesignerItem> out;
    QSqlQuery& r = q.value();
    while (r.next()) {
        DesignerItem it;
        it.code = r.value(0).toString().trimmed();
        it.label = r.value(1).toString();
        it.sample = r.value(2).toString();
        it.kind = r.value(3).toString().trimmed().toUpper();
        if (it.kind.isEmpty())
            it.kind = QStringLiteral("TEXT");
        it.initValue = r.value(4).toString();
        it.x = r.value(5).toInt();
        it.y = r.value(6).toInt();
        it.w = r.value(7).toInt();
        it.h = r.value(8).toInt();
        it.srcW = r.value(9).toInt();
        it.srcH = r.value(10).toInt();
        it.lineHeight = r.value(11).toInt();
        it.fitParam = r.value(12).toString().trimmed();
        it.breakNum = r.value(13).toString().trimmed();
        it.fontName = r.value(14).toString();
        it.fontSize = r.value(15).isNull() ? 10 : r.value(15).toInt();
        it.breakFontSize = r.value(16).toInt();
        it.bold = r.value(17).toInt() > 0;
        it.italic = r.value(18).toInt() > 0;
        it.underline = r.value(19).toInt() > 0;
        it.align = r.value(20).toInt();
        it.needPrint = r.value(21).isNull() || r.value(21).toInt() == 1;
        it.rows = r.value(22).toInt();
        out << it;
    }
    return out;
}

Status DesignerStore::write(int typeId, const QList<FieldWrite>& writes) const
{
    if (writes.isEmpty())
        return {};
    // Databases older than alignment lack its column: it is added (as a number, like the rest of the schema) the
    // first time an alignment is set.
    for (const FieldWrite& w : writes) {
        if (w.field == DesignerField::Align &&
            !TDBTable::existsColumn(QStringLiteral("CKControl"), QStringLiteral("Align"), db())) {
            if (Status s = TDBTable::addColumn(QStringLiteral("CKControl"), QStringLiteral("Align"), db(), {},
                                               QStringLiteral("int"));
                !s.ok())
                return Status::failure(QStringLiteral("保存错误") + s.error());
            break;
        }
    }
    return inTransaction(db(), [&]() -> Status {
        for (const FieldWrite& w : writes) {
            auto n = scalar(db(), QStringLiteral("SELECT count(*) FROM CKControl WHERE CheckTypeID = :id AND "
                                                 "upper(CtlName) = upper(:c)"),
                            {{QStringLiteral(":id"), typeId}, {QStringLiteral(":c"), w.code}});
            if (!n)
                return Status::failure(QStringLiteral("保存错误") + n.error());
            if (n.value().toInt() > 1)
                return Status::failure(QStringLiteral("保存出错,同一个项目多条记录=！%1,%2").arg(w.code).arg(typeId));
            if (n.value().toInt() == 0)
                return Status::failure(QStringLiteral("保存错误：模板中没有项目") + w.code);
            auto q = runSql(db(),
                            QStringLiteral("UPDATE CKControl SET %1 = :v WHERE CheckTypeID = :id AND "
                                           "upper(CtlName) = upper(:c)")
                                .arg(columnOf(w.field)),
                            {{QStringLiteral(":v"), w.value}, {QStringLiteral(":id"), typeId},
                             {QStringLiteral(":c"), w.code}});
            if (!q)
                return Status::failure(QStringLiteral("保存错误") + q.error());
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
    if (hh > maxPaperHeight)
        return Result<QSize>::failure(QStringLiteral("失败，票据最高不能大于32厘米。"));
    if (ww > maxPaperWidth)
        return Result<QSize>::failure(QStringLiteral("失败，票据最宽不能大于30厘米。"));
    return QSize(int(ww), int(hh));
}

Status DesignerStore::setPaperSize(int typeId, QSize tenthMm) const
{
    auto q = runSql(db(), QStringLiteral("UPDATE CKTypeTable SET PWidth = :w, PHeight = :h WHERE CheckTypeID = :id"),
                    {{QStringLiteral(":w"), tenthMm.width()}, {QStringLiteral(":h"), tenthMm.height()},
                     {QStringLiteral(":id"), typeId}});
    if (!q)
        return Status::failure(q.error());
    if (q.value().numRowsAffected() == 0)
        return Status::failure(QStringLiteral("模板不存在,ID=%1").arg(typeId));
    return {};
}

Status DesignerStore::setSample(const QString& category, const QString& code, const QString& text) const
{
    auto q = runSql(db(), QStringLiteral("UPDATE NameDict SET CtlData = :d WHERE CheckTypeName = :cat AND "
                                         "upper(CtlName) = upper(:c)"),
                    {{QStringLiteral(":d"), text.trimmed()}, {QStringLiteral(":cat"), category},
                     {QStringLiteral(":c"), code}});
    if (!q)
        return Status::failure(QStringLiteral("更新失败！") + q.error());
    if (q.value().numRowsAffected() != 1)
        return Status::failure(QStringLiteral("测试值更新失败.没有有效的行！"));
    return {};
}

} // namespace qsn
