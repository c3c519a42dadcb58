// qsnkdd-cli print --values: the JSON object of field values.
#include "FuzzSupport.h"

#include "FieldValues.h"

using namespace qsn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto values = cli::parseFieldValues(fuzz::bytesOf(data, size), QStringLiteral("values.json"));
    if (values) {
        for (auto it = values->cbegin(); it != values->cend(); ++it)
            fuzz::require(it.key() == it.key().toUpper());
    }
    return 0;
}
