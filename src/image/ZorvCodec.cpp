/*
 * Keeps a shared table of codecs keyed by type string, and finds one by file extension or by the
 * leading bytes of a file. The table holds plain pointers and does not delete them.
 */
#include "ZorvCodec.h"

#include "ZorvException.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"

namespace Zorv {

Codec::CodecList Codec::msMapCodecs;

Codec::CodecData::~CodecData() = default;
Codec::~Codec() = default;
ImageCodec::~ImageCodec() = default;

void Codec::registerCodec(Codec* codec) {
    const String type = codec->getType();
    if (msMapCodecs.count(type)) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, type + " already has a registered codec. ", "registerCodec");
    }
    msMapCodecs[type] = codec;
}

bool Codec::isCodecRegistered(const String& type) { return msMapCodecs.count(type) != 0; }

// Erases by type, not by pointer. The codec must still be alive, because its type is read here.
void Codec::unRegisterCodec(Codec* codec) { msMapCodecs.erase(codec->getType()); }

StringVector Codec::getExtensions() {
    StringVector result;
    result.reserve(msMapCodecs.size());
    for (const auto& entry : msMapCodecs) {
        result.push_back(entry.first);
    }
    return result;
}

// The extension is lowered first, so "DDS" finds a codec registered as "dds", but a type
// registered with capitals cannot be found here.
Codec* Codec::getCodec(const String& extension) {
    String lower = extension;
    StringUtil::toLowerCase(lower);
    auto found = msMapCodecs.find(lower);
    if (found == msMapCodecs.end()) {
        String formats;
        if (msMapCodecs.empty()) {
            formats = "There are no formats supported (no codecs registered).";
        } else {
            formats = "Supported formats are: " + StringConverter::toString(getExtensions()) + ".";
        }
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Can not find codec for '" + extension + "' image format.\n" + formats, "Codec::getCodec");
    }
    return found->second;
}

// Stops at the first codec that names an extension. Unrecognised data gives null, while a named
// extension without a codec throws.
Codec* Codec::getCodec(const char* magic, size_t length) {
    for (const auto& entry : msMapCodecs) {
        const String ext = entry.second->magicNumberToFileExt(magic, length);
        if (!ext.empty()) {
            return ext == entry.second->getType() ? entry.second : getCodec(ext);
        }
    }
    return nullptr;
}

} // namespace Zorv
