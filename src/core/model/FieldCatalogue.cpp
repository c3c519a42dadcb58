/*
 * Builds the fixed list of waybill catalogue items and inserts the ones NameDict lacks.
 * systemItems assembles named text fields from a table, plus thirteen tick-box items.
 * addMissingSystemItems walks that list inside one transaction, checks each item by category and
 * upper-cased code before inserting it, and counts the inserts.
 */
#include "core/model/FieldCatalogue.h"

#include "core/model/BillCategory.h"

namespace qsn {

QList<CatalogueItem> FieldCatalogue::systemItems()
{
    struct Row
    {
        const char* code;
        const char* label;
        int showOrd;
    };
    // Codes are written in mixed case and upper-cased below, so the stored CtlName matches the
    // upper(trim()) comparison used when checking for presence.
    static const Row rows[] = {
        {"zdJFKHBM", "寄方编码", 29},  {"ZDSJRAREA", "收件大头笔", 240}, {"zdTiJi", "体积", 357},
        {"zdDaisJE", "代收金额", 357}, {"zdShouxuFee", "手续费", 358},   {"zdBJJE", "保价金额", 359},
        {"zdBJFee", "保价费", 360},    {"zdYunFee", "运费", 361},        {"zdJiaJiFee", "加急费", 362},
        {"zdBaoZFee", "包装费", 363},  {"zdSongHFee", "送货费", 364},    {"zdQiTaFee", "其他费", 365},
        {"zdJEDX1", "金额大写1", 366}, {"zdDef3", "自定义3", 470},       {"zdDef4", "自定义4", 471},
        {"zdDef5", "自定义5", 472},
    };
    QList<CatalogueItem> items;
    for (const Row& r : rows) {
        items << CatalogueItem{BillCategory::waybill,
                               QString::fromLatin1(r.code).toUpper(),
                               QString::fromUtf8(r.label),
                               QString(),
                               QStringLiteral("TEXT"),
                               1,
                               r.showOrd};
    }
    // Inclusive bound: i from 0 to 12 gives DEFCHECK0 to DEFCHECK12 with ShowOrd 409 to 421.
    for (int i = 0; i <= 12; ++i) {
        items << CatalogueItem{BillCategory::waybill,
                               QStringLiteral("DEFCHECK%1").arg(i),
                               QStringLiteral("勾选%1").arg(i),
                               QStringLiteral("√%1").arg(i),
                               QStringLiteral("CHECKBOX"),
                               1,
                               409 + i};
    }
    return items;
}

Result<int> FieldCatalogue::addMissingSystemItems(const QString& connectionName)
{
    const QSqlDatabase db = Database::connection(connectionName);
    int added = 0;
    // The first failing query ends the loop, and its error becomes the result; the partial count
    // in added is then discarded.
    const Status s = inTransaction(db, [&]() -> Status {
        for (const CatalogueItem& item : systemItems()) {
            auto present = scalar(db,
                                  QStringLiteral("SELECT count(*) FROM NameDict WHERE CheckTypeName = :c "
                                                 "AND upper(trim(CtlName)) = :n"),
                                  {{QStringLiteral(":c"), item.category}, {QStringLiteral(":n"), item.code}});
            if (!present)
                return Status::failure(present.error());
            // Existing rows are left as they are, even if their label, type or order differ from
            // the list.
            if (present.value().toInt() > 0)
                continue;
            auto q = runSql(db,
                            QStringLiteral("INSERT INTO NameDict (CheckTypeName, CtlName, CtlLabel, CtlData, CtlType, "
                                           "PrintItem, ShowOrd) VALUES (:c, :n, :l, :d, :t, :p, :o)"),
                            {{QStringLiteral(":c"), item.category},
                             {QStringLiteral(":n"), item.code},
                             {QStringLiteral(":l"), item.label},
                             {QStringLiteral(":d"), item.data},
                             {QStringLiteral(":t"), item.type},
                             {QStringLiteral(":p"), item.printItem},
                             {QStringLiteral(":o"), item.showOrd}});
            if (!q)
                return Status::failure(q.error());
            ++added;
        }
        return {};
    });
    if (!s)
        return Result<int>::failure(s.error());
    // The count covers only items inserted by this call; 0 means the catalogue already had them
    // all.
    return added;
}

} // namespace qsn
