#include "app/common/BillTypeEvents.h"

namespace qsn {

BillTypeEvents& BillTypeEvents::instance()
{
    static BillTypeEvents events;
    return events;
}

} // namespace qsn
