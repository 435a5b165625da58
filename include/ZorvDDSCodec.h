/**
 * @file
 * @brief The engine's own DirectDraw Surface codec.
 */
#ifndef ZORV_DDSCODEC_H
#define ZORV_DDSCODEC_H

#include "ZorvCodec.h"

namespace Zorv {

/**
 * @brief Reads DDS files (uncompressed, DXT1 to DXT5, float formats; cube maps, volumes, mipmaps)
 * and writes uncompressed ones. DXT data stays compressed when the texture layer says the device
 * takes it (`setKeepCompressedDXT`), otherwise it is decompressed. Malformed files raise exceptions.
 */
class ZORV_EXPORT DDSCodec : public ImageCodec {
public:
    DDSCodec();
    ~DDSCodec() override;

    /// Always throws UnimplementedException: encoding to memory is not offered.
    DataStreamPtr code(MemoryDataStreamPtr& input, CodecDataPtr& data) const override;
    void codeToFile(MemoryDataStreamPtr& input, const String& fileName, CodecDataPtr& data) const override;
    DecodeResult decode(DataStreamPtr& input) const override;
    String getType() const override { return "dds"; }
    String magicNumberToFileExt(const char* magic, size_t length) const override;

    /// Logs and registers the shared DDS codec (only once).
    static void startup();
    /// Unregisters and deletes the shared DDS codec.
    static void shutdown();

    /**
     * @brief Whether decoding keeps DXT data compressed (true) or decompresses it (false, the default).
     *
     * Set by the render system that makes the texture manager, from whether its device takes DXT
     * textures, and cleared again when that manager goes; the codec itself asks nobody.
     */
    static void setKeepCompressedDXT(bool keep) { msKeepCompressedDXT = keep; }
    static bool getKeepCompressedDXT() { return msKeepCompressedDXT; }

private:
    PixelFormat convertFourCCFormat(uint32 fourcc) const;
    PixelFormat convertPixelFormat(uint32 rgbBits, uint32 rMask, uint32 gMask, uint32 bMask, uint32 aMask) const;

    static DDSCodec* msInstance;
    static bool msKeepCompressedDXT;
};

} // namespace Zorv

#endif
