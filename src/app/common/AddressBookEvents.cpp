/*
 * Gives the program one shared instance, made on first use as a function-local static.
 */
#include "app/common/AddressBookEvents.h"

namespace qsn {

AddressBookEvents& AddressBookEvents::instance()
{
    static AddressBookEvents events;
    return events;
}

} // namespace qsn
