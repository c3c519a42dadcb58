// The online services' answers: the version answer, the template list, the probe.
#include "FuzzSupport.h"

#include "core/online/ServiceProbe.h"
#include "core/online/TemplateDownload.h"
#include "core/online/VersionCheck.h"

using namespace qsn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString text = QString::fromUtf8(bytes);
    (void)VersionCheck::parse(text, QStringLiteral("http://127.0.0.1:8080/"));
    (void)TemplateDownload::parseList(text);
    (void)ServiceProbe::answerNamesSite(bytes, QStringLiteral("127.0.0.1"));
    return 0;
}
