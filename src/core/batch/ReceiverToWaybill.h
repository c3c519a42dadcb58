#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qsn {

struct BillPrintData;

// One row of the receiver list (ReceiverList): column name → text, NULL read as empty.
using ReceiverRow = QHash<QString, QString>;

// What the waybill form looks like while a row is copied into it: which of its fields are shown (a hidden field
// prints nothing) and the options of its option bar that the copy follows.
struct WaybillShape
{
    QSet<QString> shownFields;        // item names in upper case
    bool destSiteIsCity = false;      // 目的站=城市
    bool bigAreaWithProvince = false; // 打印大头笔(含省)
    QString amountFormat;             // the 金额大写1 format list's entry

    bool shows(const QString& item) const { return shownFields.contains(item.toUpper()); }
    // The fields a bill type shows when nothing on the form hides more: every item of its layout set to show.
    static WaybillShape ofBill(const BillPrintData& bill);
};

// The field values one receiver row gives the waybill.
struct WaybillValues
{
    struct Field
    {
        QString item; // the waybill field (zdSKR, zdskrDH, …)
        QString text;
    };
    QList<Field> fields; // the fields to set, emptied ones with an empty text
    QStringList kept;    // fields whose grid column is hidden: they keep what the form holds
    QStringList notes;   // what the user should hear about (an amount that does not convert)

    std::optional<QString> value(const QString& item) const;
};

// Copies a receiver row into the waybill's fields, as the batch list does before each printed page:
// company, contact, country and waybill number always; telephone and mobile (the mobile going into the telephone
// field when the bill type hides the mobile field), destination site, province, town, city, address (with the
// region in front when the bill type shows neither province nor city), destination code (computed from the region
// when the row has none), postcode and the amount in capitals as far as their grid columns are shown — a hidden
// column empties its field; and the goods and charges fields, where a hidden column keeps the form's content.
class ReceiverToWaybill final
{
public:
    // The receiver columns whose grid column switches what is copied.
    static const QStringList& switchedColumns();
    // Every switched column shown (the command line, a grid showing all).
    static QSet<QString> allColumnsShown();

    static WaybillValues map(const ReceiverRow& row, const QSet<QString>& shownColumns, const WaybillShape& shape);
};

} // namespace qsn
