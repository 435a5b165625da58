// UTF-8 into UTFString, then every view of it back out.
#include <string>

#include "ZorvFuzzSupport.h"
#include "ZorvUTFString.h"

ZORV_FUZZ_TARGET(data, size) {
    Zorv::UTFString text;
    try {
        text = Zorv::UTFString(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const Zorv::UTFString::invalid_data&) {
        return; // malformed UTF-8: the documented rejection
    }
    size_t sum = text.length_Characters() + text.asUTF8().size() + text.asUTF32().size() + text.asWStr().size();
    for (Zorv::UTFString::iterator it = text.begin(); it != text.end(); it.moveNext()) sum += it.getCharacter();
    for (Zorv::UTFString::reverse_iterator it = text.rbegin(); it != text.rend(); it.moveNext())
        sum += it.getCharacter();
    sum += Zorv::UTFString(text.asUTF8()).length();
    (void)sum;
}
