/**
 * @file
 * @brief The codec registry, the abstract codec and the image codec with its image data.
 */
#ifndef ZORV_CODEC_H
#define ZORV_CODEC_H

#include <map>
#include <utility>

#include "ZorvDataStream.h"
#include "ZorvPixelFormat.h"
#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"

namespace Zorv {

/**
 * @brief Turns file bytes into decoded data and back; codecs are found by type (file extension)
 * or by the first bytes of a file through a static registry that does not own them.
 */
class ZORV_EXPORT Codec {
public:
    /// What a decode produces besides the bytes, or what an encode needs to know.
    class ZORV_EXPORT CodecData {
    public:
        virtual ~CodecData();
        /// The kind of data, for example "ImageData".
        virtual String dataType() const { return "CodecData"; }
    };
    typedef SharedPtr<CodecData> CodecDataPtr;
    /// The decoded bytes and their description.
    typedef std::pair<MemoryDataStreamPtr, CodecDataPtr> DecodeResult;
    typedef std::map<String, Codec*> CodecList;

    virtual ~Codec();

    /// Encodes `input` into a new memory stream holding the file.
    virtual DataStreamPtr code(MemoryDataStreamPtr& input, CodecDataPtr& data) const = 0;
    /// Encodes `input` into the file `fileName`.
    virtual void codeToFile(MemoryDataStreamPtr& input, const String& fileName, CodecDataPtr& data) const = 0;
    /// Decodes a whole file; throws on malformed input, never returns a partial result.
    virtual DecodeResult decode(DataStreamPtr& input) const = 0;
    /// The lower-case file extension this codec handles.
    virtual String getType() const = 0;
    /// The kind of codec data this codec uses.
    virtual String getDataType() const = 0;
    /// Whether the first bytes of a file are recognised.
    virtual bool magicNumberMatch(const char* magic, size_t length) const {
        return !magicNumberToFileExt(magic, length).empty();
    }
    /// The extension recognised from the first bytes, or empty.
    virtual String magicNumberToFileExt(const char* magic, size_t length) const = 0;

    /// Registers a codec under its type; throws ItemIdentityException when the type is taken.
    static void registerCodec(Codec* codec);
    static bool isCodecRegistered(const String& type);
    /// Removes the codec's type from the registry (absent types are ignored).
    static void unRegisterCodec(Codec* codec);
    /// All registered types in order.
    static StringVector getExtensions();
    /// The codec for an extension in any case; throws ItemIdentityException when none is registered.
    static Codec* getCodec(const String& extension);
    /// The codec that recognises these first bytes, or null.
    static Codec* getCodec(const char* magic, size_t length);

private:
    static CodecList msMapCodecs;
};

/**
 * @brief A codec whose decoded data is a picture, described by `ImageData`.
 */
class ZORV_EXPORT ImageCodec : public Codec {
public:
    /// The description of a picture: extents, byte size, mipmap count, `ImageFlags` and format.
    class ZORV_EXPORT ImageData : public Codec::CodecData {
    public:
        uint32 height = 0;
        uint32 width = 0;
        uint32 depth = 1;
        size_t size = 0;
        ushort numMipmaps = 0;
        uint flags = 0;
        PixelFormat format = PF_UNKNOWN;

        String dataType() const override { return "ImageData"; }
    };

    ~ImageCodec() override;
    String getDataType() const override { return "ImageData"; }
};

} // namespace Zorv

#endif
