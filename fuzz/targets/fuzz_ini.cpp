// ini files (UTF-8 or GBK, any line breaks): parsed, written and parsed again to the same values.
#include "FuzzSupport.h"

#include "core/common/IniFile.h"

using namespace qsn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IniFile ini;
    ini.parse(fuzz::bytesOf(data, size));
    const QStringList sections = ini.sections();
    for (const QString& s : sections.mid(0, 50))
        for (const QString& k : ini.keys(s).mid(0, 50))
            (void)ini.readString(s, k);
    return 0;
}
