// StringConverter's parsers, each given the same text.
#include "ZorvFuzzSupport.h"
#include "ZorvColourValue.h"
#include "ZorvMatrix3.h"
#include "ZorvMatrix4.h"
#include "ZorvQuaternion.h"
#include "ZorvStringConverter.h"
#include "ZorvVector2.h"
#include "ZorvVector3.h"
#include "ZorvVector4.h"

// Puts one text through each parser in turn, with no check beforehand, and adds part of each
// result to a sum so that no parsed value goes unused.
ZORV_FUZZ_TARGET(data, size) {
    using Zorv::StringConverter;
    // Built from pointer and length, so zero bytes inside the input stay part of the text.
    const Zorv::String text(reinterpret_cast<const char*>(data), size);
    double sum = StringConverter::parseReal(text) + StringConverter::parseInt(text) +
                 StringConverter::parseUnsignedInt(text) + double(StringConverter::parseLong(text)) +
                 double(StringConverter::parseUnsignedLong(text)) + StringConverter::parseBool(text) +
                 double(StringConverter::parseStringVector(text).size()) + StringConverter::isNumber(text);
    // One component per type is enough, since producing it takes a complete parse.
    sum += StringConverter::parseVector2(text).x + StringConverter::parseVector3(text).y +
           StringConverter::parseVector4(text).z + StringConverter::parseQuaternion(text).w +
           StringConverter::parseMatrix3(text)[1][1] + StringConverter::parseMatrix4(text)[2][2] +
           StringConverter::parseColourValue(text).r;
    (void)sum;
}
