// The contact recognizer over pasted texts, within the paste's width limit as the program holds it.
#include "FuzzSupport.h"

#include "core/address/ContactRecognizer.h"
#include "core/common/TextWidth.h"

using namespace qsn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    if (textWidth(text) > ContactRecognizer::maxTextWidth)
        return 0;
    static const ContactRecognizer recognizer;
    const ContactFields f = recognizer.recognizeText(text).fields;
    // Every field comes from the text: none is longer than the text and its adjustments.
    for (const QString* field : {&f.name, &f.phone, &f.mobile, &f.address, &f.remark})
        fuzz::require(field->size() <= 2 * text.size() + 64);
    (void)ContactRecognizer::adjustText(text);
    return 0;
}
