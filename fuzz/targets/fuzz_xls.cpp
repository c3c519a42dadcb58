// .xls files: our own reader of the compound file and its FORMAT/XF records in this process, and libfreexl in its
// child process (qsnkdd-xlsread, named by QSN_XLS_READER), whose crash must come back as a message.
#include "FuzzSupport.h"

#include "core/sheets/SheetFormats.h"
#include "core/sheets/XlsNumberFormats.h"

using namespace qsn;

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    fuzz::makeApplication((*argv)[0]);
    const QString reader = qEnvironmentVariable("QSN_XLS_READER");
    if (!reader.isEmpty())
        sheetformats::setXlsHelper(reader, 10000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    for (int sheet = 0; sheet < 2; ++sheet) {
        const sheetformats::XlsNumberFormats formats = sheetformats::xlsNumberFormatsOf(bytes, sheet);
        (void)formats.text(0, 0, 30006);
    }
    if (!qEnvironmentVariableIsEmpty("QSN_XLS_READER")) {
        const QString file = fuzz::writeInput(bytes, QStringLiteral("input.xls"));
        auto cells = sheetformats::readXls(file, 0);
        if (!cells)
            fuzz::require(!cells.error().isEmpty());
    }
    return 0;
}
