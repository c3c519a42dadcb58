#pragma once

#include <QObject>

namespace qsn {

// What the template windows tell open waybill forms: a bill type's stored layout changed (the designer, design
// mode), or the list of bill types changed (an import). One object for the program; windows connect to it instead
// of reaching into each other.
class BillTypeEvents final : public QObject
{
    Q_OBJECT
public:
    static BillTypeEvents& instance();

Q_SIGNALS:
    void layoutChanged(int typeId);
    void billTypesChanged();
};

} // namespace qsn
