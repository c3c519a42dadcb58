#pragma once

#include "core/records/Person.h"

#include <QObject>

namespace qsn {

// What the address book tells open windows: its entries changed (lists built from it are stale), the default sender
// changed, or the user handed an entry to the open waybill form from the management window. One object for the
// program; windows connect to it instead of reaching into each other.
class AddressBookEvents final : public QObject
{
    Q_OBJECT
public:
    static AddressBookEvents& instance();

    // Whether a waybill form listens for handed entries (the address book says so when none is open).
    bool hasWaybillForm() const { return m_forms > 0; }
    void addWaybillForm() { ++m_forms; }
    void removeWaybillForm() { --m_forms; }

Q_SIGNALS:
    void entriesChanged();
    void defaultSenderChanged();
    void entryHanded(const qsn::Person& person);

private:
    int m_forms = 0;
};

} // namespace qsn
