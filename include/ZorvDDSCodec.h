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
 * and writes uncompressed ones. DXT data stays compressed when the render system supports it,
 * otherwise it is decompressed. Malformed files raise exceptions.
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
     * @brief Overrides whether decoding keeps DXT data compressed: -1 asks the active render system
     * (the default; no render system means decompress), 0 always decompresses, 1 always keeps it.
     */
    static void _setDXTSupportOverride(int mode) { msDXTSupportOverride = mode; }

private:
    PixelFormat convertFourCCFormat(uint32 fourcc) const;
    PixelFormat convertPixelFormat(uint32 rgbBits, uint32 rMask, uint32 gMask, uint32 bMask, uint32 aMask) const;

    static DDSCodec* msInstance;
    static int msDXTSupportOverride;
};

} // namespace Zorv

#endif
