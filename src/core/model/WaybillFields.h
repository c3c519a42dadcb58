#pragma once

#include <QList>
#include <QString>

namespace qsn {

// How a waybill field is typed on the form.
enum class WaybillFieldKind { Line, Memo, List, Date };

// One field of the waybill: the name it has on the form and among a bill type's items (its object name), how it is
// typed, the history column (dataKDDTable) that keeps it, and how many characters that column holds.
struct WaybillField
{
    QString name;
    WaybillFieldKind kind = WaybillFieldKind::Line;
    QString column;    // empty: not kept in the history
    int maxLength = 0; // 0: unlimited
};

// The one table of the waybill's fields, used by the form, the batch printer, the history record and the command
// line; and the rule for tick boxes, which print the bill type's mark when ticked and nothing otherwise.
class WaybillFields final
{
public:
    WaybillFields() = delete;

    static const QList<WaybillField>& all();
    // The fields a saved waybill keeps, in the form's order. The date (寄件日期) is not among them: a record is
    // dated when it is saved.
    static const QList<WaybillField>& historyFields();

    // What a tick box prints.
    static QString tickText(bool ticked, const QString& mark) { return ticked ? mark : QString(); }
    // Whether a value given for a tick box (in a file, on the command line) means ticked: anything but empty, 0
    // and false.
    static bool meansTicked(const QString& value);
};

} // namespace qsn
